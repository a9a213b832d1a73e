// Latencies of the local company service on loopback as the page's
// requests see them, from a node client in a second process (charge.mjs),
// with nginx serving the same text as a reference; and the check of 20
// concurrent writers on different quotes (no lost update, no 5xx). Every
// run is bounded in time and in count. A node client saturates long before
// nginx does: throughput ratios to nginx come from wrk.mjs, which measures
// both sides with wrk.
//
//   node benchmarks/service/bench.mjs [--duree S] [--max N]
//
// Needs the built service (QV_BUILD, default build) and nginx.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { randomUUID } from 'node:crypto';
import { fileURLToPath } from 'node:url';
import { demarrerService } from '../../tests/support/service-local.mjs';
import { client, devis } from '../../tests/support/client-service.mjs';
import { arg, demarrerNginx } from './wrk-commun.mjs';

const ici = path.dirname(fileURLToPath(import.meta.url));
const DUREE = Number(arg('--duree', 3));
const MAX = Number(arg('--max', 30000));
const CONCURRENCE = 8;

function charger(scenario) {
  return new Promise((resolve, reject) => {
    const p = spawn(process.execPath, [path.join(ici, 'charge.mjs')], { stdio: ['pipe', 'pipe', 'inherit'] });
    let sortie = '';
    p.stdout.on('data', (d) => { sortie += d; });
    p.on('error', reject);
    p.on('exit', (code) => (code === 0 ? resolve(JSON.parse(sortie)) : reject(new Error(`charge : code ${code}`))));
    p.stdin.end(JSON.stringify(scenario));
  });
}

const service = await demarrerService({ journal: process.env.QV_JOURNAL === '1' });
const c = client(service);
let nginx;
try {
  const admin = await c.societe('bench@exemple.fr', 'Bench');
  const auth = { Authorization: 'Bearer ' + admin.IdToken, Accept: 'application/json' };
  const doc = devis({ numero: 'D2025-200', lignes: 200 });
  const id = randomUUID();
  const cree = await c.api('PUT', `/projets/${id}`, { jeton: admin.IdToken, corps: doc, entetes: { 'If-None-Match': '*' } });
  const version = cree.corps.version;
  const lu = await fetch(`${service.apiUrl}/projets/${id}`, { headers: auth });
  const texteDevis = await lu.text();
  nginx = await demarrerNginx(texteDevis, 'keepalive_requests 100000;');

  const runs = [];
  const borne = { duree: DUREE, max: MAX };
  runs.push(['nginx : fichier statique (référence)', await charger({ type: 'get', url: nginx.url, entetes: {}, concurrence: CONCURRENCE, ...borne })]);
  runs.push(['GET conditionnel → 304', await charger({ type: 'get', url: `${service.apiUrl}/projets/${id}`,
    entetes: { ...auth, 'If-None-Match': `"${version}"` }, concurrence: CONCURRENCE, ...borne })]);
  runs.push(['GET devis de 200 lignes', await charger({ type: 'get', url: `${service.apiUrl}/projets/${id}`,
    entetes: auth, concurrence: CONCURRENCE, ...borne })]);
  runs.push(['PUT avec If-Match (1 écrivain)', await charger({ type: 'put', entetes: auth, ...borne,
    corps: JSON.stringify(doc), ecrivains: [{ url: `${service.apiUrl}/projets/${id}`, version }] })]);

  // 20 writers, each on a quote of its own.
  const ecrivains = [];
  for (let k = 0; k < 20; k++) {
    const idk = randomUUID();
    const r = await c.api('PUT', `/projets/${idk}`, { jeton: admin.IdToken, corps: doc, entetes: { 'If-None-Match': '*' } });
    ecrivains.push({ url: `${service.apiUrl}/projets/${idk}`, version: r.corps.version });
  }
  const concurrents = await charger({ type: 'put', entetes: auth, ...borne, corps: JSON.stringify(doc), ecrivains });
  runs.push(['PUT avec If-Match (20 écrivains)', concurrents]);

  console.log(`Service local QUILVOR — charge : 1 processus, ${CONCURRENCE} connexions (GET), bornes ${DUREE} s / ${MAX} requêtes par série`);
  console.log(`devis de 200 lignes : ${texteDevis.length} octets`);
  console.log('série'.padEnd(36) + 'req/s'.padStart(10) + 'p50 ms'.padStart(9) + 'p99 ms'.padStart(9) + '   statuts');
  for (const [nom, r] of runs) {
    console.log(nom.padEnd(36) + r.rps.toFixed(0).padStart(10) + r.p50.toFixed(2).padStart(9) + r.p99.toFixed(2).padStart(9) +
      '   ' + JSON.stringify(r.statuts));
  }

  // No lost update: each quote holds its writer's last accepted document at
  // the version the writer was last given; no 5xx, no conflict.
  let perdues = 0;
  for (const e of concurrents.ecrivains) {
    const r = await fetch(e.url, { headers: auth });
    const corps = await r.json();
    if (corps.version !== e.version || corps.data.objet !== (e.dernierObjet ?? doc.objet)) perdues++;
  }
  const erreurs5xx = Object.entries(concurrents.statuts).filter(([s]) => Number(s) >= 500).reduce((n, [, v]) => n + v, 0);
  const refus = Object.entries(concurrents.statuts).filter(([s]) => Number(s) !== 200).reduce((n, [, v]) => n + v, 0);
  console.log(`20 écrivains : ${concurrents.ecrivains.reduce((n, e) => n + e.acceptes, 0)} enregistrements acceptés, ` +
    `${perdues} mise(s) à jour perdue(s), ${erreurs5xx} réponse(s) 5xx, ${refus} refus`);
  if (perdues || erreurs5xx || refus) process.exitCode = 1;
} finally {
  await nginx?.arreter();
  await service.arreter();
}
