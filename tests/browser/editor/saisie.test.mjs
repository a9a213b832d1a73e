// Typing into the real page: lots, lines, totals, taxes, discount and
// schedule, as a user does it, and the bridge's document round trip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const NNBSP = '\u202f';
const champ = (sec, ligne, nom) => `[data-role="ligne"][data-sec="${sec}"][data-line="${ligne}"][data-field="${nom}"]`;

async function premierLot(page) {
  return page.$eval('#sectionsContainer .section', (s) => ({
    sec: s.dataset.sec, ligne: s.querySelector('tr[data-line]').dataset.line,
  }));
}

test('ajouter un lot, saisir quantité et prix : le total suit et le champ garde le focus', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.selectOption('#lotChoiceSelect', 'Peinture');
  await page.click('#btnAddSection');
  const titres = await page.$$eval('[data-role="sectiontitle"]', (l) => l.map((e) => e.value));
  assert.equal(titres.length, 7);
  assert.equal(titres[6], 'Peinture');
  assert.equal(await page.$eval('#lotChoiceSelect', (e) => e.value), '');

  const { sec, ligne } = await premierLot(page);
  await page.click(champ(sec, ligne, 'designation'));
  await page.keyboard.type('Peinture des façades <b>');
  await page.click(champ(sec, ligne, 'quantite'));
  await page.keyboard.type('2,5');
  await page.click(champ(sec, ligne, 'pu'));
  await page.keyboard.type('10');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.field), 'pu');
  assert.equal(await page.textContent(`[data-role="lignetotal"][data-line="${ligne}"]`), '25,00');
  assert.equal(await page.textContent(`[data-role="sectiontotal"][data-sec="${sec}"]`), '25,00 € HT');
  assert.equal(await page.textContent('#totalHT'), '25,00 €');
  assert.equal(await page.textContent('#montantTVA'), '2,50 €');
  assert.equal(await page.textContent('#totalTTC'), '27,50 €');
  // Keep typing: the caret stayed at the end of the field.
  await page.keyboard.type('00');
  assert.equal(await page.inputValue(champ(sec, ligne, 'pu')), '1000');
  assert.equal(await page.textContent('#totalHT'), `2${NNBSP}500,00 €`);
  // The designation is text, never markup.
  assert.equal(await page.$$eval('#sectionsContainer b', (l) => l.length), 0);
  const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.equal(etat.sections[0].lignes[0].quantite, '2,5');
  assert.equal(etat.sections[0].lignes[0].designation, 'Peinture des façades <b>');
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('une ligne chiffrée sans désignation est orange et hors du total', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const { sec, ligne } = await premierLot(page);
  await page.fill(champ(sec, ligne, 'quantite'), '3');
  await page.fill(champ(sec, ligne, 'pu'), '100');
  // The line shows its product, but neither the lot nor the quote counts it.
  assert.equal(await page.textContent(`[data-role="lignetotal"][data-line="${ligne}"]`), '300,00');
  assert.equal(await page.textContent(`[data-role="sectiontotal"][data-sec="${sec}"]`), '0,00 € HT');
  await page.click(`[data-action="addLine"][data-sec="${sec}"]`);
  const ligneOrange = await page.$eval(`tr[data-line="${ligne}"]`, (tr) => ({
    classe: tr.className, fond: getComputedStyle(tr).backgroundColor,
    placeholder: tr.querySelector('[data-field="designation"]').placeholder,
    numero: tr.cells[0].textContent,
  }));
  assert.equal(ligneOrange.classe, 'ligne-incomplete');
  assert.equal(ligneOrange.fond, 'rgb(253, 240, 227)');
  assert.equal(ligneOrange.placeholder, '⚠ Désignation obligatoire — sinon la ligne est exclue du devis');
  assert.equal(ligneOrange.numero, '');
  assert.match(await page.textContent(`.section[data-sec="${sec}"] .alerte-incompletes`), /^⚠ 1 ligne\(s\) ont un prix mais pas de désignation/);
  assert.equal(await page.textContent('#totalHT'), '0,00 €');
  // An unreadable quantity is marked.
  await page.fill(champ(sec, ligne, 'quantite'), '3x');
  assert.equal(await page.$eval(champ(sec, ligne, 'quantite'), (e) => e.classList.contains('saisie-invalide')), true);
  await page.close();
});

test('deux taux de TVA donnent le détail par taux ; la remise est bornée', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const lots = await page.$$eval('#sectionsContainer .section', (l) => l.slice(0, 2).map((s) => ({
    sec: s.dataset.sec, ligne: s.querySelector('tr[data-line]').dataset.line,
  })));
  for (const [i, { sec, ligne }] of lots.entries()) {
    await page.fill(champ(sec, ligne, 'designation'), 'Ouvrage ' + (i + 1));
    await page.fill(champ(sec, ligne, 'quantite'), '1');
    await page.fill(champ(sec, ligne, 'pu'), '100');
  }
  assert.equal(await page.textContent('#tvaParTauxDetail'), '');
  await page.fill(`[data-role="sectiontva"][data-sec="${lots[1].sec}"]`, '20');
  await page.press(`[data-role="sectiontva"][data-sec="${lots[1].sec}"]`, 'Tab');
  const detail = await page.$$eval('#tvaParTauxDetail div', (l) => l.map((e) => e.textContent));
  assert.deepEqual(detail, ['• TVA (10 %) : 10,00 €', '• TVA (20 %) : 20,00 €']);
  assert.match(await page.textContent('#tvaParTauxDetail'), /^Ce devis comporte des lots à taux de TVA différents :/);
  assert.equal(await page.textContent('#montantTVA'), '30,00 €');

  // Discount: 150 is marked while typing and applies 100 %, the value kept
  // on leaving (never more than the total); leaving sets 100.
  assert.equal(await page.isVisible('#totalHTApresRemiseRow'), false);
  await page.fill('#remise', '150');
  assert.equal(await page.$eval('#remise', (e) => e.classList.contains('saisie-invalide')), true);
  assert.equal(await page.getAttribute('#remise', 'title'), 'La remise doit etre un pourcentage compris entre 0 et 100.');
  assert.equal(await page.textContent('#remiseMontant'), '− 200,00 €');
  await page.press('#remise', 'Tab');
  assert.equal(await page.inputValue('#remise'), '100');
  assert.equal(await page.$eval('#remise', (e) => e.classList.contains('saisie-invalide')), false);
  await page.fill('#remise', '12,5');
  await page.press('#remise', 'Tab');
  assert.equal(await page.inputValue('#remise'), '12,5');
  assert.equal(await page.isVisible('#totalHTApresRemiseRow'), true);
  assert.equal(await page.textContent('#totalHTApresRemise'), '175,00 €');
  await page.close();
});

test('échéancier : 30/30 en rouge, la saisie garde le focus', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  assert.equal(await page.textContent('#echeanceTotalMsg'), 'Total échéancier : 100%');
  assert.equal(await page.$eval('#echeanceTotalMsg', (e) => e.style.color), 'rgb(42, 122, 42)');
  for (let i = 0; i < 2; i++) await page.click('#echeancesContainer .echeance-row:last-child [data-action="removeEcheance"]');
  assert.equal(await page.textContent('#echeanceTotalMsg'), 'Total échéancier : 60% (doit faire 100%)');
  assert.equal(await page.$eval('#echeanceTotalMsg', (e) => e.style.color), 'rgb(187, 51, 51)');
  // Typing "30" in a percentage: the focus stays between the keystrokes.
  await page.click('#echeancesContainer [data-role="echpct"]', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.keyboard.type('3');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.role), 'echpct');
  await page.keyboard.type('0');
  assert.equal(await page.inputValue('#echeancesContainer [data-role="echpct"]'), '30');
  await page.close();
});

test('passerelle : statuts en copies, aller-retour du document, fichier non conforme refusé', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const statuts = await page.evaluate(() => {
    const a = window.QUILVOR_APP.statuts();
    a[0].libelle = 'modifié';
    return [a.length, window.QUILVOR_APP.statuts()[0].libelle];
  });
  assert.deepEqual(statuts, [4, 'Brouillon']);

  const cles = await page.evaluate(() => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    doc.clientNom = 'Syndic Horizon';
    app.loadFromData(doc);
    const relu = app.serializeState();
    return { cles: Object.keys(relu), identique: JSON.stringify(relu) === JSON.stringify(doc), champ: document.getElementById('clientNom').value };
  });
  assert.equal(cles.cles.length, 31);
  assert.deepEqual(cles.cles.slice(0, 5), ['schemaVersion', 'appVersion', 'pays', 'devise', 'devisNumero']);
  assert.equal(cles.cles[30], 'metreIA');
  assert.equal(cles.identique, true);
  assert.equal(cles.champ, 'Syndic Horizon');
  const refus = await page.evaluate(() => { try { window.QUILVOR_APP.loadFromData(null); return null; } catch (e) { return e.message; } });
  assert.ok(refus);

  // A chosen .json that is not a record is refused with the usual message.
  const messages = [];
  page.on('dialog', (d) => { messages.push(d.message()); d.dismiss(); });
  for (const [nom, contenu] of [['nul.json', 'null'], ['casse.json', '{"a":']]) {
    const boite = page.waitForEvent('dialog', { timeout: 10000 });
    await page.setInputFiles('#fileInput', { name: nom, mimeType: 'application/json', buffer: Buffer.from(contenu) });
    await boite;
  }
  // The file's name is isolated (U+2068 … U+2069) so that its own direction marks cannot reorder the sentence.
  assert.deepEqual(messages, ['« \u2068nul.json\u2069 » n\'est pas un fichier de devis QUILVOR lisible.',
    '« \u2068casse.json\u2069 » n\'est pas un fichier de devis QUILVOR lisible.']);
  assert.deepEqual(await page.evaluate(() => window.__appels.filter((a) => a[0] === 'importerFichiers')), []);
  await page.close();
});

test('frappe dans un devis à bâtiments : seules les lignes du récapitulatif qui changent sont réécrites, mêmes chiffres qu\'un rendu complet', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.evaluate(() => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    const lignes = (s) => [1, 2, 3].map((l) => ({ id: `l${s}${l}`, designation: `Ouvrage ${s}.${l}`, unite: 'm²',
      quantite: `${l},5`, pu: '10', sousDetail: null }));
    doc.multiBlocs = true;
    doc.blocs = [{ id: 'bA', nom: 'Bâtiment A' }, { id: 'bB', nom: 'Bâtiment B' }];
    doc.sections = [1, 2, 3, 4].map((s) => ({ id: `s${s}`, numero: s, titre: `Lot ${s}`, tvaRate: s === 4 ? '5,5' : null,
      tvaMotif: '', blocId: s <= 2 ? 'bA' : 'bB', lignes: lignes(s) }));
    app.loadFromData(doc);
    // Every row of the recap and of the tax by rate marked: a row rewritten
    // loses its mark.
    for (const r of document.querySelectorAll('#recapSections > div, #tvaParTauxDetail > div')) r.__marque = true;
  });
  const parTaux = () => page.$$eval('#tvaParTauxDetail > div', (l) => l.map((r) => [r.textContent, r.__marque === true]));
  assert.deepEqual(await parTaux(), [['• TVA (5,5 %) : 4,13 €', true], ['• TVA (10 %) : 22,50 €', true]]);
  const recap = () => page.$$eval('#recapSections > div', (l) => l.map((r) => [r.textContent, r.__marque === true]));
  const avant = await recap();
  assert.deepEqual(avant.map((r) => r[0]), ['Bâtiment A', 'Lot 1 — Lot 1 (TVA 10 %)75,00 €', 'Lot 2 — Lot 2 (TVA 10 %)75,00 €',
    'Sous-total Bâtiment A150,00 €', 'Bâtiment B', 'Lot 3 — Lot 3 (TVA 10 %)75,00 €', 'Lot 4 — Lot 4 (TVA 5,5 %)75,00 €',
    'Sous-total Bâtiment B150,00 €']);

  await page.click(champ('s3', 'l32', 'quantite'));
  await page.keyboard.type('7');
  assert.equal(await page.textContent('[data-role="lignetotal"][data-line="l32"]'), '25,70');
  assert.equal(await page.textContent('[data-role="sectiontotal"][data-sec="s3"]'), '75,70 € HT');
  assert.equal(await page.textContent('#totalHT'), '300,70 €');
  const apres = await recap();
  // Lot 3's row and building B's subtotal show the new amounts, in place.
  assert.equal(apres[5][0], 'Lot 3 — Lot 3 (TVA 10 %)75,70 €');
  assert.equal(apres[7][0], 'Sous-total Bâtiment B150,70 €');
  assert.deepEqual(apres.map((r, i) => r[0] === avant[i][0]), [true, true, true, true, true, false, true, false]);
  assert.ok(apres.every((r) => r[1]), 'une ligne du récapitulatif a été réécrite');
  // The tax of the 10 % rate follows, its line written in place.
  assert.deepEqual(await parTaux(), [['• TVA (5,5 %) : 4,13 €', true], ['• TVA (10 %) : 22,57 €', true]]);

  // A lot title typed: its label follows, in place.
  await page.click('[data-role="sectiontitle"][data-sec="s1"]');
  await page.keyboard.type(' bis');
  const titres = await recap();
  assert.equal(titres[1][0], 'Lot 1 — Lot 1 bis (TVA 10 %)75,00 €');
  assert.ok(titres.every((r) => r[1]));

  // After a discount typed, a full redraw shows exactly the same.
  await page.click('#remise');
  await page.keyboard.type('3,5');
  const lire = () => page.evaluate(() => ['totalHT', 'montantTVA', 'totalTTC', 'remiseMontant', 'totalHTApresRemise',
    'recapSections', 'tvaParTauxDetail', 'echeancesContainer']
    .map((id) => document.getElementById(id).innerHTML)
    .concat([...document.querySelectorAll('[data-role="sectiontotal"], [data-role="lignetotal"]')].map((e) => e.textContent)));
  const affiches = await lire();
  assert.equal(affiches[2], '315,95 €');
  await page.evaluate(() => window.QUILVOR_APP.renderAll());
  assert.deepEqual(await lire(), affiches);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
