// The offline desktop cache loses no save when the service is killed while
// a quote is being saved: a few runs with a fixed seed (the long run is
// benchmarks/cache/fiabilite.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { BINAIRE_SERVICE } from '../../support/service-local.mjs';
import { fiabiliteCache } from '../../support/fiabilite-cache.mjs';

test('service tué pendant les enregistrements : aucun enregistrement perdu, aucune entrée en attente', {
  skip: !fs.existsSync(BINAIRE_SERVICE), timeout: 120000,
}, async () => {
  const f = await fiabiliteCache({ passages: 12, enregistrements: 6, graine: 7 });
  assert.equal(f.runs, 12);
  assert.ok(f.enregistrements > 0, JSON.stringify(f));
  assert.equal(f.perdus, 0, JSON.stringify(f));
  assert.equal(f.restes, 0, JSON.stringify(f));
});
