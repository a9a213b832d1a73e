// The benchmarks build on the tests' shared helpers (tests/support) and on
// nothing else of the tests: a test's own helpers can change with its test.
// Every relative import of benchmarks/, static or dynamic, names a file
// that exists, and one under tests/ lies in tests/support.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

function sources(dossier) {
  return fs.readdirSync(dossier, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dossier, e.name);
    if (e.isDirectory()) return e.name === 'node_modules' ? [] : sources(p);
    return /\.(m?js)$/.test(e.name) ? [p] : [];
  });
}

test('les bancs n’importent des tests que leurs aides partagées', () => {
  const fautes = [];
  let imports = 0;
  for (const f of sources(path.join(racine, 'benchmarks'))) {
    const texte = fs.readFileSync(f, 'utf8');
    const adresses = [
      ...[...texte.matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s+'(\.[^']*)'/gm)].map((m) => m[1]),
      ...[...texte.matchAll(/\bimport\(\s*'(\.[^']*)'\s*\)/g)].map((m) => m[1]),
    ];
    for (const adresse of adresses) {
      imports++;
      const cible = path.resolve(path.dirname(f), adresse);
      const relatif = path.relative(racine, cible);
      const nom = `${path.relative(racine, f)} → ${adresse}`;
      if (!fs.existsSync(cible)) fautes.push(`${nom} (absent)`);
      else if (relatif.startsWith('tests' + path.sep) && !relatif.startsWith(path.join('tests', 'support') + path.sep)) fautes.push(nom);
    }
  }
  assert.ok(imports > 0, 'des imports lus');
  assert.deepEqual(fautes, []);
});
