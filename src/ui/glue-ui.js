// Glue of the page layer shared by every screen. It runs once, after
// Emscripten's module factory: it installs the page's delegated listeners
// when the page starts, and awaits what C++ cannot await for any screen.
(function () {
  'use strict';
  // Longest wait for the images of a document about to be printed: a logo
  // that takes longer is printed when it arrives, rather than blocking.
  const ATTENTE_IMAGES_MS = 500;

  // The events of the document that the module routes (ui/dom/fenetres_page.h).
  const EVENEMENTS = ['click', 'input', 'change', 'keydown'];

  window.QUILVOR_UI_GLUE = {
    // Sends every click, input, change and keydown of the document to
    // M.surEvenement(type, event), the module's one entry point; `avant`
    // (optional) sees the event first and keeps it by returning true.
    brancherEvenements: (M, avant) => {
      for (const type of EVENEMENTS) {
        document.addEventListener(type, (e) => {
          try {
            if (avant && avant(type, e)) return;
            M.surEvenement(type, e);
          } catch (err) {
            console.error('[QUILVOR] événement ' + type + ' :', err);
          }
        });
      }
      // The keyboard kept in the open window (src/ui/glue-fenetres.js).
      if (window.QUILVOR_FENETRES_GLUE && typeof M.hotesFenetres === 'function') {
        // The tender report is a panel beside the quote, not a modal window:
        // prices are typed in the editor while it is open and matched again.
        window.QUILVOR_FENETRES_GLUE.suivre(Array.from(M.hotesFenetres()).filter((h) => h !== 'produitContainer'));
      }
    },
    // Settled when every image of the container is decoded (failures
    // ignored) or after ATTENTE_IMAGES_MS.
    attendreImagesPretes: (conteneur) => {
      const images = conteneur && conteneur.querySelectorAll ? Array.from(conteneur.querySelectorAll('img')) : [];
      if (!images.length) return Promise.resolve();
      const toutes = Promise.all(images.map((i) => (i.decode ? i.decode() : Promise.resolve()).catch(() => {})));
      return Promise.race([toutes, new Promise((r) => setTimeout(r, ATTENTE_IMAGES_MS))]);
    },
  };
})();
