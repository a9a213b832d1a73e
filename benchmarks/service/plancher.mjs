// The ceiling that the disk's sync and the server's design set on saves
// answered only once they are durable, on this machine, for any server:
// minimal "durable savers" (benchmarks/service/plancher/, built by the
// build) read an HTTP request, write its body into a preallocated file, make
// it durable with fdatasync and answer 200 with an ETag; nothing else (no
// JSON, no database, no compression, no authentication). Their throughput
// under wrk's save script (benchmarks/service/wrk/ecriture.lua, a 200-line
// quote per PUT, one request at a time per connection) is set against
// nginx serving the same quote as a static file, as wrk.mjs does for the
// local service: the service's PUT series there can be read against what
// a server of each design gets here.
//
// A connection waits for its answer before its next request, and an answer
// waits for a sync that started after its write: with C connections a sync
// can cover at most C saves, and how many it does cover depends on the
// design. Designs, each its own process on a free loopback port with its
// data file in the system's temporary folder (where the service's data
// folder goes in wrk.mjs):
//   chacun   one thread per connection, each syncing after its own write;
//   groupe   one thread per connection, group commit: a waiting thread
//            syncs for every write done so far, the others wait for it;
//   synchro  one thread per connection, one sync thread that syncs for
//            every write done so far and sends the answers;
//   boucle   one epoll loop that reads and writes, one sync thread that
//            wakes it to send the answers.
// Rounds alternate nginx and each design; each series prints its minimum
// and median, the ratio of its median to nginx's, and for the savers their
// syncs per second, mean sync time and mean group (writes per sync). The
// fdatasync probe of wrk.mjs (16 KiB, in the same folder) and the loose
// bound it sets (C connections per median sync, as if no write ever waited
// for a sync under way) come with them.
//
//   node benchmarks/service/plancher.mjs [--tours N] [--duree S] [--connexions 8,64] [--octets N]
//
// --octets: bytes of each body written (default: all of it).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { devis } from '../../tests/support/client-service.mjs';
import { programmeBanc } from '../support/programme.mjs';
import { arg, borneLache, demarrerNginx, wrk, tempsSync, centile, min, mediane } from './wrk-commun.mjs';

const TOURS = Number(arg('--tours', 5));
const DUREE = Number(arg('--duree', 3));
const LISTE_CONNEXIONS = arg('--connexions', '8,64').split(',').map(Number);
const OCTETS = Number(arg('--octets', 0));

const CONCEPTIONS = [
  { cle: 'chacun', nom: 'fil/connexion, un fdatasync chacun', source: 'fils', args: ['chacun'] },
  { cle: 'groupe', nom: 'fil/connexion, groupe mené par un fil', source: 'fils', args: ['groupe'] },
  { cle: 'synchro', nom: 'fil/connexion, fil de synchro répond', source: 'fils', args: ['synchro'] },
  { cle: 'boucle', nom: 'boucle epoll + fil de synchro', source: 'boucle', args: [] },
];

// The savers, built by the build (benchmarks/CMakeLists.txt).
const SAUVEURS = { fils: programmeBanc('plancher-fils'), boucle: programmeBanc('plancher-boucle') };

// Starts a saver; its counters are read on demand (SIGUSR1, one line back).
async function demarrerSauveur(binaire, args, fichier) {
  const p = spawn(binaire, [...args, fichier, String(OCTETS)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const lignes = readline.createInterface({ input: p.stdout });
  const attendus = [];
  const fin = new Promise((r) => p.once('exit', r));
  let port;
  const pret = new Promise((resoudre, rejeter) => {
    p.once('exit', (code) => rejeter(new Error(`${binaire} arrêté (${code})`)));
    lignes.on('line', (l) => {
      const m = /^port (\d+)$/.exec(l);
      if (m) { port = Number(m[1]); resoudre(); return; }
      const c = /^compteurs (\d+) (\d+) (\d+)$/.exec(l);
      if (c) attendus.shift()?.({ syncs: Number(c[1]), us: Number(c[2]), couvertes: Number(c[3]) });
    });
  });
  await pret;
  return {
    url: `http://127.0.0.1:${port}`,
    compteurs() {
      const r = new Promise((resoudre) => attendus.push(resoudre));
      p.kill('SIGUSR1');
      return r;
    },
    async arreter() {
      p.kill('SIGTERM');
      const code = await fin;
      if (code !== 0 || fs.existsSync(fichier)) throw new Error(`${binaire} ${args.join(' ')} : arrêt ${code}, fichier ${fs.existsSync(fichier) ? 'laissé' : 'supprimé'}`);
    },
  };
}

const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-plancher-'));
const sauveurs = [];
let nginx;
try {
  const doc = JSON.stringify(devis({ numero: 'D2025-200', lignes: 200 }));
  const corps = path.join(temp, 'corps.json');
  fs.writeFileSync(corps, doc);
  const listeDevis = path.join(temp, 'devis.txt');
  fs.writeFileSync(listeDevis, Array.from({ length: Math.max(...LISTE_CONNEXIONS) }, (_, k) => `devis-${k} 0\n`).join(''));
  for (const c of CONCEPTIONS) {
    sauveurs.push({ ...c, ...await demarrerSauveur(SAUVEURS[c.source], c.args, path.join(temp, `${c.cle}.donnees`)) });
  }
  nginx = await demarrerNginx(doc);
  const sync = tempsSync(temp);
  const charge = () => os.loadavg().map((x) => x.toFixed(2)).join(' / ');
  console.log(`sauveurs durables minimaux, wrk, ${TOURS} tours alternés de ${DUREE} s ; devis de ${doc.length} octets, ` +
    `${OCTETS ? `${OCTETS} premiers octets écrits` : 'écrits en entier'}`);
  console.log(`charge moyenne au départ (1 / 5 / 15 min) : ${charge()}`);
  console.log(`fdatasync de 16 Kio dans le dossier des données : ${centile(sync, 0.1).toFixed(2)} / ` +
    `${centile(sync, 0.5).toFixed(2)} / ${centile(sync, 0.9).toFixed(2)} ms (10e centile / médiane / 90e)`);
  let refus = 0;
  for (const connexions of LISTE_CONNEXIONS) {
    const series = { nginx: { rps: [] } };
    for (const s of sauveurs) series[s.cle] = { rps: [], syncs: [], moyenne: [], groupe: [] };
    for (let t = 0; t < TOURS; t++) {
      series.nginx.rps.push(wrk(nginx.url, { connexions, duree: DUREE }).rps);
      for (const s of sauveurs) {
        const avant = await s.compteurs();
        const r = wrk(s.url, {
          connexions, duree: DUREE, script: 'ecriture.lua',
          env: { QV_DEVIS: listeDevis, QV_CORPS: corps, QV_JETON: 'plancher' },
        });
        const apres = await s.compteurs();
        const syncs = apres.syncs - avant.syncs;
        const serie = series[s.cle];
        serie.rps.push(r.rps);
        serie.syncs.push(syncs / DUREE);
        serie.moyenne.push((apres.us - avant.us) / syncs / 1000);
        serie.groupe.push((apres.couvertes - avant.couvertes) / syncs);
        refus += r.refus;
      }
    }
    console.log(`\n${connexions} connexions`);
    console.log('série'.padEnd(40) + 'min req/s'.padStart(11) + 'médiane'.padStart(10) + '  / nginx' +
      'syncs/s'.padStart(10) + 'sync moy. ms'.padStart(14) + 'groupe moy.'.padStart(13));
    const plafond = mediane(series.nginx.rps);
    const ligne = (nom, { rps, syncs, moyenne, groupe }) => console.log(nom.padEnd(40) +
      min(rps).toFixed(0).padStart(11) + mediane(rps).toFixed(0).padStart(10) + (mediane(rps) / plafond).toFixed(2).padStart(9) +
      (syncs ? mediane(syncs).toFixed(0).padStart(10) + mediane(moyenne).toFixed(2).padStart(14) +
        mediane(groupe).toFixed(2).padStart(13) : ''));
    ligne('nginx, fichier statique', series.nginx);
    for (const s of sauveurs) ligne(s.nom, series[s.cle]);
    console.log(borneLache(connexions, centile(sync, 0.5), plafond));
  }
  console.log(`\ncharge moyenne à la fin (1 / 5 / 15 min) : ${charge()}`);
  console.log(`réponses hors 2xx/3xx côté sauveurs : ${refus}`);
  if (refus) process.exitCode = 1;
} finally {
  await nginx?.arreter();
  for (const s of sauveurs) await s.arreter();
  fs.rmSync(temp, { recursive: true, force: true });
}
