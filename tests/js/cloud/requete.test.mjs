// The single request function of the online adapter, over an injected
// transport: headers, keep-alive limit, 401 with one refresh and one replay,
// answers without body, text bodies, transport failures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { creerStockage } from '../../../src/cloud/stockage.js';
import { ErreurApi, ErreurAuth, ErreurReseau } from '../../../src/cloud/erreurs.js';

// auth stand-in: tokens "j1", "j2"…; `refus` makes the refresh fail.
function fausseAuth({ refus = false } = {}) {
  let n = 1;
  return {
    rafraichissements: 0,
    async jetonId() { return 'j' + n; },
    async rafraichir() {
      this.rafraichissements++;
      if (refus) throw new ErreurAuth('non_connecte', 'Vous n\'êtes pas connecté.');
      n++;
      return 'j' + n;
    },
  };
}

// Transport answering from a list of [status, body text, headers].
function transport(reponses) {
  const appels = [];
  const fetch = async (url, init) => {
    appels.push({ url, init });
    const [status, corps = null, entetes = {}] = reponses.shift();
    return new Response(status === 204 || status === 304 ? null : corps, { status, headers: entetes });
  };
  return { fetch, appels };
}

const cfg = (apiUrl = 'http://service.test/api') => ({ apiUrl, cognito: {} });

test('adresse de base sans "/" final, en-têtes, no-store et corps JSON', async () => {
  const t = transport([[200, '{"user":{"id":"u"}}', { ETag: '"s1"' }], [200, '{"annee":2025,"numero":4}']]);
  const s = creerStockage({ config: cfg('http://service.test/api//'), auth: fausseAuth(), fetch: t.fetch });
  assert.equal(s.type, 'cloud');
  assert.equal(s.apiUrl, 'http://service.test/api');
  assert.deepEqual(await s.session(), { user: { id: 'u' } });
  assert.deepEqual(await s.numero.suivant(2025), { annee: 2025, numero: 4 });
  const [a, b] = t.appels;
  assert.equal(a.url, 'http://service.test/api/session');
  assert.deepEqual(a.init.headers, { Accept: 'application/json', Authorization: 'Bearer j1' });
  assert.equal(a.init.cache, 'no-store');
  assert.equal(a.init.keepalive, undefined);
  assert.equal(b.url, 'http://service.test/api/numero');
  assert.equal(b.init.method, 'POST');
  assert.equal(b.init.headers['Content-Type'], 'application/json');
  assert.equal(b.init.body, '{"annee":2025}');
});

test('keep-alive : sans corps toujours, avec un corps de moins de 61 440 octets UTF-8 seulement', async () => {
  const t = transport(Array.from({ length: 4 }, () => [204]));
  const s = creerStockage({ config: cfg(), auth: fausseAuth(), fetch: t.fetch });
  await s.projets.liberer('d/1', { keepalive: true });
  // {"a":"…"} is 8 bytes around the text; "é" is two bytes in UTF-8
  await s.requete('PUT', '/x', { corps: { a: 'é'.repeat((61439 - 8) / 2 - 0.5) + 'e' }, keepalive: true });
  await s.requete('PUT', '/x', { corps: { a: 'é'.repeat((61440 - 8) / 2) }, keepalive: true });
  await s.projets.liberer('d', {});
  assert.equal(t.appels[0].url, 'http://service.test/api/projets/d%2F1/verrou');
  assert.equal(t.appels[0].init.method, 'DELETE');
  assert.equal(Buffer.byteLength(t.appels[1].init.body), 61439);
  assert.equal(Buffer.byteLength(t.appels[2].init.body), 61440);
  assert.deepEqual(t.appels.map((a) => a.init.keepalive), [true, true, undefined, undefined]);
});

test('401 : un rafraîchissement, un seul rejeu avec le nouveau jeton', async () => {
  const auth = fausseAuth();
  const t = transport([[401, '{"code":"jeton"}'], [200, '{"ok":1}']]);
  const s = creerStockage({ config: cfg(), auth, fetch: t.fetch });
  assert.deepEqual(await s.session(), { ok: 1 });
  assert.deepEqual(t.appels.map((a) => a.init.headers.Authorization), ['Bearer j1', 'Bearer j2']);

  const t2 = transport([[401, '{"code":"jeton"}'], [401, '{"code":"jeton_invalide","message":"Jeton refusé."}']]);
  const auth2 = fausseAuth();
  const s2 = creerStockage({ config: cfg(), auth: auth2, fetch: t2.fetch });
  await assert.rejects(s2.session(), (e) => e instanceof ErreurApi && e.status === 401 &&
    e.code === 'jeton_invalide' && e.message === 'Jeton refusé.');
  assert.equal(auth2.rafraichissements, 1);
  assert.equal(t2.appels.length, 2);
});

test('401 dont le rafraîchissement est refusé : « Session expirée »', async () => {
  const t = transport([[401, '']]);
  const s = creerStockage({ config: cfg(), auth: fausseAuth({ refus: true }), fetch: t.fetch });
  await assert.rejects(s.equipe.lister(), (e) => e instanceof ErreurApi && e.status === 401 &&
    e.code === 'non_authentifie' && e.message === 'Session expirée : reconnectez-vous.' && e.details === null);
  assert.equal(t.appels.length, 1);
});

test('santé : sans jeton et sans rafraîchissement sur 401', async () => {
  const auth = fausseAuth();
  const t = transport([[200, '{"ok":true}'], [401, '']]);
  const s = creerStockage({ config: cfg(), auth, fetch: t.fetch });
  assert.deepEqual(await s.sante(), { ok: true });
  await assert.rejects(s.sante(), { name: 'ErreurApi', status: 401 });
  assert.equal(auth.rafraichissements, 0);
  assert.ok(t.appels.every((a) => !('Authorization' in a.init.headers)));
});

test('réponses sans corps, corps texte et pannes', async () => {
  const t = transport([
    [204], [200, ''], [502, 'Bad Gateway'], [423, 'verrouillé'], [304, null, { ETag: '"v3"' }],
  ]);
  const s = creerStockage({ config: cfg(), auth: fausseAuth(), fetch: t.fetch });
  assert.deepEqual(await s.requete('DELETE', '/equipe/u1'), { status: 204, version: null, corps: null });
  assert.deepEqual(await s.requete('GET', '/x'), { status: 200, version: null, corps: null });
  await assert.rejects(s.requete('GET', '/x'), (e) => e.constructor === ErreurApi && e.status === 502 &&
    e.code === null && e.message === 'Bad Gateway');
  await assert.rejects(s.requete('GET', '/x'), { name: 'ErreurVerrou', message: 'verrouillé' });
  // a 304 for a quote not in memory, with a version given by the caller
  assert.deepEqual(await s.projets.lire('p1', { versionConnue: '"v3"' }),
    { data: null, version: '"v3"', verrou: null, nonModifie: true });
  assert.equal(t.appels[4].init.headers['If-None-Match'], '"v3"');

  const panne = new TypeError('fetch failed');
  const hs = creerStockage({ config: cfg(), auth: fausseAuth(), fetch: async () => { throw panne; } });
  await assert.rejects(hs.session(), (e) => e instanceof ErreurReseau && e.message === 'Connexion au serveur impossible.' &&
    e.cause === panne);
  // A token that cannot be had because the identity provider is out of
  // reach is the service out of reach; a refused session passes as it is.
  const injoignable = new ErreurAuth('NetworkError', 'x');
  const cas = [
    [injoignable, (e) => e instanceof ErreurReseau && e.cause === injoignable],
    [new ErreurAuth('NotAuthorizedException', 'Jeton révoqué.'), (e) => e instanceof ErreurAuth && e.code === 'NotAuthorizedException'],
    [new ErreurAuth('non_connecte', 'x'), (e) => e instanceof ErreurAuth && e.code === 'non_connecte'],
  ];
  for (const [echec, attendu] of cas) {
    const sansJeton = { jetonId: async () => { throw echec; } };
    const s3 = creerStockage({ config: cfg(), auth: sansJeton, fetch: async () => assert.fail('envoyé sans jeton') });
    await assert.rejects(s3.session(), attendu, echec.code);
  }
});

test('fabrique : configuration et authentification exigées', () => {
  assert.throws(() => creerStockage({ auth: fausseAuth() }),
    { message: 'creerStockage : configuration manquante (window.QUILVOR_CONFIG).' });
  assert.throws(() => creerStockage({ config: cfg() }), { message: 'creerStockage : module d\'authentification manquant.' });
  const s = creerStockage({ config: cfg(), auth: fausseAuth() });
  assert.deepEqual(s.etat, { enLigne: true, synchroEnCours: false, attente: 0 });
  let appele = false;
  s.surChangement(() => { appele = true; })();
  assert.equal(appele, false);
});

test('réglage dont le jeton ne peut être rafraîchi faute de fournisseur : gardé en attente, pas abandonné', async () => {
  const notes = [];
  const auth = { jetonId: async () => { throw new ErreurAuth('NetworkError', 'Connexion impossible.'); } };
  const s = creerStockage({ config: cfg(), auth, fetch: async () => assert.fail('envoyé sans jeton'), notifier: (m) => notes.push(m) });
  const types = [];
  s.reglages.surChangement((ev) => types.push(ev.type));
  s.reglages.ecrire('quilvor_pays_v1', 'BE');
  await s.reglages.vider();
  assert.deepEqual(types, ['ecrit', 'attente']);
  assert.deepEqual(s.reglages.enAttente(), ['quilvor_pays_v1']);
  assert.deepEqual(notes, []);
});
