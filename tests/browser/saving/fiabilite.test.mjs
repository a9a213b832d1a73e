// Two colleagues saving one quote through the real page, with lost answers,
// offline saves, departures and restored backups: two sessions with a fixed
// seed (its first session draws every kind of action) lose no one's work
// (the long run is benchmarks/saving/fiabilite.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fiabiliteEnregistrement } from '../../support/fiabilite-enregistrement.mjs';

test('enregistrements à deux au hasard (graine fixe) : aucun travail perdu, aucune erreur de page', { timeout: 300000 }, async () => {
  const incidents = [];
  const r = await fiabiliteEnregistrement({ sessions: 2, graine: 2, signaler: (t) => incidents.push(t) });
  assert.deepEqual(r.pertes, [], JSON.stringify(r.compteurs));
  assert.equal(r.perdus, 0);
  assert.deepEqual(r.erreursPage, []);
  assert.ok(r.compteurs.enregistrements > 0 && r.compteurs.saisies > 0, JSON.stringify(r.compteurs));
  // An action that could not run is a fault of the run itself.
  assert.deepEqual(incidents, []);
});
