// The page's module in two parts: the editor works on app.wasm alone, the
// second part (app.deferred.wasm, the screens opened on demand) is fetched
// once the page is ready, and a window opened before it has arrived waits
// for it, then opens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../editor/support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// The second part's requests held until `liberer()`; `refus` first answers
// with that many failures (503).
async function retenirSecondePartie(contexte, { refus = 0 } = {}) {
  let liberer;
  const libre = new Promise((r) => { liberer = r; });
  const demandes = [];
  await contexte.route('**/app.deferred.wasm', async (route) => {
    demandes.push(Date.now());
    await libre;
    if (demandes.length <= refus) await route.fulfill({ status: 503, body: 'indisponible' });
    else await route.continue();
  });
  return { liberer, demandes };
}

async function editeurRetenu(options) {
  const contexte = await navigateur.newContext();
  const retenue = await retenirSecondePartie(contexte, options);
  const page = await ouvrirEditeur(contexte, serveur.url);
  return { contexte, page, ...retenue };
}

const contenu = (page, id) => page.$eval('#' + id, (e) => e.innerHTML.trim().length);

test('avant la seconde partie : l\'éditeur répond, une fenêtre demandée attend puis s\'ouvre', async () => {
  const { contexte, page, liberer, demandes } = await editeurRetenu();
  // Ready while the second part's request is still held.
  assert.equal(demandes.length, 1);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.quilvor), 'pret');

  // Typing in the editor needs nothing of the second part.
  await page.click('#btnReglages');
  await page.click('[data-rg="societe"]');
  await page.click('#btnSorties');
  await page.click('#btnSorties');
  assert.equal(await contenu(page, 'societeContainer'), 0);
  const doc = await page.evaluate(() => window.QUILVOR_APP.serializeState());
  doc.sections = [{ id: 's1', numero: 1, titre: 'Lot 1', tvaRate: null, tvaMotif: '', blocId: null,
    lignes: [{ id: 'l1', designation: 'Enduit', unite: 'm²', quantite: '2', pu: '10', sousDetail: null }] }];
  await page.evaluate((d) => window.QUILVOR_APP.loadFromData(d), doc);
  await page.fill('[data-role="ligne"][data-field="quantite"]', '3');
  const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.equal(etat.sections[0].lignes[0].quantite, '3');
  assert.equal(await contenu(page, 'societeContainer'), 0);

  // The part arrives: the company window asked for opens, once.
  liberer();
  await page.waitForSelector('#societeContainer #socOverlay', { timeout: 30000 });
  assert.equal(await page.$$eval('#socOverlay', (l) => l.length), 1);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('seconde partie refusée une fois : demandée de nouveau, la fenêtre s\'ouvre', async () => {
  const { contexte, page, liberer, demandes } = await editeurRetenu({ refus: 1 });
  await page.click('#btnReglages');
  await page.click('[data-rg="orientation"]');
  liberer();
  await page.waitForFunction(() => document.getElementById('orientationContainer').innerHTML.trim() !== '', null, { timeout: 30000 });
  assert.equal(demandes.length, 2);
  await contexte.close();
});
