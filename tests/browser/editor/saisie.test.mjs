// Typing into the real page: lots, lines, totals, taxes, discount and
// schedule, as a user does it, and the bridge's document round trip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from './support/page-editeur.mjs';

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
    await page.setInputFiles('#fileInput', { name: nom, mimeType: 'application/json', buffer: Buffer.from(contenu) });
    await page.waitForFunction((n) => n, messages.length + 1, { timeout: 5000 }).catch(() => {});
    await page.waitForTimeout(100);
  }
  assert.deepEqual(messages, ['« nul.json » n\'est pas un fichier de devis QUILVOR lisible.',
    '« casse.json » n\'est pas un fichier de devis QUILVOR lisible.']);
  assert.deepEqual(await page.evaluate(() => window.__appels.filter((a) => a[0] === 'importerFichiers')), []);
  await page.close();
});
