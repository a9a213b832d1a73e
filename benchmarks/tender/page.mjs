#!/usr/bin/env node
// Tender import in headless Chromium (or WebKitGTK), several builds alternating in one run
// (each round opens every build in a fresh page, the order reversed every
// other round). A 2,000-line tender built from the page's own catalogue
// titles is opened through QUILVOR_APP.loadFromData (the loader's path);
// measured from the call:
//   - until the matching report is on screen (the frame after its first
//     rows are drawn with its head and counters), and until all its rows are,
//   - until the editor shows all 2,000 lines (the frame after they are drawn),
//   - the longest task of the page once the report is on screen (what a
//     click on the report waits for at most),
// then one "↻ Relancer l'association automatique" until the report is whole on
// screen again, then one choice by hand in the report until it is on screen
// with the editor's lots. Prints min and median of the rounds.
//   node benchmarks/tender/page.mjs [--tours N] [--moteurs chromium,webkit] [DIST_A DIST_B ...]
// (default: Chromium, dist; WebKitGTK through benchmarks/support/webkit.mjs)
import { fileURLToPath } from 'node:url';
import { alterner, mediane, nomMoteur, optionsAlternance, parCle } from '../support/alternance.mjs';

const ici = fileURLToPath(import.meta.url);
const LOTS = 20;
const LIGNES = 100;

async function mesurer(moteur) {
  const { lancerNavigateur } = await import('../../tests/support/navigateur.mjs');
  const { lancerWebKit } = await import('../support/webkit.mjs');
  const { demarrerPageEditeur } = await import('../../tests/support/page-editeur.mjs');
  const serveur = await demarrerPageEditeur();
  const navigateur = moteur === 'webkit' ? await lancerWebKit() : await lancerNavigateur();
  try {
    const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
    await page.addInitScript(() => { window.__ESSAI = { reglages: {}, recents: [], courant: null }; });
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    // The tender import is in the module's second part: a tender opened
    // before it is in waits for it (a promise), which would time the wait.
    await page.evaluate(() => { if (window.QUILVOR_MODULE_COMPLET) window.QUILVOR_MODULE_COMPLET.then(() => { window.__partieArrivee = true; }); });
    await page.waitForFunction(() => !window.QUILVOR_MODULE_COMPLET || window.__partieArrivee === true, null, { timeout: 60000 });
    const m = await page.evaluate(({ LOTS, LIGNES }) => {
      const app = window.QUILVOR_APP;
      const catalogue = app.etat().catalog;
      const ajouts = ['', ' y compris sujétions', ' selon plans', ' en façade nord', ' (variante)'];
      const unites = ['m²', 'ml', 'U', 'm3', 'forfait', ''];
      let n = 0;
      const lots = [];
      for (let i = 0; i < LOTS; i++) {
        const articles = [];
        for (let j = 0; j < LIGNES; j++, n++) {
          const a = catalogue[(n * 7) % catalogue.length];
          articles.push({ ref: `${i + 1}.${j + 1}`, designation: a.titre + ajouts[n % 5],
            unite: n % 3 ? a.unite : unites[n % 6], quantite: 1 + (n % 40) });
        }
        lots.push({ numero: String(i + 1), titre: catalogue[(i * 29) % catalogue.length].lot, articles });
      }
      const doc = { format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'Banc d\'essai' }, concepteur: { nom: 'Atelier' }, lots };
      // The questions are answered at once (a round trip to the driver
      // would count in the figures).
      window.confirm = () => true;
      const total = LOTS * LIGNES;
      const lignesRapport = () => document.querySelectorAll('#pdOverlay select.rd-choix').length;
      const lignesEditeur = () => document.querySelectorAll('#sectionsContainer tr[data-line]').length;
      // The frame that shows what the current task drew: a task posted from
      // the animation frame callback runs once that frame is painted (in
      // Chromium at the highest priority, before the page's own tasks
      // waiting for the frame; elsewhere a timer, which may come after them).
      const tache = globalThis.scheduler?.postTask ? (f) => scheduler.postTask(f, { priority: 'user-blocking' }) : (f) => setTimeout(f, 0);
      const apresImage = (f) => requestAnimationFrame(() => tache(f));

      return new Promise((fin) => {
        const r = {};
        const longues = [];
        const avecTaches = PerformanceObserver.supportedEntryTypes?.includes('longtask');
        if (avecTaches) new PerformanceObserver((l) => longues.push(...l.getEntries())).observe({ type: 'longtask' });
        let t0 = 0;
        const suivre = () => {
          const n = lignesRapport();
          if (r.rapportPose === undefined && n > 0) {
            r.rapportPose = performance.now();
            apresImage(() => { r.rapport = performance.now() - t0; r.rapportVu = performance.now(); terminer(); });
          }
          if (r.rapportCompletPose === undefined && n === total) {
            r.rapportCompletPose = performance.now();
            apresImage(() => { r.rapportComplet = performance.now() - t0; terminer(); });
          }
          if (r.editeurPose === undefined && lignesEditeur() === total) {
            r.editeurPose = performance.now();
            apresImage(() => { r.editeur = performance.now() - t0; terminer(); });
          }
        };
        const observateur = new MutationObserver(suivre);
        observateur.observe(document.body, { childList: true, subtree: true });
        const terminer = () => {
          if (r.rapport === undefined || r.rapportComplet === undefined || r.editeur === undefined || r.fini) return;
          r.fini = true;
          observateur.disconnect();
          // Long tasks reported after the report was on screen.
          setTimeout(() => {
            if (avecTaches) r.tacheMax = Math.max(0, ...longues.filter((e) => e.startTime >= r.rapportVu).map((e) => e.duration));
            // "↻ Relancer": until the report is drawn again and painted.
            const corps = document.getElementById('pdCorps');
            const t1 = performance.now();
            let vu = false;
            new MutationObserver((_, o) => {
              if (vu || lignesRapport() !== total) return;
              vu = true;
              o.disconnect();
              apresImage(() => {
                r.relance = performance.now() - t1;
                // Once the page is idle again, a choice by hand in the
                // report's tenth row: until the frame that shows it with the
                // editor's lots.
                setTimeout(() => {
                  const choix = document.querySelectorAll('#pdOverlay select.rd-choix')[10];
                  choix.value = [...choix.options].map((o) => o.value).filter((v) => v && v !== choix.value).pop();
                  const t2 = performance.now();
                  choix.dispatchEvent(new Event('change', { bubbles: true }));
                  apresImage(() => { r.choix = performance.now() - t2; fin(r); });
                }, 1000);
              });
            }).observe(corps, { childList: true, subtree: true });
            document.getElementById('rdRelancer').click();
          }, 200);
        };
        setTimeout(() => {
          t0 = performance.now();
          try { app.loadFromData(doc); } catch (e) { if (!e.dceImporte) throw e; }
          r.appel = performance.now() - t0;
        }, 0);
      });
    }, { LOTS, LIGNES });
    const erreurs = moteur === 'webkit' ? await page.erreurs() : [];
    if (erreurs.length) throw new Error('erreurs de la page : ' + erreurs.join('\n'));
    const { appel, rapport, rapportComplet, editeur, tacheMax, relance, choix } = m;
    console.log(JSON.stringify({ appel, rapport, rapportComplet, editeur, tacheMax, relance, choix }));
  } finally {
    await navigateur.close();
    await serveur.fermer();
  }
}

if (process.argv[2] === '--mesurer') {
  await mesurer(process.argv[3]);
} else {
  const { tours, moteurs, dists } = optionsAlternance(process.argv.slice(2), 'chromium');
  const mesures = alterner(ici, { tours, moteurs, dists });
  const libelles = {
    appel: 'loadFromData (appel synchrone)',
    rapport: 'import → rapport affiché (premières lignes)',
    rapportComplet: 'import → rapport complet (2 000 lignes)',
    editeur: 'import → éditeur dessiné (2 000 lignes)',
    tacheMax: 'tâche la plus longue, rapport affiché',
    relance: '↻ Relancer → rapport complet',
    choix: 'choix à la main → rapport et lots à jour',
  };
  moteurs.forEach((moteur, e) => {
    console.log(`DCE de ${LOTS * LIGNES} lignes (${LOTS} lots) dans ${nomMoteur(moteur)}, ${tours} tours alternés`);
    dists.forEach((d, k) => {
      console.log(d);
      for (const [cle, v] of Object.entries(parCle(mesures[e][k]))) {
        console.log(`  ${libelles[cle].padEnd(46)} min ${Math.min(...v).toFixed(0).padStart(5)} ms  médiane ${mediane(v).toFixed(0).padStart(5)} ms`);
      }
    });
  });
}
