// The page's JavaScript sources import each other by their place in the
// source tree (the page assembly turns each import into the shipped
// script's name): every relative import of src/ names a file that exists.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

function sources(dossier) {
  return fs.readdirSync(dossier, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dossier, e.name);
    if (e.isDirectory()) return sources(p);
    return /\.(m?js)$/.test(e.name) ? [p] : [];
  });
}

test('chaque import relatif des sources JavaScript désigne un fichier des sources', () => {
  const manquants = [];
  let imports = 0;
  for (const f of sources(path.join(racine, 'src'))) {
    for (const [, adresse] of fs.readFileSync(f, 'utf8').matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s+'(\.[^']*)'/gm)) {
      imports++;
      if (!fs.existsSync(path.resolve(path.dirname(f), adresse))) manquants.push(`${path.relative(racine, f)} → ${adresse}`);
    }
  }
  assert.ok(imports > 0, 'des imports lus');
  assert.deepEqual(manquants, []);
});
