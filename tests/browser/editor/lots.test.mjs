// Lot controls in the real page: rename list, article library search,
// buildings and their count.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

test('renommer par la liste, chercher dans la bibliothèque sans perdre le focus', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const sec = await page.$eval('#sectionsContainer .section', (s) => s.dataset.sec);
  await page.click(`[data-action="toggleRename"][data-sec="${sec}"]`);
  // The empty first entry does nothing.
  await page.selectOption(`select[data-action="renameSection"][data-sec="${sec}"]`, '');
  assert.equal(await page.isVisible(`select[data-action="renameSection"][data-sec="${sec}"]`), true);
  await page.selectOption(`select[data-action="renameSection"][data-sec="${sec}"]`, 'Charpente');
  assert.equal(await page.inputValue(`[data-role="sectiontitle"][data-sec="${sec}"]`), 'Charpente');
  assert.equal(await page.$$eval('select[data-action="renameSection"]', (l) => l.length), 0);
  assert.match(await page.textContent('#recapSections'), /Lot 1 — Charpente/);

  await page.click(`[data-action="toggleLibrary"][data-sec="${sec}"]`);
  await page.click('#librarySearchInput');
  await page.keyboard.type('béton');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'librarySearchInput');
  assert.equal(await page.inputValue('#librarySearchInput'), 'béton');
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().librarySearch), 'béton');
  assert.match(await page.textContent(`.section[data-sec="${sec}"] .lib-panel`), /recherche sur tous les lots/);
  // Closing the library empties the search.
  await page.click(`[data-action="toggleLibrary"][data-sec="${sec}"]`);
  assert.equal(await page.$$eval('.lib-panel', (l) => l.length), 0);
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().librarySearch), '');
  await page.close();
});

test('bâtiments : de 3 à 1, question pour C puis pour B', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.check('#multiBlocsCheck');
  assert.equal(await page.isVisible('#nbBlocsZone'), true);
  await page.fill('#nbBlocsInput', '3');
  await page.press('#nbBlocsInput', 'Tab');
  assert.equal(await page.$$eval('.bloc-head', (l) => l.length), 1);  // every lot still in A
  // One lot to C, one to B: B and C both hold lots.
  let secs = await page.$$eval('#sectionsContainer .section', (l) => l.map((s) => s.dataset.sec));
  const blocs = await page.evaluate(() => window.QUILVOR_APP.etat().blocs.map((b) => b.id));
  await page.selectOption(`[data-role="sectionbloc"][data-sec="${secs[0]}"]`, blocs[2]);
  secs = await page.$$eval('#sectionsContainer .section', (l) => l.map((s) => s.dataset.sec));
  await page.selectOption(`[data-role="sectionbloc"][data-sec="${secs[0]}"]`, blocs[1]);
  assert.equal(await page.$$eval('.bloc-head', (l) => l.length), 3);

  const questions = [];
  const reponses = [false];
  page.on('dialog', (d) => { questions.push(d.message()); (reponses.shift() ? d.accept() : d.dismiss()); });
  await page.fill('#nbBlocsInput', '1');
  await page.press('#nbBlocsInput', 'Tab');
  assert.equal(questions.length, 1);
  assert.match(questions[0], /^Le bâtiment « Bâtiment C » contient encore 1 lot\(s\)\. Les déplacer vers le bâtiment précédent \?$/);
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().blocs.length), 3);
  reponses.push(true, false);
  await page.fill('#nbBlocsInput', '1');
  await page.press('#nbBlocsInput', 'Tab');
  assert.equal(questions.length, 3);
  assert.match(questions[2], /^Le bâtiment « Bâtiment B » contient encore 2 lot\(s\)/);
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().blocs.length), 2);
  assert.equal(await page.inputValue('#nbBlocsInput'), '2');
  await page.close();
});

test('bâtiments : un bâtiment créé depuis le sélecteur d\'un lot est compté dans le nombre de blocs', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.check('#multiBlocsCheck');
  await page.fill('#nbBlocsInput', '2');
  await page.press('#nbBlocsInput', 'Tab');
  page.on('dialog', (d) => d.accept('Annexe'));
  const sec = await page.$eval('#sectionsContainer .section', (s) => s.dataset.sec);
  await page.selectOption(`[data-role="sectionbloc"][data-sec="${sec}"]`, '__nouveau__');
  assert.deepEqual(await page.evaluate(() => window.QUILVOR_APP.etat().blocs.map((b) => b.nom)),
    ['Bâtiment A', 'Bâtiment B', 'Annexe']);
  assert.equal(await page.inputValue('#nbBlocsInput'), '3');
  // Deleting a building from its band updates the count as well.
  const blocs = await page.evaluate(() => window.QUILVOR_APP.etat().blocs.map((b) => b.id));
  await page.click(`[data-action="removeBloc"][data-bloc="${blocs[2]}"]`);
  assert.equal(await page.inputValue('#nbBlocsInput'), '2');
  await page.close();
});
