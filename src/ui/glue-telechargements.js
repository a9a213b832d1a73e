// Glue of the page's downloads inside the desktop shell. It runs once, after
// Emscripten's module factory; the module itself is window.QUILVOR_MODULE.
//
// The web view starts a download from a click on a link: the link's
// navigation is decided by the shell before the download exists, and a
// second link clicked meanwhile ends the first navigation, so that the first
// file is lost. Here the files go one at a time: the next link is clicked
// only once the shell has said that the previous file is written, or why it
// could not be (desktop/BRIDGE.md, "Downloads"). The status line then says
// what happened: the text given with the file once it is written, the
// shell's reason otherwise. In an ordinary browser the page does not come
// here (src/ui/dom/sortie_page.cpp).
(function () {
  'use strict';
  const EVENEMENT = 'quilvor-telechargement';
  // A download the shell has not taken by then will not be: the next goes.
  const ATTENTE_DEBUT_MS = 30000;

  const enAttente = [];
  let courant = null;

  function dire(texte) {
    const M = window.QUILVOR_MODULE;
    if (!texte || !M || !M.statutTelechargement) return;
    try {
      M.statutTelechargement(texte);
    } catch (e) {
      console.error('[QUILVOR] ligne d’état :', e);
    }
  }

  function terminer(texte) {
    const t = courant;
    courant = null;
    clearTimeout(t.minuterie);
    URL.revokeObjectURL(t.adresse);
    dire(texte);
    suivant();
  }

  function suivant() {
    if (courant || !enAttente.length) return;
    const t = enAttente.shift();
    courant = t;
    t.adresse = URL.createObjectURL(t.blob);
    t.minuterie = setTimeout(() => {
      if (courant === t) terminer('Téléchargement impossible : « ' + t.nom + ' » — le téléchargement n\'a pas démarré.');
    }, ATTENTE_DEBUT_MS);
    const lien = document.createElement('a');
    lien.href = t.adresse;
    lien.download = t.nom;
    lien.style.display = 'none';
    document.body.appendChild(lien);
    lien.click();
    lien.remove();
  }

  window.addEventListener(EVENEMENT, (e) => {
    const d = e.detail || {};
    if (!courant || d.adresse !== courant.adresse) return;
    if (d.etat === 'debut') clearTimeout(courant.minuterie);
    else if (d.etat === 'fin') terminer(courant.statut);
    else if (d.etat === 'echec') terminer(String(d.message || ''));
  });

  window.QUILVOR_TELECHARGEMENTS_GLUE = {
    // Inside the shell: the Blob `blob` saved as `nom` after the files asked
    // for before it, `statut` (may be empty) on the status line once it is
    // written; true. Elsewhere false, and nothing is done.
    telecharger: (blob, nom, statut) => {
      if (typeof window.__QUILVOR_INTERNE__ !== 'object' || window.__QUILVOR_INTERNE__ === null) return false;
      enAttente.push({ blob, nom: String(nom), statut: String(statut || '') });
      suivant();
      return true;
    },
  };
})();
