#!/usr/bin/env node
// Writes a C++ source that holds a data file's bytes as a constant:
//   extern const char SYMBOL[]; extern const std::size_t SYMBOL_size;
// A .json file is embedded without the whitespace between its tokens (the
// same value, a smaller module).
// With --deflate, the bytes are held compressed (raw deflate, read back by
// src/model/inflation.h) and SYMBOL_size is their compressed size, beside
//   extern const std::size_t SYMBOL_taille_texte;   // the bytes' own size
// for large data read once, long after the start: every byte of the page's
// module costs its thread time while the module arrives.
// usage: node tools/embed.mjs [--deflate] <input> <output.cpp> <symbol> [namespace]
import fs from 'node:fs';
import zlib from 'node:zlib';
import { sansBlancs } from './json-sans-blancs.mjs';

const args = process.argv.slice(2);
const deflate = args.includes('--deflate');
const iOctets = args.indexOf('--octets');
const fichierOctets = iOctets >= 0 ? args[iOctets + 1] : null;
const [entree, sortie, symbole, ns = 'qv::data'] = args.filter((a, i) => a !== '--deflate' && (iOctets < 0 || (i !== iOctets && i !== iOctets + 1)));
if (!entree || !sortie || !/^[A-Za-z_][A-Za-z0-9_]*$/.test(symbole || '')) {
  console.error('usage: node tools/embed.mjs [--deflate] [--octets <fichier>] <entrée> <sortie.cpp> <symbole> [espace]');
  process.exit(2);
}
const texteBrut = entree.endsWith('.json') ? sansBlancs(fs.readFileSync(entree)) : fs.readFileSync(entree);
const octets = deflate ? zlib.deflateRawSync(texteBrut, { level: 9 }) : texteBrut;
const lignes = [];
for (let i = 0; i < octets.length; i += 32) {
  // Bytes above 127 are cast: char may be signed.
  lignes.push(Array.from(octets.subarray(i, i + 32), (b) => (b < 128 ? String(b) : `char(${b})`)).join(','));
}
const texte = `// Generated from ${entree.split('/').slice(-2).join('/')} — do not edit.
#include <cstddef>
namespace ${ns} {
extern const char ${symbole}[];
extern const std::size_t ${symbole}_size;
const char ${symbole}[] = {
${lignes.join(',\n')}${octets.length ? ',' : ''}0};
const std::size_t ${symbole}_size = ${octets.length};
${deflate ? `extern const std::size_t ${symbole}_taille_texte;\nconst std::size_t ${symbole}_taille_texte = ${texteBrut.length};\n` : ''}}  // namespace ${ns}
`;
const ancien = fs.existsSync(sortie) ? fs.readFileSync(sortie, 'utf8') : null;
if (ancien !== texte) fs.writeFileSync(sortie, texte);
if (fichierOctets && !(fs.existsSync(fichierOctets) && fs.readFileSync(fichierOctets).equals(octets))) fs.writeFileSync(fichierOctets, octets);
