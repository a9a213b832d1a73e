// Called by run.sh: writes the texts, times node's JSON.parse, the page's
// reader (native, WebAssembly) and the service's reader, and prints a table.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { demarrerService } from '../../tests/support/service-local.mjs';

const sortie = process.argv[2];
// The benchmarks' programs, from the build folder (benchmarks/CMakeLists.txt).
const construction = path.resolve(process.env.QV_BUILD || 'build');
const TAILLES = [1e5, 1e6];

// An object of n keys, the last tenth of them repeating earlier ones (the
// last value wins).
function texte(n, extra = '') {
  const parts = [];
  for (let i = 0; i < n; i++) parts.push(`"k${i < n * 0.9 ? i : i - Math.floor(n * 0.9)}":${i}`);
  return `{${extra}${parts.join(',')}}`;
}

function meilleur(f, fois = 3) {
  let m = Infinity;
  for (let k = 0; k < fois; k++) {
    const t = process.hrtime.bigint();
    f();
    m = Math.min(m, Number(process.hrtime.bigint() - t) / 1e9);
  }
  return m;
}

const fichiers = TAILLES.map((n) => {
  const f = path.join(sortie, `cles-${n}.json`);
  fs.writeFileSync(f, texte(n));
  return f;
});

const lignes = [];
const noeud = fichiers.map((f) => { const t = fs.readFileSync(f, 'utf8'); return meilleur(() => JSON.parse(t)); });
lignes.push(['JSON.parse (node)', ...noeud]);

const lirePage = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8' }).trim().split('\n').map((l) => Number(l.split(' ')[2]));
lignes.push(['page, natif', ...lirePage(path.join(construction, 'native/benchmarks/lecture_bench'), fichiers)]);
const wasm = path.join(construction, 'wasm/benchmarks/lecture_bench.cjs');
if (fs.existsSync(wasm)) lignes.push(['page, WebAssembly', ...lirePage('node', ['--no-experimental-fetch', wasm, ...fichiers])]);

// The service: the whole request to its identity endpoint (read, then
// refused for its missing fields), while a health request waits beside it.
const service = await demarrerService({});
try {
  const temps = [];
  const sante = [];
  for (const n of TAILLES) {
    const corps = texte(n, `"ClientId":"${service.clientId}",`);
    let m = Infinity, s = 0;
    for (let k = 0; k < 3; k++) {
      const t = process.hrtime.bigint();
      const envoi = fetch(service.cognitoEndpoint, {
        method: 'POST', body: corps,
        headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': 'AWSCognitoIdentityProviderService.InitiateAuth' },
      }).then((r) => r.text());
      const t2 = process.hrtime.bigint();
      await fetch(service.apiUrl + '/sante').then((r) => r.text());
      s = Math.max(s, Number(process.hrtime.bigint() - t2) / 1e9);
      await envoi;
      m = Math.min(m, Number(process.hrtime.bigint() - t) / 1e9);
    }
    temps.push(m);
    sante.push(s);
  }
  lignes.push(['service (requête entière)', ...temps]);
  lignes.push(['  santé pendant ce temps', ...sante]);
} finally {
  await service.arreter();
}

console.log(`lecteur                      ${TAILLES.map((n) => `${n.toExponential(0)} clés`.padStart(12)).join('')}`);
for (const [nom, ...v] of lignes) console.log(nom.padEnd(28) + v.map((x) => `${x.toFixed(3)} s`.padStart(12)).join(''));
