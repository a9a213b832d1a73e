// The C++ number display and text tools of both builds against node: display rounding
// against toFixed on the absolute value, decomposition and case mappings
// against normalize('NFD'), toUpperCase() and toLowerCase() over the whole
// Basic Multilingual Plane, UTF-16 lengths and cuts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { executerOracle } from '../../support/oracles.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

function executer(lignes) {
  const sortie = executerOracle('model_oracle', [], lignes.join('\n') + '\n');
  const r = sortie.split('\n');
  r.pop();
  assert.equal(r.length, lignes.length);
  return r;
}

// Deterministic generator (xorshift) so a failure can be replayed.
function alea(graine) {
  let s = BigInt(graine) || 1n;
  return () => {
    s ^= (s << 13n) & 0xffffffffffffffffn; s ^= s >> 7n; s ^= (s << 17n) & 0xffffffffffffffffn;
    return s & 0xffffffffffffffffn;
  };
}
const bits = (x) => { const dv = new DataView(new ArrayBuffer(8)); dv.setFloat64(0, x); return dv.getBigUint64(0); };
const double = (b) => { const dv = new DataView(new ArrayBuffer(8)); dv.setBigUint64(0, b); return dv.getFloat64(0); };
const hex16 = (b) => b.toString(16).padStart(16, '0');
const versHex = (s) => Buffer.from(s, 'utf8').toString('hex');
const deHex = (h) => Buffer.from(h, 'hex').toString('utf8');

function corpusNombres(n, graine) {
  const r = alea(graine);
  const l = [];
  const choisir = (t) => t[Number(r() % BigInt(t.length))];
  for (let i = 0; i < n; i++) {
    let x;
    switch (i % 6) {
      case 0: x = double(r()); break;                                   // any bits
      case 1: x = double(r() & 0x800fffffffffffffn); break;             // subnormals
      case 2: x = Number(r() % 100000000n) / choisir([1, 10, 100, 1000, 1e4, 1e5, 1e6]); break; // typed amounts
      case 3: x = (Number(r() % 2000000n) + 0.5) / choisir([1, 10, 100, 1000]); break;          // printed halves
      case 4: x = Number(r() % 4096n) / choisir([2, 4, 8, 16, 32, 64, 1024]); break;            // exact binary halves
      default: x = Number(r() % 100000n) / 100 * choisir([1.35, 1.2, 0.055, 3.4, 151, 1 / 3]); // products
    }
    if (r() % 2n) x = -x;
    if (!Number.isFinite(x) || Math.abs(x) >= 1e21) x = 0;
    l.push(x);
  }
  l.push(-0, 0, 5e-324, 1e21 - 131072, 0.5, 1.5, 2.5, 1.005, 2.675, 1.0005, 0.045, 999.995, 1e-7);
  return l;
}

test('chiffresFixes égale toFixed sur la valeur absolue', () => {
  const nombres = corpusNombres(120000, 424242);
  const lignes = [];
  const attendus = [];
  nombres.forEach((x, i) => {
    const d = [0, 1, 2, 3, 4, 6, 10, 20][i % 8];
    lignes.push(`fix ${hex16(bits(x))} ${d}`);
    attendus.push(Math.abs(x).toFixed(d));
  });
  const r = executer(lignes);
  for (let i = 0; i < r.length; i++) {
    if (r[i] !== attendus[i]) assert.fail(`${nombres[i]} à ${lignes[i].split(' ')[2]} décimales : ${r[i]} au lieu de ${attendus[i]}`);
  }
});

test('affichage français : groupes U+202F, virgule, décimales de 2 à 3 et de 0 à 3', () => {
  const nombres = corpusNombres(30000, 777);
  const grouper = (e) => e.replace(/\B(?=(\d{3})+(?!\d))/g, '\u202f');
  const reference = (x, mn, mx) => {
    let [e, f = ''] = Math.abs(x).toFixed(mx).split('.');
    while (f.length > mn && f.endsWith('0')) f = f.slice(0, -1);
    const nul = /^[0.]*$/.test(e + f);
    return (x < 0 && !nul ? '-' : '') + grouper(e) + (f ? ',' + f : '');
  };
  const formats = [[2, 2], [3, 3], [0, 3], [2, 3]];
  const lignes = [];
  const attendus = [];
  nombres.forEach((x, i) => {
    const [mn, mx] = formats[i % 4];
    lignes.push(`fr ${hex16(bits(x))} ${mn} ${mx}`);
    attendus.push(reference(x, mn, mx));
  });
  const r = executer(lignes).map(deHex);
  for (let i = 0; i < r.length; i++) {
    if (r[i] !== attendus[i]) assert.fail(`${nombres[i]} (${lignes[i]}) : ${JSON.stringify(r[i])} au lieu de ${JSON.stringify(attendus[i])}`);
  }
  // Where no tie is involved, node's own fr-FR format agrees.
  const fmt = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  assert.equal(deHex(executer([`fr ${hex16(bits(1234567.891))} 2 2`])[0]), fmt.format(1234567.891));
});

// Code points assigned in the Unicode data the tables come from: node may
// know a newer version, whose new characters are left out of the comparison.
function assignes() {
  const f = process.env.QV_UCD_DIR ? path.join(process.env.QV_UCD_DIR, 'UnicodeData.txt') : '/usr/share/unicode/UnicodeData.txt';
  const ok = new Uint8Array(0x110000);
  let debut = null;
  for (const ligne of fs.readFileSync(f, 'utf8').split('\n')) {
    if (!ligne) continue;
    const [h, nom] = ligne.split(';');
    const cp = parseInt(h, 16);
    if (nom.endsWith(', First>')) { debut = cp; continue; }
    if (nom.endsWith(', Last>')) { ok.fill(1, debut, cp + 1); continue; }
    ok[cp] = 1;
  }
  return ok;
}

test('décomposition et casse identiques à node sur tout le plan multilingue de base', () => {
  const connu = assignes();
  const points = [];
  for (let cp = 0; cp <= 0xffff; cp++) if (cp < 0xd800 || cp > 0xdfff) points.push(cp);
  const ops = { nfd: (s) => s.normalize('NFD'), maj: (s) => s.toUpperCase(), min: (s) => s.toLowerCase() };
  const connuTexte = (s) => [...s].every((c) => connu[c.codePointAt(0)]);
  for (const [op, f] of Object.entries(ops)) {
    const entrees = points.map((cp) => String.fromCodePoint(cp));
    const r = executer(entrees.map((s) => `${op} ${versHex(s)}`)).map(deHex);
    let compares = 0;
    const ecarts = [];
    entrees.forEach((s, i) => {
      const attendu = f(s);
      // Characters newer than the tables' data are not compared.
      if (!connuTexte(s) || !connuTexte(attendu)) return;
      compares++;
      if (r[i] !== attendu) ecarts.push(`U+${s.codePointAt(0).toString(16)} : ${versHex(r[i])} au lieu de ${versHex(attendu)}`);
    });
    assert.deepEqual(ecarts.slice(0, 20), [], `${op} : ${ecarts.length} écarts`);
    assert.ok(compares > 55000, `${op} : ${compares} points comparés`);
  }
});

test('casse et décomposition de textes entiers (sigma final, marques combinantes)', () => {
  const textes = ['ΟΔΟΣ', 'ΟΔΟΣ.', 'Σ', 'ΑΣ΄Β', 'Α\u0301Σ', 'Σ\u0301', 'İstanbul', 'straße', 'ǅemal',
    'Électricité — MAÇONNERIE', 'ﬁnal ŉ', 'a\u0323\u0302\u0301', 'ᾳ ᾼ', 'ΐ', '한글', 'e\u0301\u0308\u0323',
    'x\ud83d\ude00Σ', 'AΣ\ud801\udc00'];
  const lignes = [];
  const attendus = [];
  for (const t of textes) {
    lignes.push(`nfd ${versHex(t)}`, `maj ${versHex(t)}`, `min ${versHex(t)}`);
    attendus.push(t.normalize('NFD'), t.toUpperCase(), t.toLowerCase());
  }
  const r = executer(lignes).map(deHex);
  assert.deepEqual(r, attendus);
});

test('longueurs et coupes en unités UTF-16', () => {
  const r = alea(99);
  const morceaux = ['a', 'é', '€', '😀', '𝄞', ' ', '\u202f', 'Z'];
  const lignes = [];
  const attendus = [];
  for (let i = 0; i < 3000; i++) {
    let t = '';
    const n = Number(r() % 12n);
    for (let k = 0; k < n; k++) t += morceaux[Number(r() % BigInt(morceaux.length))];
    const u = Number(r() % 14n);
    let coupe = t.slice(0, u);
    if (/[\ud800-\udbff]$/.test(coupe)) coupe = coupe.slice(0, -1);
    lignes.push(`u16 ${versHex(t) || '-'} ${u}`);
    attendus.push(`${t.length} ${versHex(coupe)}`);
  }
  const res = executer(lignes).map((l) => l.trimEnd());
  assert.deepEqual(res, attendus.map((l) => l.trimEnd()));
});

test('safeHttpUrl donne ce que new URL() donne pour http et https, rien sinon', () => {
  const bases = ['quilvor://localhost/', 'http://127.0.0.1:8765/index.html', 'https://app.example/dossier/page?x=1'];
  const textes = [
    'https://www.fournisseur.example/produit/123', 'HTTP://WWW.Exemple.FR:80/A%20b/../c/./d?q=é ç#frag ment',
    'https://exemple.fr:443', 'https://exemple.fr:8443/x', 'http://user:p@ss@exemple.fr/', 'http://exemple.fr/a b"c<d>`{}',
    'https://bücher.example/straße', 'http://Ünïcödé.example', 'http://192.168.0.1/', 'http://0x7f.1/', 'http://3232235521/',
    'http://1.2.3.4.5/', 'http://999.1.1.1/', 'http://exemple..fr/', 'javascript:alert(1)', 'JaVaScRiPt:alert(1)',
    'mailto:a@b.fr', 'ftp://ftp.exemple.fr/f', 'data:text/html,<b>', 'vbscript:x', '//cdn.example/lib.js',
    '/chemin/absolu?x#y', 'relatif/page.html', '../../haut', '?seulement=requete', '#ancre', '   https://espaces.example/   ',
    'http:exemple.fr/sans-barres', 'https:/une-barre.example/x', 'http:\\\\barres.example\\a\\b', 'http://', 'http://:80/',
    'http://exemple.fr:99999/', 'http://exemple.fr:8a/', 'http://ex ample.fr/', 'http://exemple.fr/%2e%2E/x/%2e/', 'https://exemple.fr?',
    'https://exemple.fr/p?a=1&b=\'2\'', 'https://exemple.fr/#f`g', 'http://exemple.fr/\u00a0x', 'http://[::1]/', 'https://a.b.c.example./',
    'www.fournisseur.example/page', 'https://exemple.fr/a\tb\nc', 'hTtPs://Exemple.Fr/Majuscules', 'https://exemple.fr/%zz%41',
    'https://xn--bcher-kva.example/', 'https://exemple.fr\\chemin', '12', 'https://é.example/', 'https://exemple.fr/~user/',
  ];
  const lignes = [];
  const attendus = [];
  for (const b of bases) {
    for (const t of textes) {
      let attendu = '';
      try {
        const u = new URL(t.trim(), b);
        if (u.protocol === 'http:' || u.protocol === 'https:') attendu = u.href;
      } catch { attendu = ''; }
      lignes.push(`url ${versHex(t) || '-'} ${versHex(b)}`);
      attendus.push(attendu);
    }
  }
  const r = executer(lignes).map(deHex);
  const ecarts = [];
  r.forEach((v, i) => { if (v !== attendus[i]) ecarts.push(`${lignes[i]} → ${JSON.stringify(v)} au lieu de ${JSON.stringify(attendus[i])}`); });
  assert.deepEqual(ecarts.map((e) => { const [, t, b] = e.split(' '); return `${deHex(t)} @ ${deHex(b)}${e.slice(e.indexOf(' →'))}`; }), []);
});
