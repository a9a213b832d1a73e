// The editor's start-up as the page shows it, and the print rule.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

test('démarrage : édition, lots proposés, bouton DCE, société, titre', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  assert.equal(await page.title(), 'QUILVOR ENTREPRISE');
  assert.equal(await page.textContent('#produitBadge'), 'ENTREPRISE');
  assert.equal(await page.$eval('#produitBadge', (e) => getComputedStyle(e).backgroundColor), 'rgb(192, 39, 45)');
  const options = await page.$$eval('#lotChoiceSelect option', (l) => l.map((o) => o.value));
  assert.equal(options.length, 21);
  assert.deepEqual([options[0], options[1], options[19], options[20]], ['', 'Installation de chantier', 'Finitions / réseaux / divers', '__custom__']);
  assert.deepEqual(await page.$$eval('#btnDCEImport', (l) => l.map((b) => b.previousElementSibling.id)), ['btnMetre']);
  assert.equal(await page.textContent('#fichierCourant'), '☁ Bâti Sud');
  assert.match(await page.getAttribute('#logoQuilvor', 'src'), /^data:image\/png;base64,/);
  // The blank quote of a new page: six lots, four instalments, no number.
  assert.equal(await page.$$eval('#sectionsContainer .section', (l) => l.length), 6);
  assert.equal(await page.inputValue('#devisNumero'), '');
  assert.equal(await page.inputValue('#devisStatut'), 'brouillon');
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('hors de France, le titre nomme le pays et sa devise', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_pays_v1: 'BE' } });
  assert.equal(await page.title(), 'QUILVOR ENTREPRISE — Belgique (EUR)');
  await page.close();
});

test('à l’impression, seul le conteneur d’impression apparaît', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.click('#btnSorties');
  await page.click('#menuSorties [data-ms="interne"]');
  await page.evaluate(() => {
    document.getElementById('printView').innerHTML = '<div class="pv-page">Devis imprimé</div>';
    const produit = document.createElement('div');
    produit.id = 'produitContainer';
    produit.textContent = 'fenêtre du module';
    document.body.appendChild(produit);
  });
  await page.emulateMedia({ media: 'print' });
  const visibles = await page.evaluate(() => [...document.body.children]
    .filter((e) => e.tagName !== 'SCRIPT' && getComputedStyle(e).display !== 'none').map((e) => e.id));
  assert.deepEqual(visibles, ['printView']);
  await page.emulateMedia({ media: 'screen' });
  assert.equal(await page.isVisible('#printView'), false);
  await page.close();
});

test('un objet très long sans espace reste dans l\'en-tête', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { courant: { id: 'q', version: null, verrouPris: false } });
  await page.evaluate(() => {
    window.QUILVOR_APP.loadFromData({ schemaVersion: 5, objet: 'é'.repeat(3000), sections: [] });
    window.QUILVOR_APP.majTitreFichier();
  });
  assert.match(await page.textContent('#fichierCourant'), /— éééé/);
  const { largeur, page: pleine } = await page.evaluate(() => ({
    largeur: document.getElementById('fichierCourant').getBoundingClientRect().right,
    page: document.documentElement.clientWidth,
  }));
  assert.ok(largeur <= pleine, `${largeur} > ${pleine}`);
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth), true);
  await page.close();
});
