#!/usr/bin/env node
// Generates the C++ tables of canonical decomposition, combining classes and
// full case mappings from the Unicode Character Database that Debian's
// package unicode-data installs, coded compactly (src/model/unicode_tables.h
// tells the coding; the module decodes them on first use). With --simple, the
// same tables written plainly (one record per entry), which the native tests
// compare with the decoded ones over every code point.
//   node tools/gen-unicode.mjs <output.cpp> [ucd folder] [--simple]
import fs from 'node:fs';
import path from 'node:path';

const simple = process.argv.includes('--simple');
const [sortie, dossier = '/usr/share/unicode'] = process.argv.slice(2).filter((a) => a !== '--simple');
if (!sortie) {
  console.error('usage: node tools/gen-unicode.mjs <sortie.cpp> [dossier UCD]');
  process.exit(2);
}
const lire = (nom) => {
  const f = path.join(dossier, nom);
  if (!fs.existsSync(f)) {
    console.error(`fichier Unicode introuvable : ${f} (paquet Debian unicode-data)`);
    process.exit(1);
  }
  return fs.readFileSync(f, 'utf8');
};
const hex = (s) => parseInt(s, 16);

const decomp = new Map();   // code point -> canonical mapping (one level)
const ccc = new Map();      // code point -> class (non-zero only)
const upper = new Map();    // code point -> [code points]
const lower = new Map();
for (const ligne of lire('UnicodeData.txt').split('\n')) {
  if (!ligne) continue;
  const f = ligne.split(';');
  const cp = hex(f[0]);
  if (+f[3]) ccc.set(cp, +f[3]);
  if (f[5] && !f[5].startsWith('<')) decomp.set(cp, f[5].split(' ').map(hex));
  if (f[12]) upper.set(cp, [hex(f[12])]);
  if (f[13]) lower.set(cp, [hex(f[13])]);
}
// Unconditional full mappings override the simple ones; conditional ones
// (language or context) are left to the code (only Final_Sigma applies).
for (const ligne of lire('SpecialCasing.txt').split('\n')) {
  const donnees = ligne.split('#')[0].trim();
  if (!donnees) continue;
  const f = donnees.split(';').map((x) => x.trim());
  if (f[4]) continue;
  const cp = hex(f[0]);
  const liste = (t) => (t ? t.split(' ').map(hex) : []);
  lower.set(cp, liste(f[1]));
  upper.set(cp, liste(f[3]));
}

// Full decomposition, recursively.
const complete = (cp) => {
  const d = decomp.get(cp);
  return d ? d.flatMap(complete) : [cp];
};

// Cased and Case_Ignorable, for the final sigma rule.
const proprietes = { Cased: [], Case_Ignorable: [] };
for (const ligne of lire('DerivedCoreProperties.txt').split('\n')) {
  const donnees = ligne.split('#')[0].trim();
  if (!donnees) continue;
  const [plage, prop] = donnees.split(';').map((x) => x.trim());
  if (!(prop in proprietes)) continue;
  const [a, b = a] = plage.split('..').map(hex);
  proprietes[prop].push([a, b]);
}
for (const l of Object.values(proprietes)) l.sort((x, y) => x[0] - y[0]);

// The mappings of a table, by code point, leaving out those to the code
// point itself.
function entreesMappage(map) {
  return [...map.keys()].sort((a, b) => a - b)
    .filter((cp) => { const c = map.get(cp); return !(c.length === 1 && c[0] === cp); })
    .map((cp) => [cp, map.get(cp)]);
}
const plagesCcc = [];
for (const cp of [...ccc.keys()].sort((a, b) => a - b)) {
  const c = ccc.get(cp);
  const der = plagesCcc[plagesCcc.length - 1];
  if (der && der[1] === cp - 1 && der[2] === c) der[1] = cp;
  else plagesCcc.push([cp, cp, c]);
}
const decompComplete = new Map([...decomp.keys()].map((cp) => [cp, complete(cp)]));

const version = (lire('ReadMe.txt').match(/Version (\d+\.\d+\.\d+)/) || [])[1] ||
  (lire('DerivedAge.txt').match(/DerivedAge-(\d+\.\d+\.\d+)/) || [])[1] || 'inconnue';

function lignes(items) {
  const out = [];
  for (let i = 0; i < items.length; i += 16) out.push(items.slice(i, i + 16).join(',') + ',');
  return out.join('\n') + '\n';
}

// The compact coding: unsigned LEB128 numbers; signed ones zigzagged first.
function varint(o, v) {
  while (v >= 0x80) {
    o.push((v & 0x7f) | 0x80);
    v = Math.floor(v / 128);
  }
  o.push(v);
}
const zigzag = (v) => (v < 0 ? -2 * v - 1 : 2 * v);
// A mapping table: per entry, the code point's distance from the previous
// entry's, the mapping's length, then each of its code points as a signed
// distance from the previous entry's code point at the same place (from the
// entry's own code point where the previous mapping is shorter).
function codeMappage(nom, map) {
  const o = [];
  let avant = 0;
  let cibleAvant = [];
  let pool = 0;
  const entrees = entreesMappage(map);
  for (const [cp, cible] of entrees) {
    varint(o, cp - avant);
    varint(o, cible.length);
    cible.forEach((x, k) => varint(o, zigzag(x - (k < cibleAvant.length ? cibleAvant[k] : cp))));
    avant = cp;
    cibleAvant = cible;
    pool += cible.length;
  }
  return octets(nom, o) + `const std::size_t ${nom}_n = ${entrees.length};\nconst std::size_t ${nom}_pool_n = ${pool};\n`;
}
// A table of ranges: per range, its first code point's distance from the
// previous range's last, its length less one, and (with values) its value
// in one byte.
function codePlages(nom, l, valeurs) {
  const o = [];
  let avant = 0;
  for (const [a, b, c] of l) {
    if (o.length && a <= avant) throw new Error(`${nom} : plages en désordre en 0x${a.toString(16)}`);
    varint(o, a - avant);
    varint(o, b - a);
    if (valeurs) {
      if (c < 0 || c > 255) throw new Error(`${nom} : valeur ${c} hors d'un octet`);
      o.push(c);
    }
    avant = b;
  }
  return octets(nom, o) + `const std::size_t ${nom}_n = ${l.length};\n`;
}
const octets = (nom, o) => `const unsigned char ${nom}_code[] = {\n${lignes(o)}};\n` +
  `const std::size_t ${nom}_code_n = ${o.length};\n`;

// The plain tables, for the tests.
function tableMappage(nom, map) {
  const pool = [];
  const entrees = [];
  for (const [cp, cible] of entreesMappage(map)) {
    entrees.push(`{0x${cp.toString(16)},${pool.length},${cible.length}}`);
    pool.push(...cible);
  }
  return `const Mappage ${nom}[] = {\n${lignes(entrees)}};\n` +
    `const std::size_t ${nom}_n = ${entrees.length};\n` +
    `const char32_t ${nom}_pool[] = {\n${lignes(pool.map((x) => '0x' + x.toString(16)))}};\n`;
}
const plages = (nom, l) => `const Plage ${nom}[] = {\n${lignes(l.map(([a, b, c = 0]) =>
  `{0x${a.toString(16)},0x${b.toString(16)},${c}}`))}};\nconst std::size_t ${nom}_n = ${l.length};\n`;

const texte = simple ? `// Generated by tools/gen-unicode.mjs --simple from the Unicode Character
// Database ${version} — do not edit.
#include "model/unicode_simple.h"

namespace qvtest::unicode_simple {

${tableMappage('kDecomposition', decompComplete)}
${tableMappage('kMajuscules', upper)}
${tableMappage('kMinuscules', lower)}
${plages('kClasses', plagesCcc)}
${plages('kCasse', proprietes.Cased)}
${plages('kIgnorableCasse', proprietes.Case_Ignorable)}
}  // namespace qvtest::unicode_simple
` : `// Generated by tools/gen-unicode.mjs from the Unicode Character Database
// ${version} — do not edit.
#include "model/unicode_tables.h"

namespace qv::texte::tables {

const char* const kVersionUnicode = "${version}";

${codeMappage('kDecomposition', decompComplete)}
${codeMappage('kMajuscules', upper)}
${codeMappage('kMinuscules', lower)}
${codePlages('kClasses', plagesCcc, true)}
${codePlages('kCasse', proprietes.Cased, false)}
${codePlages('kIgnorableCasse', proprietes.Case_Ignorable, false)}
}  // namespace qv::texte::tables
`;
fs.mkdirSync(path.dirname(sortie), { recursive: true });
const ancien = fs.existsSync(sortie) ? fs.readFileSync(sortie, 'utf8') : null;
if (ancien !== texte) fs.writeFileSync(sortie, texte);
