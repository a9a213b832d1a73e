// Glue of the editor's lots: lots far from the screen drawn without text
// fields. It runs once, after Emscripten's module factory, and needs nothing
// of the module: it watches the lots' container of the page, whose children
// are the groups that hold the lots (src/editor/rendu.h, kLotsParGroupe).
(function () {
  'use strict';
  // WebKitGTK's own editing of a keystroke takes time that grows with the
  // number of text fields in the page (about 70 ms among 83,000 fields against
  // 1 ms among 80 in a bare page). In a large quote, a lot far from the
  // screen therefore holds its text fields as <qv-champ> elements: the same
  // attributes, the field's text, the same box (the page's style sheet draws
  // them alike). The lot gets its fields back when it comes within
  // MARGE_VEILLE of the screen, and its neighbours when focus enters it, so
  // that Tab always reaches a field. The model is untouched: only the drawing
  // of the fields changes.
  //
  // In WebKit, a sleeping lot is also hidden until found (hidden="until-found",
  // its content skipped with content-visibility: hidden; the page's style
  // sheet keeps its box, at its remembered or estimated height, as
  // content-visibility: auto gave it). WebKitGTK checks every lot under
  // content-visibility: auto against the selection at each change of it, in
  // time growing with the square of their number (each lot's place among its
  // siblings is counted): at a thousand lots, about 5 ms of each keystroke,
  // spent again at each layout the editing asks for. Hidden lots are not
  // checked. Find in page still finds their texts: it reveals the lot
  // (beforematch) and scrolls to the text, and the lot then wakes.
  // Chromium's check costs little, and it lays out a lot scrolled straight
  // to within the same frame, where a hidden lot would wait a frame or two
  // for the observer: there, sleeping lots stay under
  // content-visibility: auto. (A test forces either way
  // with cacherLoin in its settings, window.__ESSAI.)
  const MARGE_VEILLE_PX = 3000;
  const MARGE_VEILLE = `${MARGE_VEILLE_PX}px 0px`;
  // Below this many text fields in the lots, every lot keeps its fields.
  const SEUIL_VEILLE = 4000;
  const WEBKIT = /AppleWebKit/.test(navigator.userAgent) && !/Chrome\/|Chromium\//.test(navigator.userAgent);
  const forcer = window.__ESSAI && window.__ESSAI.cacherLoin;
  const CACHER_LOIN = typeof forcer === 'boolean' ? forcer : WEBKIT;

  // A field put to sleep holds the text it shows as its only child (none
  // when empty, so that the placeholder shows), its value attribute as it
  // was. It is a plain element, not a custom one: tens of thousands of them
  // in a large quote would each cost a constructor call as the markup is
  // parsed. Its text differing from its value attribute means it was typed
  // into, unless it is a number whose text is yet to follow its attribute
  // (glue.js, texteLeger): a lot's numbers taken while it slept are written
  // first when it wakes (its __qvNumeros).
  //
  // The lot's own buttons sleep too, as <qv-bouton> elements with the same
  // attributes and text, drawn with the same box: Chromium's autofill walks
  // every button of the page a moment after fields come or go, in time
  // growing with their number (about 250 ms among the 45,000 buttons of a
  // 20,000-line quote, again after each piece of its drawing). The buttons
  // of an open article library keep their own drawing.
  const BOUTONS_DU_LOT = 'button:not([data-library] button)';

  const veilleLots = {
    // A field with a list of suggestions (the lot's rate) sleeps too, its
    // list kept as an attribute: in Chromium, a lot skipped by
    // content-visibility that holds such a field is laid out again at each
    // pass of the engine's form handling (about 20 ms each, three times
    // right after a large quote's first screen). The page's style sheet
    // keeps its text where the engine's list button leaves it.
    endormir(lot) {
      for (const c of lot.querySelectorAll('input[type="text"]')) {
        const v = document.createElement('qv-champ');
        for (const a of c.attributes) v.setAttribute(a.name, a.value);
        v.textContent = c.value;
        c.replaceWith(v);
      }
      for (const c of lot.querySelectorAll(BOUTONS_DU_LOT)) {
        const v = document.createElement('qv-bouton');
        for (const a of c.attributes) v.setAttribute(a.name, a.value);
        v.textContent = c.textContent;
        c.replaceWith(v);
      }
      if (CACHER_LOIN) lot.setAttribute('hidden', 'until-found');
    },
    reveiller(lot) {
      if (lot.hasAttribute('hidden')) lot.removeAttribute('hidden');
      // The numbers its lines took while it slept (glue.js, numeroter).
      if (typeof lot.__qvNumeros === 'function') lot.__qvNumeros();
      for (const v of lot.querySelectorAll('qv-champ')) {
        const c = document.createElement('input');
        for (const a of v.attributes) c.setAttribute(a.name, a.value);
        const texte = v.textContent;
        if (texte !== c.value) c.value = texte;
        v.replaceWith(c);
      }
      for (const v of lot.querySelectorAll('qv-bouton')) {
        const c = document.createElement('button');
        for (const a of v.attributes) c.setAttribute(a.name, a.value);
        c.textContent = v.textContent;
        v.replaceWith(c);
      }
    },
    installer() {
      const conteneur = document.getElementById('sectionsContainer');
      if (!conteneur) return;
      // WebKit stacks the lots in a flexbox, Chromium in block flow: each
      // engine's cheaper layout of a change inside one lot (the page's style
      // sheet, #sectionsContainer).
      conteneur.classList.toggle('lots-en-flex', WEBKIT);
      if (typeof IntersectionObserver !== 'function') return;
      // The module draws far lots light straight away above this many
      // fields, now that they are woken here; it writes there how many
      // fields the quote's lots hold, drawn or not yet.
      const veille = window.QUILVOR_VEILLE = { seuil: SEUIL_VEILLE, champsDevis: 0 };
      // The placeholder's colour is the engine's own: read where the engine
      // tells it (Chromium); otherwise darkGray, WebKit's.
      const essai = document.createElement('input');
      essai.style.cssText = 'position:absolute;visibility:hidden';
      essai.placeholder = '.';
      conteneur.after(essai);
      const indication = getComputedStyle(essai, '::placeholder').color;
      conteneur.style.setProperty('--qv-indication', indication !== getComputedStyle(essai).color ? indication : 'darkgray');
      essai.remove();
      const champs = conteneur.getElementsByTagName('input');
      const enVeille = conteneur.getElementsByTagName('qv-champ');
      let etaitGrand = false;
      // The recap holds a row per lot, and a keystroke rewrites one or two
      // of their amounts: far from the screen in a large quote, in WebKit,
      // it is hidden until found as well (at its remembered height), so that
      // WebKitGTK does not lay its rows out again at each keystroke (about
      // 3 ms at a thousand lots).
      const recap = CACHER_LOIN ? document.getElementById('recapSections') : null;
      let recapProche = true;
      const recapAJour = () => {
        if (!recap) return;
        const cacher = etaitGrand && !recapProche;
        if (cacher !== recap.hasAttribute('hidden')) {
          if (cacher) recap.setAttribute('hidden', 'until-found');
          else recap.removeAttribute('hidden');
        }
      };
      if (recap) {
        new IntersectionObserver((entrees) => {
          recapProche = entrees[entrees.length - 1].isIntersecting;
          recapAJour();
        }, { rootMargin: MARGE_VEILLE }).observe(recap);
        recap.addEventListener('beforematch', () => {
          recapProche = true;
          recapAJour();
        });
      }
      // The lots' groups are watched, and the lots of a group only while it
      // is within MARGE_VEILLE of the screen: the engine checks every
      // target against the screen at each frame, a keystroke's included
      // (about a tenth of its frame among the 2,000 lots at a quote's
      // bound, against two or three groups' lots and the 40 groups).
      const proches = new Set();
      // The groups last reported far.
      const loin = new Set();
      const lotsDuGroupe = (g) => Array.prototype.filter.call(g.children, (x) => x.classList.contains('section'));
      // Groups come near: their lots are watched, and those already near
      // wake now rather than at their first report, a frame later. Every
      // place is read before any lot wakes: a lot woken between two reads
      // would have the engine lay the page out again at the next read
      // (hundreds of milliseconds when many lots come near at once).
      const approcher = (groupes) => {
        const aReveiller = [];
        for (const g of groupes) {
          proches.add(g);
          const lots = lotsDuGroupe(g);
          for (const lot of lots) observateur.observe(lot);
          if (!etaitGrand) continue;
          for (const lot of lots) {
            const b = lot.getBoundingClientRect();
            if (b.bottom >= -MARGE_VEILLE_PX && b.top <= innerHeight + MARGE_VEILLE_PX) aReveiller.push(lot);
          }
        }
        for (const lot of aReveiller) veilleLots.reveiller(lot);
      };
      // Whether the lots hold more fields than SEUIL_VEILLE, drawn or not
      // yet. The module's count comes first: counting the page's fields
      // walks every node of the lots once they changed (twice some 20 ms
      // at a 20,000-line quote, in the report that follows each change).
      const grand = () => veille.champsDevis > SEUIL_VEILLE || champs.length + enVeille.length > SEUIL_VEILLE;
      const observateur = new IntersectionObserver((entrees) => {
        const estGrand = grand();
        if (estGrand && !etaitGrand) {
          // The quote has just grown past the threshold (its lots drawn a
          // few at a time): every group and watched lot is reported again.
          for (const g of conteneur.children) {
            if (!g.classList.contains('groupe-lots')) continue;
            observateur.unobserve(g);
            observateur.observe(g);
            if (!proches.has(g)) continue;
            for (const lot of lotsDuGroupe(g)) {
              observateur.unobserve(lot);
              observateur.observe(lot);
            }
          }
        }
        etaitGrand = estGrand;
        recapAJour();
        // The groups come near, approached once the reports are gone
        // through (their lots' places then read after every change).
        const arrives = [];
        for (const e of entrees) {
          const cible = e.target;
          if (!cible.isConnected) continue;
          if (cible.classList.contains('groupe-lots')) {
            if (e.isIntersecting) {
              loin.delete(cible);
              if (!proches.has(cible) && !arrives.includes(cible)) arrives.push(cible);
            } else {
              loin.add(cible);
              // Every lot of a group gone far sleeps, as each would have
              // on leaving.
              proches.delete(cible);
              const i = arrives.indexOf(cible);
              if (i >= 0) arrives.splice(i, 1);
              for (const lot of lotsDuGroupe(cible)) {
                observateur.unobserve(lot);
                if (estGrand && !lot.contains(document.activeElement)) veilleLots.endormir(lot);
              }
            }
            continue;
          }
          if (!proches.has(cible.parentElement)) continue;
          if (e.isIntersecting || !estGrand) veilleLots.reveiller(cible);
          else if (!cible.contains(document.activeElement)) veilleLots.endormir(cible);
        }
        approcher(arrives);
      }, { rootMargin: MARGE_VEILLE });
      // The lots that come and go: a group with its lots, a lot in its group
      // (each group's list of children watched, not every change inside
      // the lots). A lot is watched while its group is near, and sleeps at
      // once in a group reported far in a large quote.
      let arrivees;
      const suivre = (n, oui) => {
        if (n.nodeType !== 1) return;
        if (n.classList.contains('groupe-lots')) {
          if (oui) {
            arrivees.observe(n, { childList: true });
            observateur.observe(n);
          } else {
            observateur.unobserve(n);
            proches.delete(n);
            loin.delete(n);
          }
          for (const lot of n.children) suivre(lot, oui);
        } else if (n.classList.contains('section')) {
          if (!oui) observateur.unobserve(n);
          else if (proches.has(n.parentElement)) observateur.observe(n);
          else if (loin.has(n.parentElement) && etaitGrand && !n.contains(document.activeElement)) veilleLots.endormir(n);
        }
      };
      arrivees = new MutationObserver((changements) => {
        for (const c of changements) {
          c.removedNodes.forEach((n) => suivre(n, false));
          c.addedNodes.forEach((n) => suivre(n, true));
        }
      });
      arrivees.observe(conteneur, { childList: true });
      for (const n of conteneur.children) suivre(n, true);
      // Find in page reveals a hidden lot. WebKitGTK 2.50 neither removes the
      // attribute nor scrolls to the text found there: the lot is shown at
      // once and, unless the engine brought it on screen by the next frame,
      // scrolled to the middle of the screen, where it wakes.
      conteneur.addEventListener('beforematch', (e) => {
        const lot = e.target.closest && e.target.closest('.section');
        if (!lot || !lot.hasAttribute('hidden')) return;
        lot.removeAttribute('hidden');
        requestAnimationFrame(() => {
          const b = lot.getBoundingClientRect();
          if (lot.isConnected && (b.bottom <= 0 || b.top >= innerHeight)) lot.scrollIntoView({ block: 'center' });
        });
      });
      // Focus entering a lot: it and the lots on either side hold fields,
      // the next lot being perhaps the first of the next group.
      conteneur.addEventListener('focusin', (e) => {
        const lot = e.target.closest && e.target.closest('.section');
        if (!lot) return;
        const voisin = (el, sens) => {
          for (let x = el[sens]; x; x = x[sens]) if (x.classList.contains('section')) return x;
          const bord = sens === 'previousElementSibling' ? 'lastElementChild' : 'firstElementChild';
          const groupe = el.parentElement;
          if (!groupe || !groupe.classList.contains('groupe-lots')) return null;
          for (let g = groupe[sens]; g; g = g[sens]) {
            for (let x = g[bord]; x; x = x[sens]) if (x.classList.contains('section')) return x;
          }
          return null;
        };
        for (const l of [lot, voisin(lot, 'previousElementSibling'), voisin(lot, 'nextElementSibling')]) {
          if (l) veilleLots.reveiller(l);
        }
      });
    },
  };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => veilleLots.installer());
  else veilleLots.installer();
})();
