// The company service's HTTP interface, route by route, against the real
// service with its test clock.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import { demarrerService } from '../../support/service-local.mjs';
import { client, charge, devis } from '../../support/client-service.mjs';

let service, c, alice, bob, carole;
before(async () => {
  service = await demarrerService({ horloge: true });
  c = client(service);
  alice = await c.societe('alice@btp-a.fr', 'BTP A');
  bob = await c.collegue(alice, 'bob@btp-a.fr', 'membre', 'Bob Maçon');
  carole = await c.societe('carole@btp-b.fr', 'BTP B', 'BE');
});
after(async () => { await service?.arreter(); });

test('session : sans société, puis avec la société créée et les droits', async () => {
  const nouveau = await c.compte('nouveau@exemple.fr', 'Nouveau');
  let r = await c.api('GET', '/session', { jeton: nouveau.IdToken });
  assert.equal(r.status, 200);
  assert.equal(r.corps.orgManquante, true);
  assert.equal(r.corps.user.email, 'nouveau@exemple.fr');
  assert.equal(r.corps.user.nom, 'Nouveau');
  assert.equal((await c.api('GET', '/projets', { jeton: nouveau.IdToken })).status, 403);

  // Company creation: refused inputs first, nothing created.
  for (const corps of [{ nom: '  ', pays: 'FR' }, { nom: 'X', pays: 'fr' }, { nom: 'X', pays: 'FRA' }, { nom: 5, pays: 'FR' }]) {
    assert.equal((await c.api('POST', '/organisations', { jeton: nouveau.IdToken, corps })).status, 400, JSON.stringify(corps));
  }
  r = await c.api('POST', '/organisations', { jeton: nouveau.IdToken, corps: { nom: ' Maçons réunis ', pays: 'MA', cguAcceptees: true, cguVersion: '1.0' } });
  assert.equal(r.status, 201);
  assert.equal((await c.api('POST', '/organisations', { jeton: nouveau.IdToken, corps: { nom: 'Bis', pays: 'FR' } })).status, 409);
  // The token read before creation still works; the refreshed one names the company.
  r = await c.api('GET', '/session', { jeton: nouveau.IdToken });
  assert.deepEqual([r.corps.orgManquante, r.corps.org.nom, r.corps.org.pays, r.corps.droits.admin], [false, 'Maçons réunis', 'MA', true]);
  await c.rafraichir(nouveau);
  assert.equal(charge(nouveau.IdToken)['custom:orgId'], r.corps.org.id);
  assert.equal(charge(nouveau.IdToken)['custom:role'], 'admin');

  r = await c.api('GET', '/session', { jeton: bob.IdToken });
  assert.equal(r.corps.droits.admin, false);
  assert.equal(r.corps.org.id, alice.orgId);
});

test('jetons refusés : absent, falsifié, expiré, d\'un autre usage', async () => {
  assert.equal((await c.api('GET', '/session')).status, 401);
  const [h, p, s] = alice.IdToken.split('.');
  const falsifie = [h, Buffer.from(JSON.stringify({ ...charge(alice.IdToken), 'custom:orgId': carole.orgId })).toString('base64url'), s].join('.');
  const r = await c.api('GET', '/session', { jeton: falsifie });
  assert.equal(r.status, 401);
  assert.equal(r.corps.code, 'non_authentifie');
  assert.equal((await c.api('GET', '/session', { jeton: alice.AccessToken })).status, 401);
  assert.equal((await c.api('GET', '/session', { jeton: `${h}.${p}.` })).status, 401);
  const court = await c.connecter('alice@btp-a.fr');
  await service.avancerHorloge(3601);
  assert.equal((await c.api('GET', '/session', { jeton: court.IdToken })).status, 401);
  for (const j of [alice, bob, carole]) await c.rafraichir(j);
  assert.equal((await c.api('GET', '/session', { jeton: alice.IdToken })).status, 200);
});

test('devis : création conditionnelle, 304, 412 sur version périmée, entrée de liste', async () => {
  const id = randomUUID();
  const doc = devis({ numero: 'D2025-001', lignes: 3 });
  let r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: doc, entetes: { 'If-None-Match': '*' } });
  assert.equal(r.status, 201);
  const v1 = r.corps.version;
  assert.equal(r.etag, `"${v1}"`);
  assert.deepEqual(
    [r.corps.entree.id, r.corps.entree.numero, r.corps.entree.objet, r.corps.entree.client, r.corps.entree.statut, r.corps.entree.dateDevis],
    [id, 'D2025-001', 'Villa', 'DUPONT', 'brouillon', '2025-03-14']);
  assert.equal(r.corps.entree.totalHT, doc.resume.totalHT);
  assert.equal(r.corps.entree.totalTTC, doc.resume.totalTTC);
  assert.equal(r.corps.entree.majPar.nom, 'Admin BTP A');
  assert.equal(r.corps.entree.verrou, null);

  // Creating the same identity again is refused.
  r = await c.api('PUT', `/projets/${id}`, { jeton: bob.IdToken, corps: doc, entetes: { 'If-None-Match': '*' } });
  assert.equal(r.status, 412);
  assert.equal(r.corps.version, v1);

  // Read: the document exactly as sent, then 304 on the known version.
  r = await c.api('GET', `/projets/${id}`, { jeton: bob.IdToken });
  assert.equal(r.status, 200);
  assert.deepEqual(r.corps.data, doc);
  assert.deepEqual(Object.keys(r.corps.data), Object.keys(doc));
  assert.equal(r.corps.version, v1);
  r = await c.api('GET', `/projets/${id}`, { jeton: bob.IdToken, entetes: { 'If-None-Match': `"${v1}"` } });
  assert.equal(r.status, 304);
  r = await c.api('GET', `/projets/${id}`, { jeton: bob.IdToken, entetes: { 'If-None-Match': v1 } });
  assert.equal(r.status, 304);

  // Bob saves on v1; Alice's later save on v1 is a conflict naming Bob.
  r = await c.api('PUT', `/projets/${id}`, { jeton: bob.IdToken, corps: { ...doc, objet: 'Villa B' }, entetes: { 'If-Match': `"${v1}"` } });
  assert.equal(r.status, 200);
  const v2 = r.corps.version;
  assert.notEqual(v2, v1);
  r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: doc, entetes: { 'If-Match': v1 } });
  assert.equal(r.status, 412);
  assert.equal(r.corps.version, v2);
  assert.equal(r.corps.par.nom, 'Bob Maçon');
  r = await c.api('GET', `/projets/${id}`, { jeton: alice.IdToken, entetes: { 'If-None-Match': v1 } });
  assert.equal(r.status, 200);
  assert.equal(r.corps.data.objet, 'Villa B');

  // An unconditional write is refused; so is If-Match on a quote that does not exist.
  assert.equal((await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: doc })).status, 428);
  r = await c.api('PUT', `/projets/${randomUUID()}`, { jeton: alice.IdToken, corps: doc, entetes: { 'If-Match': v2 } });
  assert.equal(r.status, 412);
  assert.equal(r.corps.version, null);

  // Versions are kept per quote.
  r = await c.api('GET', `/projets/${id}/versions`, { jeton: alice.IdToken });
  assert.deepEqual(r.corps.versions.map((v) => v.version), [v2, v1]);
  r = await c.api('GET', `/projets/${id}/versions/${v1}`, { jeton: alice.IdToken });
  assert.equal(r.corps.data.objet, 'Villa');
  assert.equal((await c.api('GET', `/projets/${id}/versions/0-0000000000000000`, { jeton: alice.IdToken })).status, 404);
});

test('liste : montants du résumé, version conditionnelle, verrous visibles', async () => {
  const sansResume = randomUUID();
  await c.api('PUT', `/projets/${sansResume}`, { jeton: alice.IdToken, corps: devis({ resume: false }), entetes: { 'If-None-Match': '*' } });
  const abime = randomUUID();
  await c.api('PUT', `/projets/${abime}`, {
    jeton: alice.IdToken, entetes: { 'If-None-Match': '*' },
    corps: { ...devis(), resume: { totalHT: null, montantTVA: null, totalTTC: null, lignes: null } },
  });
  let r = await c.api('GET', '/projets', { jeton: bob.IdToken });
  assert.equal(r.status, 200);
  const v = r.corps.version;
  assert.equal(r.etag, `"${v}"`);
  for (const id of [sansResume, abime]) {
    const e = r.corps.items.find((x) => x.id === id);
    assert.ok(e);
    assert.equal('totalHT' in e, false);
    assert.equal('totalTTC' in e, false);
  }
  // Only this company's quotes.
  assert.equal((await c.api('GET', '/projets', { jeton: carole.IdToken })).corps.items.length, 0);
  assert.equal((await c.api('GET', '/projets', { jeton: bob.IdToken, entetes: { 'If-None-Match': `"${v}"` } })).status, 304);
  // A lock changes the list.
  assert.equal((await c.api('POST', `/projets/${abime}/verrou`, { jeton: alice.IdToken })).status, 200);
  r = await c.api('GET', '/projets', { jeton: bob.IdToken, entetes: { 'If-None-Match': `"${v}"` } });
  assert.equal(r.status, 200);
  assert.equal(r.corps.items.find((x) => x.id === abime).verrou.par.nom, 'Admin BTP A');
  await c.api('DELETE', `/projets/${abime}/verrou`, { jeton: alice.IdToken });
});

test('verrous : 423 avec le détenteur, libre 120 s après la dernière prise', async () => {
  const id = randomUUID();
  let r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis(), entetes: { 'If-None-Match': '*' } });
  const v1 = r.corps.version;
  r = await c.api('POST', `/projets/${id}/verrou`, { jeton: alice.IdToken });
  assert.equal(r.status, 200);
  assert.equal(r.corps.par.userId, charge(alice.IdToken).sub);
  const expire = Date.parse(r.corps.expireLe);

  r = await c.api('POST', `/projets/${id}/verrou`, { jeton: bob.IdToken });
  assert.equal(r.status, 423);
  assert.equal(r.corps.par.nom, 'Admin BTP A');
  assert.equal(r.corps.expireLe, new Date(expire).toISOString());
  assert.equal(r.corps.message, undefined);
  r = await c.api('PUT', `/projets/${id}`, { jeton: bob.IdToken, corps: devis(), entetes: { 'If-Match': v1 } });
  assert.equal(r.status, 423);
  assert.equal(r.corps.par.nom, 'Admin BTP A');
  assert.equal((await c.api('DELETE', `/projets/${id}/verrou`, { jeton: bob.IdToken })).status, 423);
  assert.equal((await c.api('DELETE', `/projets/${id}`, { jeton: bob.IdToken })).status, 423);
  // The holder saves under the lock; reading shows the lock.
  r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis(), entetes: { 'If-Match': v1 } });
  assert.equal(r.status, 200);
  assert.equal((await c.api('GET', `/projets/${id}`, { jeton: bob.IdToken })).corps.verrou.par.nom, 'Admin BTP A');

  // Renewed after 100 s, the lock still holds 100 s later, then lapses.
  await service.avancerHorloge(100);
  assert.equal((await c.api('POST', `/projets/${id}/verrou`, { jeton: alice.IdToken })).status, 200);
  await service.avancerHorloge(100);
  assert.equal((await c.api('POST', `/projets/${id}/verrou`, { jeton: bob.IdToken })).status, 423);
  await service.avancerHorloge(21);
  r = await c.api('POST', `/projets/${id}/verrou`, { jeton: bob.IdToken });
  assert.equal(r.status, 200);
  assert.equal(r.corps.par.nom, 'Bob Maçon');
  assert.equal((await c.api('POST', `/projets/${id}/verrou`, { jeton: alice.IdToken })).status, 423);
  // Released, it is free at once.
  assert.equal((await c.api('DELETE', `/projets/${id}/verrou`, { jeton: bob.IdToken })).status, 204);
  assert.equal((await c.api('POST', `/projets/${id}/verrou`, { jeton: alice.IdToken })).status, 200);
  assert.equal((await c.api('DELETE', `/projets/${id}/verrou`, { jeton: alice.IdToken })).status, 204);
  for (const j of [alice, bob, carole]) await c.rafraichir(j);
});

test('un devis d\'une autre société répond 404 sur toutes ses routes', async () => {
  const id = randomUUID();
  const r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis(), entetes: { 'If-None-Match': '*' } });
  const v = r.corps.version;
  const cas = [
    ['GET', `/projets/${id}`, {}],
    ['PUT', `/projets/${id}`, { corps: devis(), entetes: { 'If-Match': v } }],
    ['PUT', `/projets/${id}`, { corps: devis(), entetes: { 'If-None-Match': '*' } }],
    ['DELETE', `/projets/${id}`, {}],
    ['GET', `/projets/${id}/versions`, {}],
    ['GET', `/projets/${id}/versions/${v}`, {}],
    ['POST', `/projets/${id}/verrou`, {}],
    ['DELETE', `/projets/${id}/verrou`, {}],
  ];
  for (const [m, chemin, o] of cas) {
    const x = await c.api(m, chemin, { jeton: carole.IdToken, ...o });
    assert.equal(x.status, 404, `${m} ${chemin}`);
  }
  // Untouched.
  assert.equal((await c.api('GET', `/projets/${id}`, { jeton: alice.IdToken })).corps.version, v);
  assert.equal((await c.api('GET', `/projets/${id}/versions`, { jeton: alice.IdToken })).corps.versions.length, 1);
});

test('suppression d\'un devis, avec ou sans version', async () => {
  const id = randomUUID();
  const v = (await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis(), entetes: { 'If-None-Match': '*' } })).corps.version;
  assert.equal((await c.api('DELETE', `/projets/${id}`, { jeton: bob.IdToken, entetes: { 'If-Match': '"1-0000000000000000"' } })).status, 412);
  assert.equal((await c.api('DELETE', `/projets/${id}`, { jeton: bob.IdToken, entetes: { 'If-Match': v } })).status, 204);
  assert.equal((await c.api('GET', `/projets/${id}`, { jeton: alice.IdToken })).status, 404);
  assert.equal((await c.api('DELETE', `/projets/${id}`, { jeton: alice.IdToken })).status, 404);
  // The identity can be created again.
  assert.equal((await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis(), entetes: { 'If-None-Match': '*' } })).status, 201);
});

test('compteur de numéros : par société et par année', async () => {
  const suivant = async (j, annee) => (await c.api('POST', '/numero', { jeton: j.IdToken, corps: { annee } })).corps;
  assert.deepEqual(await suivant(alice, 2025), { annee: 2025, numero: 1 });
  assert.deepEqual(await suivant(bob, 2025), { annee: 2025, numero: 2 });
  assert.deepEqual(await suivant(alice, 2026), { annee: 2026, numero: 1 });
  assert.deepEqual(await suivant(carole, 2025), { annee: 2025, numero: 1 });
  assert.deepEqual(await suivant(alice, 2025), { annee: 2025, numero: 3 });
  // Concurrent requests never share a number.
  const lot = await Promise.all(Array.from({ length: 20 }, () => suivant(carole, 2030)));
  assert.deepEqual(lot.map((x) => x.numero).sort((a, b) => a - b), Array.from({ length: 20 }, (_, i) => i + 1));
  for (const annee of ['2025', 2025.5, null, 99999]) {
    const r = await c.api('POST', '/numero', { jeton: alice.IdToken, corps: { annee } });
    assert.equal(r.status, 400, String(annee));
    assert.equal(r.corps.code, 'annee_invalide');
  }
});

test('réglages : création, lecture, version périmée, clé invalide', async () => {
  const put = (j, cle, valeur, version) => c.api('PUT', `/reglages/${cle}`, {
    jeton: j.IdToken, corps: { valeur }, entetes: version ? { 'If-Match': version } : {} });
  let r = await put(alice, 'quilvor_pays_v1', 'FR');
  assert.equal(r.status, 200);
  const vPays = r.corps.version;
  const catalogue = [{ code: 'A1', designation: 'Béton « dosé » à 350 kg', pu: 120.5 }, null, { n: [1, 2e21, -0.5] }];
  r = await put(bob, 'quilvor_catalogue_v1_BE', catalogue);
  const vCat = r.corps.version;
  r = await c.api('GET', '/reglages', { jeton: bob.IdToken });
  assert.deepEqual(r.corps.items, { quilvor_pays_v1: 'FR', quilvor_catalogue_v1_BE: catalogue });
  assert.deepEqual(r.corps.versions, { quilvor_pays_v1: vPays, quilvor_catalogue_v1_BE: vCat });
  assert.deepEqual((await c.api('GET', '/reglages', { jeton: carole.IdToken })).corps, { items: {}, versions: {} });

  r = await put(bob, 'quilvor_pays_v1', 'BE', vPays);
  assert.equal(r.status, 200);
  r = await put(alice, 'quilvor_pays_v1', 'MA', vPays);
  assert.equal(r.status, 412);
  assert.equal(r.corps.code, 'conflit');
  // Without a version, an existing key is another user's: refused too.
  assert.equal((await put(alice, 'quilvor_pays_v1', 'MA')).status, 412);
  r = await put(alice, 'quilvor_societe_v1', null);
  assert.equal(r.status, 200);
  assert.equal((await c.api('GET', '/reglages', { jeton: alice.IdToken })).corps.items.quilvor_societe_v1, null);

  for (const cle of ['a%20b', 'x'.repeat(201), 'cl%C3%A9']) {
    assert.equal((await put(alice, cle, 1)).status, 400, cle);
  }
  r = await c.api('PUT', '/reglages/quilvor_x', { jeton: alice.IdToken, corps: { autre: 1 } });
  assert.equal(r.corps.code, 'valeur_manquante');
});

test('fichiers : déclaration, dépôt par formulaire, adresse de téléchargement', async () => {
  let r = await c.api('POST', '/fichiers', { jeton: alice.IdToken, corps: { nom: 'plan.pdf', type: 'application/pdf', taille: 5 } });
  assert.equal(r.status, 201);
  const { id, upload } = r.corps;
  const formulaire = () => {
    const f = new FormData();
    for (const [k, v] of Object.entries(upload.fields)) f.append(k, v);
    f.append('file', new Blob(['%PDF-']), 'plan.pdf');
    return f;
  };
  assert.equal((await c.api('GET', `/fichiers/${id}`, { jeton: alice.IdToken })).status, 404);
  assert.equal((await fetch(upload.url, { method: 'POST', body: formulaire() })).status, 204);
  assert.equal((await fetch(upload.url, { method: 'POST', body: formulaire() })).status, 403);
  r = await c.api('GET', `/fichiers/${id}`, { jeton: bob.IdToken });
  const t = await fetch(r.corps.url);
  assert.equal(t.status, 200);
  assert.equal(await t.text(), '%PDF-');
  assert.match(t.headers.get('content-disposition'), /^attachment/);
  assert.equal((await c.api('GET', `/fichiers/${id}`, { jeton: carole.IdToken })).status, 404);
  assert.equal((await fetch(r.corps.url.replace(/jeton=.*/, 'jeton=faux'))).status, 403);
});

test('fichiers : toute taille que la déclaration accepte se dépose ; au-delà, refus dès la déclaration', async () => {
  const max = 16 * 1024 * 1024 - 64 * 1024;
  const nom = 'p'.repeat(251) + '.pdf';
  const declarer = (taille) => c.api('POST', '/fichiers', { jeton: alice.IdToken, corps: { nom, type: 'application/pdf', taille } });
  let r = await declarer(max);
  assert.equal(r.status, 201, JSON.stringify(r.corps));
  const f = new FormData();
  for (const [k, v] of Object.entries(r.corps.upload.fields)) f.append(k, v);
  f.append('file', new Blob([new Uint8Array(max)], { type: 'application/pdf' }), nom);
  assert.equal((await fetch(r.corps.upload.url, { method: 'POST', body: f })).status, 204);
  const adresse = await c.api('GET', `/fichiers/${r.corps.id}`, { jeton: alice.IdToken });
  assert.equal((await (await fetch(adresse.corps.url)).arrayBuffer()).byteLength, max);
  // One byte more could never pass in one request: refused before any upload.
  r = await declarer(max + 1);
  assert.equal(r.status, 400);
  assert.deepEqual([r.corps.code, r.corps.message], ['taille_invalide', 'Taille de fichier invalide (16\u202f320 Kio au plus).']);
});

test('entrées invalides : JSON, types, taille, routes et méthodes', async () => {
  const id = randomUUID();
  const j = alice.IdToken;
  const cas = [
    ['PUT', `/projets/${id}`, { texte: '{"objet": ', entetes: { 'If-None-Match': '*' } }, 400, 'json_invalide'],
    ['PUT', `/projets/${id}`, { texte: '[1, 2]', entetes: { 'If-None-Match': '*' } }, 400, 'corps_invalide'],
    ['PUT', `/projets/${id}`, { texte: '['.repeat(100000), entetes: { 'If-None-Match': '*' } }, 400, 'json_invalide'],
    ['PUT', `/projets/${id}`, { corps: devis(), entetes: { 'If-None-Match': '"1-abc"' } }, 400, 'condition_invalide'],
    ['PUT', '/projets/pas-un-uuid', { corps: devis(), entetes: { 'If-None-Match': '*' } }, 404, 'introuvable'],
    ['POST', '/numero', { texte: 'null' }, 400, 'corps_invalide'],
    ['POST', '/organisations', { corps: { nom: 'X', pays: 'FR' } }, 409, 'org_existante'],
    ['GET', '/inconnue', {}, 404, 'route_inconnue'],
    ['GET', '', {}, 404, 'route_inconnue'],
    ['POST', '/projets', { corps: {} }, 405, 'methode_non_permise'],
    ['PATCH', `/projets/${id}`, { corps: {} }, 405, 'methode_non_permise'],
    ['GET', '/reglages/quilvor_pays_v1', {}, 405, 'methode_non_permise'],
  ];
  for (const [m, chemin, o, status, code] of cas) {
    const r = await c.api(m, chemin, { jeton: j, ...o });
    assert.equal(r.status, status, `${m} ${chemin}`);
    if (code) assert.equal(r.corps.code, code, `${m} ${chemin}`);
    if (status >= 400) assert.equal(typeof r.corps.message, 'string');
  }
  // Bodies above 16 MiB are refused with a JSON error; nothing is written.
  const gros = JSON.stringify({ ...devis(), objet: 'x'.repeat(16 * 1024 * 1024) });
  const r = await c.api('PUT', `/projets/${id}`, { jeton: j, texte: gros, entetes: { 'If-None-Match': '*' } });
  assert.equal(r.status, 413);
  assert.equal(r.corps.code, 'corps_trop_grand');
  assert.equal((await c.api('GET', `/projets/${id}`, { jeton: j })).status, 404);
  // Health needs no token.
  const s = await c.api('GET', '/sante');
  assert.equal(s.status, 200);
  assert.equal(s.corps.statut, 'ok');
  assert.equal(s.corps.version, fs.readFileSync(new URL('../../../VERSION', import.meta.url), 'utf8').trim());
});

test('CORS pour l\'origine de la coquille de bureau', async () => {
  let r = await fetch(service.apiUrl + '/projets', { method: 'OPTIONS', headers: {
    Origin: 'quilvor://localhost', 'Access-Control-Request-Method': 'PUT',
    'Access-Control-Request-Headers': 'authorization,if-match,content-type' } });
  assert.equal(r.status, 204);
  assert.equal(r.headers.get('access-control-allow-origin'), 'quilvor://localhost');
  // Exactly what the page sends: no header more.
  const liste = (nom) => r.headers.get(nom).split(',').map((t) => t.trim().toLowerCase()).sort();
  assert.deepEqual(liste('access-control-allow-headers'),
    ['authorization', 'content-encoding', 'content-type', 'if-match', 'if-none-match', 'x-amz-target']);
  assert.match(r.headers.get('access-control-allow-methods'), /PUT/);
  r = await fetch(service.apiUrl + '/session', { headers: { Origin: 'quilvor://localhost' } });
  assert.equal(r.status, 401);
  assert.equal(r.headers.get('access-control-allow-origin'), 'quilvor://localhost');
  assert.deepEqual(liste('access-control-expose-headers'), ['accept-encoding', 'etag', 'x-amzn-errortype']);
  r = await fetch(service.cognitoEndpoint, { method: 'OPTIONS', headers: { Origin: 'quilvor://localhost', 'Access-Control-Request-Method': 'POST' } });
  assert.equal(r.headers.get('access-control-allow-origin'), 'quilvor://localhost');
  r = await fetch(service.apiUrl + '/session', { headers: { Origin: 'https://malveillant.example' } });
  assert.equal(r.headers.get('access-control-allow-origin'), null);
});
