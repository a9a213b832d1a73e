// Keyboard and pointer while a window of the page is open: the page behind
// (the editor, and the loader's quote bar and banner above it) is inert,
// Tab and Shift+Tab go round the topmost window, Escape presses its close
// button, and focus goes back where it was when the window closes. The
// loader's own dialog (a save's conflict) is modal too and sits above every
// window: while it is open the windows are behind it, and it has no key of
// its own to close it. Rows picked with the mouse (role="button" on an
// element that is not a control) are chosen with Enter or Space. The hosts
// are the windows' table (src/ui/dom/fenetres_page.h).
(function () {
  'use strict';

  const FOCUSABLES = 'a[href], button, input:not([type="hidden"]), select, textarea, [tabindex], [contenteditable="true"]';
  const CONTROLES = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'OPTION', 'LABEL']);
  // Elements last focused, most recent last: where focus goes back to.
  const HISTORIQUE_MAX = 8;
  // The page behind every window: the editor and the loader's bar and
  // banner (the bar then lies under the windows' veil, index.html).
  const DERRIERE = ['editeur', 'quilvor-barre', 'quilvor-bandeau'];
  // The loader's dialogs, above every window.
  const DIALOGUES_CHARGEUR = ['quilvor-dialogue'];
  // The longest wait for a frame before the editor's step is taken anyway
  // (a page not shown draws no frame).
  const DELAI_IMAGE_MS = 200;

  function focusable(el) {
    if (el.disabled || el.closest('[inert]')) return false;
    if (el.getAttribute('tabindex') === '-1') return false;
    if (el.tagName === 'A' && !el.hasAttribute('href') && !el.hasAttribute('tabindex')) return false;
    // Hidden (display none, closed details...) elements have no boxes.
    return el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  }

  // What finds an element again once its container was drawn anew: its id,
  // else its tag and data-* attributes.
  function signature(el) {
    if (!el || !el.tagName) return null;
    if (el.id) return '#' + CSS.escape(el.id);
    let s = el.tagName.toLowerCase();
    let donnees = 0;
    for (const a of Array.from(el.attributes)) {
      if (a.name.startsWith('data-')) {
        s += '[' + a.name + '="' + CSS.escape(a.value) + '"]';
        donnees++;
      }
    }
    return donnees ? s : null;
  }

  function suivre(hotes) {
    const fenetres = Array.from(hotes || []);
    const ids = fenetres.concat(DIALOGUES_CHARGEUR);
    const observes = new Set();
    // Open windows, the last opened last, the loader's dialogs above them:
    // {hote, retour, signature, dedans, chargeur}.
    const pile = [];
    const historique = [];

    const sommet = () => (pile.length ? pile[pile.length - 1] : null);
    const ouvert = (h) => !!h && h.isConnected && h.firstElementChild !== null && !h.hidden;
    const actifReel = () => {
      const a = document.activeElement;
      return a && a !== document.body && a !== document.documentElement && a.isConnected ? a : null;
    };

    function boite(h) {
      return h.querySelector('.modal-box') || h.firstElementChild;
    }

    function focusables(h) {
      return Array.from(h.querySelectorAll(FOCUSABLES)).filter(focusable);
    }

    function boutonFermeture(h) {
      const voile = h.querySelector('[id$="Overlay"]');
      if (voile) {
        const b = document.getElementById(voile.id.slice(0, -'Overlay'.length) + 'CloseX');
        if (b && h.contains(b)) return b;
      }
      return h.querySelector('[id$="CloseX"]');
    }

    // The editor behind the windows is made inert when the first window
    // opens over it, and given back when the last one closes, in a task of
    // its own after the frame that shows the window open or closed: marking
    // the editor has the engine style and lay out its every drawn element
    // and lot again (tens of milliseconds on a large quote), which would
    // otherwise lengthen the click's task, already holding the window's
    // drawing or closing. The focus moves in that step too, once the
    // editor is marked (a focus given before would have the engine style
    // the page in the click's task). Until then the editor is out of reach
    // all the same: the window's veil takes the pointer, its box is
    // aria-modal, and a key or a focus given to the editor takes the step
    // first (keydown and focusin below).
    let etapeEditeur = false;
    // The closed window whose focus goes back in that step.
    let aRendre = null;

    function planifierEtapeEditeur() {
      if (etapeEditeur) return;
      etapeEditeur = true;
      requestAnimationFrame(() => setTimeout(etapeDeLEditeur, 0));
      setTimeout(etapeDeLEditeur, DELAI_IMAGE_MS);
    }

    function etapeDeLEditeur() {
      if (!etapeEditeur) return;
      etapeEditeur = false;
      const s = sommet();
      const e = document.getElementById('editeur');
      if (e) e.inert = !!s;
      const rendue = aRendre;
      aRendre = null;
      if (s) focusDans(s);
      else if (rendue && !actifReel()) rendreFocus(rendue);
    }

    // The loader's bar and banner (few elements) and the windows under the
    // topmost are marked at once: the bar goes under the veil with the
    // window's first frame.
    function appliquerInerte() {
      const s = sommet();
      for (const id of DERRIERE) {
        const e = document.getElementById(id);
        if (!e) continue;
        if (id !== 'editeur') e.inert = !!s;
        else if (e.inert !== !!s) planifierEtapeEditeur();
      }
      for (const id of ids) {
        const h = document.getElementById(id);
        if (h) h.inert = !!s && h !== s.hote;
      }
    }

    // A window opened while a loader dialog is open goes under it.
    function empiler(entree) {
      let i = pile.length;
      if (!entree.chargeur) while (i > 0 && pile[i - 1].chargeur) i--;
      pile.splice(i, 0, entree);
    }

    // Focus inside the window, unless it is there already: the element it
    // had before the window was drawn anew, else the window's box itself
    // (Tab then goes to its first field).
    function focusDans(entree) {
      const h = entree.hote;
      const actif = actifReel();
      if (actif && h.contains(actif)) return;
      if (entree.dedans) {
        const revu = h.querySelector(entree.dedans);
        if (revu && focusable(revu)) {
          revu.focus({ preventScroll: true });
          return;
        }
      }
      const b = boite(h);
      if (!b) return;
      if (!b.hasAttribute('tabindex')) b.setAttribute('tabindex', '-1');
      if (!b.hasAttribute('role')) b.setAttribute('role', 'dialog');
      b.setAttribute('aria-modal', 'true');
      b.focus({ preventScroll: true });
    }

    // The focusable element nearest before `el` in the document (a menu's
    // button for an item of that menu, now hidden).
    function precedent(el) {
      const w = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT);
      w.currentNode = el;
      for (let n = w.previousNode(); n; n = w.previousNode()) {
        if (n.matches(FOCUSABLES) && focusable(n)) return n;
      }
      return null;
    }

    function rendreFocus(entree) {
      let cible = entree.retour && entree.retour.isConnected ? entree.retour : null;
      if ((!cible || !focusable(cible)) && entree.signature) cible = document.querySelector(entree.signature) || cible;
      if (cible && !focusable(cible)) cible = cible.isConnected ? precedent(cible) : null;
      if (cible && focusable(cible)) {
        cible.focus({ preventScroll: true });
        return true;
      }
      return false;
    }

    function synchroniser() {
      const fermees = [];
      for (let i = pile.length - 1; i >= 0; i--) {
        if (!ouvert(pile[i].hote)) fermees.push(pile.splice(i, 1)[0]);
      }
      const ouvertes = [];
      for (const id of ids) {
        const h = document.getElementById(id);
        if (ouvert(h) && !pile.some((e) => e.hote === h)) ouvertes.push(h);
      }
      for (const h of ouvertes) {
        let retour = null;
        for (let i = historique.length - 1; i >= 0; i--) {
          const el = historique[i];
          if (el.isConnected && !h.contains(el)) {
            retour = el;
            break;
          }
        }
        if (!retour) {
          const a = actifReel();
          if (a && !h.contains(a)) retour = a;
        }
        empiler({ hote: h, retour, signature: signature(retour), dedans: null, chargeur: DIALOGUES_CHARGEUR.includes(h.id) });
      }
      appliquerInerte();
      const s = sommet();
      if (etapeEditeur) {
        // The editor's step gives the focus.
        if (!s && fermees.length) aRendre = fermees[fermees.length - 1];
        return;
      }
      if (ouvertes.length) {
        focusDans(s);
        return;
      }
      if (fermees.length) {
        // The window closed last gives focus back (the first one opened of
        // those that closed together).
        const rendue = fermees[fermees.length - 1];
        if (rendreFocus(rendue)) {
          if (!s || s.hote.contains(document.activeElement)) return;
        }
        if (s) focusDans(s);
        return;
      }
      // The topmost window was drawn anew: focus stays in it.
      if (s && !actifReel()) focusDans(s);
    }

    function observer(h) {
      if (!h || observes.has(h)) return;
      observes.add(h);
      // The loader's dialog is hidden and emptied when it closes.
      new MutationObserver(synchroniser).observe(h, { childList: true, attributes: true, attributeFilter: ['hidden'] });
    }
    for (const id of ids) observer(document.getElementById(id));
    // A host created on first use (at the end of the body), and the
    // loader's bar and banner, created when a quote opens (the first
    // child of the body).
    new MutationObserver(() => {
      for (const id of ids) observer(document.getElementById(id));
      synchroniser();
    }).observe(document.body, { childList: true });

    document.addEventListener('focusin', (e) => {
      const t = e.target;
      if (!t || t === document.body) return;
      const s = sommet();
      if (s && s.hote.contains(t)) {
        s.dedans = signature(t);
        return;
      }
      // The editor, a window open over it and not yet marked: the step is
      // taken, which gives the focus to the window.
      if (s && etapeEditeur && document.getElementById('editeur')?.contains(t)) {
        etapeDeLEditeur();
        return;
      }
      historique.push(t);
      if (historique.length > HISTORIQUE_MAX) historique.shift();
    }, true);

    document.addEventListener('keydown', (e) => {
      if (e.defaultPrevented || e.isComposing) return;
      // A key before the editor's step: the step first, so that the key
      // finds the focus where the window puts it.
      if (etapeEditeur) etapeDeLEditeur();
      const s = sommet();
      const actif = actifReel();
      // Focus in a layer of the loader that stays live above the windows
      // (its screens, the update card), reached with the pointer: its keys
      // are its own.
      const ailleurs = s && actif && !s.hote.contains(actif) && !actif.closest('[inert]');
      // WebKitGTK names the key of Shift+Tab "Unidentified": its code is Tab.
      const tab = e.key === 'Tab' || (e.key === 'Unidentified' && e.code === 'Tab');
      if (tab && s && !ailleurs) {
        e.preventDefault();
        const liste = focusables(s.hote);
        if (!liste.length) {
          focusDans(s);
          return;
        }
        const i = liste.indexOf(actif);
        let j;
        if (e.shiftKey) j = i <= 0 ? liste.length - 1 : i - 1;
        else j = i < 0 || i >= liste.length - 1 ? 0 : i + 1;
        liste[j].focus();
        return;
      }
      if (e.key === 'Escape' && s && !ailleurs) {
        const b = boutonFermeture(s.hote);
        if (!b) return;
        e.preventDefault();
        e.stopPropagation();
        b.click();
        return;
      }
      // A key that went to the editor just before it was marked (pressed
      // before the window's first frame): it goes nowhere.
      const cible = e.target;
      if (s && cible && cible.closest && cible.closest('[inert]')) {
        e.preventDefault();
        e.stopPropagation();
        return;
      }
      if ((e.key === 'Enter' || e.key === ' ') && !e.ctrlKey && !e.altKey && !e.metaKey) {
        const t = e.target;
        if (t && t.getAttribute && t.getAttribute('role') === 'button' && !CONTROLES.has(t.tagName) &&
          !t.isContentEditable && !t.closest('[inert]')) {
          e.preventDefault();
          t.click();
        }
      }
    }, true);

    synchroniser();
  }

  window.QUILVOR_FENETRES_GLUE = { suivre };
})();
