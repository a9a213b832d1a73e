// A token that the service finds expired while the page still trusts it:
// 401, one refresh and one replay; a refused refresh gives "non_authentifie".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerService } from '../../support/service-local.mjs';
import { creerAuth, CLE_JETONS } from '../../../src/cloud/auth.js';
import { ErreurApi } from '../../../src/cloud/erreurs.js';
import { espion, compte } from '../../support/cloud-service.mjs';

let service;
before(async () => { service = await demarrerService({ horloge: true }); });
after(async () => { await service?.arreter(); });

test('401 du service : rafraîchi puis rejoué une fois ; rafraîchissement refusé : « Session expirée »', async () => {
  const e = espion();
  const { auth, storage, stockage } = await compte(service, { email: 'horloge@exemple.fr', societe: 'Horloge SARL', fetch: e.fetch });
  const id = '00000000-0000-4000-8000-00000000abcd';
  await stockage.projets.ecrire(id, { objet: 'Avant' }, null);
  const jetonAvant = JSON.parse(storage.getItem(CLE_JETONS)).idToken;
  await service.avancerHorloge(2 * 3600);
  e.vider();
  const lu = await stockage.projets.lire(id);
  assert.equal(lu.nonModifie, true);
  const api = e.vers('/api/');
  assert.deepEqual(api.map((a) => a.status), [401, 304]);
  assert.equal(api[0].entetes.Authorization, 'Bearer ' + jetonAvant);
  const jetonApres = JSON.parse(storage.getItem(CLE_JETONS)).idToken;
  assert.notEqual(jetonApres, jetonAvant);
  assert.equal(api[1].entetes.Authorization, 'Bearer ' + jetonApres);
  assert.equal(e.vers('/cognito').length, 1);

  // the refresh token is revoked elsewhere (sign-out in another page)
  await creerAuth({ config: service.config, storage: { ...storage, removeItem() {} } }).deconnecter();
  await service.avancerHorloge(2 * 3600);
  await assert.rejects(stockage.session(), (err) => err instanceof ErreurApi && err.status === 401 &&
    err.code === 'non_authentifie' && err.message === 'Session expirée : reconnectez-vous.');
  assert.equal(storage.getItem(CLE_JETONS), null);
  assert.equal(auth.utilisateurCourant(), null);
});
