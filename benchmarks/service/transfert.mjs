// The page over the wire, in headless Chromium through the real loader
// signed in: the bytes received (encoded, headers included, as the
// browser's network layer counts them) on a first visit (empty cache) until
// the quote list is shown and until the network is quiet (the module's
// second part is fetched once the page is ready), then on a reload, split
// into the page's files and the company API. The floor: the page's
// fourteen files compressed with brotli at its best (quality 11, 16 MiB
// window), without headers. Several builds (service binary and page folder)
// alternate, one service each.
//   node benchmarks/service/transfert.mjs [--tours N] [--binaire A[,B]] [--dist A[,B]] [--detail]
// Defaults: the build folder's service and dist/.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { BINAIRE_SERVICE } from '../../tests/support/service-local.mjs';
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { servirPage, ouvrirConnecte, FICHIERS_PAGE } from '../support/page-service.mjs';
import { arg, min, mediane } from './wrk-commun.mjs';

const racine = path.resolve(import.meta.dirname, '../..');
const tours = Number(arg('--tours', 3));
const binaires = arg('--binaire', BINAIRE_SERVICE).split(',');
const dists = arg('--dist', path.join(racine, 'dist')).split(',').map((d) => path.resolve(d));
if (binaires.length !== dists.length) throw new Error('--binaire et --dist : autant de l\'un que de l\'autre');
const detail = process.argv.includes('--detail');

const brotli = (octets) => zlib.brotliCompressSync(octets, { params: {
  [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
  [zlib.constants.BROTLI_PARAM_SIZE_HINT]: octets.length } }).length;
const plancher = (dist) => FICHIERS_PAGE.reduce((t, f) => t + brotli(fs.readFileSync(path.join(dist, f))), 0);
const brut = (dist) => FICHIERS_PAGE.reduce((t, f) => t + fs.statSync(path.join(dist, f)).size, 0);

const navigateur = await lancerNavigateur();
const mesures = dists.map(() => ({}));
const noter = (k, cle, v) => (mesures[k][cle] ??= []).push(v);
const details = dists.map(() => null);
try {
  for (let t = 0; t < tours; t++) {
    const ordre = dists.map((d, k) => k);
    if (t % 2) ordre.reverse();
    for (const k of ordre) {
      const service = await servirPage({ binaire: binaires[k], dist: dists[k] });
      try {
        const { contexte, page, reseau } = await ouvrirConnecte(navigateur, service);
        await page.goto(service.url);
        await page.waitForSelector('.qe-liste', { timeout: 60000 });
        const liste = reseau.releve();
        await page.evaluate(() => window.QUILVOR_MODULE_COMPLET);
        await reseau.calme();
        const suite = reseau.releve();
        noter(k, 'premiereListe', liste.page + liste.api);
        noter(k, 'premiere', liste.page + liste.api + suite.page + suite.api);
        noter(k, 'premierePage', liste.page + suite.page);
        noter(k, 'premiereApi', liste.api + suite.api);
        await page.reload();
        await page.waitForSelector('.qe-liste', { timeout: 60000 });
        await page.evaluate(() => window.QUILVOR_MODULE_COMPLET);
        await reseau.calme();
        const recharge = reseau.releve();
        noter(k, 'recharge', recharge.page + recharge.api);
        noter(k, 'rechargePage', recharge.page);
        noter(k, 'rechargeApi', recharge.api);
        details[k] = { premiere: { ...liste.fichiers, ...suite.fichiers }, recharge: recharge.fichiers };
        await contexte.close();
      } finally {
        await service.arreter();
      }
    }
  }
} finally {
  await navigateur.close();
}

const ko = (x) => (x / 1024).toFixed(1).padStart(9) + ' Kio';
console.log(`la page sur le réseau, Chromium sans tête, ${tours} tours alternés (octets reçus, en-têtes compris)`);
dists.forEach((d, k) => {
  const p = plancher(d);
  console.log(`${binaires[k]}\n${d} : 14 fichiers ${ko(brut(d))} bruts, ${ko(p)} en brotli 11 (plancher)`);
  const m = mesures[k];
  const ligne = (libelle, cle, rapport) => console.log(`  ${libelle.padEnd(46)} min ${ko(min(m[cle]))}  médiane ${ko(mediane(m[cle]))}` +
    (rapport ? `   ${(mediane(m[cle]) / p).toFixed(3)} × plancher` : ''));
  ligne('1re visite, jusqu\'à la liste des devis', 'premiereListe', true);
  ligne('1re visite, réseau calme (seconde partie comprise)', 'premiere', true);
  ligne('  dont fichiers de la page', 'premierePage', true);
  ligne('  dont API de la société', 'premiereApi');
  ligne('rechargement, réseau calme', 'recharge');
  ligne('  dont fichiers de la page', 'rechargePage');
  ligne('  dont API de la société', 'rechargeApi');
  if (detail) console.log('  détail (statut, codage, octets) :', JSON.stringify(details[k], null, 2));
});
