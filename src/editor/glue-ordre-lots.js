// Glue of the editor's lots: the lots on the page put in the quote's order
// by their identifiers (src/editor/dom/dessin_page.cpp, ordonnerLots), after
// a lot was removed, added or moved by its number or to another building.
// Each lot kept keeps its element, and each building's head (written before
// the building's first lot, in that lot's group) whose markup stays keeps
// its own; the fewest are moved; the groups of lots are made those of a full
// drawing (src/editor/rendu.h, CoupeGroupesLots), each group on the page
// kept for the new group that ends with the same lot: a group's end is
// chosen by its last lot, so that only the groups a lot leaves and joins
// change (the page restyles every lot put in another group). The recap's
// rows are put in order the same way, each row kept going where its lot
// goes (ordonnerRecap).
(function () {
  'use strict';
  // The lots of the container and every element of its groups (the lots
  // and the buildings' heads), read from its groups, with the groups and
  // the identifier of each one's last lot; null when a child of the
  // container is not a group or a group holds something else.
  const contenuDe = (conteneur) => {
    const lots = [];
    const elements = [];
    const groupes = [];
    const fins = [];
    for (const g of conteneur.children) {
      if (!g.classList.contains('groupe-lots')) return null;
      let fin = null;
      for (const el of g.children) {
        if (el.classList.contains('section')) {
          lots.push(el);
          fin = el.getAttribute('data-sec');
        } else if (!el.classList.contains('bloc-head')) return null;
        elements.push(el);
      }
      groupes.push(g);
      fins.push(fin);
    }
    return { lots, elements, groupes, fins };
  };

  // One element parsed from markup, or null when the markup is not one
  // element.
  const analyser = (morceau) => {
    const modele = document.createElement('template');
    modele.innerHTML = morceau;
    const el = modele.content.firstElementChild;
    return el && modele.content.childNodes.length === 1 ? el : null;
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
    // with its key (`cles`). A building's head goes before the lot at each
    // position of `positionsTetes`, from the markup of `tetes`: a head on
    // the page equal to it is kept (moved if it must), the others are
    // removed. `groupe` is an empty group's markup. False, with nothing
    // changed, when the page's lots cannot be told apart by their
    // identifiers or a new lot's or head's markup is not one element.
    // `tailles`: the lots of each group, in order.
    ordonner(conteneur, ids, positions, morceaux, cles, positionsTetes, tetes, groupe, tailles) {
      const contenu = contenuDe(conteneur);
      if (!contenu) return false;
      const lots = contenu.lots;
      const rang = new Map();
      for (let i = 0; i < lots.length; i++) {
        const id = lots[i].getAttribute('data-sec');
        if (!id || rang.has(id)) return false;
        rang.set(id, i);
      }
      const cible = ids === '' ? [] : ids.split('\n');
      const elements = cible.map((id) => (rang.has(id) ? lots[rang.get(id)] : null));
      for (let k = 0; k < positions.length; k++) {
        const lot = analyser(morceaux[k]);
        if (!lot || elements[positions[k]] !== null) return false;
        lot.__qvCle = cles[k];
        elements[positions[k]] = lot;
      }
      if (elements.some((el) => el === null)) return false;
      const bornes = [0];
      for (const t of tailles) bornes.push(bornes[bornes.length - 1] + t);
      if (bornes[bornes.length - 1] !== elements.length || tailles.some((t) => !(t > 0))) return false;
      // The heads: each one on the page equal to its new markup kept.
      const tetesAvant = contenu.elements.filter((el) => !el.classList.contains('section'));
      const tetesAvantLibres = new Set(tetesAvant);
      const tetePour = new Map();
      for (let k = 0; k < positionsTetes.length; k++) {
        const neuve = analyser(tetes[k]);
        if (!neuve || positionsTetes[k] >= elements.length || tetePour.has(positionsTetes[k])) return false;
        const gardee = tetesAvant.find((t) => tetesAvantLibres.has(t) && t.isEqualNode(neuve));
        if (gardee) tetesAvantLibres.delete(gardee);
        tetePour.set(positionsTetes[k], gardee || neuve);
      }
      // Every element in the quote's order, each head before its lot.
      const suite = [];
      const debutLot = [];
      for (let k = 0; k < elements.length; k++) {
        debutLot.push(suite.length);
        if (tetePour.has(k)) suite.push(tetePour.get(k));
        suite.push(elements[k]);
      }
      debutLot.push(suite.length);
      // The focus, when an element that holds it is moved, is given back.
      const actif = document.activeElement;
      const gardes = new Set(suite);
      for (const el of contenu.elements) if (!gardes.has(el)) el.remove();
      // The elements kept that are not among those staying in their order
      // are moved where they go; the others keep their places among each
      // other.
      const rangAvant = new Map(contenu.elements.map((el, i) => [el, i]));
      const anciens = [];
      const rangs = [];
      for (const el of suite) {
        if (!rangAvant.has(el)) continue;
        anciens.push(el);
        rangs.push(rangAvant.get(el));
      }
      const restent = plusLongueSuite(rangs);
      const aDeplacer = new Set(anciens.filter((el, k) => !restent.has(k)));
      // Each new group's element: the group on the page that ended with
      // the same lot (the most of them in their order); between two such,
      // the groups on the page between theirs, in order; a new group
      // otherwise, put before the next group kept.
      const nGroupes = tailles.length;
      const parFin = new Map();
      contenu.fins.forEach((id, h) => { if (id !== null) parFin.set(id, h); });
      const paires = [];
      for (let g = 0; g < nGroupes; g++) {
        const h = parFin.get(cible[bornes[g + 1] - 1]);
        if (h !== undefined) paires.push([g, h]);
      }
      const suivies = plusLongueSuite(paires.map(([, h]) => h));
      const pour = new Array(nGroupes).fill(-1);
      paires.forEach(([g, h], k) => { if (suivies.has(k)) pour[g] = h; });
      for (let g = 0, h = 0; g < nGroupes; g++) {
        if (pour[g] >= 0) {
          h = pour[g] + 1;
          continue;
        }
        let suivant = g;
        while (suivant < nGroupes && pour[suivant] < 0) suivant++;
        const borne = suivant < nGroupes ? pour[suivant] : contenu.groupes.length;
        for (; g < suivant && h < borne; g++, h++) pour[g] = h;
        g = suivant - 1;
      }
      const groupes = pour.map((h) => (h >= 0 ? contenu.groupes[h] : null));
      for (let g = nGroupes - 1; g >= 0; g--) {
        if (groupes[g]) continue;
        groupes[g] = analyser(groupe);
        conteneur.insertBefore(groupes[g], g + 1 < nGroupes ? groupes[g + 1] : null);
      }
      for (let g = 0; g < nGroupes; g++) {
        const parent = groupes[g];
        let curseur = parent.firstElementChild;
        const fin = debutLot[bornes[g + 1]];
        for (let k = debutLot[bornes[g]]; k < fin; k++) {
          while (curseur && aDeplacer.has(curseur)) curseur = curseur.nextElementSibling;
          const el = suite[k];
          if (curseur === el) {
            curseur = curseur.nextElementSibling;
            continue;
          }
          aDeplacer.delete(el);
          parent.insertBefore(el, curseur);
        }
      }
      const pris = new Set(groupes);
      for (const g of contenu.groupes) if (!pris.has(g)) g.remove();
      if (actif && actif !== document.activeElement && actif.isConnected && typeof actif.focus === 'function') {
        actif.focus({ preventScroll: true });
      }
      return true;
    },

    // The recap's rows (in `zone`, `avant` of them) made those of the plan
    // (src/editor/plan_recap.h, JSON): each row kept moved where it goes,
    // the fewest moved, its label, number or amount changed in place; each
    // new row parsed from its markup; in a long recap, the groups filled
    // again in order, `g` rows each, with their styles. The rows are
    // followed by their old places alone: only those moved or changed are
    // reached (the page's engine makes a script's object for each node a
    // script first reaches, thousands at a quote's bound of lots). False,
    // with nothing changed, when the rows on the page are not `avant` rows
    // as drawn or a new row's markup is not one element.
    ordonnerRecap(zone, avant, texte) {
      const plan = JSON.parse(texte);
      const parGroupe = plan.g || Infinity;
      const groupes = plan.g ? Array.from(zone.children) : [zone];
      // Each group's rows, by their places in the old recap.
      const modele = groupes.map((g, h) => {
        const debut = plan.g ? h * parGroupe : 0;
        return Array.from({ length: Math.max(0, Math.min(avant, debut + parGroupe) - debut) }, (_, k) => debut + k);
      });
      if ((plan.g && groupes.some((g) => !g.classList.contains('recap-groupe')))
        || groupes.some((g, h) => g.childElementCount !== modele[h].length)
        || modele.reduce((n, m) => n + m.length, 0) !== avant) return false;
      // The rows in their new order: an old place, or a new row's element.
      const suite = [];
      const pris = new Set();
      for (const [source, html] of plan.r) {
        if (source >= 0) {
          if (source >= avant || pris.has(source)) return false;
          pris.add(source);
          suite.push(source);
        } else {
          const r = analyser(html);
          if (!r) return false;
          suite.push(r);
        }
      }
      const groupeDe = new Map();
      modele.forEach((m, h) => { for (const i of m) groupeDe.set(i, h); });
      const sortir = (i) => {
        const h = groupeDe.get(i);
        const q = modele[h].indexOf(i);
        modele[h].splice(q, 1);
        return groupes[h].children[q];
      };
      for (let i = 0; i < avant; i++) if (!pris.has(i)) sortir(i).remove();
      // The rows kept that are not among those staying in their order are
      // moved; the others keep their places among each other.
      const gardes = suite.filter((x) => typeof x === 'number');
      const restent = plusLongueSuite(gardes);
      const aDeplacer = new Set(gardes.filter((i, k) => !restent.has(k)));
      const nGroupes = plan.g ? Math.ceil(suite.length / parGroupe) : 1;
      for (let g = 0; g < nGroupes; g++) {
        if (!groupes[g]) {
          const neuf = document.createElement('div');
          neuf.className = 'recap-groupe';
          zone.appendChild(neuf);
          groupes.push(neuf);
          modele.push([]);
        }
        if (plan.g && groupes[g].getAttribute('style') !== plan.s[g]) groupes[g].setAttribute('style', plan.s[g]);
        const m = modele[g];
        let c = 0;
        const fin = plan.g ? Math.min(suite.length, (g + 1) * parGroupe) : suite.length;
        for (let k = plan.g ? g * parGroupe : 0; k < fin; k++) {
          while (c < m.length && aDeplacer.has(m[c])) c++;
          const x = suite[k];
          if (c < m.length && m[c] === x) {
            c++;
            continue;
          }
          let el = x;
          if (typeof x === 'number') {
            const h = groupeDe.get(x);
            const q = modele[h].indexOf(x);
            if (h === g && q < c) c--;
            // Out of the page first: the group's rows are then its model's.
            el = sortir(x);
            el.remove();
            aDeplacer.delete(x);
            groupeDe.set(x, g);
          }
          groupes[g].insertBefore(el, c < m.length ? groupes[g].children[c] : null);
          m.splice(c, 0, x);
          c++;
        }
      }
      for (let g = groupes.length - 1; g >= nGroupes; g--) groupes[g].remove();
      // What changed in the rows kept.
      for (let k = 0; k < suite.length; k++) {
        const [source, html, prefixe, montant] = plan.r[k];
        if (source < 0 || (html === null && prefixe === null && montant === null)) continue;
        const r = groupes[Math.floor(k / parGroupe)].children[k % parGroupe];
        const tete = r.classList.contains('recap-bloc-head');
        if (html !== null) (tete ? r : r.firstElementChild).innerHTML = html;
        else if (prefixe !== null) r.firstElementChild.firstChild.data = prefixe;
        if (montant !== null && !tete) {
          const m = r.lastElementChild;
          const t = m.firstChild;
          if (t && t.nodeType === 3 && !t.nextSibling) t.data = montant;
          else m.textContent = montant;
        }
      }
      return true;
    },
  };
})();
