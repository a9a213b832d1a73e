// Start-up of the page, in headless Chromium through the real loader signed
// in: from the navigation's start to the quote list shown (the page's own
// clock, read when the list enters the document: its frame, then its rows),
// on a first visit (empty cache), on a reload and on a second reload. The
// first reload is the visit on which the engine writes the scripts' code
// caches (V8 writes a script's compiled code on its second run, both sides
// alike, the page's application script the largest); the second reload
// reads them, as every later visit of a user does. The floor: the same page
// doing the same round trips (session, settings, list) with no module,
// served the same way by a service of its own: a copy of the build's page
// folder whose app.js only says the application is ready, without app.wasm
// and app.deferred.wasm (answered 404). No request of either side goes
// through the driver (an intercepted request waits for it: a floor
// answered that way paid it on every request, the page on none). Page and
// floor alternate in each round, and so do the builds given (service
// binary and page folder). --latence adds that many milliseconds to every
// round trip (the protocol's network emulation), as a network farther than
// the loopback would. Printed: min and median of each side, the ratio of
// the medians and the median of each round's own ratio (page and floor
// measured one after the other, under the same load), and the machine's
// load average over the run; for each side, the median of each step (the
// document asked for, on a reload once the page left lets it go), and
// of each visit's time from the settings' and list's answers to the rows
// (what the module adds once they are in). Then, in a visit of its own
// (first visit, then one reload), the first reload once the page is at
// rest, both sides (where the page has them, the editor ready and the
// warm-ups run at rest over, then the page's thread idle once; the engine's
// optimizing compiler may still run then): on a reload right after the
// rows, the page left's
// last work still runs (the engine's optimizing compiler on the functions
// the first visit made hot, its young generation's garbage in the same
// isolate). Then, in a visit of its own (first visit, then a reload), a
// quote clicked as soon as the list's rows
// are painted (the frame after them), as a user who knows which one to
// open: from the click to the editor's first screen painted (the loading
// screen gone and the quote's first lot in the editor; the frame after
// them): the editor's code (the module's second part) awaited included;
// the page only (a page without module has no editor).
//   node benchmarks/loader/demarrage.mjs [--tours N] [--latence MS] [--binaire A[,B]] [--dist A[,B]]
import os from 'node:os';
import path from 'node:path';
import { BINAIRE_SERVICE } from '../../tests/support/service-local.mjs';
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { ouvrirConnecte } from '../support/page-service.mjs';
import { arg, min, mediane } from '../service/wrk-commun.mjs';
import { servirPagesEtPlanchers } from './plancher.mjs';
import { attendreRepos } from './visite.mjs';

const racine = path.resolve(import.meta.dirname, '../..');
const tours = Number(arg('--tours', 7));
const latence = Number(arg('--latence', 0));
const binaires = arg('--binaire', BINAIRE_SERVICE).split(',');
const dists = arg('--dist', path.join(racine, 'dist')).split(',').map((d) => path.resolve(d));
if (binaires.length !== dists.length) throw new Error('--binaire et --dist : autant de l\'un que de l\'autre');

// Navigation start → list shown, on a first visit then on two reloads.
// `auRepos`: the first visit, then a single reload once the page is at
// rest (where the page has them, the editor ready and the tender import's
// warm-up over, then the page's thread idle once): a user who reloads
// later than right after the list.
async function mesurer(navigateur, service, { auRepos = false } = {}) {
  const { contexte, page } = await ouvrirConnecte(navigateur, service, { latence });
  try {
    // The rows' arrival told through a binding: no script of the driver is
    // evaluated in the page while it starts (a polling wait would inject
    // one, hundreds of milliseconds of its main thread under load).
    let lignes = () => {};
    await page.exposeBinding('__qvLignes', () => lignes());
    // The module's request, whoever makes it (a worker's requests are not in
    // the page's resource timings): its start and its last byte, in
    // milliseconds since the epoch.
    let module = null;
    contexte.on('requestfinished', (r) => {
      if (!r.url().endsWith('/app.wasm')) return;
      const t = r.timing();
      module = { debut: t.startTime, fin: t.startTime + t.responseEnd };
    });
    await page.addInitScript(() => {
      new MutationObserver(() => {
        if (window.__pret === undefined && document.documentElement?.dataset.quilvor === 'pret') window.__pret = performance.now();
        if (window.__liste === undefined && document.querySelector('.qe-liste')) window.__liste = performance.now();
        if (window.__lignes === undefined && document.querySelector('.qe-liste tr.qe-ligne')) {
          window.__lignes = performance.now();
          window.__qvLignes();
        }
      }).observe(document, { childList: true, subtree: true, attributes: true });
    });
    const temps = [];
    for (const etape of auRepos ? ['goto', 'reload'] : ['goto', 'reload', 'reload']) {
      if (auRepos && etape === 'reload') {
        await attendreRepos(page);
      }
      let minuterie;
      const arrivee = new Promise((resolve, reject) => {
        lignes = resolve;
        module = null;
        minuterie = setTimeout(() => reject(new Error('liste des devis absente après 60 s')), 60000);
      });
      await (etape === 'goto' ? page.goto(service.url, { waitUntil: 'commit' }) : page.reload({ waitUntil: 'commit' }));
      await arrivee.finally(() => clearTimeout(minuterie));
      // The steps on the way, from the page's resource timings: the
      // session's and the settings' answers, the list's request and answer;
      // the module's request and last byte; then the module ready.
      const etapes = await page.evaluate(() => {
        const fin = (motif, champ = 'responseEnd') => {
          const e = performance.getEntriesByType('resource').find((r) => motif.test(r.name));
          return e ? e[champ] : undefined;
        };
        // The document asked for: on a reload, once the page left has
        // answered its beforeunload (its thread busy meanwhile delays it).
        const document = performance.getEntriesByType('navigation')[0]?.fetchStart;
        return { document, liste: window.__liste, lignes: window.__lignes, pret: window.__pret, reglages: fin(/\/api\/reglages/),
          session: fin(/\/api\/session/), projetsDemandes: fin(/\/api\/projets/, 'startTime'), projets: fin(/\/api\/projets/),
          origine: performance.timeOrigin };
      });
      // The module's request measured from the navigation's start.
      if (module) Object.assign(etapes, { moduleDemande: module.debut - etapes.origine, moduleRecu: module.fin - etapes.origine });
      temps.push(etapes);
    }
    return temps;
  } finally {
    await contexte.close();
  }
}

// A quote clicked as soon as the list's rows are painted, on a first visit
// then on a reload: the click → the editor's first screen painted, in ms.
async function mesurerClic(navigateur, service) {
  const { contexte, page } = await ouvrirConnecte(navigateur, service, { latence });
  try {
    let ecran = () => {};
    await page.exposeBinding('__qvEcran', (source, ms) => ecran(ms));
    await page.addInitScript(() => {
      const apres = (f) => requestAnimationFrame(() => setTimeout(f, 0));
      let clic;
      new MutationObserver((m, obs) => {
        if (clic === undefined && document.querySelector('.qe-liste tr.qe-ligne')) {
          clic = null;
          apres(() => {
            clic = performance.now();
            document.querySelector('.qe-liste tr.qe-ligne').click();
          });
        }
        if (clic && window.QUILVOR?.courant && document.getElementById('quilvor-ecrans')?.hidden
          && document.querySelector('#sectionsContainer .section')) {
          obs.disconnect();
          apres(() => window.__qvEcran(performance.now() - clic));
        }
      }).observe(document, { childList: true, subtree: true, attributes: true });
    });
    const temps = [];
    for (const etape of ['goto', 'reload']) {
      let minuterie;
      const arrivee = new Promise((resolve, reject) => {
        ecran = resolve;
        minuterie = setTimeout(() => reject(new Error('éditeur absent 60 s après le clic')), 60000);
      });
      await (etape === 'goto' ? page.goto(service.url, { waitUntil: 'commit' }) : page.reload({ waitUntil: 'commit' }));
      temps.push(await arrivee.finally(() => clearTimeout(minuterie)));
    }
    return temps;
  } finally {
    await contexte.close();
  }
}

const navigateur = await lancerNavigateur();
// For each build, page and floor: [first visit, reload, second reload] ×
// [frame, rows].
const parVisite = () => [[[], []], [[], []], [[], []]];
const mesures = dists.map(() => ({ page: parVisite(), plancher: parVisite(), etapes: { page: [], plancher: [] }, clic: [[], []],
  repos: { page: [], plancher: [] } }));
const charges = [os.loadavg()[0]];
try {
  const { services, planchers, arreter } = await servirPagesEtPlanchers(dists, binaires);
  try {
    // A first opening of each, not counted: the service's files read once.
    for (const s of [...services, ...planchers]) await mesurer(navigateur, s);
    for (let t = 0; t < tours; t++) {
      const ordre = dists.map((d, k) => k);
      if (t % 2) ordre.reverse();
      for (const k of ordre) {
        for (const sorte of t % 2 ? ['plancher', 'page'] : ['page', 'plancher']) {
          const visites = await mesurer(navigateur, sorte === 'plancher' ? planchers[k] : services[k]);
          visites.forEach((e, i) => {
            mesures[k][sorte][i][0].push(e.liste);
            mesures[k][sorte][i][1].push(e.lignes);
          });
          visites.forEach((e, i) => (mesures[k].etapes[sorte][i] ??= []).push(e));
        }
        for (const sorte of t % 2 ? ['plancher', 'page'] : ['page', 'plancher']) {
          const [, rechargement] = await mesurer(navigateur, sorte === 'plancher' ? planchers[k] : services[k], { auRepos: true });
          mesures[k].repos[sorte].push(rechargement.lignes);
        }
        (await mesurerClic(navigateur, services[k])).forEach((ms, i) => mesures[k].clic[i].push(ms));
      }
      charges.push(os.loadavg()[0]);
    }
  } finally {
    await arreter();
  }
} finally {
  await navigateur.close();
}

const ms = (x) => x.toFixed(0).padStart(6) + ' ms';
const rapport = (x) => x.toFixed(2);
console.log(`démarrage : navigation → liste des devis affichée, Chromium sans tête, ${tours} tours alternés, ` +
  `latence ajoutée ${latence} ms par aller-retour`);
console.log(`charge moyenne (1 min) : début ${charges[0].toFixed(1)}, fin ${charges.at(-1).toFixed(1)}, ` +
  `de ${Math.min(...charges).toFixed(1)} à ${Math.max(...charges).toFixed(1)} au fil des tours`);
dists.forEach((d, k) => {
  console.log(`${binaires[k]}\n${d}`);
  ['1re visite (cache vide)', 'rechargement', 'second rechargement'].forEach((libelle, i) => {
    ['cadre de la liste', 'lignes des devis'].forEach((quoi, j) => {
      const p = mesures[k].page[i][j], f = mesures[k].plancher[i][j];
      const parTour = p.map((x, t) => x / f[t]);
      console.log(`  ${(j ? '' : libelle).padEnd(24)} ${quoi.padEnd(18)} page min ${ms(min(p))} médiane ${ms(mediane(p))}   ` +
        `sans module min ${ms(min(f))} médiane ${ms(mediane(f))}   rapport des médianes ${rapport(mediane(p) / mediane(f))}, ` +
        `des minima ${rapport(min(p) / min(f))}, médiane des rapports par tour ${rapport(mediane(parTour))}`);
    });
    for (const sorte of ['page', 'plancher']) {
      const etapes = mesures[k].etapes[sorte][i];
      const med = (cle) => {
        const v = etapes.map((e) => e[cle]).filter((x) => x !== undefined);
        return v.length ? ms(mediane(v)) : '     – ms';
      };
      // What the module adds once the settings and the list are in (the
      // same code before them in both sides): from the later of their
      // answers to the rows, each visit's own.
      const apresDonnees = etapes.filter((e) => e.reglages !== undefined && e.projets !== undefined && e.lignes !== undefined)
        .map((e) => e.lignes - Math.max(e.reglages, e.projets));
      const module = sorte === 'page' ? `module demandé ${med('moduleDemande')}, reçu ${med('moduleRecu')}, module prêt ${med('pret')}; ` : '';
      console.log(`  ${''.padEnd(24)} médianes des étapes ${sorte === 'page' ? 'de la page' : 'sans module'} : document demandé ${med('document')}, session reçue ${med('session')}, ` +
        `réglages reçus ${med('reglages')}, liste demandée ${med('projetsDemandes')}, reçue ${med('projets')}, ${module}` +
        `des réglages et de la liste reçus aux lignes : médiane ${apresDonnees.length ? ms(mediane(apresDonnees)) : '     – ms'}`);
    }
  });
  {
    const p = mesures[k].repos.page, f = mesures[k].repos.plancher;
    const parTour = p.map((x, t) => x / f[t]);
    console.log(`  ${'rechargement au repos'.padEnd(24)} ${'lignes des devis'.padEnd(18)} page min ${ms(min(p))} médiane ${ms(mediane(p))}   ` +
      `sans module min ${ms(min(f))} médiane ${ms(mediane(f))}   rapport des médianes ${rapport(mediane(p) / mediane(f))}, ` +
      `des minima ${rapport(min(p) / min(f))}, médiane des rapports par tour ${rapport(mediane(parTour))}`);
  }
  ['1re visite', 'rechargement'].forEach((libelle, i) => {
    const c = mesures[k].clic[i];
    console.log(`  devis cliqué dès la liste peinte → premier écran de l'éditeur peint, ${libelle.padEnd(12)} min ${ms(min(c))} médiane ${ms(mediane(c))}`);
  });
});
