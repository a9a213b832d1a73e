// Error classes and the error made of a failed answer of the company service.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ErreurApi, ErreurConflit, ErreurVerrou, ErreurReseau, ErreurAuth, erreurs, erreurDepuisReponse,
} from '../../../src/cloud/erreurs.js';
import * as fabrique from '../../../src/cloud/stockage.js';

test('classes : noms, héritage, champs et messages par défaut', () => {
  const cause = new TypeError('fetch failed');
  const cas = [
    [new ErreurApi(404), ErreurApi, 'Erreur 404', { status: 404, code: null, details: null }],
    [new ErreurApi(409, 'doublon'), ErreurApi, 'Erreur 409 (doublon)', { status: 409, code: 'doublon' }],
    [new ErreurApi(500, '', '', { a: 1 }), ErreurApi, 'Erreur 500', { code: null, details: { a: 1 } }],
    [new ErreurApi(403, 'interdit', 'Réservé à l\'administrateur.'), ErreurApi, 'Réservé à l\'administrateur.', { code: 'interdit' }],
    [new ErreurConflit(), ErreurConflit, 'Ce devis a été modifié par un autre utilisateur entre-temps.',
      { status: 412, code: 'conflict', details: null, version: null }],
    [new ErreurConflit('', { version: 'v7' }), ErreurConflit, 'Ce devis a été modifié par un autre utilisateur entre-temps.',
      { version: 'v7' }],
    [new ErreurVerrou(undefined, { par: { userId: 'u2', nom: 'Léa Martin' }, expireLe: '2025-01-01T10:00:00Z' }),
      ErreurVerrou, 'Ce devis est en cours d\'édition par Léa Martin.',
      { status: 423, code: 'locked', par: { userId: 'u2', nom: 'Léa Martin' }, expireLe: '2025-01-01T10:00:00Z' }],
    [new ErreurVerrou(), ErreurVerrou, 'Ce devis est en cours d\'édition par un autre utilisateur.', { par: null, expireLe: null }],
    [new ErreurReseau(undefined, cause), ErreurReseau, 'Connexion au serveur impossible.', { cause }],
    [new ErreurAuth(), ErreurAuth, 'Erreur d\'authentification.', { code: 'auth', cause: null }],
    [new ErreurAuth('', 'x'), ErreurAuth, 'x', { code: 'auth' }],
  ];
  for (const [e, classe, message, champs] of cas) {
    assert.ok(e instanceof classe && e instanceof Error);
    assert.equal(e.name, classe.name);
    assert.equal(e.message, message);
    for (const [k, v] of Object.entries(champs)) assert.deepEqual(e[k], v, `${classe.name}.${k}`);
  }
  assert.ok(new ErreurConflit() instanceof ErreurApi && new ErreurVerrou() instanceof ErreurApi);
  assert.ok(!(new ErreurReseau() instanceof ErreurApi) && !(new ErreurAuth() instanceof ErreurApi));
});

test('erreurDepuisReponse : statut et corps → classe, message, code et détails', () => {
  const cas = [
    // [status, corps, classe, message, code, details, extra]
    [412, null, ErreurConflit, 'Ce devis a été modifié par un autre utilisateur entre-temps.', 'conflict', {}, { version: null }],
    [412, { version: 'v9', par: { userId: 'u2', nom: 'Paul' } }, ErreurConflit,
      'Ce devis a été modifié par un autre utilisateur entre-temps.', 'conflict',
      { version: 'v9', par: { userId: 'u2', nom: 'Paul' } }, { version: 'v9' }],
    [423, { par: { userId: 'u2', nom: 'Paul' }, expireLe: '2025-03-01T08:00:00.000Z' }, ErreurVerrou,
      'Ce devis est en cours d\'édition par Paul.', 'locked',
      { par: { userId: 'u2', nom: 'Paul' }, expireLe: '2025-03-01T08:00:00.000Z' },
      { par: { userId: 'u2', nom: 'Paul' }, expireLe: '2025-03-01T08:00:00.000Z' }],
    [423, { par: { userId: 'u2' } }, ErreurVerrou, 'Ce devis est en cours d\'édition par un autre utilisateur.', 'locked',
      { par: { userId: 'u2' } }, {}],
    [409, { code: 'existe' }, ErreurApi, 'Erreur 409 (existe)', 'existe', {}, {}],
    [500, null, ErreurApi, 'Erreur 500', null, {}, {}],
    [403, { code: 'interdit', message: 'Action réservée.', cible: 'equipe', n: 2 }, ErreurApi, 'Action réservée.', 'interdit',
      { cible: 'equipe', n: 2 }, {}],
    // a text body is turned into {message} by the adapter
    [502, { message: 'Bad Gateway' }, ErreurApi, 'Bad Gateway', null, {}, {}],
    [412, { message: 'périmé' }, ErreurConflit, 'périmé', 'conflict', {}, {}],
    [423, { message: 'pris' }, ErreurVerrou, 'pris', 'locked', {}, {}],
    [400, [1, 2], ErreurApi, 'Erreur 400', null, {}, {}],
  ];
  for (const [status, corps, classe, message, code, details, extra] of cas) {
    const e = erreurDepuisReponse(status, corps);
    const nom = `${status} ${JSON.stringify(corps)}`;
    assert.equal(e.constructor, classe, nom);
    assert.equal(e.status, status, nom);
    assert.equal(e.message, message, nom);
    assert.equal(e.code, code, nom);
    assert.deepEqual(e.details, details, nom);
    for (const [k, v] of Object.entries(extra)) assert.deepEqual(e[k], v, nom + ' ' + k);
  }
});

test('un membre "__proto__" du corps reste une donnée des détails', () => {
  const e = erreurDepuisReponse(400, JSON.parse('{"__proto__": {"pollue": true}, "x": 1}'));
  assert.equal(e.details.pollue, undefined);
  assert.deepEqual(Object.keys(e.details), ['__proto__', 'x']);
});

test('le module de la fabrique offre les mêmes classes et l\'espace de noms erreurs', () => {
  assert.deepEqual(Object.keys(erreurs).sort(), ['ErreurApi', 'ErreurAuth', 'ErreurConflit', 'ErreurReseau', 'ErreurVerrou']);
  for (const nom of Object.keys(erreurs)) {
    assert.equal(fabrique[nom], erreurs[nom]);
    assert.equal(fabrique.erreurs[nom], erreurs[nom]);
  }
  assert.equal(fabrique.erreurDepuisReponse, erreurDepuisReponse);
});
