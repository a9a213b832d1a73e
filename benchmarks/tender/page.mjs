#!/usr/bin/env node
// Tender import in headless Chromium (or WebKitGTK), several builds alternating in one run
// (each round opens every build in a fresh page, the order reversed every
// other round). A tender of 2,000 lines (--lignes N: any other count, lots
// of 100 lines) built from the page's own catalogue titles is opened as
// text through QUILVOR_APP.loadFromText (the loader's path for a file or a
// stored document; the text is made before the clock starts); measured
// from the call:
//   - until the matching report is on screen (the frame after its first
//     rows are drawn with its head and counters),
//   - until the editor shows every line (the frame after they are drawn),
//   - the longest task of the page from the call until the report is on
//     screen (the matching runs in steps of its own),
//   - the longest task of the page once the report is on screen, until the
//     editor is whole (what a click on the report waits for at most),
// then, the page idle: the report scrolled to its end until its last row
// is on screen; one "↻ Relancer l'association automatique" until the report
// is on screen again (a pass in steps: from its end, announced by the
// glue), with its longest task; one choice by hand in the report until it
// is on screen with the editor's lots; × until the report is gone from the
// screen; and the longest task of these four. Prints min and median of the
// rounds.
//
// Beside it, in each round, its peer: the same import of the same tender
// in WebAssembly under node (benchmarks/tender/correspondance_bench.cpp
// --page, this tree's build): the text read, the new quote, the matching,
// its end and the report's first markup, one go each, in a process where
// that code never ran ("froid", as in the page) and once more ("chaud").
// What the peer leaves out: every drawing (the progress window, the
// editor's first screen, the report put on the page, layout and paint) and
// the steps' tasks; what the page's figure holds beside the same work is
// that. The ratios page / peer are printed with the medians.
//   node benchmarks/tender/page.mjs [--tours N] [--lignes N] [--moteurs chromium,webkit] [DIST_A DIST_B ...]
// (the peer is built in the build folder, QV_BUILD, default build/)
// (default: Chromium, dist; WebKitGTK through benchmarks/support/webkit.mjs)
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { alterner, mediane, nomMoteur, optionsAlternance, parCle } from '../support/alternance.mjs';
import { programmeBanc } from '../support/programme.mjs';

const ici = fileURLToPath(import.meta.url);
const LIGNES_PAR_LOT = 100;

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
    const total = Number(process.env.QV_DCE_LIGNES || 2000);
    const m = await page.evaluate(({ total, LIGNES_PAR_LOT }) => {
      const app = window.QUILVOR_APP;
      const catalogue = app.etat().catalog;
      const ajouts = ['', ' y compris sujétions', ' selon plans', ' en façade nord', ' (variante)'];
      const unites = ['m²', 'ml', 'U', 'm3', 'forfait', ''];
      const lots = [];
      for (let n = 0, i = 0; n < total; i++) {
        const articles = [];
        for (let j = 0; j < LIGNES_PAR_LOT && n < total; j++, n++) {
          const a = catalogue[(n * 7) % catalogue.length];
          articles.push({ ref: `${i + 1}.${j + 1}`, designation: a.titre + ajouts[n % 5],
            unite: n % 3 ? a.unite : unites[n % 6], quantite: 1 + (n % 40) });
        }
        lots.push({ numero: String(i + 1), titre: catalogue[(i * 29) % catalogue.length].lot, articles });
      }
      const doc = { format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'Banc d\'essai' }, concepteur: { nom: 'Atelier' }, lots };
      const texte = JSON.stringify(doc);
      // The questions are answered at once (a round trip to the driver
      // would count in the figures).
      window.confirm = () => true;
      const lignesRapport = () => document.querySelectorAll('#pdOverlay select.rd-choix').length;
      const lignesEditeur = () => document.querySelectorAll('#sectionsContainer tr[data-line]').length;
      const dernierLot = lots.length - 1;
      const derniereLigne = lots[dernierLot].articles.length - 1;
      const derniereVue = () => !!document.querySelector(`#pdOverlay select.rd-choix[data-rd-lot="${dernierLot}"][data-rd-ligne="${derniereLigne}"]`);
      // The frame that shows what the current task drew: a task posted from
      // the animation frame callback runs once that frame is painted (in
      // Chromium at the highest priority, before the page's own tasks
      // waiting for the frame; elsewhere a timer, which may come after them).
      const tache = globalThis.scheduler?.postTask ? (f) => scheduler.postTask(f, { priority: 'user-blocking' }) : (f) => setTimeout(f, 0);
      const apresImage = (f) => requestAnimationFrame(() => tache(f));
      // Until `condition` holds after a change under `racine`, then the frame
      // that shows it: the time from `t`.
      const jusqua = (racine, condition, t) => new Promise((fin) => {
        const voir = (o) => {
          if (!condition()) return false;
          o?.disconnect();
          apresImage(() => fin(performance.now() - t));
          return true;
        };
        if (voir(null)) return;
        const o = new MutationObserver(() => voir(o));
        o.observe(racine, { childList: true, subtree: true, attributes: true });
      });
      const repos = (ms) => new Promise((r) => setTimeout(r, ms));

      return new Promise((fin) => {
        const r = {};
        const longues = [];
        const avecTaches = PerformanceObserver.supportedEntryTypes?.includes('longtask');
        if (avecTaches) new PerformanceObserver((l) => longues.push(...l.getEntries())).observe({ type: 'longtask' });
        const tacheMaxEntre = (t, fin = Infinity) => (avecTaches
          ? Math.max(0, ...longues.filter((e) => e.startTime + e.duration > t && e.startTime < fin).map((e) => e.duration)) : undefined);
        const tacheMaxDepuis = (t) => tacheMaxEntre(t);
        let t0 = 0;
        const suivre = () => {
          if (r.rapportPose === undefined && lignesRapport() > 0) {
            r.rapportPose = performance.now();
            apresImage(() => {
              r.rapport = performance.now() - t0;
              r.rapportVu = performance.now();
              r.tacheMaxImport = tacheMaxEntre(t0, r.rapportVu);
              r.tachesPlus100Import = avecTaches
                ? longues.filter((e) => e.duration > 100 && e.startTime + e.duration > t0 && e.startTime < r.rapportVu).length : undefined;
              terminer();
            });
          }
          if (r.editeurPose === undefined && lignesEditeur() === total) {
            r.editeurPose = performance.now();
            apresImage(() => { r.editeur = performance.now() - t0; terminer(); });
          }
        };
        const observateur = new MutationObserver(suivre);
        observateur.observe(document.body, { childList: true, subtree: true });
        const terminer = async () => {
          if (r.rapport === undefined || r.editeur === undefined || r.fini) return;
          r.fini = true;
          observateur.disconnect();
          await repos(200);
          r.tacheMax = tacheMaxDepuis(r.rapportVu);
          await repos(1000);
          const tSuite = performance.now();
          // The report scrolled to its end: until its last row is on screen.
          const corps = document.getElementById('pdCorps');
          let t = performance.now();
          corps.scrollTop = corps.scrollHeight;
          r.fin = await jusqua(corps, derniereVue, t);
          await repos(500);
          // "↻ Relancer": until the report is drawn again and painted (a
          // pass in steps: once it ended, announced by the glue).
          let vu = false;
          t = performance.now();
          const relance = jusqua(corps, () => { if (!vu) { vu = true; return false; } return lignesRapport() > 0; }, t);
          document.getElementById('rdRelancer').click();
          const passe = window.QUILVOR_DCE_GLUE?.fin?.();
          if (passe) {
            await passe;
            r.relance = await new Promise((f) => apresImage(() => f(performance.now() - t)));
            r.tacheMaxRelance = tacheMaxEntre(t);
          } else {
            r.relance = await relance;
            r.tacheMaxRelance = tacheMaxEntre(t);
          }
          await repos(1000);
          // A choice by hand in the report's first row on screen: until the
          // frame that shows it with the editor's lots.
          const choix = document.querySelectorAll('#pdOverlay select.rd-choix')[10];
          choix.value = [...choix.options].map((o) => o.value).filter((v) => v && v !== choix.value).pop();
          t = performance.now();
          choix.dispatchEvent(new Event('change', { bubbles: true }));
          r.choix = await new Promise((f) => apresImage(() => f(performance.now() - t)));
          await repos(500);
          // ×: until the report is gone from the screen.
          t = performance.now();
          const ferme = jusqua(document.body, () => !document.getElementById('pdOverlay'), t);
          document.getElementById('pdCloseX').click();
          r.fermer = await ferme;
          await repos(200);
          r.tacheMaxSuite = tacheMaxDepuis(tSuite);
          fin(r);
        };
        setTimeout(() => {
          t0 = performance.now();
          // A tender whose matching runs in steps: the call gives the
          // promise of its outcome (the import's marker, thrown).
          let issue;
          try { issue = app.loadFromText(texte); } catch (e) { if (!e.dceImporte) throw e; }
          r.appel = performance.now() - t0;
          if (issue && issue.then) issue.catch((e) => { if (!e.dceImporte) fin({ erreur: String(e) }); });
        }, 0);
      });
    }, { total, LIGNES_PAR_LOT });
    const erreurs = moteur === 'webkit' ? await page.erreurs() : [];
    if (erreurs.length) throw new Error('erreurs de la page : ' + erreurs.join('\n'));
    if (m.erreur) throw new Error(m.erreur);
    const { appel, rapport, tacheMaxImport, tachesPlus100Import, editeur, tacheMax, fin, relance, tacheMaxRelance, choix, fermer, tacheMaxSuite } = m;
    console.log(JSON.stringify({ appel, rapport, tacheMaxImport, tachesPlus100Import, editeur, tacheMax, fin, relance, tacheMaxRelance, choix, fermer, tacheMaxSuite }));
  } finally {
    await navigateur.close();
    await serveur.fermer();
  }
}

// The peer under node: its figures of one run (see above).
function pair(lignes) {
  const cjs = programmeBanc('correspondance_bench', 'wasm');
  const sortie = execFileSync(process.execPath, ['--no-experimental-fetch', cjs, String(lignes), '--page'],
    { env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
  return JSON.parse(String(sortie).trim().split('\n').at(-1));
}

if (process.argv[2] === '--mesurer') {
  await mesurer(process.argv[3]);
} else {
  const args = process.argv.slice(2);
  const i = args.indexOf('--lignes');
  const lignes = i >= 0 ? Number(args.splice(i, 2)[1]) : 2000;
  const { tours, moteurs, dists } = optionsAlternance(args, 'chromium');
  // Each round: the builds in the page (their order reversed every other
  // round), then the peer.
  const mesures = moteurs.map(() => dists.map(() => []));
  const pairs = [];
  for (let t = 0; t < tours; t++) {
    const ordre = t % 2 ? [...dists].reverse() : dists;
    const tour = alterner(ici, { tours: 1, moteurs, dists: ordre, env: { QV_DCE_LIGNES: String(lignes) } });
    moteurs.forEach((m, e) => ordre.forEach((d, k) => mesures[e][dists.indexOf(d)].push(...tour[e][k])));
    pairs.push(pair(lignes));
  }
  const libelles = {
    appel: 'loadFromData (appel synchrone)',
    rapport: 'import → rapport affiché',
    tacheMaxImport: 'tâche la plus longue, import → rapport',
    tachesPlus100Import: 'tâches de plus de 100 ms, import → rapport',
    editeur: `import → éditeur dessiné (${lignes} lignes)`,
    tacheMax: 'tâche la plus longue, rapport affiché',
    fin: 'rapport défilé jusqu\'à sa dernière ligne',
    relance: '↻ Relancer → rapport affiché',
    tacheMaxRelance: 'tâche la plus longue, ↻ → rapport',
    choix: 'choix à la main → rapport et lots à jour',
    fermer: '× → rapport fermé',
    tacheMaxSuite: 'tâche la plus longue, défilement à ×',
  };
  const charge = (await import('node:os')).loadavg().map((x) => x.toFixed(1)).join(' ');
  const ligne = (libelle, v, unite = ' ms') => console.log(
    `  ${libelle.padEnd(46)} min ${Math.min(...v).toFixed(0).padStart(5)}${unite}  médiane ${mediane(v).toFixed(0).padStart(5)}${unite}`);
  const froid = pairs.map((p) => p.froid.total);
  const chaud = pairs.map((p) => p.chaud.total);
  moteurs.forEach((moteur, e) => {
    console.log(`DCE de ${lignes} lignes (lots de ${LIGNES_PAR_LOT}) dans ${nomMoteur(moteur)}, ${tours} tours alternés ; charge ${charge}`);
    dists.forEach((d, k) => {
      console.log(d);
      const figures = parCle(mesures[e][k]);
      for (const [cle, v] of Object.entries(figures)) ligne(libelles[cle], v, cle === 'tachesPlus100Import' ? '   ' : ' ms');
      if (figures.rapport) {
        console.log(`  import → rapport / pair sous node : ${(mediane(figures.rapport) / mediane(froid)).toFixed(2)} × le pair froid, `
          + `${(mediane(figures.rapport) / mediane(chaud)).toFixed(2)} × le pair chaud (médianes)`);
      }
    });
  });
  const p0 = pairs[0];
  console.log(`pair : le même import en WebAssembly sous node (${p0.articles} articles, catalogue de ${p0.catalogue}, `
    + `texte de ${(p0.octetsTexte / 1024).toFixed(0)} Kio, devis de ${(p0.octetsDevis / 1024).toFixed(0)} Kio, premier balisage du rapport ${(p0.octetsRapport / 1024).toFixed(0)} Kio)`);
  for (const cle of ['froid', 'chaud']) {
    for (const partie of ['lecture', 'debut', 'reprise', 'association', 'fin', 'rapport', 'total']) {
      ligne(`${cle} : ${partie}`, pairs.map((p) => p[cle][partie]));
    }
  }
}
