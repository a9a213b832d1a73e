// Test double of the application script: publishes an editor bridge
// QUILVOR_APP with the members the loader drives, holding the open quote as
// a plain JSON document. Served in place of app.js by the loader's tests so
// that they do not depend on the editor's progress.
(function () {
  'use strict';
  const copie = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
  const journal = [];
  let doc = null;
  let snap = null;
  const vierge = () => ({ schemaVersion: 5, devisNumero: '', statut: 'brouillon', clientNom: '', objet: '', sections: [] });

  function nombre(t) {
    const x = parseFloat(String(t ?? '').replace(',', '.'));
    return Number.isFinite(x) ? x : 0;
  }

  window.QUILVOR_APP = {
    etat: () => copie(doc),
    loadFromData(d) {
      journal.push('loadFromData');
      if (!d || typeof d !== 'object' || Array.isArray(d)) throw new Error('Fichier illisible ou format non reconnu.');
      if (d.dceSource === 'marqueur') {
        doc = copie(d);
        throw { dceImporte: true, message: 'DCE importé' };
      }
      doc = copie(d);
    },
    serializeState: () => copie(doc),
    serializeStateTexte: () => JSON.stringify(doc),
    reinitialiserDevis() { journal.push('reinitialiserDevis'); doc = vierge(); doc.devisNumero = 'BROUILLON'; snap = null; },
    renderAll() {},
    setSaveMsg(t) { journal.push('setSaveMsg:' + t); document.documentElement.dataset.saveMsg = t; },
    tryRestoreAutosave() { journal.push('tryRestoreAutosave'); },
    autosave() { journal.push('autosave'); },
    devisHasContent: () => !!doc && (!!doc.objet || (doc.sections || []).length > 0),
    attribuerNumeroSiVide() { if (doc && !doc.devisNumero) doc.devisNumero = 'BROUILLON'; },
    marquerEnregistre() {},
    majTitreFichier() { journal.push('majTitreFichier'); },
    nomFichierDevis: () => 'devis.json',
    saveToComputer: async () => {},
    resumeDevis(d) {
      journal.push('resumeDevis');
      if (!d || !Array.isArray(d.sections)) return { totalHT: null, montantTVA: null, totalTTC: null, lignes: null };
      let ht = 0;
      let lignes = 0;
      for (const s of d.sections) {
        for (const l of s.lignes || []) {
          if (!l.designation) continue;
          lignes++;
          ht += Math.round(nombre(l.quantite) * nombre(l.pu) * 100) / 100;
        }
      }
      const tva = Math.round(ht * 20) / 100;
      return { totalHT: ht, montantTVA: tva, totalTTC: Math.round((ht + tva) * 100) / 100, lignes };
    },
    devise: () => ({ sym: '€', dec: 2 }),
    snapshot: () => snap,
    snapshotEnregistre(t) { snap = t; },
  };
  window.__editeur = {
    journal,
    doc: () => copie(doc),
    modifier(champ, valeur) { doc[champ] = valeur; },
  };
  window.QUILVOR_APP_PRET = Promise.resolve(window.QUILVOR_APP);
})();
