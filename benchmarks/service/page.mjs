// The page's files as the service sends them: time to the first byte and to
// the last of app.js, ecrans.js and index.html asked with the encodings a
// browser accepts, on the request right after start and once warm. Two
// builds alternate, one service each per round.
//   node benchmarks/service/page.mjs [--avant BINAIRE] [--apres BINAIRE] [--dist DOSSIER] [--tours N]
import http from 'node:http';
import path from 'node:path';
import { BINAIRE_SERVICE } from '../../tests/support/service-local.mjs';
import { lancer } from './lancer.mjs';

const arg = (nom, defaut) => {
  const i = process.argv.indexOf(nom);
  return i >= 0 ? process.argv[i + 1] : defaut;
};
const racine = path.resolve(import.meta.dirname, '../..');
const binaires = { avant: arg('--avant', null), apres: arg('--apres', BINAIRE_SERVICE) };
const dist = path.resolve(arg('--dist', path.join(racine, 'dist')));
const tours = Number(arg('--tours', 7));
const fichiers = ['app.js', 'ecrans.js', 'index.html'];
const ENCODAGES = 'gzip, deflate, br, zstd';

function demande(url) {
  return new Promise((resoudre, rejeter) => {
    const t0 = performance.now();
    let premier = null;
    http.get(url, { headers: { 'Accept-Encoding': ENCODAGES } }, (r) => {
      r.on('data', () => { premier ??= performance.now() - t0; });
      r.on('end', () => resoudre({ premier, dernier: performance.now() - t0, codage: r.headers['content-encoding'] }));
    }).on('error', rejeter);
  });
}

const mesures = {};
const noter = (cle, v) => (mesures[cle] ??= []).push(v);
const ordre = Object.entries(binaires).filter(([, b]) => b);
for (let t = 0; t < tours; t++) {
  for (const [nom, binaire] of t % 2 ? [...ordre].reverse() : ordre) {
    const s = await lancer({ binaire, dist });
    try {
      for (const f of fichiers) {
        const froid = await demande(`${s.url}/${f}`);
        noter(`${nom} ${f} premier octet, 1re requête`, froid.premier);
        const t0 = performance.now();
        while (!(await demande(`${s.url}/${f}`)).codage && performance.now() - t0 < 5000) await new Promise((r) => setTimeout(r, 5));
        noter(`${nom} ${f} compressé prêt après`, performance.now() - t0);
        const chaud = [];
        for (let i = 0; i < 10; i++) chaud.push(await demande(`${s.url}/${f}`));
        chaud.forEach((c) => noter(`${nom} ${f} premier octet, ensuite`, c.premier));
        chaud.forEach((c) => noter(`${nom} ${f} dernier octet, ensuite`, c.dernier));
        mesures[`${nom} ${f} codage`] = [`1re requête ${froid.codage ?? 'aucun'}, ensuite ${chaud.at(-1).codage ?? 'aucun'}`];
      }
    } finally {
      await s.arreter();
    }
  }
}
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
console.log(`service : fichiers de la page (${dist}), Accept-Encoding « ${ENCODAGES} », ${tours} tours alternés`);
for (const [cle, v] of Object.entries(mesures)) {
  if (cle.endsWith('codage')) console.log(`${cle.padEnd(52)} ${v[0]}`);
  else console.log(`${cle.padEnd(52)} min ${Math.min(...v).toFixed(2)} ms  médiane ${median(v).toFixed(2)} ms`);
}
