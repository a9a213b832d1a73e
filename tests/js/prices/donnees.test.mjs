// The shipped price base and catalogue are exactly what the generator makes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

test('data/prix est à jour avec son générateur', () => {
  const r = spawnSync(process.execPath, [path.join(racine, 'tools/prix/generer.mjs'), '--verifier'], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stdout + r.stderr);
});
