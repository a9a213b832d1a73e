// The page's module in two parts: the editor works on app.wasm alone, the
// second part (app.deferred.wasm, the screens opened on demand and the
// tender import) is fetched once the page is ready, and a window or a
// tender asked for before it has arrived waits for it, then opens once — on
// the bare editor page and through the real loader after sign-in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerService } from '../../support/service-local.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, ecrireDevis } from '../loader/outils.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';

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

async function editeurRetenu(options, reglages = {}) {
  const contexte = await navigateur.newContext();
  const retenue = await retenirSecondePartie(contexte, options);
  const page = await ouvrirEditeur(contexte, serveur.url, { reglages });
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
  assert.match((await page.textContent('#totalHT')).replace(/[\u202f\u00a0]/g, ' '), /^30,00 €$/);
  assert.equal(await contenu(page, 'societeContainer'), 0);
  // The supplier directory of a first start-up is seeded from the price
  // base by the second part, and the site-needs box drawn by it: neither
  // meanwhile.
  assert.equal((await page.evaluate(() => window.QUILVOR_APP.etat())).fournisseurs.length, 0);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 400)));
  assert.equal(await contenu(page, 'besoinsContainer'), 0);
  await page.evaluate(() => {
    window.__dessinsBesoins = 0;
    new MutationObserver((l) => { window.__dessinsBesoins += l.length; })
      .observe(document.getElementById('besoinsContainer'), { childList: true });
  });

  // The part arrives: the company window asked for opens, once, and the
  // site-needs box is drawn, once, for the quote as typed.
  liberer();
  await page.waitForSelector('#societeContainer #socOverlay', { timeout: 30000 });
  assert.equal(await page.$$eval('#socOverlay', (l) => l.length), 1);
  await page.waitForSelector('#besoinsContainer .bs-vide', { timeout: 30000 });
  await page.evaluate(() => new Promise((r) => setTimeout(r, 400)));
  assert.equal(await page.evaluate(() => window.__dessinsBesoins), 1);
  const noms = (await page.evaluate(() => window.QUILVOR_APP.etat())).fournisseurs.map((f) => f.nom);
  assert.ok(noms.length > 0);
  assert.equal(new Set(noms).size, noms.length);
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

test('avant la seconde partie : le répertoire des fournisseurs demandé s\'ouvre à son arrivée, une fois, amorcé et ses sites en liens', async () => {
  const { contexte, page, liberer } = await editeurRetenu();
  await page.click('#btnReglages');
  await page.click('[data-rg="fournisseurs"]');
  assert.equal(await contenu(page, 'fournisseursManagerContainer'), 0);
  liberer();
  await page.waitForSelector('#fourOverlay', { timeout: 30000 });
  assert.equal(await page.$$eval('#fourOverlay', (l) => l.length), 1);
  // The seeded entries with a known site show it as a link, filtered.
  const liens = await page.$$eval('#fourOverlay a[title="Ouvrir le site"]', (l) => l.map((a) => a.getAttribute('href')));
  assert.ok(liens.length > 0);
  for (const l of liens) assert.match(l, /^https?:\/\/[^/]+\//);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('avant la seconde partie : le devis Word demandé se télécharge à son arrivée, une fois', async () => {
  const { contexte, page, liberer } = await editeurRetenu({}, { quilvor_societe_v1: SOCIETE });
  const boites = accepterDialogues(page);
  const doc = await page.evaluate(() => window.QUILVOR_APP.serializeState());
  doc.clientNom = 'Mme Durand';
  doc.sections = [{ id: 's1', numero: 1, titre: 'Lot 1', tvaRate: null, tvaMotif: '', blocId: null,
    lignes: [{ id: 'l1', designation: 'Enduit', unite: 'm²', quantite: '2', pu: '10', sousDetail: null }] }];
  await page.evaluate((d) => window.QUILVOR_APP.loadFromData(d), doc);
  const fichiers = [];
  page.on('download', (d) => fichiers.push(d.suggestedFilename()));
  await page.click('#btnSorties');
  await page.click('[data-ms="word"]');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  assert.deepEqual(fichiers, []);
  const telechargement = page.waitForEvent('download', { timeout: 30000 });
  liberer();
  await telechargement;
  await page.evaluate(() => new Promise((r) => setTimeout(r, 400)));
  assert.equal(fichiers.length, 1);
  assert.match(fichiers[0], /\.docx$/);
  assert.deepEqual(boites, []);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

// A small tender exchange file: 2 lots, 3 articles.
function tender() {
  return {
    format: 'quilvor-dce/1', genereLe: '2026-01-02T03:04:05.000Z', produit: 'CONCEPTEUR', version: '1.0', pays: 'FR',
    devise: { code: 'EUR', sym: '€', dec: 2 }, avecPrix: false,
    operation: { numero: 'OP-7', intitule: 'Maison Durand', adresse: '2 rue Basse', phase: 'Finalisé', date: '2026-01-02' },
    maitreOuvrage: { nom: 'Mme Durand', adresse: 'Lyon' }, concepteur: { nom: 'Atelier Nord' }, tvaRate: 20,
    lots: [
      { numero: '6', titre: 'MAÇONNERIE', articles: [
        { ref: '6.1', designation: 'Mur en blocs béton de 20', unite: 'm²', quantite: 12 },
        { ref: '6.2', designation: 'Enduit ciment', unite: 'm²', quantite: 30 }] },
      { numero: '7', titre: 'PEINTURE', articles: [{ ref: '7.1', designation: 'Peinture plafonds', unite: 'm²', quantite: 40 }] },
    ],
    ccap: {},
  };
}

const lignesDe = (etat) => etat.sections.flatMap((l) => l.lignes).map((l) => l.designation);

// The confirmations asked, each accepted.
function accepterDialogues(page) {
  const boites = [];
  page.on('dialog', async (d) => { boites.push(d.message()); await d.accept(); });
  return boites;
}

test('avant la seconde partie : un DCE confié à la passerelle attend, puis s\'importe une fois', async () => {
  const { contexte, page, liberer } = await editeurRetenu();
  const boites = accepterDialogues(page);
  const avant = lignesDe(await page.evaluate(() => window.QUILVOR_APP.etat()));

  // The loader's load of a tender: a promise, and nothing changes meanwhile.
  const promesse = await page.evaluate((doc) => {
    window.__issue = 'en attente';
    const r = window.QUILVOR_APP.loadFromData(doc);
    Promise.resolve(r).then(() => { window.__issue = 'ouvert'; },
      (e) => { window.__issue = e && e.dceImporte ? 'dceImporte' : 'erreur : ' + e; });
    return r instanceof Promise;
  }, tender());
  assert.equal(promesse, true);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  assert.equal(await page.evaluate(() => window.__issue), 'en attente');
  assert.deepEqual(lignesDe(await page.evaluate(() => window.QUILVOR_APP.etat())), avant);
  assert.deepEqual(boites, []);

  liberer();
  await page.waitForFunction(() => window.__issue !== 'en attente', null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.__issue), 'dceImporte');
  assert.equal(boites.length, 1);
  assert.match(boites[0], /^Créer un devis à partir du DCE de \u2068Atelier Nord\u2069/);
  const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.deepEqual(lignesDe(etat), ['Mur en blocs béton de 20', 'Enduit ciment', 'Peinture plafonds']);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('avant la seconde partie : un DCE choisi par « Ouvrir un devis… » s\'importe à son arrivée, une fois', async () => {
  const { contexte, page, liberer } = await editeurRetenu();
  const boites = accepterDialogues(page);
  await page.setInputFiles('#fileInput', { name: 'durand.quilvor', mimeType: 'application/octet-stream', buffer: Buffer.from(JSON.stringify(tender())) });
  await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  assert.deepEqual(boites, []);
  liberer();
  await page.waitForSelector('#pdOverlay', { timeout: 30000 });
  assert.equal(boites.length, 1);
  assert.equal((await page.evaluate(() => window.QUILVOR_APP.etat())).dceSource.operation, 'Maison Durand');
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('avant la seconde partie : un long DCE choisi par « Ouvrir un devis… » est lu en étapes à son arrivée, puis importé une fois', async () => {
  const { contexte, page, liberer } = await editeurRetenu();
  const boites = accepterDialogues(page);
  const long = tender();
  long.lots[0].articles = Array.from({ length: 4000 }, (_, i) => ({ ref: `6.${i + 1}`, designation: `Enduit ciment ${i + 1}`, unite: 'm²', quantite: 1 + (i % 9) }));
  // The file handed to the module, and the progress texts the import's
  // window showed.
  await page.evaluate(() => {
    const M = window.QUILVOR_MODULE;
    const appel = M.ouvrirFichierDevis;
    window.__appelFait = new Promise((fin) => {
      M.ouvrirFichierDevis = function (...a) { M.ouvrirFichierDevis = appel; appel.apply(this, a); fin(); };
    });
    window.__progressions = [];
    new MutationObserver(() => {
      const t = document.querySelector('#pdOverlay .rd-progression')?.textContent;
      if (t && window.__progressions.at(-1) !== t) window.__progressions.push(t);
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  await page.setInputFiles('#fileInput', { name: 'durand.quilvor', mimeType: 'application/octet-stream', buffer: Buffer.from(JSON.stringify(long)) });
  await page.evaluate(() => window.__appelFait);
  assert.deepEqual(boites, []);
  assert.deepEqual(await page.evaluate(() => window.__progressions), []);
  liberer();
  // Its arrival opens the reading's window; the import goes on in the
  // same steps.
  await page.waitForFunction(() => window.__progressions.length > 0, null, { timeout: 30000 });
  await page.evaluate(() => window.QUILVOR_DCE_GLUE.fin());
  assert.equal(await page.evaluate(() => window.__progressions[0]), 'Lecture du fichier DCE… 0 %');
  assert.equal(boites.length, 1);
  const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.equal(etat.dceSource.operation, 'Maison Durand');
  assert.equal(lignesDe(etat).length, 4001);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('par le chargeur après connexion : un DCE ouvert de la liste avant la seconde partie s\'importe à son arrivée', async () => {
  const service = await demarrerService();
  try {
    const chef = await creerCompte(service, { email: 'decoupe@essai.fr', nom: 'Chef', societe: 'Découpe BTP' });
    const id = crypto.randomUUID();
    await ecrireDevis(service, chef.jetons, id, tender());
    const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
    const { liberer } = await retenirSecondePartie(contexte);
    const page = await ouvrirPage(contexte, service);
    const boites = accepterDialogues(page);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    await page.waitForSelector(`tr[data-id="${id}"]`, { timeout: 60000 });
    await page.click(`tr[data-id="${id}"]`);
    // The opening waits behind the loader's progress.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.equal(await page.evaluate(() => document.getElementById('quilvor-ecrans').hidden), false);
    assert.deepEqual(boites, []);
    liberer();
    await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x &&
      document.getElementById('quilvor-ecrans').hidden, id, { timeout: 30000 });
    await page.waitForSelector('#pdOverlay', { timeout: 30000 });
    assert.equal(boites.length, 1, boites.join('\n---\n'));
    assert.equal((await page.evaluate(() => window.QUILVOR_APP.etat())).dceSource.operation, 'Maison Durand');
    assert.equal(await page.locator('.qe-toast-erreur').count(), 0);
    assert.deepEqual(page.erreurs, []);
    await contexte.close();
  } finally {
    await service.arreter();
  }
});
