// Glue between the page and the application module. It runs once, after
// Emscripten's module factory (QuilvorModule) has been defined, starts the
// module and resolves the readiness promise that the loader awaits.
/* global QuilvorModule */
(function () {
  'use strict';
  let pret;
  let echec;
  window.QUILVOR_APP_PRET = new Promise((resolve, reject) => { pret = resolve; echec = reject; });

  QuilvorModule().then((module) => {
    window.QUILVOR_MODULE = module;
    // The module must handle its own exceptions and reach the DOM before
    // anything else is published.
    const sonde = module.sondeExceptions();
    if (sonde !== 'ok:sonde') throw new Error('module sans exceptions C++ : ' + sonde);
    module.sondeDom('module prêt');
    if (typeof window.QUILVOR_APP_DEMARRER === 'function') window.QUILVOR_APP_DEMARRER(module);
    pret(window.QUILVOR_APP || null);
  }).catch((e) => {
    console.error('[QUILVOR] module :', e);
    echec(e);
  });
})();
