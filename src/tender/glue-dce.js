// Glue of the tender import: the file chooser of ".quilvor" tender files,
// created once and reused, its choice reset after each use so that the same
// file can be chosen again. The chosen file's text goes to dceFichierLu.
//
// A matching pass (the import's, "↻ Relancer") that its first step did not
// finish runs in steps: the module asks for them (poursuivre) and each is
// called here in a task of its own, so that the page paints and answers in
// between, until the module says the pass ended or was dropped ("↻ Relancer"'s
// end too: its results written, then the report, the lots drawn again and
// what the pass held freed, each in steps of their own). The loader,
// when a load it asked for started such a pass, awaits its outcome (issue).
//
// Once the module is whole, the import's code is run on a small tender, a
// slice in each idle period of the page (dceEchauffer: the engine compiles
// a function the first time it runs, and optimizes those that ran long,
// which the user's first import would otherwise wait for); `echauffe` is
// settled once that is done.
(function () {
  'use strict';
  let input = null;
  // The steps of the latest pass: its number and the promise of its outcome.
  let courante = null;
  let attendue = false;

  async function etapes(numero) {
    for (;;) {
      // A task after this one (the loader's helper).
      await window.QUILVOR.tacheSuivante();
      const M = window.QUILVOR_MODULE;
      if (!M || !M.dcePasseSuite) return { dceDecline: true, message: 'Import du DCE abandonné' };
      let r;
      try {
        r = JSON.parse(M.dcePasseSuite(numero, !!(attendue && courante && courante.numero === numero)));
      } catch (e) {
        console.error('[QUILVOR] association du DCE :', e);
        return { erreur: true, message: String((e && e.message) || e) };
      }
      if (!r.enCours) return r;
    }
  }

  let tailleMax = Infinity;

  function rappeler(texte, lu, taille) {
    const M = window.QUILVOR_MODULE;
    if (!M || !M.dceFichierLu) return;
    try {
      M.dceFichierLu(texte, lu, taille);
    } catch (e) {
      console.error('[QUILVOR] import du DCE :', e);
    }
  }

  // The warm-up's slices: what is left of an idle period, at most this.
  const TRANCHE_MS = 25;
  let echauffe;
  const echauffement = new Promise((fin) => { echauffe = fin; });
  function echauffer() {
    const tranche = (ms) => {
      const M = window.QUILVOR_MODULE;
      let suite = false;
      try {
        suite = !!(M && M.dceEchauffer && M.dceEchauffer(ms));
      } catch (e) {
        console.error('[QUILVOR] import du DCE :', e);
      }
      if (suite) echauffer();
      else echauffe();
    };
    if (typeof window.requestIdleCallback === 'function') {
      window.requestIdleCallback((d) => tranche(Math.max(5, Math.min(TRANCHE_MS, d.timeRemaining()))));
    } else {
      setTimeout(() => tranche(TRANCHE_MS), 0);
    }
  }
  // The page's glue tells when the module is whole: looked for once every
  // script of the page ran.
  setTimeout(() => {
    if (window.QUILVOR_MODULE_COMPLET) window.QUILVOR_MODULE_COMPLET.then(echauffer);
    else echauffe();
  }, 0);

  window.QUILVOR_DCE_GLUE = {
    // Settled once the import's code ran once (see above).
    echauffe: echauffement,
    poursuivre: (numero) => {
      const passe = { numero, issue: null };
      passe.issue = etapes(numero).finally(() => {
        if (courante === passe) {
          courante = null;
          attendue = false;
        }
      });
      courante = passe;
      attendue = false;
    },
    // The promise of the running pass's end, null when none runs.
    fin: () => (courante ? courante.issue : null),
    // The same for the loader, which then tells the import's outcome
    // ({dceImporte}, {dceDecline}, {erreur, message}) itself.
    issue: () => {
      if (!courante) return null;
      attendue = true;
      return courante.issue;
    },
    choisir: (max) => {
      if (typeof max === 'number' && max > 0) tailleMax = max;
      if (!input) {
        input = document.createElement('input');
        input.type = 'file';
        input.accept = '.quilvor,.json';
        input.style.display = 'none';
        input.addEventListener('change', () => {
          const fichier = input.files && input.files[0];
          input.value = '';
          if (!fichier) return;
          if (fichier.size > tailleMax) {
            rappeler('', false, fichier.size);
            return;
          }
          fichier.text().then((t) => rappeler(t, true, fichier.size), () => rappeler('', false, fichier.size));
        });
        document.body.appendChild(input);
      }
      input.click();
    },
  };
})();
