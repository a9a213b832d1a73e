// Start-up of the page, in headless Chromium through the real loader signed
// in: from the navigation's start to the quote list shown (the page's own
// clock, read when the list enters the document), on a first visit (empty
// cache) and on a reload. The floor: the same page doing the same round
// trips (session, settings, list) with no module: app.js answered by a
// script that only says the application is ready, app.wasm and
// app.deferred.wasm refused. Page and floor alternate in each round, and so
// do the builds given (service binary and page folder). --latence adds that
// many milliseconds to every round trip (the protocol's network
// emulation), as a network farther than the loopback would.
//   node benchmarks/loader/demarrage.mjs [--tours N] [--latence MS] [--binaire A[,B]] [--dist A[,B]]
import path from 'node:path';
import { BINAIRE_SERVICE } from '../../tests/support/service-local.mjs';
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { servirPage, ouvrirConnecte } from '../support/page-service.mjs';
import { arg, min, mediane } from '../service/wrk-commun.mjs';

const racine = path.resolve(import.meta.dirname, '../..');
const tours = Number(arg('--tours', 7));
const latence = Number(arg('--latence', 0));
const binaires = arg('--binaire', BINAIRE_SERVICE).split(',');
const dists = arg('--dist', path.join(racine, 'dist')).split(',').map((d) => path.resolve(d));
if (binaires.length !== dists.length) throw new Error('--binaire et --dist : autant de l\'un que de l\'autre');

const SANS_MODULE = 'window.QUILVOR_APP_PRET = Promise.resolve();\n';
const sansModule = async (contexte) => {
  await contexte.route(/\/app\.js$/, (r) => r.fulfill({ contentType: 'text/javascript', body: SANS_MODULE }));
  await contexte.route(/\/app(\.deferred)?\.wasm$/, (r) => r.abort());
};

// Navigation start → list shown, on a first visit then on a reload.
async function mesurer(navigateur, service, plancher) {
  const { contexte, page } = await ouvrirConnecte(navigateur, service, { latence, routes: plancher ? sansModule : async () => {} });
  try {
    await page.addInitScript(() => {
      new MutationObserver(() => {
        if (window.__pret === undefined && document.documentElement?.dataset.quilvor === 'pret') window.__pret = performance.now();
        if (window.__liste === undefined && document.querySelector('.qe-liste')) window.__liste = performance.now();
      }).observe(document, { childList: true, subtree: true, attributes: true });
    });
    const temps = [];
    for (const etape of ['goto', 'reload']) {
      await (etape === 'goto' ? page.goto(service.url) : page.reload());
      await page.waitForFunction(() => window.__liste, null, { timeout: 60000 });
      // The steps on the way, from the page's resource timings: the
      // settings' answer and the module's last byte (its request's start
      // too), then the module ready.
      temps.push(await page.evaluate(() => {
        const fin = (motif, champ = 'responseEnd') => {
          const e = performance.getEntriesByType('resource').find((r) => motif.test(r.name));
          return e ? e[champ] : undefined;
        };
        return { liste: window.__liste, pret: window.__pret, reglages: fin(/\/api\/reglages/), session: fin(/\/api\/session/),
          moduleDemande: fin(/\/app\.wasm$/, 'startTime'), moduleRecu: fin(/\/app\.wasm$/) };
      }));
    }
    return temps;
  } finally {
    await contexte.close();
  }
}

const navigateur = await lancerNavigateur();
const mesures = dists.map(() => ({ page: [[], []], plancher: [[], []], etapes: [] }));
try {
  const services = [];
  for (const [k, d] of dists.entries()) services.push(await servirPage({ binaire: binaires[k], dist: d }));
  try {
    // A first opening of each, not counted: the service's files read once.
    for (const s of services) await mesurer(navigateur, s, false);
    for (let t = 0; t < tours; t++) {
      const ordre = dists.map((d, k) => k);
      if (t % 2) ordre.reverse();
      for (const k of ordre) {
        for (const sorte of t % 2 ? ['plancher', 'page'] : ['page', 'plancher']) {
          const [premiere, recharge] = await mesurer(navigateur, services[k], sorte === 'plancher');
          mesures[k][sorte][0].push(premiere.liste);
          mesures[k][sorte][1].push(recharge.liste);
          if (sorte === 'page') [premiere, recharge].forEach((e, i) => (mesures[k].etapes[i] ??= []).push(e));
        }
      }
    }
  } finally {
    for (const s of services) await s.arreter();
  }
} finally {
  await navigateur.close();
}

const ms = (x) => x.toFixed(0).padStart(6) + ' ms';
console.log(`démarrage : navigation → liste des devis affichée, Chromium sans tête, ${tours} tours alternés, ` +
  `latence ajoutée ${latence} ms par aller-retour`);
dists.forEach((d, k) => {
  console.log(`${binaires[k]}\n${d}`);
  ['1re visite (cache vide)', 'rechargement'].forEach((libelle, i) => {
    const p = mesures[k].page[i], f = mesures[k].plancher[i];
    console.log(`  ${libelle.padEnd(24)} page min ${ms(min(p))} médiane ${ms(mediane(p))}   ` +
      `sans module min ${ms(min(f))} médiane ${ms(mediane(f))}   rapport des médianes ${(mediane(p) / mediane(f)).toFixed(2)}`);
    const etapes = mesures[k].etapes[i];
    const med = (cle) => {
      const v = etapes.map((e) => e[cle]).filter((x) => x !== undefined);
      return v.length ? ms(mediane(v)) : '     – ms';
    };
    console.log(`  ${''.padEnd(24)} médianes des étapes de la page : session reçue ${med('session')}, réglages reçus ${med('reglages')}, ` +
      `module demandé ${med('moduleDemande')}, reçu ${med('moduleRecu')}, module prêt ${med('pret')}`);
  });
});
