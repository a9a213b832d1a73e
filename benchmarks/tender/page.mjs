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
// rounds. In Chromium the page's main-thread tasks are also read from a
// trace of the run (benchmarks/support/trace.mjs; the call's task too, in
// the task after the one that marks the start): the longest and how many
// took over 100 ms, by the clock and by the thread's own time (what is left
// when a busy machine's other processes hold the processor), from the call
// to the report on screen, from there until the editor is whole, and from
// the scroll to × (then each of its four steps, from its start to the
// next one's: the scroll, ↻, the choice by hand, ×). QV_DCE_TACHES=FILE writes the tasks from the call to the
// report there (start from the call, wall and thread time, in ms), each
// with what the import did in it: the progress told after each of the
// glue's steps, the questions asked ("question"), the quote's windows
// closed by the backup before the import ("sauvegarde"). QV_DCE_TRACE=prefix
// keeps each build's raw trace in a file named after the prefix and the
// build, with the timeline's events and the module's lazy compilation
// (then printed: the functions the engine compiled at their first run from
// the call to the report on screen, and that compiling's thread time).
// Before the call the page is let do what it does once at rest after its
// start (the import's code run once), as before a user's import.
//
// Beside it, in each round, its peer: the same import of the same tender
// in WebAssembly under node (benchmarks/tender/correspondance_bench.cpp
// --page, this tree's build): the text read, the new quote, the matching,
// its end and the report's first markup (its head, counters, buttons and
// the rows of its first piece from the candidates the pass kept: what the
// page draws before this figure ends), one go each, in a process where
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
import { CATEGORIES_TRACE, dureeFilTache, dureeTache, resumeTaches, tachesEntreMarques } from '../support/trace.mjs';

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
    const trace = moteur !== 'webkit' && typeof navigateur.startTracing === 'function';
    await page.addInitScript(() => { window.__ESSAI = { reglages: {}, recents: [], courant: null }; });
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    // The tender import is in the module's second part: a tender opened
    // before it is in waits for it (a promise), which would time the wait.
    await page.evaluate(() => { if (window.QUILVOR_MODULE_COMPLET) window.QUILVOR_MODULE_COMPLET.then(() => { window.__partieArrivee = true; }); });
    await page.waitForFunction(() => !window.QUILVOR_MODULE_COMPLET || window.__partieArrivee === true, null, { timeout: 60000 });
    // A user opens a tender some time after the start: what the page does
    // once at rest before (the import's code run once) is done, and the
    // page at rest (three idle periods in a row with the most time an idle
    // period may have, where the engine tells them), every build alike.
    await page.evaluate(() => window.QUILVOR_DCE_GLUE?.echauffe);
    await page.evaluate(() => new Promise((fin) => {
      if (typeof requestIdleCallback !== 'function') { fin(); return; }
      let calmes = 0;
      const voir = (d) => {
        calmes = d.timeRemaining() >= 45 ? calmes + 1 : 0;
        if (calmes >= 3) fin();
        else requestIdleCallback(voir);
      };
      requestIdleCallback(voir);
    }));
    const total = Number(process.env.QV_DCE_LIGNES || 2000);
    // QV_DCE_TRACE=prefix: the raw trace kept in a file per build, with the
    // timeline's events (layout, style, paint, scripts) and the engine's
    // compilation of the module's functions.
    const fichierTrace = process.env.QV_DCE_TRACE;
    if (trace) {
      await navigateur.startTracing(page, { categories: fichierTrace
        ? [...CATEGORIES_TRACE, 'devtools.timeline', 'v8.wasm', 'disabled-by-default-v8.wasm.detailed'] : CATEGORIES_TRACE });
    }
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
      window.confirm = () => { performance.mark('qv-dce-question'); return true; };
      // Each of the glue's steps marked with the progress it told, and
      // whether it closed the quote's windows.
      const M = window.QUILVOR_MODULE;
      const etape = M.dcePasseSuite;
      M.dcePasseSuite = function (...a) {
        const generation = M.generationDevis();
        const r = etape.apply(this, a);
        if (M.generationDevis() !== generation) performance.mark('qv-dce-sauvegarde');
        performance.mark('qv-dce-etape ' + (document.querySelector('#pdOverlay .rd-progression')?.textContent ?? ''));
        return r;
      };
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
              performance.mark('qv-dce-rapport');
              r.tacheMaxImport = tacheMaxEntre(t0, r.rapportVu);
              r.tachesPlus100Import = avecTaches
                ? longues.filter((e) => e.duration > 100 && e.startTime + e.duration > t0 && e.startTime < r.rapportVu).length : undefined;
              terminer();
            });
          }
          if (r.editeurPose === undefined && lignesEditeur() === total) {
            r.editeurPose = performance.now();
            apresImage(() => { r.editeur = performance.now() - t0; performance.mark('qv-dce-editeur'); terminer(); });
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
          performance.mark('qv-dce-suite');
          // The report scrolled to its end: until its last row is on screen.
          const corps = document.getElementById('pdCorps');
          let t = performance.now();
          corps.scrollTop = corps.scrollHeight;
          r.fin = await jusqua(corps, derniereVue, t);
          await repos(500);
          // "↻ Relancer": until the report is drawn again and painted (a
          // pass in steps: once it ended, announced by the glue).
          let vu = false;
          performance.mark('qv-dce-relance');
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
          // As a user comes to it (a list may get its choices then).
          choix.focus();
          choix.value = [...choix.options].map((o) => o.value).filter((v) => v && v !== choix.value).pop();
          performance.mark('qv-dce-choix');
          t = performance.now();
          choix.dispatchEvent(new Event('change', { bubbles: true }));
          r.choix = await new Promise((f) => apresImage(() => f(performance.now() - t)));
          await repos(500);
          // ×: until the report is gone from the screen.
          performance.mark('qv-dce-x');
          t = performance.now();
          const ferme = jusqua(document.body, () => !document.getElementById('pdOverlay'), t);
          document.getElementById('pdCloseX').click();
          r.fermer = await ferme;
          await repos(200);
          performance.mark('qv-dce-ferme');
          r.tacheMaxSuite = tacheMaxDepuis(tSuite);
          fin(r);
        };
        // The trace counts the tasks begun after the first mark: the call's
        // task follows the one that marks it.
        performance.mark('qv-dce-appel');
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
    if (trace) {
      const brut = String(await navigateur.stopTracing());
      if (fichierTrace) {
        const fs = await import('node:fs');
        const nom = `${fichierTrace}-${String(process.env.QV_DIST).replace(/[^A-Za-z0-9]+/g, '_')}-${Date.now()}.json`;
        fs.writeFileSync(nom, brut);
      }
      const evenements = JSON.parse(brut).traceEvents;
      const parties = { Import: ['qv-dce-appel', 'qv-dce-rapport'], Editeur: ['qv-dce-rapport', 'qv-dce-editeur'],
        Suite: ['qv-dce-suite', 'qv-dce-ferme'], Defilement: ['qv-dce-suite', 'qv-dce-relance'],
        Relance: ['qv-dce-relance', 'qv-dce-choix'], Choix: ['qv-dce-choix', 'qv-dce-x'], Fermeture: ['qv-dce-x', 'qv-dce-ferme'] };
      for (const [partie, [debut, fin]] of Object.entries(parties)) {
        const t = resumeTaches(tachesEntreMarques(evenements, debut, fin));
        m['tacheMaxTrace' + partie] = t.tacheMaxTrace;
        m['tacheMaxFil' + partie] = t.tacheMaxFil;
        m['taches100' + partie] = t.taches100;
        m['taches100Fil' + partie] = t.taches100Fil;
      }
      if (fichierTrace) {
        // The engine's compiling of the module's functions at their first
        // run, on the page's thread from the call to the report on screen.
        const a = evenements.find((e) => e.name === 'qv-dce-appel');
        const b = evenements.find((e) => e.name === 'qv-dce-rapport');
        const c = evenements.filter((e) => e.name === 'wasm.CompileLazy' && e.pid === a.pid && e.tid === a.tid && e.ts >= a.ts && e.ts <= b.ts);
        m.compilationsImport = c.length;
        m.compilationFilImport = c.reduce((t, e) => t + (e.tdur ?? e.dur) / 1000, 0);
        // The thread's own time of every task from the call to the report,
        // then the task that ends the import (the last before that frame to
        // parse markup) and the frame that shows the report (the last to lay
        // out): their thread time, the markup parsed in the first, the
        // elements styled and the objects laid out in the second.
        const taches = tachesEntreMarques(evenements, 'qv-dce-appel', 'qv-dce-rapport');
        m.filTotalImport = taches.reduce((t, e) => t + dureeFilTache(e), 0);
        const dans = (t, nom) => evenements.filter((e) => e.name === nom && e.pid === a.pid && e.tid === a.tid && e.ph === 'X'
          && e.ts >= t.ts && e.ts < t.ts + t.dur);
        const image = taches.findLast((t) => dans(t, 'Layout').length);
        const fin = image && taches.slice(0, taches.indexOf(image)).findLast((t) => dans(t, 'ParseHTML').length);
        if (fin) {
          m.filFinImport = dureeFilTache(fin);
          m.filAnalyseFinImport = dans(fin, 'ParseHTML').reduce((t, e) => t + dureeFilTache(e), 0);
        }
        if (image) {
          m.filImageRapport = dureeFilTache(image);
          m.elementsImageRapport = dans(image, 'UpdateLayoutTree').reduce((n, e) => n + (e.args?.elementCount ?? 0), 0);
          m.objetsImageRapport = dans(image, 'Layout').reduce((n, e) => n + (e.args?.beginData?.dirtyObjects ?? 0), 0);
          m.filMiseEnPageImageRapport = dans(image, 'Layout').reduce((t, e) => t + dureeFilTache(e), 0);
        }
      }
      if (process.env.QV_DCE_TACHES) {
        const taches = tachesEntreMarques(evenements, 'qv-dce-appel', 'qv-dce-rapport');
        const appel = evenements.find((e) => e.name === 'qv-dce-appel');
        const marques = evenements.filter((e) => e.pid === appel.pid && /^qv-dce-(etape|question|sauvegarde)/.test(e.name));
        const dans = (t) => marques.filter((e) => e.ts >= t.ts && e.ts <= t.ts + t.dur).map((e) => e.name.replace(/^qv-dce-(etape )?/, '')).join(' | ');
        const lignes = taches.map((e) => `${((e.ts - appel.ts) / 1000).toFixed(1)}\t${dureeTache(e).toFixed(1)}\t${dureeFilTache(e).toFixed(1)}\t${dans(e)}`);
        (await import('node:fs')).appendFileSync(process.env.QV_DCE_TACHES, `# ${process.env.QV_DIST} début\tdurée\tfil\tce que l'import y a fait\n${lignes.join('\n')}\n`);
      }
    }
    const erreurs = moteur === 'webkit' ? await page.erreurs() : [];
    if (erreurs.length) throw new Error('erreurs de la page : ' + erreurs.join('\n'));
    if (m.erreur) throw new Error(m.erreur);
    const { appel, rapport, tacheMaxImport, tachesPlus100Import, editeur, tacheMax, fin, relance, tacheMaxRelance, choix, fermer, tacheMaxSuite } = m;
    const traces = Object.fromEntries(Object.entries(m).filter(([k, v]) => /^(tacheMaxTrace|tacheMaxFil|taches100|compilation|fil|elements|objets)/.test(k) && v !== undefined));
    console.log(JSON.stringify({ appel, rapport, tacheMaxImport, tachesPlus100Import, editeur, tacheMax, fin, relance, tacheMaxRelance, choix, fermer, tacheMaxSuite, ...traces }));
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
    tacheMaxTraceImport: 'trace : tâche la plus longue, import → rapport',
    tacheMaxFilImport: '  en temps du fil',
    taches100Import: 'trace : tâches > 100 ms, import → rapport',
    taches100FilImport: '  en temps du fil',
    tacheMaxTraceEditeur: 'trace : tâche la plus longue, rapport → éditeur',
    tacheMaxFilEditeur: '  en temps du fil',
    taches100Editeur: 'trace : tâches > 100 ms, rapport → éditeur',
    taches100FilEditeur: '  en temps du fil',
    tacheMaxTraceSuite: 'trace : tâche la plus longue, défilement à ×',
    tacheMaxFilSuite: '  en temps du fil',
    taches100Suite: 'trace : tâches > 100 ms, défilement à ×',
    taches100FilSuite: '  en temps du fil',
    tacheMaxTraceDefilement: '  dont défilement (jusqu\'à ↻)',
    tacheMaxFilDefilement: '    en temps du fil',
    taches100Defilement: '    tâches > 100 ms',
    taches100FilDefilement: '      en temps du fil',
    tacheMaxTraceRelance: '  dont ↻ Relancer (jusqu\'au choix)',
    tacheMaxFilRelance: '    en temps du fil',
    taches100Relance: '    tâches > 100 ms',
    taches100FilRelance: '      en temps du fil',
    tacheMaxTraceChoix: '  dont choix à la main (jusqu\'à ×)',
    tacheMaxFilChoix: '    en temps du fil',
    taches100Choix: '    tâches > 100 ms',
    taches100FilChoix: '      en temps du fil',
    tacheMaxTraceFermeture: '  dont × (jusqu\'à la fin)',
    tacheMaxFilFermeture: '    en temps du fil',
    taches100Fermeture: '    tâches > 100 ms',
    taches100FilFermeture: '      en temps du fil',
    compilationsImport: 'trace : fonctions compilées, import → rapport',
    compilationFilImport: '  leur compilation, en temps du fil',
    filTotalImport: 'trace : temps du fil, import → rapport',
    filFinImport: '  dont la tâche qui termine l\'import',
    filAnalyseFinImport: '    son analyse du balisage',
    filImageRapport: '  dont l\'image qui montre le rapport',
    elementsImageRapport: '    éléments stylés',
    objetsImageRapport: '    objets mis en page',
    filMiseEnPageImageRapport: '    sa mise en page',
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
      for (const [cle, v] of Object.entries(figures)) ligne(libelles[cle], v, /^(taches|compilations|elements|objets)/.test(cle) ? '   ' : ' ms');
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
