// The cloud client inside Chromium, on the local service's origin: tokens in
// the page's local storage across a reload, keep-alive requests that outlive
// the page (and the 60 KiB limit), and pending settings sent again when the
// connection returns.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur, surveiller } from '../../support/navigateur.mjs';
import { creerAuth, creerStockageMemoire } from '../../../src/cloud/auth.js';
import { creerStockage } from '../../../src/cloud/stockage.js';

const MDP = 'Chantier-2025-ok';
let service, navigateur, contexte, page, journal, temoin;

// A page of the service's origin without the loader: the cloud modules are
// imported by the test itself.
async function ouvrir() {
  await page.goto(service.url + 'erreurs.js');
  await page.evaluate(async (config) => {
    const [auth, stockage] = await Promise.all([import('/auth.js'), import('/stockage.js')]);
    window.T = { auth, stockage, config };
    window.T.a = auth.creerAuth({ config });
    window.T.s = stockage.creerStockage({ config, auth: window.T.a, notifier: () => {} });
  }, service.config);
}

before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  contexte = await navigateur.newContext();
  page = await contexte.newPage();
  journal = surveiller(page);
  // a second user of the same company, outside the browser, to look at the service
  const storage = creerStockageMemoire();
  const auth = creerAuth({ config: service.config, storage });
  await auth.inscrire({ email: 'page@exemple.fr', motDePasse: MDP, nom: 'Paule Page' });
  await auth.confirmer({ email: 'page@exemple.fr', code: await service.dernierCode('page@exemple.fr') });
  await auth.connecter({ email: 'page@exemple.fr', motDePasse: MDP });
  temoin = creerStockage({ config: service.config, auth, notifier: () => {} });
  await temoin.organisations.creer({ nom: 'Société Navigateur', pays: 'FR' });
  await auth.rafraichir();
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
});

test('les jetons sont gardés dans le stockage local de la page et survivent au rechargement', async () => {
  await ouvrir();
  await page.evaluate((mdp) => window.T.a.connecter({ email: ' PAGE@exemple.fr ', motDePasse: mdp }), MDP);
  const brut = await page.evaluate(() => localStorage.getItem('quilvor_auth_cognito_v1'));
  assert.equal(JSON.parse(brut).email, 'page@exemple.fr');
  await page.reload();
  await ouvrir();
  const u = await page.evaluate(() => window.T.a.utilisateurCourant());
  assert.equal(u.email, 'page@exemple.fr');
  assert.ok(u.orgId);
  assert.equal((await page.evaluate(() => window.T.s.session())).org.nom, 'Société Navigateur');
  assert.deepEqual(journal.erreurs, []);
});

test('keep-alive : libération du verrou et réglages partent encore quand la page est quittée', async () => {
  await ouvrir();
  const id = '11111111-2222-4333-8444-555555555555';
  await page.evaluate(async (id) => {
    const s = window.T.s;
    await s.projets.ecrire(id, { objet: 'Départ' }, null);
    await s.projets.verrouiller(id);
    await s.reglages.charger();
  }, id);
  assert.ok((await temoin.projets.lire(id)).verrou);
  // a flush whose body is over the keep-alive limit still goes (without keep-alive)
  assert.deepEqual(await page.evaluate(async () => {
    const s = window.T.s;
    const types = [];
    s.reglages.surChangement((ev) => types.push(ev.type));
    s.reglages.ecrire('quilvor_grand_v1', 'g'.repeat(200000));
    await s.reglages.vider({ keepalive: true });
    return types;
  }), ['ecrit', 'envoye']);
  // 60 KiB minus one byte under keep-alive, with the lock release, as the page is left
  await page.evaluate(() => {
    const s = window.T.s;
    s.reglages.ecrire('quilvor_petit_v1', 'p'.repeat(61439 - '{"valeur":""}'.length));
    s.projets.liberer('11111111-2222-4333-8444-555555555555', { keepalive: true });
    s.reglages.vider({ keepalive: true });
  });
  await page.goto('about:blank');
  // The requests of a page left arrive when they arrive: up to 30 s on a
  // loaded machine.
  let lu = null;
  for (const fin = Date.now() + 30000; Date.now() < fin;) {
    await temoin.reglages.charger();
    temoin.projets.oublier(id); // a lock change keeps the version: read in full
    lu = await temoin.projets.lire(id);
    if (!lu.verrou && temoin.reglages.lire('quilvor_petit_v1')) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(lu.verrou, null);
  assert.equal(temoin.reglages.lire('quilvor_petit_v1').length, 61439 - 13);
  assert.equal(temoin.reglages.lire('quilvor_grand_v1').length, 200000);
});

test('un réglage en attente hors connexion repart quand la connexion revient', async () => {
  await ouvrir();
  await page.evaluate(async () => {
    await window.T.s.reglages.charger();
    window.T.evenements = [];
    window.T.s.reglages.surChangement((ev) => window.T.evenements.push(ev.type));
  });
  await contexte.setOffline(true);
  await page.evaluate(async () => {
    window.T.s.reglages.ecrire('quilvor_retour_v1', 'hors ligne');
    await window.T.s.reglages.vider();
  });
  assert.deepEqual(await page.evaluate(() => window.T.s.reglages.enAttente()), ['quilvor_retour_v1']);
  await contexte.setOffline(false);
  await page.waitForFunction(() => window.T.evenements.includes('envoye'));
  assert.deepEqual(await page.evaluate(() => window.T.evenements), ['ecrit', 'attente', 'envoye']);
  await temoin.reglages.charger();
  assert.equal(temoin.reglages.lire('quilvor_retour_v1'), 'hors ligne');
});
