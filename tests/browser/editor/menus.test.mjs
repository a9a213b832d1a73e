// The toolbar's menus in the real page: one open at a time, rebuilt at each
// opening, closed by Escape and by a click outside; the bridge's members.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const visible = (page, id) => page.$eval('#' + id, (e) => getComputedStyle(e).display !== 'none');

test('un seul menu ouvert, Échap et clic extérieur ferment', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  assert.equal(await visible(page, 'menuFichier'), false);
  await page.click('#btnFichier');
  assert.equal(await visible(page, 'menuFichier'), true);
  // Opening Sorties closes Fichier.
  await page.click('#btnSorties');
  assert.equal(await visible(page, 'menuFichier'), false);
  assert.equal(await visible(page, 'menuSorties'), true);
  // A click inside the menu that hits no item leaves it open.
  await page.click('#menuSorties .menu-titre');
  assert.equal(await visible(page, 'menuSorties'), true);
  await page.keyboard.press('Escape');
  assert.equal(await visible(page, 'menuSorties'), false);
  // A click outside closes; a second click on the button closes too.
  await page.click('#btnReglages');
  assert.equal(await visible(page, 'menuReglages'), true);
  await page.mouse.click(5, 5);
  assert.equal(await visible(page, 'menuReglages'), false);
  await page.click('#btnReglages');
  await page.click('#btnReglages');
  assert.equal(await visible(page, 'menuReglages'), false);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('menu Fichier : enregistrer, récents, entrées à venir', async () => {
  const recents = [
    { id: 'p1', numero: '03/092026', client: 'Syndic Horizon', objet: 'Ravalement' },
    { id: 'p2', numero: '', client: '', objet: '' },
  ];
  let page = await ouvrirEditeur(navigateur, serveur.url, { recents });
  await page.click('#btnFichier');
  const items = await page.$$eval('#menuFichier .menu-item', (l) => l.map((e) => e.textContent));
  assert.equal(items[1], '💾\u00a0Enregistrer');
  assert.ok(items.includes('1. \u00a0DEVIS 03/092026 — Syndic Horizon · Ravalement'), items.join('\n'));
  assert.ok(items.includes('2. \u00a0DEVIS BROUILLON — sans objet'), items.join('\n'));
  assert.equal(await page.getAttribute('#menuFichier [data-mf="recent"][data-id="p1"]', 'title'), 'Ravalement');
  // Choosing an item closes the menu, then acts.
  await page.click('#menuFichier [data-mf="recent"][data-id="p1"]');
  assert.equal(await visible(page, 'menuFichier'), false);
  assert.deepEqual(await page.evaluate(() => window.__appels), [['ouvrirProjet', 'p1']]);
  // "Métré" opens the take-off window.
  await page.click('#btnMetre');
  assert.equal(await page.textContent('#metreContainer .me-titre b'), '📐 Métré — relevé et calcul des quantités');
  await page.close();

  // An open quote with an empty number; no recent quote.
  page = await ouvrirEditeur(navigateur, serveur.url, { courant: { id: 'q', version: null, verrouPris: false } });
  await page.fill('#devisNumero', '');
  await page.click('#btnFichier');
  assert.equal(await page.textContent('#menuFichier [data-mf="save"]'), '💾\u00a0Enregistrer — DEVIS BROUILLON');
  assert.equal(await page.textContent('#menuFichier .menu-item.disabled'), 'Aucun autre devis récent');
  await page.close();
});

test('documents internes : le choix s’ouvre et se ferme', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.click('#btnSorties');
  await page.click('#menuSorties [data-ms="interne"]');
  assert.equal(await page.textContent('#docInterneChoixContainer b'), '🔒 Documents internes');
  await page.click('#diCloseX');
  assert.equal(await page.innerHTML('#docInterneChoixContainer'), '');
  await page.close();
});

test('le bouton de l\'assistant du métré répond qu\'il est indisponible', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.click('#btnMetre');
  await page.evaluate(() => { window.__appels.length = 0; });
  await page.click('#meIA');
  assert.deepEqual(await page.evaluate(() => window.__appels), [['notifier', 'Assistant IA indisponible dans cette version', 'alerte']]);
  await page.close();
});

test('la passerelle QUILVOR_APP publie ses 25 membres', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const membres = await page.evaluate(() => Object.keys(window.QUILVOR_APP));
  assert.deepEqual(membres, ['etat', 'loadFromData', 'loadFromText', 'serializeState', 'serializeStateTexte', 'reinitialiserDevis', 'fermerFenetres', 'renderAll',
    'setSaveMsg', 'tryRestoreAutosave', 'autosave', 'devisHasContent', 'attribuerNumeroSiVide',
    'devenirCopie', 'marquerEnregistre', 'majTitreFichier', 'nomFichierDevis', 'saveToComputer', 'resumeDevis', 'statuts',
    'devise', 'premierDessin', 'snapshot', 'snapshotEnregistre', 'editeurPret']);
  assert.deepEqual(await page.evaluate(() => window.QUILVOR_APP.devise()), { sym: '€', dec: 2 });
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.snapshot()), null);
  await page.evaluate(() => window.QUILVOR_APP.snapshotEnregistre('{"a":1}'));
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.snapshot()), '{"a":1}');
  await page.close();
});

test('Sorties ▸ PDF imprime le devis client, titre au nom du fichier', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, {
    reglages: { quilvor_societe_v1: JSON.stringify({ nom: 'Bâti Sud' }) },
  });
  const sec = await page.$eval('#sectionsContainer .section', (s) => s.dataset.sec);
  const ligne = await page.$eval(`#sectionsContainer [data-field="designation"][data-sec="${sec}"]`, (e) => e.dataset.line);
  await page.fill(`[data-field="designation"][data-line="${ligne}"]`, 'Maçonnerie');
  await page.fill(`[data-field="quantite"][data-line="${ligne}"]`, '2');
  await page.fill(`[data-field="pu"][data-line="${ligne}"]`, '12,5');
  await page.evaluate(() => {
    window.__impressions = [];
    window.print = () => { window.__impressions.push({ titre: document.title, pages: document.querySelectorAll('#printView .pv-page').length }); };
  });
  await page.click('#btnSorties');
  await page.click('#menuSorties [data-ms="print"]');
  await page.waitForFunction(() => window.__impressions.length === 1);
  const imp = await page.evaluate(() => window.__impressions[0]);
  assert.equal(imp.titre, 'DEVIS_BATI-SUD_brouillon');
  assert.ok(imp.pages >= 1);
  assert.match(await page.textContent('#printView'), /Maçonnerie/);
  await page.close();
});
