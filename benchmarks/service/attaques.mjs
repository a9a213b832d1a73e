// Replays the hostile requests on a fresh service each, and prints the
// answer, the time and the service's peak resident memory: a gzip body that
// inflates to 40 MiB (with a token), one that inflates to 400 MiB (without),
// a chunked body of 20 MiB, 4 requests of thousands of byte ranges on a
// page file, and an identity request of 10^5 keys (no token).
//
//   node benchmarks/service/attaques.mjs [--binaire CHEMIN]
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { lancer, societe, CLIENT_ID } from './lancer.mjs';

const arg = (nom, defaut) => {
  const i = process.argv.indexOf(nom);
  return i > 0 ? process.argv[i + 1] : defaut;
};
const binaire = arg('--binaire', undefined);
const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dist = path.join(racine, process.env.QV_DIST || 'dist');
const MIO = 1024 * 1024;

function envoyer(port, methode, chemin, { entetes = {}, corps, morceaux } = {}) {
  return new Promise((resoudre) => {
    const req = http.request({ host: '127.0.0.1', port, method: methode, path: chemin, headers: entetes, agent: false }, (r) => {
      let octets = 0;
      r.on('data', (d) => { octets += d.length; });
      r.on('end', () => resoudre({ status: r.statusCode, octets }));
    });
    req.on('error', (e) => resoudre({ status: e.code, octets: 0 }));
    if (morceaux) for (const m of morceaux) req.write(m);
    else if (corps) req.write(corps);
    req.end();
  });
}

const enJson = (n) => Buffer.concat([Buffer.from('{"valeur":"'), Buffer.alloc(n, 0x20), Buffer.from('"}')]);
const cas = [
  ['gzip 40 Mio décompressés, avec jeton', async (s, port, jeton) => envoyer(port, 'PUT', '/api/reglages/bombe', {
    corps: zlib.gzipSync(enJson(40 * MIO)),
    entetes: { 'Content-Encoding': 'gzip', 'Content-Type': 'application/json', Authorization: 'Bearer ' + jeton },
  })],
  ['gzip 400 Mio décompressés, sans jeton', async (s, port) => envoyer(port, 'PUT', '/api/reglages/bombe', {
    corps: zlib.gzipSync(enJson(400 * MIO), { level: 9 }),
    entetes: { 'Content-Encoding': 'gzip', 'Content-Type': 'application/json' },
  })],
  ['corps en morceaux de 20 Mio, avec jeton', async (s, port, jeton) => envoyer(port, 'PUT', '/api/reglages/morceaux', {
    morceaux: [Buffer.from('{"valeur":"'), ...Array.from({ length: 20 }, () => Buffer.alloc(MIO, 0x20)), Buffer.from('"}')],
    entetes: { 'Transfer-Encoding': 'chunked', 'Content-Type': 'application/json', Authorization: 'Bearer ' + jeton },
  })],
  ['4 × 2 700 plages sur index.html', async (s, port) => {
    const plages = 'bytes=' + Array.from({ length: 2700 }, () => '0-').join(',');
    const r = await Promise.all(Array.from({ length: 4 }, () => envoyer(port, 'GET', '/index.html', { entetes: { Range: plages } })));
    return { status: r.map((x) => x.status).join(','), octets: r.reduce((n, x) => n + x.octets, 0) };
  }],
  ['10^5 clés au fournisseur d\'identité', async (s, port) => envoyer(port, 'POST', '/cognito', {
    corps: `{"ClientId":"${CLIENT_ID}",${Array.from({ length: 1e5 }, (_, i) => `"k${i}":${i}`).join(',')}}`,
    entetes: { 'X-Amz-Target': 'AWSCognitoIdentityProviderService.InitiateAuth', 'Content-Type': 'application/x-amz-json-1.1' },
  })],
];

console.log('attaque'.padEnd(42) + 'réponse'.padStart(16) + 'octets reçus'.padStart(14) + 'durée s'.padStart(9) + 'pic Mio'.padStart(9) +
  (binaire ? `   (service : ${binaire})` : ''));
for (const [nom, attaque] of cas) {
  const s = await lancer({ binaire, dist });
  try {
    const jeton = await societe(s);
    const port = Number(new URL(s.url).port);
    const debut = performance.now();
    const r = await attaque(s, port, jeton);
    const duree = (performance.now() - debut) / 1000;
    console.log(nom.padEnd(42) + String(r.status).padStart(16) + String(r.octets).padStart(14) + duree.toFixed(2).padStart(9) +
      s.memoire().pic.toFixed(0).padStart(9));
  } finally {
    await s.arreter();
  }
}
