// Glue of the page layer shared by every screen. It runs once, after
// Emscripten's module factory, and awaits what C++ cannot await for any
// screen.
(function () {
  'use strict';
  // Longest wait for the images of a document about to be printed: a logo
  // that takes longer is printed when it arrives, rather than blocking.
  const ATTENTE_IMAGES_MS = 500;

  window.QUILVOR_UI_GLUE = {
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
