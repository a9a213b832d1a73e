#!/usr/bin/env node
// Assembles the Linux installer: the installer's code followed by the
// program, its desktop entry and its icons as records (name length u32,
// name, size u64, bytes, little-endian), then the trailer (records' offset
// u64, their size u64, "QVINST01"). desktop/installateur/installateur.cpp
// reads them back.
//
// usage: node tools/installateur.mjs <installer code> <program> <desktop entry> <icons folder> <output>
import fs from 'node:fs';
import path from 'node:path';

const [code, programme, entree, icones, sortie] = process.argv.slice(2);
if (!sortie) {
  console.error('usage : node tools/installateur.mjs <code> <programme> <entrée .desktop> <dossier des icônes> <sortie>');
  process.exit(2);
}
const u32 = (n) => { const b = Buffer.alloc(4); b.writeUInt32LE(n); return b; };
const u64 = (n) => { const b = Buffer.alloc(8); b.writeBigUInt64LE(BigInt(n)); return b; };
const fichiers = [
  ['bin/quilvor', fs.readFileSync(programme)],
  ['applications/fr.velmark.quilvor.desktop', fs.readFileSync(entree)],
];
for (const n of [16, 24, 32, 48, 64, 256]) {
  const f = path.join(icones, `quilvor-${n}.png`);
  if (fs.existsSync(f)) fichiers.push([`icons/hicolor/${n}x${n}/apps/fr.velmark.quilvor.png`, fs.readFileSync(f)]);
}
const tete = fs.readFileSync(code);
const enregistrements = Buffer.concat(fichiers.flatMap(([nom, octets]) => {
  const n = Buffer.from(nom, 'utf8');
  return [u32(n.length), n, u64(octets.length), octets];
}));
fs.writeFileSync(sortie, Buffer.concat([tete, enregistrements, u64(tete.length), u64(enregistrements.length), Buffer.from('QVINST01')]), { mode: 0o755 });
console.log(`${sortie} (${fichiers.length} fichiers)`);
