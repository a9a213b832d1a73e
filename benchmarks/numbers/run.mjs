#!/usr/bin/env node
// Benchmark of the price arithmetic: computeSousDetail + roundMoney + money
// over a million components, natively (g++ -O2), as WebAssembly under node
// (em++ -O2), and written directly in JavaScript in node. Prints the times
// and the ratios. Needs the native and WebAssembly builds:
//   QV_BUILD=build node benchmarks/numbers/run.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ici = path.dirname(fileURLToPath(import.meta.url));
const racine = path.resolve(ici, '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-bench-'));
const source = path.join(ici, 'bench.cpp');
const inc = `-I${path.join(racine, 'src')}`;
const flags = ['-std=c++20', '-O2', '-ffp-contract=off', inc, source];

execFileSync('g++', [...flags, path.join(build, 'native/src/model/libqv_model.a'), '-o', path.join(tmp, 'bench')]);
execFileSync('em++', [...flags, '-fwasm-exceptions', path.join(build, 'wasm/src/model/libqv_model.a'),
  '-sENVIRONMENT=node', '-sALLOW_MEMORY_GROWTH=1', '-fwasm-exceptions', '-o', path.join(tmp, 'bench.js')],
{ env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });

const lancer = (cmd, args) => {
  const meilleur = [];
  let resultat;
  for (let i = 0; i < 3; i++) {
    const [ms, ...r] = execFileSync(cmd, args).toString().trim().split(' ');
    meilleur.push(+ms);
    resultat = r.join(' ');
  }
  return { ms: Math.min(...meilleur), resultat };
};

// The same arithmetic in JavaScript, as the page would do it.
function javascript() {
  let graine = 12345;
  const alea = () => { graine ^= graine << 13; graine >>>= 0; graine ^= graine >>> 17; graine ^= graine << 5; graine >>>= 0; return graine; };
  const valeur = (c) => (alea() % 2 ? c / 100 : `${Math.floor(c / 100)},${String(100 + (c % 100)).slice(1)}`);
  const num = (v) => {
    if (v === null || v === undefined || v === '') return 0;
    if (typeof v === 'number') return Number.isFinite(v) ? v : 0;
    const t = String(v).replace(/\s/g, '').replace(/DZD|MAD|TND|MRU|CHF|EUR|DA|DH|DT|UM|€|\$|£|%/gi, '').replace(',', '.');
    const m = t.match(/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/);
    const x = m ? parseFloat(m[0]) : 0;
    return Number.isFinite(x) ? x : 0;
  };
  const R = (v) => (Number.isFinite(v) ? Math.round((v + Number.EPSILON) * 100) / 100 : 0);
  const fmt = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  const money = (n) => fmt.format(num(n));
  const donnees = [];
  for (let i = 0; i < 100000; i++) {
    const l = [[], [], []];
    for (let k = 0; k < 10; k++) {
      const q = valeur(alea() % 100000);
      l[k % 3].push({ quantite: q, pu: valeur(alea() % 50000) });
    }
    donnees.push({ fourniture: l[0], materiel: l[1], mainOeuvre: l[2], perte: 0.05, rendementMateriel: 2, rendementMo: '', coef: 1.35 });
  }
  const tot = (l) => { let t = 0; for (const c of l || []) t += num(c.quantite) * num(c.pu); return t; };
  const calcul = (sd) => {
    const f = tot(sd.fourniture), m = tot(sd.materiel), o = tot(sd.mainOeuvre);
    const perte = num(sd.perte), rm = num(sd.rendementMateriel) || 1, ro = num(sd.rendementMo) || 1, coef = num(sd.coef) || 1;
    const tf = R(f * (1 + perte)), tm = R(m / rm), to = R(o / ro);
    const tg = R(tf + tm + to);
    return { totalHT: R(tg * coef) };
  };
  const meilleur = [];
  let somme = 0, longueurs = 0;
  for (let essai = 0; essai < 3; essai++) {
    const debut = performance.now();
    somme = 0; longueurs = 0;
    for (const sd of donnees) {
      const montant = R(calcul(sd).totalHT * 3.5);
      somme = R(somme + montant);
      longueurs += money(montant).length;
    }
    meilleur.push(performance.now() - debut);
  }
  return { ms: Math.min(...meilleur), resultat: `${String(somme)} ${longueurs}` };
}

const natif = lancer(path.join(tmp, 'bench'), []);
const wasm = lancer('node', ['--no-experimental-fetch', path.join(tmp, 'bench.js')]);
const js = javascript();
fs.rmSync(tmp, { recursive: true, force: true });

console.log('computeSousDetail + roundMoney + money, 1 000 000 composants (100 000 sous-détails de 10), meilleur de 3 :');
console.log(`  natif (g++ -O2)          ${natif.ms.toFixed(1).padStart(8)} ms   total ${natif.resultat}`);
console.log(`  WebAssembly (node)       ${wasm.ms.toFixed(1).padStart(8)} ms   total ${wasm.resultat}`);
console.log(`  JavaScript direct (node) ${js.ms.toFixed(1).padStart(8)} ms   total ${js.resultat}`);
console.log(`  rapport WebAssembly / JavaScript : ${(wasm.ms / js.ms).toFixed(2)}`);
console.log(`  rapport natif / JavaScript       : ${(natif.ms / js.ms).toFixed(2)}`);
console.log(`  rapport WebAssembly / natif      : ${(wasm.ms / natif.ms).toFixed(2)}`);
if (natif.resultat !== wasm.resultat) console.log('  ATTENTION : résultats natif et WebAssembly différents');
