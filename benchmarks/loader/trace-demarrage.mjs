// Where the page's main thread spends its time on the way to the quote list,
// from a Chromium trace: navigation (first visit, empty cache, then a reload)
// to the rows shown, the page beside the same page without its module (the
// floor of benchmarks/loader/demarrage.mjs). Printed per visit: the rows'
// time by the page's clock, the main thread's own time over that span, and
// that time split by what the tasks ran (the module's compilation fed as its
// bytes arrive, its instantiation and calls, scripts, style and layout, …),
// the load average beside. On the first visit, the page's thread's own time
// from the rows to the editor ready as well (the module's second part
// fetched, compiled and installed, the editor started: what a click on a
// quote or a reload right after the list meets), and what took it. The
// reload is traced twice: once the editor is ready, and right after the
// first visit's rows, as benchmarks/loader/demarrage.mjs reloads (the page
// left may still be busy then: its share of the thread, from the
// navigation's start to the new document's commit, is printed apart).
// A second reload is traced as well, right after the first reload's rows:
// the visit that reads the scripts' code caches the first reload wrote.
// For each visit as well: where the page's module came from (compiled, the
// renderer's memory, the browser's code cache on disk) and whether its
// compiled code was written to that cache; the optimizing compiler's time
// on the engine's threads; the young generation's collections on the
// page's thread, by the clock and by its own time.
//   node benchmarks/loader/trace-demarrage.mjs [--tours N] [--dist A[,B]] [--binaire A[,B]]
import os from 'node:os';
import path from 'node:path';
import { BINAIRE_SERVICE } from '../../tests/support/service-local.mjs';
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { ouvrirConnecte } from '../support/page-service.mjs';
import { arg, mediane } from '../service/wrk-commun.mjs';
import { servirPagesEtPlanchers } from './plancher.mjs';
import { guetterLignes } from './visite.mjs';

const racine = path.resolve(import.meta.dirname, '../..');
const tours = Number(arg('--tours', 3));
const dists = arg('--dist', path.join(racine, 'dist')).split(',').map((d) => path.resolve(d));
const binaires = arg('--binaire', dists.map(() => BINAIRE_SERVICE).join(',')).split(',');

const CATEGORIES = ['toplevel', 'blink.user_timing', 'devtools.timeline', 'v8.wasm', 'disabled-by-default-v8.wasm.detailed'];

// What a slice of the main thread is, by its name (innermost known wins).
function sorteDe(nom) {
  if (/^wasm\.(StartStreamingCompilation|OnBytesReceived|StreamingProcess|ProcessFunctionBody|DecodeModule|ProcessCodeSection|ProcessSection|OnFinishedStream|FinishAsyncCompile|AsyncCompile|Validate|CompileLazy|SyncCompile|CompileJSToWasmWrapper|CompileImportWrapper|OnCompilationSucceeded)/.test(nom)
    || /v8\.wasm\.(streaming|compile)/i.test(nom)) return 'compilation du module';
  if (/^(wasm\.)?(SyncInstantiate|AsyncInstantiate|wasm\.InstantiateModule|WebAssembly\.instantiate)/.test(nom)) return 'instanciation';
  if (nom === 'wasm.CompileLazy') return 'compilation paresseuse';
  if (/^(Layout|UpdateLayoutTree|RecalculateStyles|Paint|PrePaint|Layerize|UpdateLayer|Commit|HitTest|ParseAuthorStyleSheet)$/.test(nom)) return 'style, mise en page, peinture';
  if (/^(ParseHTML|HTMLDocumentParser)/.test(nom)) return 'analyse HTML';
  if (/^(v8\.compile|V8\.CompileCode|v8\.parseOnBackground|V8\.ScriptCompiler)/.test(nom)) return 'compilation JavaScript';
  if (/^(EvaluateScript|v8\.run|FunctionCall|TimerFire|FireAnimationFrame|EventDispatch|v8\.callFunction|RunMicrotasks|V8\.RunMicrotasks)$/.test(nom)) return 'scripts';
  if (/GC|Scavenge|MarkCompact|MinorMS/.test(nom)) return 'ramasse-miettes';
  // The answers' bytes handed over as they arrive: the module's among them
  // (its compilation's own slices are counted above).
  if (nom === 'SimpleWatcher::OnHandleReady') return 'réception des réponses';
  return null;
}

// The main thread's own time between two timestamps (µs), by sort: each
// slice's own time (its thread time less its children's) goes to the
// innermost slice with a known sort, else to 'reste'.
function repartition(evenements, pid, tid, debut, fin) {
  const tranches = evenements.filter((e) => e.pid === pid && e.tid === tid && e.ph === 'X' && e.ts >= debut && e.ts <= fin && e.dur !== undefined)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const pile = [];
  const parSorte = {};
  let total = 0;
  const filDe = (e) => (e.tdur ?? e.dur);
  for (const e of tranches) {
    while (pile.length && pile.at(-1).e.ts + pile.at(-1).e.dur <= e.ts) pile.pop();
    const parent = pile.at(-1);
    if (parent) parent.enfants += filDe(e);
    const sorte = sorteDe(e.name) ?? parent?.sorte ?? null;
    const n = { e, enfants: 0, sorte };
    pile.push(n);
    e.__noeud = n;
    if (!parent) total += filDe(e);
  }
  for (const e of tranches) {
    const n = e.__noeud;
    const propre = Math.max(0, filDe(e) - n.enfants);
    const s = n.sorte ?? 'reste';
    parSorte[s] = (parSorte[s] || 0) + propre;
  }
  return { total: total / 1000, parSorte: Object.fromEntries(Object.entries(parSorte).map(([k, v]) => [k, v / 1000])) };
}

// The thread's time from the navigation's start to the new document's
// commit: what the page left ran meanwhile (none on a first visit).
function partQuittee(evenements, pid, tid, debut, fin) {
  const commit = evenements.filter((e) => e.pid === pid && e.name === 'commitNavigationEnd' && e.ts >= debut && e.ts <= fin)
    .sort((a, b) => a.ts - b.ts)[0];
  return commit ? repartition(evenements, pid, tid, debut, commit.ts).total : 0;
}

// Where the visit's module came from and what ran beside the thread, from
// the navigation to the rows: the module compiled anew (a native module
// created), taken from the renderer's memory (the engine's cache of the
// modules this process compiled: the page left's, on a reload in the same
// tab) or read from the browser's code cache on disk (deserialized); the
// module's compiled code written to that cache; the optimizing compiler's
// time on the engine's threads (tier-up of the functions the start-up
// runs most); the young generation's collections on the page's thread,
// by the clock and by its own time (the difference: waiting for the
// engine's threads that share its work).
function moduleEtFond(evenements, pid, tid, debut, fin) {
  const dans = evenements.filter((e) => e.pid === pid && e.ts >= debut && e.ts <= fin);
  const compte = (nom) => dans.filter((e) => e.name === nom).length;
  const gc = dans.filter((e) => e.tid === tid && e.name === 'MinorGC' && e.ph === 'X');
  const somme = (v, f) => v.reduce((a, e) => a + f(e), 0) / 1000;
  let origine = 'compilé';
  if (compte('wasm.Deserialize')) origine = 'cache disque';
  else if (compte('wasm.GetNativeModuleFromCache') && compte('CacheHit')) origine = 'mémoire du processus';
  return {
    origine,
    ecrit: compte('wasm.SerializeModule'),
    optimisation: somme(dans.filter((e) => e.name === 'wasm.TopTierCompilation' && e.ph === 'X'), (e) => e.dur),
    gc: { n: gc.length, horloge: somme(gc, (e) => e.dur), fil: somme(gc, (e) => e.tdur ?? e.dur) },
  };
}

// A visit traced from the navigation to the rows. `immediat`: a first
// visit left untraced, then a reload as soon as its rows are in.
async function visiter(navigateur, service, { immediat = false } = {}) {
  const { contexte, page } = await ouvrirConnecte(navigateur, service);
  try {
    const prochainesLignes = await guetterLignes(page);
    const r = [];
    if (immediat) {
      const premiere = prochainesLignes();
      await page.goto(service.url, { waitUntil: 'commit' });
      await premiere;
    }
    for (const etape of immediat ? ['reload'] : ['goto', 'reload', 'reload']) {
      const arrivee = prochainesLignes();
      await navigateur.startTracing(page, { categories: CATEGORIES });
      await (etape === 'goto' ? page.goto(service.url, { waitUntil: 'commit' }) : page.reload({ waitUntil: 'commit' }));
      await arrivee;
      const t = await page.evaluate(() => ({ lignes: window.__lignes }));
      // The editor ready after the list (a page with a module only).
      const avecEditeur = etape === 'goto' && await page.evaluate(() => {
        const a = window.QUILVOR_APP;
        if (!a || typeof a.editeurPret !== 'function') return false;
        return Promise.resolve(a.editeurPret()).then(() => { performance.mark('qv-editeur'); return true; });
      });
      const evenements = JSON.parse(await navigateur.stopTracing()).traceEvents;
      const marque = evenements.filter((e) => e.name === 'qv-lignes').at(-1);
      const nav = evenements.filter((e) => e.pid === marque.pid && (e.name === 'navigationStart' || e.name === 'fetchStart'))
        .sort((a, b) => b.ts - a.ts).find((e) => e.ts < marque.ts);
      const debut = nav ? nav.ts : marque.ts - t.lignes * 1000;
      const visite = { lignes: t.lignes, ...repartition(evenements, marque.pid, marque.tid, debut, marque.ts),
        quittee: partQuittee(evenements, marque.pid, marque.tid, debut, marque.ts),
        fond: moduleEtFond(evenements, marque.pid, marque.tid, debut, marque.ts) };
      const editeur = avecEditeur && evenements.find((e) => e.name === 'qv-editeur' && e.pid === marque.pid);
      if (editeur) visite.editeur = { ms: (editeur.ts - marque.ts) / 1000, ...repartition(evenements, marque.pid, marque.tid, marque.ts, editeur.ts) };
      r.push(visite);
    }
    return r;
  } finally {
    await contexte.close();
  }
}

const navigateur = await lancerNavigateur();
const charges = [os.loadavg()[0]];
// [first visit, reload once the editor is ready, second reload, reload
// right after the rows]
const res = dists.map(() => ({ page: [[], [], [], []], plancher: [[], [], [], []] }));
try {
  const { services, planchers, arreter } = await servirPagesEtPlanchers(dists, binaires);
  try {
    for (const s of [...services, ...planchers]) await visiter(navigateur, s);
    for (let t = 0; t < tours; t++) {
      for (const k of dists.keys()) {
        for (const sorte of ['page', 'plancher']) {
          const service = sorte === 'page' ? services[k] : planchers[k];
          const v = [...await visiter(navigateur, service), ...await visiter(navigateur, service, { immediat: true })];
          v.forEach((x, i) => res[k][sorte][i].push(x));
        }
      }
      charges.push(os.loadavg()[0]);
    }
  } finally {
    await arreter();
  }
} finally {
  await navigateur.close();
}

console.log(`démarrage tracé : navigation → lignes de la liste, temps propre du fil principal, ${tours} tours, ` +
  `charge moyenne (1 min) de ${Math.min(...charges).toFixed(1)} à ${Math.max(...charges).toFixed(1)}`);
const f = (x) => x.toFixed(0).padStart(5);
dists.forEach((d, k) => {
  console.log(d);
  ['1re visite', 'rechargement', 'second rechargement', 'rechargement immédiat'].forEach((libelle, i) => {
    for (const sorte of ['page', 'plancher']) {
      const v = res[k][sorte][i];
      const sortes = [...new Set(v.flatMap((x) => Object.keys(x.parSorte)))].sort();
      const detail = sortes.map((s) => `${s} ${f(mediane(v.map((x) => x.parSorte[s] || 0)))}`).join(', ');
      const quittee = i > 0 ? `, dont la page quittée ${f(mediane(v.map((x) => x.quittee)))} ms` : '';
      console.log(`  ${libelle.padEnd(21)} ${sorte.padEnd(9)} lignes ${f(mediane(v.map((x) => x.lignes)))} ms, fil ${f(mediane(v.map((x) => x.total)))} ms [${v.map((x) => x.total.toFixed(0)).join(' ')}]${quittee} : ${detail}`);
      const fd = v.map((x) => x.fond);
      const origines = [...new Set(fd.map((x) => x.origine))].map((o) => `${o} ${fd.filter((x) => x.origine === o).length}/${fd.length}`).join(', ');
      const module = sorte === 'page' ? `module : ${origines}, écrit au cache disque ${fd.filter((x) => x.ecrit).length}/${fd.length}; ` +
        `compilation optimisante (fils du moteur) ${f(mediane(fd.map((x) => x.optimisation)))} ms; ` : '';
      console.log(`  ${''.padEnd(21)} ${''.padEnd(9)} ${module}jeune génération ramassée sur le fil [${fd.map((x) => x.gc.n).join(' ')}] fois, ` +
        `horloge ${f(mediane(fd.map((x) => x.gc.horloge)))} ms, fil ${f(mediane(fd.map((x) => x.gc.fil)))} ms (médianes)`);
      const e = v.map((x) => x.editeur).filter(Boolean);
      if (e.length) {
        const sortesE = [...new Set(e.flatMap((x) => Object.keys(x.parSorte)))].sort();
        const detailE = sortesE.map((s) => `${s} ${f(mediane(e.map((x) => x.parSorte[s] || 0)))}`).join(', ');
        console.log(`  ${''.padEnd(21)} ${''.padEnd(9)} des lignes à l'éditeur prêt ${f(mediane(e.map((x) => x.ms)))} ms, fil ${f(mediane(e.map((x) => x.total)))} ms [${e.map((x) => x.total.toFixed(0)).join(' ')}] : ${detailE}`);
      }
    }
  });
});
