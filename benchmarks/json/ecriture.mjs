// Called by ecriture.sh: writes a 5,000-line quote's text (lots of 20
// lines, accents, a dash and "m²" in every line, as a builder writes them)
// and a text of escapes, times node's JSON.stringify of each and the page's
// writer (native, WebAssembly), and prints milliseconds (best, median).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const sortie = process.argv[2];
// The benchmarks' programs, from the build folder (benchmarks/CMakeLists.txt).
const construction = path.resolve(process.env.QV_BUILD || 'build');

function devis(lignes) {
  let id = 1000;
  const sections = [];
  for (let s = 0; s < lignes / 20; s++) {
    const ls = [];
    for (let l = 0; l < 20; l++) {
      ls.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1} — maçonnerie`, unite: 'm²',
        quantite: String((l % 7) + 1.5).replace('.', ','), pu: String(10 + l), sousDetail: null });
    }
    sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null,
      tvaMotif: '', blocId: null, lignes: ls });
  }
  return { schemaVersion: 5, pays: 'FR', devisNumero: 'D-2026-001', clientNom: 'Client « exemple »', sections };
}

// Notes with quotes, backslashes, tabs and new lines, as pasted text brings.
function echappements(n) {
  const notes = [];
  for (let i = 0; i < n; i++) notes.push({ note: `Ligne ${i}\t"cote" C:\\plans\\n°${i}\nsuite — fin`, x: i / 7 });
  return { notes };
}

const cas = { 'devis-5000': devis(5000), 'echappements-20000': echappements(20000) };
const fichiers = [];
const noeud = [];
for (const [nom, doc] of Object.entries(cas)) {
  const f = path.join(sortie, nom + '.json');
  fs.writeFileSync(f, JSON.stringify(doc));
  fichiers.push(f);
  const t = [];
  for (let k = 0; k < 31; k++) {
    const t0 = process.hrtime.bigint();
    JSON.stringify(doc);
    t.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  t.sort((a, b) => a - b);
  noeud.push(`${nom} JSON.stringify (node) ${t[0].toFixed(3)} ${t[15].toFixed(3)}`);
}
console.log(noeud.join('\n'));
const lancer = (cmd, args, quoi) => {
  for (const l of execFileSync(cmd, args, { encoding: 'utf8' }).trim().split('\n')) {
    const [f, octets, , fm, fd, , cm, cd] = l.split(' ');
    console.log(`${path.basename(f, '.json')} ${quoi} (${octets} octets): flux ${fm} ${fd}, chaîne ${cm} ${cd}`);
  }
};
lancer(path.join(construction, 'native/benchmarks/ecriture_bench'), fichiers, 'page, natif');
const wasm = path.join(construction, 'wasm/benchmarks/ecriture_bench.cjs');
if (fs.existsSync(wasm)) lancer('node', ['--no-experimental-fetch', wasm, ...fichiers], 'page, WebAssembly');
