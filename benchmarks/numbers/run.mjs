#!/usr/bin/env node
// Number benchmarks of bench.cpp, natively (g++ -O2) and as WebAssembly
// under node (em++ -O2), beside the same work written in JavaScript in node:
// - number text both ways (json::numberToText, json::parse of an array of
//   numbers) over short and long values, for this tree's build and the
//   floor's, alternating them; min and median of the runs;
// - price arithmetic (computeSousDetail + roundMoney + money over a million
//   components), this tree's build, best of 3 (JavaScript: best of 3 passes).
// Every build and JavaScript must give the same texts, values and totals:
// the script compares them and fails on a difference.
//   QV_BUILD=build QV_PLANCHER=/work/plancher/build node benchmarks/numbers/run.mjs [runs]
// The floor's headers come from its commit (QV_PLANCHER_COMMIT, else the
// second word of COMMIT beside its build folder); without a floor only this
// tree's figures are printed.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ici = path.dirname(fileURLToPath(import.meta.url));
const racine = path.resolve(ici, '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const plancher = path.resolve(process.env.QV_PLANCHER || '/work/plancher/build');
const essais = Number(process.argv[2] || 5);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-bench-'));
const source = path.join(ici, 'bench.cpp');
const envEm = { ...process.env, NODE_PATH: '/usr/share/nodejs' };

// Builds bench.cpp over one build folder's qv_model with the headers of `src`.
function construire(nom, dossierBuild, src) {
  const flags = ['-std=c++20', '-O2', '-ffp-contract=off', `-I${src}`, source];
  const natif = path.join(tmp, nom);
  const wasm = path.join(tmp, `${nom}.js`);
  execFileSync('g++', [...flags, path.join(dossierBuild, 'native/src/model/libqv_model.a'), '-o', natif]);
  execFileSync('em++', [...flags, path.join(dossierBuild, 'wasm/src/model/libqv_model.a'),
    '-sENVIRONMENT=node', '-sALLOW_MEMORY_GROWTH=1', '-fwasm-exceptions', '-o', wasm], { env: envEm });
  return {
    natif: (mode) => execFileSync(natif, [mode]).toString().trim().split(' '),
    wasm: (mode) => execFileSync(process.execPath, ['--no-experimental-fetch', wasm, mode]).toString().trim().split(' '),
  };
}

function sourcesDuPlancher() {
  if (!fs.existsSync(path.join(plancher, 'native/src/model/libqv_model.a'))) return null;
  let commit = process.env.QV_PLANCHER_COMMIT;
  const fichier = path.join(path.dirname(plancher), 'COMMIT');
  if (!commit && fs.existsSync(fichier)) commit = fs.readFileSync(fichier, 'utf8').trim().split(/\s+/)[1];
  if (!commit) return null;
  const dossier = path.join(tmp, 'plancher-src');
  fs.mkdirSync(dossier);
  execFileSync('sh', ['-c', `git -C "${racine}" archive "${commit}" src | tar -x -C "${dossier}"`]);
  return path.join(dossier, 'src');
}

// ---- The same work in JavaScript --------------------------------------------

function generateur() {
  let graine = 12345;
  return () => { graine ^= graine << 13; graine >>>= 0; graine ^= graine >>> 17; graine ^= graine << 5; graine >>>= 0; return graine; };
}

function fnv(h, octets) {
  for (const o of octets) h = Math.imul(h ^ o, 16777619) >>> 0;
  return h;
}

function corpus(alea, longs) {
  const v = [];
  const facteurs = [1.35, 1.2, 0.055, 3.4, 151, 1 / 3];
  const dv = new DataView(new ArrayBuffer(8));
  while (v.length < 20000) {
    const a = alea();
    let x;
    if (!longs) {
      x = a % 2 ? ((a >>> 1) % 100000000) / 100 : ((a >>> 1) % 10000000) / 1000;
    } else if (a % 2) {
      x = (alea() % 100000) / 100 * facteurs[(a >>> 1) % 6];
    } else {
      dv.setUint32(0, alea());
      dv.setUint32(4, alea());
      x = dv.getFloat64(0);
      if (!Number.isFinite(x)) continue;
    }
    if (alea() % 4 === 0) x = -x;
    v.push(x);
  }
  return v;
}

// String(x) and JSON.parse over the corpus of bench.cpp: the same line.
function texteJs() {
  const alea = generateur();
  const jeux = [corpus(alea, false), corpus(alea, true)];
  const ms = [];
  let hTexte = 2166136261;
  let hLu = 2166136261;
  const dv = new DataView(new ArrayBuffer(8));
  const lus = [];
  const msLecture = [];
  for (const jeu of jeux) {
    let textes;
    let meilleur = Infinity;
    for (let passe = 0; passe < 3; passe++) {
      const t0 = performance.now();
      textes = jeu.map((x) => String(x));
      if (passe) meilleur = Math.min(meilleur, performance.now() - t0);
    }
    ms.push(meilleur);
    for (const t of textes) hTexte = fnv(fnv(hTexte, Buffer.from(t, 'latin1')), [10]);
    const tableau = `[${textes.join(',')}]`;
    let lu;
    meilleur = Infinity;
    for (let passe = 0; passe < 3; passe++) {
      const t0 = performance.now();
      lu = JSON.parse(tableau);
      if (passe) meilleur = Math.min(meilleur, performance.now() - t0);
    }
    msLecture.push(meilleur);
    lus.push(...lu);
  }
  for (const x of lus) {
    dv.setFloat64(0, x, true);
    hLu = fnv(hLu, new Uint8Array(dv.buffer));
  }
  const hex = (h) => h.toString(16).padStart(8, '0');
  return [...ms, ...msLecture].map((m) => m.toFixed(2)).concat([hex(hTexte), hex(hLu)]);
}

// The price arithmetic as the page would do it in JavaScript.
function prixJs() {
  const alea = generateur();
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
  return [Math.min(...meilleur).toFixed(1), String(somme), String(longueurs)];
}

// ---- Runs ----------------------------------------------------------------------

const mediane = (l) => { const s = [...l].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const ecarts = [];
const verifier = (libelle, obtenu, attendu) => {
  if (obtenu !== attendu) ecarts.push(`${libelle} : ${obtenu} au lieu de ${attendu} (JavaScript)`);
};

const arbre = construire('arbre', build, path.join(racine, 'src'));
const srcPlancher = sourcesDuPlancher();
const sol = srcPlancher ? construire('plancher', plancher, srcPlancher) : null;

const js = texteJs();
const resultatJs = js.slice(4).join(' ');
const concurrents = [['arbre', arbre], ...(sol ? [['plancher', sol]] : [])];
const mesures = {};
for (let i = 0; i < essais; i++) {
  for (const [nom, b] of concurrents) {
    for (const cible of ['natif', 'wasm']) {
      const r = b[cible]('texte');
      verifier(`texte ${nom} ${cible}`, r.slice(4).join(' '), resultatJs);
      (mesures[`${nom} ${cible}`] ??= []).push(r.slice(0, 4).map(Number));
    }
  }
}

const colonnes = ['texte courts', 'texte longs', 'lecture courts', 'lecture longs'];
const f = (ms) => `${(ms * 1e6 / 20000).toFixed(0).padStart(6)} ns`;
console.log(`Texte des nombres (json::numberToText) et lecture (json::parse d'un tableau), 20 000 valeurs courtes (montants, quantités) et 20 000 longues (produits, bits quelconques) ; par nombre, min / médiane de ${essais} exécutions alternées :`);
console.log(`${''.padEnd(18)}${colonnes.map((c) => c.padStart(22)).join('')}`);
for (const [cle, l] of Object.entries(mesures)) {
  const cellules = colonnes.map((_, k) => { const v = l.map((r) => r[k]); return `${f(Math.min(...v))} /${f(mediane(v))}`; });
  console.log(`${cle.padEnd(18)}${cellules.join('')}`);
}
console.log(`${'JavaScript (node)'.padEnd(18)}${js.slice(0, 4).map((m) => `${f(Number(m))}`.padStart(22)).join('')}`);
if (sol) {
  for (const cible of ['natif', 'wasm']) {
    const a = mesures[`arbre ${cible}`], p = mesures[`plancher ${cible}`];
    const rapports = colonnes.map((c, k) => `${c} ${(mediane(p.map((r) => r[k])) / mediane(a.map((r) => r[k]))).toFixed(1)}×`);
    console.log(`  plancher → arbre, ${cible} (médianes) : ${rapports.join(', ')}`);
  }
}

// Best of three processes.
const meilleurDe3 = (lancer) => {
  let meilleur = null;
  for (let i = 0; i < 3; i++) {
    const r = lancer('prix');
    if (!meilleur || Number(r[0]) < Number(meilleur[0])) meilleur = r;
  }
  return meilleur;
};
const natif = meilleurDe3(arbre.natif);
const wasm = meilleurDe3(arbre.wasm);
const prix = prixJs();
verifier('prix natif', natif.slice(1).join(' '), prix.slice(1).join(' '));
verifier('prix wasm', wasm.slice(1).join(' '), prix.slice(1).join(' '));
fs.rmSync(tmp, { recursive: true, force: true });

console.log('\ncomputeSousDetail + roundMoney + money, 1 000 000 composants (100 000 sous-détails de 10), meilleur de 3 :');
console.log(`  natif (g++ -O2)          ${Number(natif[0]).toFixed(1).padStart(8)} ms   total ${natif.slice(1).join(' ')}`);
console.log(`  WebAssembly (node)       ${Number(wasm[0]).toFixed(1).padStart(8)} ms   total ${wasm.slice(1).join(' ')}`);
console.log(`  JavaScript direct (node) ${Number(prix[0]).toFixed(1).padStart(8)} ms   total ${prix.slice(1).join(' ')}`);
console.log(`  rapport WebAssembly / JavaScript : ${(wasm[0] / prix[0]).toFixed(2)}`);
console.log(`  rapport WebAssembly / natif      : ${(wasm[0] / natif[0]).toFixed(2)}`);

if (ecarts.length) {
  console.log('\nRÉSULTATS DIFFÉRENTS :');
  for (const e of ecarts) console.log(`  ${e}`);
  process.exit(1);
}
console.log('\nRésultats identiques partout (textes, valeurs lues, totaux).');
