// The module's start-up part (app.wasm) carries no large data that only the
// editor reads: every byte of it costs the page's thread while it arrives,
// before the quote list. The shipped price base and catalogue are held
// compressed in it, read back by the editor's start; the tools' own
// writer of that form is checked against node's reader.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { sansBlancs } from '../../../tools/json-sans-blancs.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
// A JSON file's text without the whitespace between its tokens, as the
// module would hold it in clear.
function compact(f) {
  return sansBlancs(fs.readFileSync(path.join(racine, f)));
}

test('ni la base de prix ni le catalogue livrés en clair dans le module', { skip: !fs.existsSync(path.join(dist, 'app.wasm')) }, () => {
  for (const partie of ['app.wasm', 'app.deferred.wasm']) {
    const octets = fs.readFileSync(path.join(dist, partie));
    for (const f of ['data/prix/base-prix.json', 'data/prix/catalogue.json']) {
      // A stretch from the middle of the text, as the module would hold it.
      const texte = compact(f);
      const extrait = texte.subarray(texte.length >> 1, (texte.length >> 1) + 48);
      assert.equal(octets.indexOf(extrait), -1, `${partie} contient ${f} en clair`);
    }
  }
});

test('la forme compressée écrite par tools/embed.mjs se relit à l\'identique', () => {
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-embed-'));
  try {
    const sortie = path.join(dossier, 'embed.cpp');
    execFileSync(process.execPath, [path.join(racine, 'tools/embed.mjs'), '--deflate',
      path.join(racine, 'data/prix/base-prix.json'), sortie, 'base_prix']);
    const cpp = fs.readFileSync(sortie, 'utf8');
    const corps = /const char base_prix\[\] = \{([^}]*)\};/.exec(cpp)[1];
    const octets = Buffer.from(corps.split(',').map((x) => Number(/\d+/.exec(x)[0])));
    // The array ends with a NUL of its own, not counted in the size.
    const taille = Number(/base_prix_size = (\d+);/.exec(cpp)[1]);
    const tailleTexte = Number(/base_prix_taille_texte = (\d+);/.exec(cpp)[1]);
    assert.equal(octets.length, taille + 1);
    const texte = zlib.inflateRawSync(octets.subarray(0, taille));
    assert.equal(texte.length, tailleTexte);
    assert.deepEqual(JSON.parse(texte.toString()), JSON.parse(fs.readFileSync(path.join(racine, 'data/prix/base-prix.json'), 'utf8')));
  } finally {
    fs.rmSync(dossier, { recursive: true, force: true });
  }
});
