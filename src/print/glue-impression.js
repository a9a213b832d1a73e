// Glue of the print driver. It runs once, after Emscripten's module factory;
// the module itself is window.QUILVOR_MODULE, published by the page's glue
// when the module is ready.
//
// - Installs the before-print and after-print listeners once: every print,
//   whoever starts it (a button, or the web view's own command: Ctrl+P),
//   goes through them.
// - Starts a print for the driver and reports a start that fails, which
//   C++ cannot catch.
(function () {
  'use strict';
  const module = () => window.QUILVOR_MODULE;

  function relayer(nom) {
    return () => {
      const M = module();
      if (!M || !M[nom]) return;
      try {
        M[nom]();
      } catch (e) {
        console.error('[QUILVOR] impression (' + nom + ') :', e);
      }
    };
  }
  window.addEventListener('beforeprint', relayer('impressionAvant'));
  window.addEventListener('afterprint', relayer('impressionApres'));

  window.QUILVOR_IMPRESSION_GLUE = {
    imprimer: () => {
      try {
        window.print();
      } catch (e) {
        const M = module();
        const message = e && e.message !== undefined ? String(e.message) : String(e);
        if (M && M.impressionEchec) M.impressionEchec(message);
      }
    },
  };
})();
