// Glue of the editor's lots: the lots on the page put in the quote's order
// by their identifiers (src/editor/dom/dessin_page.cpp, ordonnerLots), after
// a lot was removed, added or moved by its number. Each lot kept keeps its
// element; the fewest are moved; the groups of lots are filled again in
// order, kLotsParGroupe each (src/editor/rendu.h), as a full drawing makes
// them: one lot passes from a group to the next at each group after the
// change.
(function () {
  'use strict';
  // The lots of the container, read from its groups; null when a child of
  // the container is not a group or a group holds something else.
  const lotsDe = (conteneur) => {
    const lots = [];
    for (const g of conteneur.children) {
      if (!g.classList.contains('groupe-lots')) return null;
      for (const lot of g.children) {
        if (!lot.classList.contains('section')) return null;
        lots.push(lot);
      }
    }
    return lots;
  };

  // The indexes, in `suite`, of a longest increasing run of its values
  // (not necessarily adjacent): the lots that stay where they are among
  // each other, the others being moved.
  const plusLongueSuite = (suite) => {
    const fins = [];
    const precedent = new Array(suite.length);
    for (let i = 0; i < suite.length; i++) {
      let bas = 0, haut = fins.length;
      while (bas < haut) {
        const milieu = (bas + haut) >> 1;
        if (suite[fins[milieu]] < suite[i]) bas = milieu + 1;
        else haut = milieu;
      }
      precedent[i] = bas > 0 ? fins[bas - 1] : -1;
      fins[bas] = i;
    }
    const gardes = new Set();
    for (let i = fins.length ? fins[fins.length - 1] : -1; i >= 0; i = precedent[i]) gardes.add(i);
    return gardes;
  };

  window.QUILVOR_LOTS_GLUE = {
    // The lots of the container made those of `ids` (joined by line feeds),
    // in that order: a lot on the page whose identifier is not there is
    // removed, one there is kept (moved if it must), one not on the page is
    // the parsed markup given for its position (`positions`, `morceaux`),
    // with its key (`cles`). `groupe` is an empty group's markup. False,
    // with nothing changed, when the page's lots cannot be told apart by
    // their identifiers or a new lot's markup is not one element.
    ordonner(conteneur, ids, positions, morceaux, cles, groupe, parGroupe) {
      const lots = lotsDe(conteneur);
      if (!lots) return false;
      const rang = new Map();
      for (let i = 0; i < lots.length; i++) {
        const id = lots[i].getAttribute('data-sec');
        if (!id || rang.has(id)) return false;
        rang.set(id, i);
      }
      const cible = ids === '' ? [] : ids.split('\n');
      const elements = cible.map((id) => (rang.has(id) ? lots[rang.get(id)] : null));
      for (let k = 0; k < positions.length; k++) {
        const modele = document.createElement('template');
        modele.innerHTML = morceaux[k];
        const lot = modele.content.firstElementChild;
        if (!lot || modele.content.childNodes.length !== 1 || elements[positions[k]] !== null) return false;
        lot.__qvCle = cles[k];
        elements[positions[k]] = lot;
      }
      if (elements.some((el) => el === null)) return false;
      // The focus, when a lot that holds it is moved, is given back.
      const actif = document.activeElement;
      const gardes = new Set(elements);
      for (const lot of lots) if (!gardes.has(lot)) lot.remove();
      // The lots kept that are not among those staying in their order are
      // moved where they go; the others keep their places among each other.
      const anciens = [];
      const rangs = [];
      for (const el of elements) {
        if (!rang.has(el.getAttribute('data-sec')) || lots[rang.get(el.getAttribute('data-sec'))] !== el) continue;
        anciens.push(el);
        rangs.push(rang.get(el.getAttribute('data-sec')));
      }
      const restent = plusLongueSuite(rangs);
      const aDeplacer = new Set(anciens.filter((el, k) => !restent.has(k)));
      const groupes = Array.from(conteneur.children);
      const nGroupes = Math.ceil(elements.length / parGroupe);
      for (let g = 0; g < nGroupes; g++) {
        if (!groupes[g]) {
          conteneur.insertAdjacentHTML('beforeend', groupe);
          groupes.push(conteneur.lastElementChild);
        }
        const parent = groupes[g];
        let curseur = parent.firstElementChild;
        for (let k = g * parGroupe; k < elements.length && k < (g + 1) * parGroupe; k++) {
          while (curseur && aDeplacer.has(curseur)) curseur = curseur.nextElementSibling;
          const el = elements[k];
          if (curseur === el) {
            curseur = curseur.nextElementSibling;
            continue;
          }
          aDeplacer.delete(el);
          parent.insertBefore(el, curseur);
        }
      }
      for (let g = groupes.length - 1; g >= nGroupes; g--) groupes[g].remove();
      if (actif && actif !== document.activeElement && actif.isConnected && typeof actif.focus === 'function') {
        actif.focus({ preventScroll: true });
      }
      return true;
    },
  };
})();
