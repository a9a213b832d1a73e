// Glue between the page and the application module. It runs once, after
// Emscripten's module factory (QuilvorModule) has been defined: it starts the
// module, forwards the page's events to the editor (delegation: every click,
// input and change of the document goes to C++, which looks at the target's
// data-action, data-role, data-field, data-sec, data-line... attributes),
// awaits what C++ cannot await (reading a chosen file), publishes the bridge
// object QUILVOR_APP and resolves the readiness promise that the loader awaits.
/* global QuilvorModule */
(function () {
  'use strict';
  let pret;
  let echec;
  window.QUILVOR_APP_PRET = new Promise((resolve, reject) => { pret = resolve; echec = reject; });

  // Step 7 of the editor's start-up: the page-wide delegated listeners.
  function brancherEvenements(M) {
    const transmettre = (type) => (e) => {
      try {
        M.surEvenement(type, e);
      } catch (err) {
        console.error('[QUILVOR] événement ' + type + ' :', err);
      }
    };
    document.addEventListener('click', transmettre('click'));
    document.addEventListener('input', transmettre('input'));
    document.addEventListener('change', (e) => {
      const t = e.target;
      if (t && t.id === 'fileInput') { ouvrirFichierChoisi(M, t); return; }
      transmettre('change')(e);
    });
    document.addEventListener('keydown', (e) => { if (e.key === 'Escape') transmettre('keydown')(e); });
  }

  // "Ouvrir un devis..." : the first chosen file, the picker emptied so that
  // the same file can be chosen again, its text read, then C++ decides.
  async function ouvrirFichierChoisi(M, input) {
    const fichier = input.files && input.files[0];
    input.value = '';
    if (!fichier) return;
    let texte = null;
    try {
      texte = await fichier.text();
    } catch (e) {
      texte = null;
    }
    try {
      M.ouvrirFichierDevis(fichier.name, texte === null ? '' : texte, texte !== null, fichier);
    } catch (e) {
      console.error('[QUILVOR] ouverture de fichier :', e);
    }
  }

  const versTexte = (doc) => {
    const t = JSON.stringify(doc === undefined ? null : doc);
    return t === undefined ? 'null' : t;
  };

  // The bridge through which the loader drives the open quote.
  function passerelle(M) {
    return {
      etat: () => JSON.parse(M.etatTexte()),
      loadFromData: (doc) => {
        const r = JSON.parse(M.chargerDocument(versTexte(doc)));
        if (r.dceImporte) {
          const marque = new Error(r.message || 'DCE importé');
          marque.dceImporte = true;
          throw marque;
        }
        if (r.dceDecline) {
          // A declined tender import: a load that did not take place.
          const marque = new Error(r.message);
          marque.dceDecline = true;
          throw marque;
        }
        if (r.erreur) throw new Error(r.message);
        if (r.changementPays) {
          // The company switched to the document's country: reload, and let
          // the loader reopen the quote.
          try {
            const q = window.QUILVOR && window.QUILVOR.courant;
            if (q && q.id) sessionStorage.setItem('quilvor_rouvrir_projet', q.id);
          } catch (e) { /* private mode: the list opens instead */ }
          location.reload();
        }
      },
      serializeState: () => JSON.parse(M.serializeStateTexte()),
      reinitialiserDevis: () => { M.reinitialiserDevis(); },
      renderAll: () => { M.renderAll(); },
      setSaveMsg: (texte) => { M.setSaveMsg(texte === undefined || texte === null ? '' : String(texte)); },
      tryRestoreAutosave: () => { M.tryRestoreAutosave(); },
      autosave: () => { M.autosave(); },
      devisHasContent: () => M.devisHasContent(),
      attribuerNumeroSiVide: () => { M.attribuerNumeroSiVide(); },
      marquerEnregistre: (texte) => { M.marquerEnregistre(texte === undefined || texte === null ? '' : String(texte)); },
      majTitreFichier: () => { M.majTitreFichier(); },
      nomFichierDevis: () => M.nomFichierDevis(),
      saveToComputer: async () => { M.saveToComputer(); },
      resumeDevis: (doc) => JSON.parse(M.resumeDevisTexte(versTexte(doc))),
      statuts: () => JSON.parse(M.statutsTexte()),
      devise: () => ({ sym: M.deviseSymbole(), dec: M.deviseDecimales() }),
      snapshot: () => M.snapshot(),
      snapshotEnregistre: (texte) => { M.snapshotEnregistre(texte === undefined || texte === null ? null : String(texte)); },
    };
  }

  QuilvorModule().then((M) => {
    window.QUILVOR_MODULE = M;
    // The module must handle its own exceptions and reach the DOM before
    // anything else is published.
    const sonde = M.sondeExceptions();
    if (sonde !== 'ok:sonde') throw new Error('module sans exceptions C++ : ' + sonde);
    M.sondeDom('module prêt');
    // Steps 1 to 20 of the start-up; step 7 calls back for the listeners.
    M.demarrerEditeur(() => brancherEvenements(M));
    // Step 21: the bridge, last, so that its presence means the editor is up.
    window.QUILVOR_APP = passerelle(M);
    pret(window.QUILVOR_APP);
  }).catch((e) => {
    console.error('[QUILVOR] module :', e);
    echec(e);
  });
})();
