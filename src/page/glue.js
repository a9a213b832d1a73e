// Glue between the page and the application module. It runs once, after
// Emscripten's module factory (QuilvorModule) has been defined: it starts the
// module, forwards the page's events to it (delegation: every click, input,
// change and keydown of the document goes to C++, which routes it to a
// window or the editor by the target's host and its data-action, data-role,
// data-field, data-sec, data-line... attributes),
// awaits what C++ cannot await (reading a chosen file), publishes the bridge
// object QUILVOR_APP and resolves the readiness promise that the loader awaits.
/* global QuilvorModule */
(function () {
  'use strict';
  // This script run as a worker fetches and compiles the module's second
  // part (below), then stops: the rest of it is the page's.
  const FIN_DU_SCRIPT_EN_TACHE = new Error('script de la page arrêté dans la tâche de la seconde partie');
  if (typeof window === 'undefined' && typeof WorkerGlobalScope === 'function' && self instanceof WorkerGlobalScope) {
    servirSecondePartie();
    throw FIN_DU_SCRIPT_EN_TACHE;
  }
  let pret;
  let echec;
  window.QUILVOR_APP_PRET = new Promise((resolve, reject) => { pret = resolve; echec = reject; });
  // The automatic backup's period: at most this much typing is lost when the
  // web view dies, while a large quote is not serialized at every keystroke.
  const INTERVALLE_SAUVEGARDE_MS = 20000;

  // The page-wide delegated listeners, installed during the start-up: every
  // event goes to the module's one entry point (src/page/demarrage.cpp),
  // which routes it by the table of windows; the chosen quote file is read
  // here first, since reading it is awaited.
  function brancherEvenements(M) {
    window.QUILVOR_UI_GLUE.brancherEvenements(M, (type, e) => {
      const t = e.target;
      if (type !== 'change' || !t || t.id !== 'fileInput') return false;
      ouvrirFichierChoisi(M, t);
      return true;
    });
  }

  // "Ouvrir un devis..." : the first chosen file, the picker emptied so that
  // the same file can be chosen again, its text read, then C++ decides.
  async function ouvrirFichierChoisi(M, input) {
    const fichier = input.files && input.files[0];
    input.value = '';
    if (!fichier) return;
    let texte = null;
    // A file the module refuses for its size is not read.
    const max = typeof M.tailleMaxFichier === 'function' ? M.tailleMaxFichier() : Infinity;
    try {
      texte = fichier.size > max ? null : await fichier.text();
    } catch (e) {
      texte = null;
    }
    try {
      M.ouvrirFichierDevis(fichier.name, texte === null ? '' : texte, texte !== null, fichier);
    } catch (e) {
      console.error('[QUILVOR] ouverture de fichier :', e);
    }
  }

  // ---- Saving ---------------------------------------------------------------
  // C++ words and decides every step of a save; the glue awaits the number
  // counter, the company service and the conflict dialog between them. Saves
  // run one after the other: a save asked while another is under way waits
  // for it, then sends the quote as it stands with the version it received.
  function creerEnregistrement(M, charger) {
    const Q = () => window.QUILVOR || {};
    let file = Promise.resolve();

    // True when the quote was written and marked saved.
    async function enregistrer() {
      let etape = M.enregistrerDebut();
      if (etape.suite === 'numero') {
        const id = etape.id;
        try {
          const r = await Q().stockage.numero.suivant(etape.annee);
          etape = M.numeroRecu(id, r);
        } catch (e) {
          etape = M.numeroEchoue(id, e);
        }
      }
      if (etape.suite !== 'envoyer') return false;
      return envoyer();
    }

    // The documents this page sent for each quote, latest last: a write
    // whose answer was lost may have been stored all the same, and the
    // service then holds one of them under a version this page never saw.
    const envoyes = new Map(); // id -> [JSON text, ...]
    const ENVOIS_RETENUS = 8;
    function retenirEnvoi(id, texte) {
      const l = (envoyes.get(id) || []).filter((t) => t !== texte);
      l.push(texte);
      if (l.length > ENVOIS_RETENUS) l.shift();
      envoyes.set(id, l);
    }

    // A conflict met by a write: when the service's document is one that
    // this page sent itself (an earlier answer lost on the way), it is this
    // page's own save and not a colleague's. Answers 'meme' (the service
    // holds exactly this write), 'precedent' (an earlier write of this
    // page), or null (someone else saved: the user chooses).
    async function sauvegardePropre(envoi) {
      const textes = envoyes.get(envoi.id) || [];
      let lu;
      try {
        lu = await Q().stockage.projets.lire(envoi.id);
      } catch {
        return null;
      }
      if (!lu || lu.data === null || lu.data === undefined || lu.version === null || lu.version === undefined) return null;
      const serveur = JSON.stringify(lu.data);
      if (serveur === envoi.texte) return { cas: 'meme', version: lu.version };
      if (textes.includes(serveur)) return { cas: 'precedent', version: lu.version };
      return null;
    }

    async function envoyer(repris = false) {
      const envoi = M.preparerEnvoi();
      if (!envoi) return false;
      envoi.texte = JSON.stringify(JSON.parse(envoi.texte));
      retenirEnvoi(envoi.id, envoi.texte);
      let r;
      try {
        r = await Q().stockage.projets.ecrire(envoi.id, JSON.parse(envoi.texte), envoi.version);
      } catch (e) {
        const suite = M.envoiEchoue(e);
        if (!suite.conflit) return false;
        const propre = repris ? null : await sauvegardePropre(envoi);
        if (propre && propre.cas === 'meme') {
          r = { version: propre.version };
        } else if (propre && propre.cas === 'precedent') {
          // Go on from the version of this page's own earlier write.
          const c = Q().courant;
          if (!c || c.id !== envoi.id) return false;
          c.version = propre.version;
          return envoyer(true);
        } else {
          return resoudreConflit(envoi.id, suite.par);
        }
      }
      if (!M.envoiReussi(envoi.jeton, r || {})) return false;
      try { await Q().ui.assurerVerrou(); } catch { /* the lock is taken at the next opening */ }
      return true;
    }

    async function resoudreConflit(id, par) {
      let choix = 'annuler';
      try {
        choix = await Q().ui.dialogueConflit({ par });
      } catch {
        choix = 'annuler';
      }
      if (choix === 'copie') {
        const copie = M.conflitCopie(id);
        if (copie.suite !== 'enregistrer') return false;
        if (copie.liberer) {
          try {
            Promise.resolve(Q().stockage.projets.liberer(id)).catch(() => {});
          } catch { /* the lock lapses by itself */ }
        }
        const ok = await enregistrer();
        if (ok) M.copieEnregistree();
        return ok;
      }
      if (choix === 'serveur') {
        try {
          const lu = await Q().stockage.projets.lire(id);
          if (!M.estOuvert(id)) return false;
          try {
            await charger(lu);
          } catch (e) {
            if (!(e && e.dceImporte === true)) throw e;
          }
          M.serveurRecharge(id, lu ? lu.version : null);
        } catch (e) {
          M.rechargementEchoue(e);
        }
        return false;
      }
      M.conflitAnnule();
      return false;
    }

    function saveToComputer() {
      const tour = file.then(enregistrer, enregistrer);
      file = tour.catch((e) => { console.error('[QUILVOR] enregistrement :', e); });
      return tour;
    }

    async function quitter() {
      if (M.quitterDebut()) {
        await saveToComputer().catch(() => false);
        if (!M.quitterApresEnregistrement()) return;
      }
      const enregistre = M.travailEnregistre();
      try {
        await Q().ui.fermerProjet();
      } catch { /* the lock lapses by itself */ }
      M.fermerApplication(enregistre);
      const bouton = document.getElementById('btnFermerFinal');
      if (bouton) bouton.addEventListener('click', fermerFenetre);
    }

    function fermerFenetre() {
      try { window.close(); } catch { /* the closing screen stays */ }
    }

    return {
      lireLocal(cle) {
        try {
          return localStorage.getItem(cle);
        } catch {
          return null;
        }
      },
      ecrireLocal(cle, texte) {
        try {
          localStorage.setItem(cle, texte);
          return true;
        } catch {
          return false;
        }
      },
      clesLocales(prefixe) {
        const cles = [];
        try {
          for (let i = 0; i < localStorage.length; i++) {
            const k = localStorage.key(i);
            if (typeof k === 'string' && k.startsWith(prefixe)) cles.push(k);
          }
        } catch { /* storage unavailable: no backup to offer */ }
        return cles;
      },
      retirerLocal(cle) {
        try { localStorage.removeItem(cle); } catch { /* ignored */ }
      },
      ecrireSession(cle, texte) {
        try { sessionStorage.setItem(cle, texte); } catch { /* the list opens instead */ }
      },
      enregistrer: () => saveToComputer().then(() => undefined),
      quitter: () => quitter().catch((e) => { console.error('[QUILVOR] quitter :', e); }),
      recharger() {
        // Once the current step is over, the pending settings are sent,
        // then the page reloads.
        setTimeout(async () => {
          try {
            const r = Q().stockage && Q().stockage.reglages;
            if (r && typeof r.vider === 'function') await r.vider();
          } catch { /* the settings are flushed again when leaving */ }
          location.reload();
        }, 0);
      },
      fermerFenetre,
      saveToComputer,
    };
  }

  const versTexte = (doc) => {
    const t = JSON.stringify(doc === undefined ? null : doc);
    return t === undefined ? 'null' : t;
  };

  // The bridge through which the loader drives the open quote.
  function passerelle(M, enregistrement) {
    // A load's outcome: when the quote is open, the notice of what the
    // loading mended ('' when nothing), else the error or
    // the tender import's marker thrown. A tender's import lies in the
    // module's second part: asked before it is in, the load changes nothing
    // and is asked again once it is; the outcome is then a promise of the
    // same (the loader awaits it).
    function charger(texte) {
      const r = JSON.parse(M.chargerDocument(texte));
      if (r.attente) return window.QUILVOR_MODULE_COMPLET.then(() => charger(texte));
      // A tender whose matching runs in steps: its outcome once it ends.
      const passe = r.dceImporte && window.QUILVOR_DCE_GLUE ? window.QUILVOR_DCE_GLUE.issue() : null;
      if (passe) return passe.then(issueChargement);
      return issueChargement(r);
    }
    function issueChargement(r) {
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
        M.rechargerApresChangementPays();
      }
      // What the loading mended (identifiers renumbered), for the status line.
      return r.avis || '';
    }
    const app = {
      etat: () => JSON.parse(M.etatTexte()),
      loadFromData: (doc) => charger(versTexte(doc)),
      // The same from the document's JSON text as it came (the service's
      // answer, a file, the offline cache): the module reads the text
      // itself, with no object written back to text on the way.
      loadFromText: (texte) => charger(typeof texte === 'string' ? texte : 'null'),
      serializeState: () => JSON.parse(M.serializeStateTexte()),
      // The quote's JSON text as the module writes it: what is saved and
      // what the saved state is compared with, with no object on the way.
      serializeStateTexte: () => M.serializeStateTexte(),
      reinitialiserDevis: () => { M.reinitialiserDevis(); },
      // The open quote is left: its windows close.
      fermerFenetres: () => { M.quitterDevisOuvert(); },
      renderAll: () => { M.renderAll(); },
      setSaveMsg: (texte) => { M.setSaveMsg(texte === undefined || texte === null ? '' : String(texte)); },
      tryRestoreAutosave: () => {
        const erreur = M.tryRestoreAutosave();
        if (erreur) throw new Error(erreur);
      },
      autosave: () => { M.autosave(); },
      devisHasContent: () => M.devisHasContent(),
      attribuerNumeroSiVide: () => { M.attribuerNumeroSiVide(); },
      // The open quote became the offline cache's copy of it (its title and
      // number given by the cache's event).
      devenirCopie: (objet, numero) => {
        M.devenirCopie(objet === undefined || objet === null ? '' : String(objet),
          numero === undefined || numero === null ? '' : String(numero));
      },
      marquerEnregistre: (texte) => { M.marquerEnregistre(texte === undefined || texte === null ? '' : String(texte)); },
      majTitreFichier: () => { M.majTitreFichier(); },
      nomFichierDevis: () => M.nomFichierDevis(),
      saveToComputer: async () => { await enregistrement.saveToComputer(); },
      resumeDevis: (doc) => JSON.parse(M.resumeDevisTexte(versTexte(doc))),
      statuts: () => JSON.parse(M.statutsTexte()),
      devise: () => ({ sym: M.deviseSymbole(), dec: M.deviseDecimales() }),
      // The editor's first drawing, asked by the loader once the quote
      // list is on screen; nothing once a quote has drawn it.
      premierDessin: () => { M.premierDessin(); },
      snapshot: () => M.snapshot(),
      snapshotEnregistre: (texte) => { M.snapshotEnregistre(texte === undefined || texte === null ? null : String(texte)); },
    };
    return app;
  }

  // An element's text made `texte`: its one text node's data changed when
  // it has one and the text is not empty (no node made or removed, as a
  // full drawing leaves it), its children replaced otherwise.
  const ecrireTexte = (el, texte) => {
    const t = el.firstChild;
    if (texte !== '' && t && t.nodeType === 3 && !t.nextSibling) t.data = texte;
    else el.textContent = texte;
  };

  // A full drawing of the lots keeps each lot whose markup is the one it was
  // drawn from and whose fields nobody has changed since; the module decides,
  // these walk the lots' elements in one call each. The lots stand in groups,
  // the container's children (src/editor/rendu.h, kLotsParGroupe); a
  // position is a lot's among every lot of the container.
  // Read from the groups' children: a selector walks every element of the
  // lots (about 20 ms among the 390,000 of a 20,000-line quote).
  const lotsDe = (conteneur) => {
    const lots = [];
    for (const g of conteneur.children) {
      if (!g.classList.contains('groupe-lots')) continue;
      for (const lot of g.children) if (lot.classList.contains('section')) lots.push(lot);
    }
    return lots;
  };
  // A light field's text (glue-lots.js): its own, or its value attribute
  // when its text is yet to follow it (a far lot's new number, ecrireNumero).
  const texteLeger = (c) => (c.__qvTexteEnRetard ? c.getAttribute('value') ?? '' : c.textContent);
  // Whether a field differs from its markup (typed into, or set by a
  // script). A light field: its text against its value attribute.
  const champModifie = (c) => {
    if (c.tagName === 'SELECT') {
      const defaut = Array.prototype.findIndex.call(c.options, (o) => o.defaultSelected);
      return c.selectedIndex !== (defaut >= 0 ? defaut : (c.options.length ? 0 : -1));
    }
    if (c.type === 'checkbox' || c.type === 'radio') return c.checked !== c.defaultChecked;
    if (c.tagName === 'QV-CHAMP') return texteLeger(c) !== (c.getAttribute('value') ?? '');
    return c.value !== c.defaultValue;
  };
  const CHAMPS = 'input, textarea, select, qv-champ';
  // What stands for a node when two lists of children of different lengths
  // are lined up: its
  // kind, and a line's identifier (a line added or removed shifts the
  // others, which keep their rows) or else its first class (a lot's band
  // or note that comes or goes between its head and its body).
  const sorte = (n) => (n.nodeType === 1
    ? n.tagName + '\n' + (n.getAttribute('data-line') ?? (n.classList[0] || '')) : '#' + n.nodeType);
  // `ancien` (on the page) made like `nouveau` (read from markup, off the
  // page), keeping every node it can: one equal to its new form stays;
  // an element of the same kind gets the attributes and children of its
  // new form (the children lined up by sorte: those in common made alike,
  // those between them removed and inserted); a text node gets its text;
  // a text field its attributes and the value its markup gives (what a
  // new field would show); any other node that differs, a select or a
  // checkbox changed on the page among them, is replaced by `nouveau`.
  // `modifies`: the fields of the lot changed on the page; `garde`: an
  // attribute of the page's own left as it is (the lot's hidden, set by
  // glue-lots.js on a sleeping lot in WebKit).
  const accorderNoeud = (ancien, nouveau, modifies, garde) => {
    if (ancien.isEqualNode(nouveau) && !modifies.some((c) => ancien.contains(c))) return;
    if (ancien.nodeType !== nouveau.nodeType || ancien.nodeName !== nouveau.nodeName) {
      ancien.replaceWith(nouveau);
      return;
    }
    if (ancien.nodeType === 3) {
      ancien.data = nouveau.data;
      return;
    }
    if (ancien.nodeType !== 1) {
      ancien.replaceWith(nouveau);
      return;
    }
    const texte = ancien.tagName === 'INPUT' && ancien.type === 'text' && ancien.getAttribute('type') === nouveau.getAttribute('type');
    if (!texte && (ancien.tagName === 'INPUT' || ancien.tagName === 'SELECT' || ancien.tagName === 'TEXTAREA')) {
      ancien.replaceWith(nouveau);
      return;
    }
    // Other names (or the page's own attribute): every attribute set again,
    // in the new form's order (as a new element has them).
    const aa = ancien.attributes, ab = nouveau.attributes;
    let memesNoms = aa.length === ab.length;
    for (let k = 0; memesNoms && k < ab.length; k++) memesNoms = aa[k].name === ab[k].name;
    if (!memesNoms) {
      for (const a of Array.from(aa)) if (a.name !== garde) ancien.removeAttribute(a.name);
    }
    for (let k = 0; k < ab.length; k++) {
      const a = ab[k];
      if (ancien.getAttribute(a.name) !== a.value) ancien.setAttribute(a.name, a.value);
    }
    if (texte) {
      // Once typed into, a field's value no longer follows its attribute.
      const valeur = nouveau.getAttribute('value') ?? '';
      if (ancien.value !== valeur) ancien.value = valeur;
      return;
    }
    // As many children: each made like the one at its place.
    if (ancien.childNodes.length === nouveau.childNodes.length) {
      for (let x = ancien.firstChild, y = nouveau.firstChild; x;) {
        const suivantX = x.nextSibling, suivantY = y.nextSibling;
        accorderNoeud(x, y, modifies, null);
        x = suivantX;
        y = suivantY;
      }
      return;
    }
    const a = Array.from(ancien.childNodes);
    const b = Array.from(nouveau.childNodes);
    let debut = 0;
    while (debut < a.length && debut < b.length && sorte(a[debut]) === sorte(b[debut])) debut++;
    let fa = a.length, fb = b.length;
    while (fa > debut && fb > debut && sorte(a[fa - 1]) === sorte(b[fb - 1])) { fa--; fb--; }
    for (let k = debut; k < fa; k++) a[k].remove();
    const suite = fa < a.length ? a[fa] : null;
    for (let k = debut; k < fb; k++) ancien.insertBefore(b[k], suite);
    for (let k = 0; k < debut; k++) accorderNoeud(a[k], b[k], modifies, null);
    for (let k = 0; k < a.length - fa; k++) accorderNoeud(a[fa + k], b[fb + k], modifies, null);
  };
  // Each lot at these positions handed to `poser` with its new markup
  // parsed: the template, its first element, the lot's key.
  const poserLots = (conteneur, positions, morceaux, cles, poser) => {
    const lots = lotsDe(conteneur);
    positions.forEach((i, k) => {
      const modele = document.createElement('template');
      modele.innerHTML = morceaux[k];
      poser(lots[i], modele, modele.content.firstElementChild, cles[k]);
    });
  };
  // The lot written anew: replaced by its parsed markup, which takes its key.
  const lotANeuf = (lot, modele, nouveau, cle) => {
    lot.replaceWith(modele.content);
    if (nouveau) nouveau.__qvCle = cle;
  };
  // The light number fields (far lots, glue-lots.js) given a new number in
  // their value attribute whose text still shows the old one. In WebKit,
  // the text of the heads of some 800 far lots hidden until found, written
  // in the change's task, costs its frame about 100 ms of layout, where the
  // attribute alone costs nothing. Each one's text is written when its lot
  // wakes, as its line numbers are, and meanwhile a few lots at a time,
  // a task and a frame each, so that find in page finds the new numbers
  // a moment after the change.
  const numerosEnRetard = new Set();
  const NUMEROS_PAR_TACHE = 50;
  let ecritureNumeros = false;
  const ecrireNumero = (c) => {
    numerosEnRetard.delete(c);
    if (!c.__qvTexteEnRetard) return;
    c.__qvTexteEnRetard = false;
    const v = c.getAttribute('value') ?? '';
    if (c.textContent !== v) c.textContent = v;
  };
  const ecrireNumerosPlusTard = () => {
    if (ecritureNumeros || numerosEnRetard.size === 0) return;
    ecritureNumeros = true;
    requestAnimationFrame(() => setTimeout(() => {
      ecritureNumeros = false;
      let n = 0;
      for (const c of numerosEnRetard) {
        if (n++ === NUMEROS_PAR_TACHE) break;
        ecrireNumero(c);
      }
      ecrireNumerosPlusTard();
    }, 0));
  };
  const lotsDessines = {
    // For each lot: the key it was drawn with, or "" when it was written
    // otherwise; joined by line feeds.
    cles(conteneur) {
      return Array.from(lotsDe(conteneur), (el) => (typeof el.__qvCle === 'string' ? el.__qvCle : '')).join('\n');
    },
    // Among the lots at these positions, those with a field that differs
    // from their markup (typed into, or set by a script).
    touches(conteneur, positions) {
      const lots = lotsDe(conteneur);
      return positions.filter((i) => Array.prototype.some.call(lots[i].querySelectorAll(CHAMPS), champModifie));
    },
    // The lot identifier of each lot (data-sec), joined by line feeds.
    ids(conteneur) {
      return Array.from(lotsDe(conteneur), (el) => el.getAttribute('data-sec') || '').join('\n');
    },
    // For each lot, or each lot at these positions (`positions`, in that
    // order): "1" when it holds light fields (far from the screen), "0"
    // otherwise. Each lot asked is searched to its first light field.
    legers(conteneur, positions) {
      const lots = lotsDe(conteneur);
      const leger = (el) => (el && el.querySelector('qv-champ') ? '1' : '0');
      return positions ? Array.from(positions, (i) => leger(lots[i])).join('') : lots.map(leger).join('');
    },
    // Whether positions listed are 0, 1, 2... (every lot, in order).
    enOrdre: (i, k) => i === k,
    // After the container's content was written whole.
    marquer(conteneur, cles) {
      lotsDe(conteneur).forEach((el, i) => { el.__qvCle = cles[i]; });
    },
    // The lots at these positions written anew, each in its place in its
    // group.
    remplacer(conteneur, positions, morceaux, cles) {
      poserLots(conteneur, positions, morceaux, cles, lotANeuf);
    },
    // The lots at these positions made like their new markup in place
    // (accorderNoeud): each keeps its element and every node that its new
    // form leaves as it is, a field with a list included (in Chromium,
    // taking a lot out of the page or such a field costs the next frame's
    // style some 50 ms each over the lots of a large quote).
    accorder(conteneur, positions, morceaux, cles) {
      poserLots(conteneur, positions, morceaux, cles, (lot, modele, nouveau, cle) => {
        if (!nouveau || modele.content.childNodes.length !== 1) {
          lotANeuf(lot, modele, nouveau, cle);
          return;
        }
        const modifies = Array.prototype.filter.call(lot.querySelectorAll(CHAMPS), champModifie);
        // Its new markup has its numbers.
        lot.__qvNumeros = undefined;
        accorderNoeud(lot, nouveau, modifies, 'hidden');
        (lot.isConnected ? lot : nouveau).__qvCle = cle;
      });
    },
    // Lots given the numbers of their lines (each lot's joined by line
    // feeds, one per row, in order) in their number cells alone, and the
    // second part of their key, that of their numbers
    // (src/editor/dom/dessin_page.cpp, cleMarkup). A light lot (far from
    // the screen in a large quote, glue-lots.js) takes them when it wakes
    // (its __qvNumeros, which glue-lots.js calls): the page's engine makes
    // a script's object for each node a script first reaches, and the
    // number cells of the lots of a 20,000-line quote are 20,000 of them
    // (about half a second on a busy machine). Their heads take their
    // numbers (as the number field holds them) and the number they show in
    // their building at once, a light number field its value attribute
    // (its text soon after, ecrireNumero). `donnees`: a JSON text (one text
    // for hundreds of lots), for each lot [its position, its line numbers,
    // its key's second part, its number, the number it shows or null]. Returns the
    // indexes, in that list, of the lots whose rows are not that many or
    // whose head does not show those numbers where they were.
    numeroter(conteneur, donnees) {
      const lots = lotsDe(conteneur);
      const rates = [];
      JSON.parse(donnees).forEach(([i, texte, suffixe, numero, affiche], k) => {
        const lot = lots[i];
        const numeros = texte.split('\n');
        const corps = Array.prototype.find.call(lot.children, (x) => x.classList.contains('section-body'));
        const table = corps && Array.prototype.find.call(corps.children, (x) => x.tagName === 'TABLE');
        const corpsTable = table && table.tBodies[0];
        const tete = lot.firstElementChild;
        const champNumero = tete && tete.querySelector('[data-role="sectionnumero"]');
        const champAffiche = tete && tete.querySelector('.sec-affiche');
        if (!corpsTable || corpsTable.rows.length !== numeros.length || typeof lot.__qvCle !== 'string'
          || !champNumero || !champAffiche !== (affiche === null)) {
          rates.push(k);
          return;
        }
        if (champNumero.getAttribute('value') !== numero) {
          champNumero.setAttribute('value', numero);
          if (champNumero.tagName === 'INPUT') champNumero.value = numero;
          else {
            champNumero.__qvTexteEnRetard = true;
            numerosEnRetard.add(champNumero);
          }
        }
        if (champAffiche && champAffiche.textContent !== affiche) champAffiche.textContent = affiche;
        lot.__qvCle = lot.__qvCle.slice(0, lot.__qvCle.indexOf('|') + 1) + suffixe;
        const poser = () => {
          lot.__qvNumeros = undefined;
          ecrireNumero(champNumero);
          const cellules = corpsTable.getElementsByClassName('l-num');
          for (let r = 0; r < numeros.length && r < cellules.length; r++) {
            const cellule = cellules[r];
            if (cellule.textContent !== numeros[r]) ecrireTexte(cellule, numeros[r]);
          }
        };
        // A light head (its fields all light at once, glue-lots.js): a
        // light number field.
        if (champNumero.tagName === 'QV-CHAMP') lot.__qvNumeros = poser;
        else poser();
      });
      ecrireNumerosPlusTard();
      return rates;
    },
    // Lots drawn after those on the page: `suite` at the end of the last
    // group, then the next groups; the last lots given these keys (none
    // when the lots were drawn without keys).
    ajouter(conteneur, suite, groupes, cles) {
      if (suite) conteneur.lastElementChild.insertAdjacentHTML('beforeend', suite);
      if (groupes) conteneur.insertAdjacentHTML('beforeend', groupes);
      // The lots from the last one back (a building's head between them
      // is not a lot).
      let lot = conteneur.lastElementChild && conteneur.lastElementChild.lastElementChild;
      const precedent = (el) => el.previousElementSibling
        || (el.parentElement.previousElementSibling && el.parentElement.previousElementSibling.lastElementChild);
      for (let k = cles.length - 1; k >= 0 && lot; k--) {
        while (lot && !lot.classList.contains('section')) lot = precedent(lot);
        if (!lot) break;
        lot.__qvCle = cles[k];
        lot = precedent(lot);
      }
    },
  };

  // ---- The module's second part ---------------------------------------------
  // The module comes in two parts (src/page/module_complet.h): app.wasm, with
  // what the start-up and the quote list run, and app.deferred.wasm with the
  // editor and the screens opened on demand, fetched once the list is on
  // screen (or at the first call that needs the editor). Its instance writes
  // its functions into the table shared with the first part, and the data
  // that only its code reads (the shipped price base and catalogue) into
  // the memory shared with it (tools/donnees-module.mjs); until then a
  // call to one of them reaches a placeholder, which installs the part at
  // once if its bytes are in, and fails otherwise: the editor starts, and
  // the bridge's members that need it run, only once the part is in (a
  // window or command that the start-up asks meanwhile waits, in C++).
  // Never a synchronous request: the page is never held.
  const ADRESSE_SCRIPT = (document.currentScript && document.currentScript.src) || new URL('app.js', location.href).href;
  const ADRESSE_SUITE = new URL('app.deferred.wasm', ADRESSE_SCRIPT).href;
  // After a failed fetch (a network gone, a service restarting), the part is
  // asked again at growing intervals up to this one, until it comes.
  const PAUSE_MAX_SUITE_MS = 10000;
  let moduleSuite = null; // compiled
  let octetsSuite = null; // fetched here, not compiled yet
  let demandeSuite = null;
  let suiteInstallee = false;
  // Settled once the second part is in and the openings kept meanwhile ran.
  let suiteComplete;
  window.QUILVOR_MODULE_COMPLET = new Promise((resolve) => { suiteComplete = resolve; });

  function installerSuite(M, module) {
    if (suiteInstallee) return;
    new WebAssembly.Instance(module, { primary: M.asm });
    suiteInstallee = true;
    // The openings kept meanwhile run after the current call into C++.
    setTimeout(() => {
      try { M.moduleComplet(); } catch (e) { console.error('[QUILVOR] seconde partie du module :', e); }
      suiteComplete();
    }, 0);
  }

  // The part fetched and compiled by a worker running this script: none of
  // its bytes cross the page's thread (their reception and compilation held
  // it for a hundred milliseconds and more, right after the list was drawn,
  // when the user clicks or the page is reloaded). Rejected when the engine
  // cannot (a worker refused, or a compiled module it cannot hand over).
  // The worker that handed the module over is kept for the page's life:
  // the engine may keep the part's optimized code for the next visits (a
  // code cache of the fetched file, which Chromium writes as the code the
  // page runs gets optimized, long after the compilation) only through the
  // context that compiled it; a stopped worker drops it, and every visit
  // then runs the import in baseline code until it is optimized again.
  let tacheSuite = null;
  function compilerEnTache() {
    return new Promise((resolve, reject) => {
      let tache;
      try { tache = new Worker(ADRESSE_SCRIPT); } catch (e) { reject(e); return; }
      const finir = (suite, valeur) => { tache.terminate(); suite(valeur); };
      tache.onmessage = (e) => {
        const module = e.data && e.data.module;
        if (module instanceof WebAssembly.Module) {
          tacheSuite = tache;
          tache.onmessage = null;
          resolve(module);
        } else finir(reject, new Error((e.data && e.data.erreur) || 'tâche sans module'));
      };
      tache.onmessageerror = () => finir(reject, new Error('module compilé non transmis par la tâche'));
      tache.onerror = (e) => {
        e.preventDefault();
        finir(reject, new Error('tâche : ' + (e.message || 'échec')));
      };
      tache.postMessage({ adresse: ADRESSE_SUITE });
    });
  }

  // The part fetched and compiled on the page's thread, until it comes.
  async function compilerIci() {
    for (let essai = 1; !octetsSuite; essai++) {
      try {
        const r = await fetch(ADRESSE_SUITE);
        if (!r.ok) throw new Error('HTTP ' + r.status);
        octetsSuite = await r.arrayBuffer();
      } catch (e) {
        if (essai === 1) console.error('[QUILVOR] seconde partie du module :', e);
        await new Promise((r) => setTimeout(r, Math.min(500 * essai, PAUSE_MAX_SUITE_MS)));
      }
    }
    return WebAssembly.compile(octetsSuite);
  }

  // The part asked for once (fetched and compiled, not installed): settled
  // with the compiled module.
  function demanderSuite() {
    if (!demandeSuite) {
      const compile = typeof Worker === 'function'
        ? compilerEnTache().catch((e) => {
          console.warn('[QUILVOR] seconde partie du module, compilée sur la page :', e && e.message);
          return compilerIci();
        })
        : compilerIci();
      demandeSuite = compile.then((module) => { moduleSuite = module; return module; });
    }
    return demandeSuite;
  }

  async function chargerSuite(M) {
    installerSuite(M, await demanderSuite());
  }

  let moduleCourant = null;
  const reglagesModule = {
    // A placeholder reached before the part was installed.
    loadSplitModule: () => {
      if (suiteInstallee) return;
      if (!moduleSuite && !octetsSuite) throw new Error('seconde partie du module (app.deferred.wasm) pas encore arrivée');
      installerSuite(moduleCourant, moduleSuite || new WebAssembly.Module(octetsSuite));
    },
  };

  // The module the loader fetched and compiled while the session and the
  // settings were read (src/loader/boot.js), instantiated here; fetched
  // again when that failed. Without it, Emscripten fetches the module.
  const compileDuChargeur = window.QUILVOR_MODULE_COMPILE;
  if (compileDuChargeur && compileDuChargeur.module && typeof compileDuChargeur.module.then === 'function') {
    reglagesModule.instantiateWasm = (imports, recevoir) => {
      compileDuChargeur.module
        .catch(() => fetch(compileDuChargeur.adresse, { credentials: 'same-origin' }).then((r) => {
          if (!r.ok) throw new Error('module (' + compileDuChargeur.adresse + ') : HTTP ' + r.status);
          return r.arrayBuffer();
        }).then((octets) => WebAssembly.compile(octets)))
        .then((module) => WebAssembly.instantiate(module, imports).then((instance) => recevoir(instance, module)))
        .catch((e) => {
          console.error('[QUILVOR] module :', e);
          echec(e);
        });
      return {};
    };
  }

  // The loader adds this script while the session and the settings are
  // still being read (src/loader/boot.js): the module is instantiated
  // meanwhile, prepares what does not depend on the company, and its start,
  // which reads the settings, waits until the loader settles
  // QUILVOR_DEMARRAGE, with its wishes: { dessinApresListe } when the
  // loader shows the quote list first and asks for the editor's first
  // drawing once the list is on screen (QUILVOR_APP.premierDessin). A page
  // without it starts the module at once and draws the editor.
  function demarrageAutorise() {
    const feu = window.QUILVOR_DEMARRAGE;
    return feu && typeof feu.then === 'function' ? feu : Promise.resolve();
  }

  QuilvorModule(reglagesModule).then((M) => {
    moduleCourant = M;
    M.moduleEnAttente();
    M.lotsDessines = lotsDessines;
    // The module must handle its own exceptions before anything else is
    // published.
    const sonde = M.sondeExceptions();
    if (sonde !== 'ok:sonde') throw new Error('module sans exceptions C++ : ' + sonde);
    // What the quote list needs besides the settings (the country packs) is
    // read while they are on the way, in a task of its own. The rest of the
    // editor's preparation (the default prices and catalogue among them)
    // waits for its start, after the list is on screen: run here, it would
    // hold back the settings' and the list's answers when they come in
    // meanwhile.
    const preparation = setTimeout(() => {
      try { M.preparerPays(); } catch (e) { console.error('[QUILVOR] préparation du module :', e); }
    }, 0);
    return demarrageAutorise().then((voeux) => {
      clearTimeout(preparation);
      demarrer(M, voeux || {});
    });
  }).catch((e) => {
    console.error('[QUILVOR] module :', e);
    echec(e);
  });

  // The worker's side (see the top of this script): each message names the
  // part's address; the answer is the compiled module, or what failed.
  function servirSecondePartie() {
    // The throw that ends the script's run in the worker is no error.
    self.addEventListener('error', (e) => { if (e.error === FIN_DU_SCRIPT_EN_TACHE) e.preventDefault(); });
    const compiler = async (adresse) => {
      const r = await fetch(adresse);
      if (!r.ok) throw new Error('HTTP ' + r.status);
      if (typeof WebAssembly.compileStreaming === 'function' && /application\/wasm/.test(r.headers.get('Content-Type') || '')) {
        return WebAssembly.compileStreaming(r);
      }
      return WebAssembly.compile(await r.arrayBuffer());
    };
    self.onmessage = async (e) => {
      try {
        self.postMessage({ module: await compiler(e.data.adresse) });
      } catch (err) {
        self.postMessage({ erreur: String((err && err.message) || err) });
      }
    };
  }

  // The bridge's members that answer nothing (or a promise the loader
  // awaits): asked before the editor is there, they run once it is.
  const MEMBRES_DIFFERABLES = new Set(['loadFromData', 'loadFromText', 'reinitialiserDevis', 'fermerFenetres',
    'renderAll', 'setSaveMsg', 'tryRestoreAutosave', 'autosave', 'attribuerNumeroSiVide', 'devenirCopie', 'marquerEnregistre',
    'majTitreFichier', 'saveToComputer', 'premierDessin', 'snapshotEnregistre']);

  function demarrer(M, voeux) {
    window.QUILVOR_MODULE = M;
    // The module reaches the DOM before anything else is published.
    M.sondeDom('module prêt');
    let app = null;
    // A document read from the service: from its text when the answer held it.
    const enregistrement = creerEnregistrement(M, (lu) => (lu && typeof lu.texte === 'string'
      ? app.loadFromText(lu.texte) : app.loadFromData(lu ? lu.data : null)));
    // What the quote list needs: the company's country (its currency and
    // money writer) and the keys of the automatic backups.
    M.demarrerPays();
    M.installerEnregistrement(enregistrement);
    // The editor's start (its state, listeners, windows, prices, company),
    // once. Its code lies in the module's second part (app.wasm holds what
    // the quote list needs): asked for at the first call of the bridge that
    // needs the editor, once the quote list is on screen (premierDessin), or
    // at once for a page that shows the editor first, it fetches the part
    // and runs when the part is in. No call reaches the editor's code
    // before: a call into the part before it is installed would fail.
    let editeurDemarre = false;
    let editeurPret = null;
    // Written at once when the page is left, and before it when the browser
    // asks: what the editor holds is all there is to write.
    const ecrirePrixEnAttente = () => {
      try { if (editeurDemarre) M.enregistrerPrixEnAttente(); } catch (e) { console.error('[QUILVOR] prix :', e); }
    };
    // The warning before leaving unsaved work.
    const avertirAvantDepart = (e) => {
      let avertir = false;
      try { avertir = editeurDemarre && M.avertirDepart(); } catch { avertir = false; }
      if (avertir) {
        e.preventDefault();
        e.returnValue = '';
      }
    };
    const demarrerEditeur = () => {
      if (editeurDemarre) return;
      editeurDemarre = true;
      // Listened to from the editor's start only (there is nothing to write
      // or to warn about before): a page with a beforeunload listener makes
      // the browser wait for its thread before it may leave it (a reload
      // asks for the new document only then).
      window.addEventListener('beforeunload', ecrirePrixEnAttente);
      window.addEventListener('beforeunload', avertirAvantDepart);
      // Calls back for the listeners once the state exists.
      M.demarrerEditeur(() => brancherEvenements(M));
      // The automatic backup every INTERVALLE_SAUVEGARDE_MS and on loss of
      // focus.
      setInterval(() => { try { M.autosave(); } catch (e) { console.error('[QUILVOR] sauvegarde auto :', e); } }, INTERVALLE_SAUVEGARDE_MS);
      window.addEventListener('blur', () => { try { M.autosave(); } catch (e) { console.error('[QUILVOR] sauvegarde auto :', e); } });
    };
    // Settled once the editor has started (the second part in).
    const preparerEditeur = () => {
      if (!editeurPret) {
        chargerSuite(M).catch((e) => { console.error('[QUILVOR] seconde partie du module :', e); });
        editeurPret = window.QUILVOR_MODULE_COMPLET.then(demarrerEditeur);
      }
      return editeurPret;
    };
    // Whether the editor can be called now: started, or startable since
    // the part is installed.
    const editeurDisponible = () => {
      if (!editeurDemarre && suiteInstallee) demarrerEditeur();
      return editeurDemarre;
    };
    // A member of the bridge that needs the editor. Before the editor is
    // there, one that answers nothing (`differe`) runs once it is, in the
    // order asked, and answers a promise of it; one that answers a value
    // throws (a promise would be taken for the value: callers await
    // QUILVOR_APP.editeurPret() first).
    const avecEditeur = (f, differe) => (...args) => {
      if (editeurDisponible()) return f(...args);
      const pretEditeur = preparerEditeur();
      if (differe) return pretEditeur.then(() => f(...args));
      throw new Error('éditeur pas encore prêt (seconde partie du module en chemin) : attendre QUILVOR_APP.editeurPret()');
    };
    // The price base and catalogue written after a frame or a pause of
    // typing are written at once when the page is left: the settings store
    // sends what it holds as the page goes (its own pagehide listener, which
    // a capturing one on the window precedes).
    window.addEventListener('pagehide', ecrirePrixEnAttente, { capture: true });
    // What the quote list needs from the editor beside its bridge: the
    // backups of quotes the list does not hold, the checks of opening a
    // quote for an import, and the editor's money writer.
    window.QUILVOR_APP_LISTE = {
      sauvegardesHorsListe: (ids) => M.sauvegardesHorsListe(Array.isArray(ids) ? ids.map(String) : []),
      proposerSauvegardeHorsListe: avecEditeur((id) => M.proposerSauvegardeHorsListe(String(id))),
      restaurerSauvegarde: avecEditeur(() => {
        const erreur = M.restaurerSauvegarde();
        if (erreur) throw new Error(erreur);
      }, true),
      verifierDevis: avecEditeur((doc) => M.verifierDevisTexte(versTexte(doc))),
      montant: (x) => M.montantTexte(Number(x)),
      // The editor's code asked for as soon as the list's answer is in:
      // fetched and compiled meanwhile, installed when first needed.
      prechargerEditeur: () => { demanderSuite().catch(() => { /* asked again when needed */ }); },
    };
    // The bridge, last, so that its presence means the page is up: each of
    // its members needs the editor, but the quote list's statuses and
    // currency.
    app = passerelle(M, enregistrement);
    for (const nom of Object.keys(app)) {
      if (nom !== 'statuts' && nom !== 'devise') app[nom] = avecEditeur(app[nom], MEMBRES_DIFFERABLES.has(nom));
    }
    // Settled once the editor has started: what the loader awaits before
    // opening or beginning a quote.
    app.editeurPret = preparerEditeur;
    if (!voeux.dessinApresListe) app.premierDessin();
    window.QUILVOR_APP = app;
    pret(window.QUILVOR_APP);
  }
})();
