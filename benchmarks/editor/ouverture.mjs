#!/usr/bin/env node
// Opening a 20,000-line quote (1,000 lots of 20 lines; --lots and --lignes
// for another shape, as 2,000 lots of 10 lines) in headless Chromium
// and in WebKitGTK (benchmarks/support/webkit.mjs), several builds
// alternating in one run (each round opens every build in a fresh page, the
// order reversed every other round). Prints min and median of the rounds.
// Every figure is taken at the next paint: the frame after the work, then a
// task posted from that frame's callback.
//   - product, first screen: the quote's text read as an answer's body (a
//     Response over a Blob in the page, so that no network is counted on
//     either side), handed to
//     QUILVOR_APP.loadFromText as the loader does, until the paint that shows
//     the quote's head, totals, recap and first lots with their fields;
//   - floor of the first screen: the same read, JSON.parse of the text, and
//     the same first-screen markup (the lots' container and the recap as the
//     product left them at its first screen) set by innerHTML into the same
//     elements, until the paint; measured in a page of its own opened as the
//     product's was (the engine's first text decoding, parse, styles and
//     fonts of the quote's texts paid as the product pays them), and again
//     in the product's page after it (all of that already warm: a floor
//     lower than the product's own start); the ratio to each;
//   - product, whole quote: from the same start until the paint after every
//     lot is in the page (far lots light, as the product draws them);
//   - plain input table: a table of the same 20,000 rows (number, four text
//     fields with the same values, total, two buttons) set by innerHTML into
//     the page, until the paint; and the ratio of the whole quote to it;
//   - the longest gap between two frames from the product's first screen
//     until the whole quote is painted (what an input waits for at most), and
//     in Chromium the longest task over that span (Long Tasks), and the
//     longest task of the page's main thread from a trace of the run (the
//     engine's own tasks included, which Long Tasks does not report: its
//     form autofill walking the page's form controls), with how many took
//     over 50 and 100 ms, by the clock and by the thread's own time (what
//     is left when a busy machine's other processes hold the processor);
//   - the fields in the lots, and the page's elements and nodes, once the
//     whole quote is drawn.
//   The tasks counted are those that start between the first screen's mark
//   and the last paint's; what the benchmark does after that paint (counting
//   the page's nodes, the blank quote put back: 300-500 ms) waits for a task
//   of its own, so that it is not counted as the page's.
// Left out: the network and the service (the text is in the page already),
// the module's start-up (the editor is ready before), what the loader does
// around loadFromText (its saved state, its list), the site-needs box
// (drawn after the lots), and anything after the last paint.
//   node benchmarks/editor/ouverture.mjs [--tours N] [--moteurs chromium,webkit] [--lots 1000] [--lignes 20] DIST_A [DIST_B ...]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { alterner, mediane, nomMoteur, optionsAlternance, parCle } from '../support/alternance.mjs';
import { CATEGORIES_TRACE, dureeTache, resumeTaches, tachesEntreMarques } from '../support/trace.mjs';

const ici = fileURLToPath(import.meta.url);
// The quote's shape: 1,000 lots of 20 lines unless --lots and --lignes say
// otherwise (the quote's other bound: 2,000 lots of 10 lines).
const LOTS = Number(process.env.QV_LOTS || 1000);
const LIGNES = Number(process.env.QV_LIGNES || 20);

async function mesurer(moteur) {
  const { ouvrirEditeur } = await import('../support/editeur.mjs');
  const ouverte = await ouvrirEditeur(moteur);
  const { page, navigateur } = ouverte;
  let { fermer } = ouverte;
  // Chromium: every task of the page's main thread, from a trace (its
  // top-level tasks and the page's marks only, which costs the page little).
  const trace = moteur === 'chromium' && typeof navigateur.startTracing === 'function';
  try {
    // QV_OUVERTURE_TRACE=prefix: the trace kept whole, with the timeline's
    // events (parsing, style, layout, paint, collections), in
    // prefix-<build folder's parent>-<time>.json.
    const fichierTrace = process.env.QV_OUVERTURE_TRACE;
    const categories = fichierTrace ? [...CATEGORIES_TRACE, 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'v8.gc']
      : CATEGORIES_TRACE;
    if (trace) await navigateur.startTracing(page, { categories });
    const texteDevis = JSON.stringify(devis(await page.evaluate(() => window.QUILVOR_APP.serializeState())));
    const m = await page.evaluate(async ({ texte }) => {
      const app = window.QUILVOR_APP;
      const base = app.serializeState();
      const doc = JSON.parse(texte);
      // The answer's body read as text (the page's policy allows no fetch
      // of a blob: address, and the network is left out on both sides).
      const corps = new Blob([texte], { type: 'application/json' });
      const lire = () => new Response(corps).text();
      // The next paint: a task posted from the next frame's callback (in
      // Chromium at the highest priority, ahead of the page's own tasks).
      const tache = globalThis.scheduler?.postTask ? (f) => scheduler.postTask(f, { priority: 'user-blocking' }) : (f) => setTimeout(f, 0);
      const peinture = () => new Promise((ok) => requestAnimationFrame(() => tache(ok)));
      const repos = async () => { for (let i = 0; i < 5; i++) await peinture(); };
      const conteneur = document.getElementById('sectionsContainer');
      // Every lot drawn: the quote's last lot is the page's last (in the
      // last group of lots, or the container's last child in an earlier
      // build). Not a count of a live list of lots, which walks the page's
      // 500,000 nodes again at each frame after a piece (20-30 ms of the
      // thread's own time at the end, counted in the page's frames).
      const dernierId = doc.sections.at(-1).id;
      const toutDessine = () => {
        const g = conteneur.lastElementChild;
        return !!g && (g.getAttribute('data-sec') ?? g.lastElementChild?.getAttribute('data-sec')) === dernierId;
      };
      const recap = document.getElementById('recapSections');
      const r = {};

      // Product: first screen, then the whole quote, frames watched between.
      const longues = [];
      const avecTaches = PerformanceObserver.supportedEntryTypes?.includes('longtask');
      if (avecTaches) new PerformanceObserver((l) => longues.push(...l.getEntries())).observe({ type: 'longtask' });
      await repos();
      let t0 = performance.now();
      app.loadFromText(await lire());
      const premierEcran = { lots: conteneur.innerHTML, recap: recap.innerHTML };
      await peinture();
      r.premierEcran = performance.now() - t0;
      performance.mark('qv-premier-ecran');
      const debutSuite = performance.now();
      let ecartMax = 0;
      await new Promise((ok) => {
        let avant = performance.now();
        const image = () => {
          const t = performance.now();
          ecartMax = Math.max(ecartMax, t - avant);
          avant = t;
          if (toutDessine()) tache(ok);
          else requestAnimationFrame(image);
        };
        requestAnimationFrame(image);
      });
      r.toutDessine = performance.now() - t0;
      performance.mark('qv-tout-dessine');
      // What follows (counting the page's nodes, the blank quote put back)
      // is the benchmark's own work: in a task of its own, after the mark,
      // out of the tasks counted between the marks.
      await new Promise((ok) => setTimeout(ok, 0));
      r.ecartImages = ecartMax;
      if (avecTaches) r.tacheMax = Math.max(0, ...longues.filter((e) => e.startTime >= debutSuite).map((e) => e.duration));
      r.champs = conteneur.querySelectorAll('input').length;
      r.legers = conteneur.querySelectorAll('qv-champ').length;
      // What the page holds once every lot is drawn (the engine's memory
      // grows with it): elements, and nodes of every kind (texts included).
      r.elements = document.getElementsByTagName('*').length;
      let noeuds = 0;
      for (const w = document.createTreeWalker(document); w.nextNode();) noeuds++;
      r.noeuds = noeuds;

      // The page back to a blank quote, idle.
      app.loadFromData(base);
      await repos();

      // Floor of the first screen: the same text read and parsed, the
      // same markup set.
      t0 = performance.now();
      const lu = JSON.parse(await lire());
      conteneur.innerHTML = premierEcran.lots;
      recap.innerHTML = premierEcran.recap;
      await peinture();
      r.plancherPremierEcran = performance.now() - t0;
      if (!lu.sections) throw new Error('texte illisible');
      conteneur.replaceChildren();
      recap.replaceChildren();
      await repos();

      // Plain input table of the same rows.
      let h = '<table><tbody>';
      let n = 0;
      for (const sec of doc.sections) {
        for (const l of sec.lignes) {
          h += `<tr><td>${++n}</td><td><input type="text" value="${l.designation}"></td><td><input type="text" value="${l.unite}"></td>` +
            `<td><input type="text" value="${l.quantite}"></td><td><input type="text" value="${l.pu}"></td><td>0,00</td>` +
            '<td><button type="button">🧮</button></td><td><button type="button">×</button></td></tr>';
        }
      }
      h += '</tbody></table>';
      const table = document.createElement('div');
      document.body.append(table);
      t0 = performance.now();
      table.innerHTML = h;
      await peinture();
      r.tableSimple = performance.now() - t0;
      table.remove();
      r.premierEcranBalisage = premierEcran;
      return r;
    }, { texte: texteDevis });
    if (trace) {
      const texte = String(await navigateur.stopTracing());
      if (fichierTrace) {
        const nom = `${fichierTrace}-${path.basename(path.dirname(process.env.QV_DIST || 'dist/x'))}-${Date.now()}.json`;
        fs.writeFileSync(nom, texte);
      }
      Object.assign(m, tachesDeLaTrace(JSON.parse(texte).traceEvents));
    }
    const balisage = m.premierEcranBalisage;
    delete m.premierEcranBalisage;
    await fermer();
    fermer = null;
    m.plancherPremierEcranFroid = await plancherFroid(moteur, texteDevis, balisage);
    // The machine's load average (1 minute) once the build's round is done.
    m.chargeMachine = os.loadavg()[0];
    m.ratioPremierEcran = m.premierEcran / m.plancherPremierEcranFroid;
    m.ratioPremierEcranChaud = m.premierEcran / m.plancherPremierEcran;
    m.ratioToutDessine = m.toutDessine / m.tableSimple;
    console.log(JSON.stringify(m));
  } finally {
    if (fermer) await fermer();
  }
}

// The quote measured: LOTS lots of LIGNES lines on the page's blank quote
// `base`.
function devis(base) {
  const doc = structuredClone(base);
  let id = 1000;
  doc.sections = [];
  for (let s = 0; s < LOTS; s++) {
    const lignes = [];
    for (let l = 0; l < LIGNES; l++) {
      lignes.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1} — maçonnerie`, unite: 'm²',
        quantite: String((l % 7) + 1.5).replace('.', ','), pu: String(10 + l), sousDetail: null });
    }
    doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null,
      tvaMotif: '', blocId: null, lignes });
  }
  return doc;
}

// The floor of the first screen in a page of its own, opened as the
// product's was and idle the same frames before: the text read, parsed, the
// product's first-screen markup set, until the paint.
async function plancherFroid(moteur, texte, balisage) {
  const { ouvrirEditeur } = await import('../support/editeur.mjs');
  const { page, fermer } = await ouvrirEditeur(moteur);
  try {
    return await page.evaluate(async ({ texte, balisage }) => {
      const corps = new Blob([texte], { type: 'application/json' });
      const tache = globalThis.scheduler?.postTask ? (f) => scheduler.postTask(f, { priority: 'user-blocking' }) : (f) => setTimeout(f, 0);
      const peinture = () => new Promise((ok) => requestAnimationFrame(() => tache(ok)));
      for (let i = 0; i < 5; i++) await peinture();
      const t0 = performance.now();
      const lu = JSON.parse(await new Response(corps).text());
      document.getElementById('sectionsContainer').innerHTML = balisage.lots;
      document.getElementById('recapSections').innerHTML = balisage.recap;
      await peinture();
      const t = performance.now() - t0;
      if (!lu.sections) throw new Error('texte illisible');
      return t;
    }, { texte, balisage });
  } finally {
    await fermer();
  }
}

// The page's main-thread tasks between its marks qv-premier-ecran and
// qv-tout-dessine: the longest, the longest of the engine's form autofill,
// and how many took over 50 and 100 ms.
function tachesDeLaTrace(evenements) {
  const taches = tachesEntreMarques(evenements, 'qv-premier-ecran', 'qv-tout-dessine');
  if (!taches.length) return {};
  const autofill = taches.filter((e) => /autofill/i.test(JSON.stringify(e.args || {})));
  return { ...resumeTaches(taches), tacheMaxAutofill: Math.max(0, ...autofill.map(dureeTache)) };
}

if (process.argv[2] === '--mesurer') {
  await mesurer(process.argv[3]);
} else {
  const args = process.argv.slice(2);
  const option = (nom) => { const i = args.indexOf(nom); return i >= 0 ? args.splice(i, 2)[1] : undefined; };
  const forme = { QV_LOTS: option('--lots') ?? String(LOTS), QV_LIGNES: option('--lignes') ?? String(LIGNES) };
  const { tours, moteurs, dists } = optionsAlternance(args, 'chromium,webkit');
  const mesures = alterner(ici, { tours, moteurs, dists, env: forme });
  const lots = Number(forme.QV_LOTS), lignes = lots * Number(forme.QV_LIGNES);
  const libelles = {
    premierEcran: ['lecture + loadFromText → premier écran peint', 'ms'],
    plancherPremierEcranFroid: ['lecture + JSON.parse + même balisage (innerHTML), page neuve', 'ms'],
    ratioPremierEcran: ['  premier écran / plancher', '×'],
    plancherPremierEcran: ['le même plancher dans la page du produit, après lui', 'ms'],
    ratioPremierEcranChaud: ['  premier écran / ce plancher (déjà chaud)', '×'],
    toutDessine: ['lecture + loadFromText → tous les lots peints', 'ms'],
    tableSimple: [`table simple de ${lignes} lignes de champs, peinte`, 'ms'],
    ratioToutDessine: ['  devis entier / table simple', '×'],
    ecartImages: ['plus long écart entre deux images (après le 1er écran)', 'ms'],
    tacheMax: ['plus longue tâche après le premier écran', 'ms'],
    tacheMaxTrace: ['  plus longue tâche du fil principal (trace)', 'ms'],
    tacheMaxAutofill: ['  dont plus longue tâche d’autofill du moteur', 'ms'],
    taches50: ['  tâches de plus de 50 ms (trace)', ''],
    taches100: ['  tâches de plus de 100 ms (trace)', ''],
    tacheMaxFil: ['  plus longue tâche en temps du fil (trace)', 'ms'],
    taches50Fil: ['  tâches de plus de 50 ms de temps du fil', ''],
    taches100Fil: ['  tâches de plus de 100 ms de temps du fil', ''],
    champs: ['champs <input> dans les lots, tout dessiné', ''],
    legers: ['champs légers <qv-champ>, tout dessiné', ''],
    chargeMachine: ['charge moyenne de la machine (1 min)', ''],
    elements: ['éléments de la page, tout dessiné', ''],
    noeuds: ['nœuds de la page (textes compris), tout dessiné', ''],
  };
  moteurs.forEach((moteur, e) => {
    console.log(`ouverture d'un devis de ${lignes} lignes (${lots} lots) dans ${nomMoteur(moteur)}, ${tours} tours alternés`);
    dists.forEach((d, k) => {
      console.log(d);
      const v = parCle(mesures[e][k]);
      for (const [cle, [libelle, unite]] of Object.entries(libelles)) {
        if (!v[cle]) continue;
        const f = (x) => x.toFixed(unite === '×' ? 2 : 0);
        console.log(`  ${libelle.padEnd(56)} min ${f(Math.min(...v[cle]))} ${unite}  médiane ${f(mediane(v[cle]))} ${unite}`);
      }
    });
  });
}
