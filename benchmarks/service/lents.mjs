// Slow clients: N connections each send a request head one line every 4 s
// (never ending it) while health requests are timed beside them. Prints
// the health answers' delays, how many slow connections the service still
// holds after 5 s and after 20 s, and its resident memory.
//
//   node benchmarks/service/lents.mjs [--lents 500] [--binaire CHEMIN]
import net from 'node:net';
import http from 'node:http';
import { lancer } from './lancer.mjs';

const arg = (nom, defaut) => {
  const i = process.argv.indexOf(nom);
  return i > 0 ? process.argv[i + 1] : defaut;
};
const LENTS = Number(arg('--lents', 500));
const binaire = arg('--binaire', undefined);
const attendre = (ms) => new Promise((r) => setTimeout(r, ms));

const service = await lancer({ binaire });
const port = Number(new URL(service.url).port);

// One health request on a connection of its own, given up after 5 s.
function sante() {
  return new Promise((resoudre) => {
    const debut = performance.now();
    const req = http.get({ host: '127.0.0.1', port, path: '/api/sante', agent: false, timeout: 5000 }, (r) => {
      r.resume();
      r.on('end', () => resoudre(r.statusCode === 200 ? performance.now() - debut : Infinity));
    });
    req.on('timeout', () => { req.destroy(); resoudre(Infinity); });
    req.on('error', () => resoudre(Infinity));
  });
}

const lents = [];
let ouverts = 0;
for (let i = 0; i < LENTS; i++) {
  const s = net.connect(port, '127.0.0.1');
  const l = { s, ferme: false };
  s.on('connect', () => { ouverts++; s.write(`GET /api/sante HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`); });
  s.on('error', () => {});
  s.on('close', () => { l.ferme = true; });
  l.t = setInterval(() => { if (!l.ferme) s.write(`X-Lent-${i}: 1\r\n`); }, 4000);
  lents.push(l);
}
await attendre(500);

const delais = [];
let tenus5 = 0;
const debut = performance.now();
while (performance.now() - debut < 20000) {
  delais.push(await sante());
  if (!tenus5 && performance.now() - debut >= 5000) tenus5 = lents.filter((l) => !l.ferme).length;
  await attendre(250);
}
const tenus20 = lents.filter((l) => !l.ferme).length;
const memoire = service.memoire();
for (const l of lents) { clearInterval(l.t); l.s.destroy(); }
await service.arreter();

const ok = delais.filter(Number.isFinite).sort((a, b) => a - b);
const q = (p) => (ok.length ? ok[Math.min(ok.length - 1, Math.floor(p * ok.length))].toFixed(1) : '—');
console.log(`${LENTS} clients lents (${ouverts} connectés)` + (binaire ? ` ; service : ${binaire}` : ''));
console.log(`santé : ${ok.length}/${delais.length} réponses en moins de 5 s, médiane ${q(0.5)} ms, max ${ok.length ? ok.at(-1).toFixed(1) : '—'} ms`);
console.log(`connexions lentes encore tenues : ${tenus5} après 5 s, ${tenus20} après 20 s`);
console.log(`mémoire résidente du service : ${memoire.actuelle.toFixed(0)} Mio (pic ${memoire.pic.toFixed(0)} Mio)`);
