// Load generator of the service benchmark, run as a process of its own.
// Reads one scenario (JSON) from standard input, prints the figures as JSON.
//   { type: 'get', url, entetes, concurrence, duree, max, statutAttendu }
//   { type: 'put', corps, ecrivains: [{ url, version }], entetes, duree, max }
import http from 'node:http';
import fs from 'node:fs';

const s = JSON.parse(fs.readFileSync(0, 'utf8'));
const agent = new http.Agent({ keepAlive: true, maxSockets: 256 });

function requete(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const req = http.request({ host: u.hostname, port: u.port, path: u.pathname + u.search, method, headers, agent }, (res) => {
      const morceaux = [];
      res.on('data', (d) => morceaux.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, corps: Buffer.concat(morceaux) }));
    });
    req.on('error', reject);
    if (body) req.end(body); else req.end();
  });
}

const latences = [];
const statuts = {};
let faites = 0;
const fin = performance.now() + s.duree * 1000;
const encore = () => faites < s.max && performance.now() < fin;

async function utilisateurGet() {
  while (encore()) {
    faites++;
    const t = performance.now();
    const r = await requete(s.url, { headers: s.entetes });
    latences.push(performance.now() - t);
    statuts[r.status] = (statuts[r.status] || 0) + 1;
  }
}

const resultatsEcrivains = [];
async function ecrivain(e, k) {
  let version = e.version;
  const gabarit = JSON.parse(s.corps);
  let acceptes = 0;
  let dernierObjet = null;
  while (encore()) {
    faites++;
    const objet = `écrivain ${k} n° ${acceptes + 1}`;
    const body = JSON.stringify({ ...gabarit, objet });
    const t = performance.now();
    const r = await requete(e.url, {
      method: 'PUT', body,
      headers: { ...s.entetes, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), 'If-Match': `"${version}"` },
    });
    latences.push(performance.now() - t);
    statuts[r.status] = (statuts[r.status] || 0) + 1;
    if (r.status === 200) {
      version = JSON.parse(r.corps.toString('utf8')).version;
      acceptes++;
      dernierObjet = objet;
    }
  }
  resultatsEcrivains[k] = { url: e.url, version, acceptes, dernierObjet };
}

const debut = performance.now();
if (s.type === 'get') await Promise.all(Array.from({ length: s.concurrence }, () => utilisateurGet()));
else await Promise.all(s.ecrivains.map((e, k) => ecrivain(e, k)));
const duree = (performance.now() - debut) / 1000;
latences.sort((a, b) => a - b);
const q = (p) => latences[Math.min(latences.length - 1, Math.floor(p * latences.length))];
process.stdout.write(JSON.stringify({
  requetes: latences.length, duree, rps: latences.length / duree,
  p50: q(0.5), p99: q(0.99), statuts, ecrivains: resultatsEcrivains,
}));
agent.destroy();
