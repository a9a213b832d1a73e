// The company's quote list against the local service: search, tabs,
// sorts, totals, pills, escaping, and the completion of missing amounts
// 25 quotes per pass.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import {
  nouveauContexte, ouvrirPage, creerCompte, inviterCollegue, seConnecter, api, documentDevis, ecrireDevis,
} from './outils.mjs';

let service, navigateur;
before(async () => { service = await demarrerService(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await service?.arreter(); });

const ligne = (designation, quantite, pu) => ({ id: crypto.randomUUID(), designation, unite: 'm2', quantite, pu });
const avecResume = (doc, totalHT) => ({ ...doc, resume: { totalHT, montantTVA: totalHT / 5, totalTTC: totalHT * 1.2, lignes: 1 } });
const numerosAffiches = (page) => page.locator('.qe-table-devis tbody tr td:first-child').allTextContents();

test('recherche, onglets, tris, totaux, pastilles et texte échappé', async () => {
  const admin = await creerCompte(service, { email: 'chef@liste.fr', nom: 'Chef', societe: 'Liste BTP' });
  const tmp = await inviterCollegue(service, admin, { email: 'collegue@liste.fr', nom: 'Camille' });
  const reponse = await fetch(service.cognitoEndpoint, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': 'AWSCognitoIdentityProviderService.InitiateAuth' },
    body: JSON.stringify({ ClientId: service.clientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: 'collegue@liste.fr', PASSWORD: tmp } }),
  }).then((r) => r.json());
  await fetch(service.cognitoEndpoint, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': 'AWSCognitoIdentityProviderService.RespondToAuthChallenge' },
    body: JSON.stringify({ ClientId: service.clientId, ChallengeName: 'NEW_PASSWORD_REQUIRED', Session: reponse.Session, ChallengeResponses: { USERNAME: 'collegue@liste.fr', NEW_PASSWORD: 'Collegue-2024-ok' } }),
  });
  const collegue = await seConnecter(service, 'collegue@liste.fr', 'Collegue-2024-ok');

  const ids = {};
  const poser = async (cle, doc, jetons = admin.jetons) => { ids[cle] = crypto.randomUUID(); await ecrireDevis(service, jetons, ids[cle], doc); };
  await poser('a', avecResume(documentDevis({ numero: '2024-10', client: 'DUPONT SA', objet: 'Extension', date: '2024-03-01', statut: 'accepte' }), 1000));
  await poser('b', avecResume(documentDevis({ numero: '2024-2', client: 'Martin', objet: 'O'.repeat(70), date: '2024-03-01', statut: 'envoye' }), 250.5));
  await poser('c', documentDevis({ numero: '2024-3', client: '<img src=x onerror=alert(1)>', objet: 'Toiture', date: '2024-01-15', statut: 'inconnu', lignes: [ligne('Charpente', '2', '300')] }));
  await poser('d', { schemaVersion: 5, devisNumero: '', clientNom: '', objet: 'Brouillon sans lots', dateDevis: '2024-02-01', statut: 'brouillon' });
  // Another user holds the lock of b; the signed-in user holds the lock of a.
  assert.equal((await api(service, collegue, 'POST', `/projets/${ids.b}/verrou`)).status < 300, true);
  assert.equal((await api(service, admin.jetons, 'POST', `/projets/${ids.a}/verrou`)).status < 300, true);

  const contexte = await nouveauContexte(navigateur, service, { jetons: admin.jetons });
  const page = await ouvrirPage(contexte, service);
  await page.waitForSelector('.qe-table-devis');
  // c has lines: its amounts are completed in the background by the editor's summary.
  await page.waitForSelector('.qe-table-devis td:has-text("600,00 €")');

  // Default sort: date latest first, then last save latest first (b saved after a).
  assert.deepEqual(await numerosAffiches(page), ['2024-2', '2024-10', 'BROUILLON', '2024-3']);
  const texte = await page.locator('.qe-table-devis').textContent();
  assert.match(texte, /<img src=x onerror=alert\(1\)>/);
  assert.equal(await page.locator('.qe-table-devis img').count(), 0);
  assert.match(texte, new RegExp('O{60}…'));
  assert.doesNotMatch(texte, /O{61}/);
  assert.match(texte, /01\/03\/2024/);
  assert.match(texte, /1\u202F000,00 €/);
  assert.match(texte, /250,50 €/);
  // The unknown status is shown and counted under the first one.
  const lignes = page.locator('.qe-table-devis tbody tr');
  assert.match(await lignes.nth(3).textContent(), /Brouillon/);
  assert.match(await lignes.nth(0).textContent(), /en cours d'édition par Camille/);
  assert.doesNotMatch(await lignes.nth(1).textContent(), /en cours d'édition/);
  assert.match(await lignes.nth(0).getAttribute('title'), /^Ouvrir le devis — modifié le \d\d\/\d\d\/\d{4} \d\d:\d\d par Chef$/);

  // Tabs count every entry of their status, whatever the search.
  const onglets = async () => (await page.locator('.qe-onglet').allTextContents()).map((t) => t.replace(/\s+/g, ' ').trim());
  assert.deepEqual(await onglets(), ['Tous 4', 'Brouillon 2', 'Finalisé 0', 'Envoyé 1', 'Accepté 1']);
  await page.fill('.qe-recherche', 'dupont');
  assert.deepEqual(await numerosAffiches(page), ['2024-10']);
  assert.deepEqual(await onglets(), ['Tous 4', 'Brouillon 2', 'Finalisé 0', 'Envoyé 1', 'Accepté 1']);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.role), 'recherche');
  await page.keyboard.type('x');
  assert.equal(await page.inputValue('.qe-recherche'), 'dupontx');
  await page.click('.qe-onglet:has-text("Accepté")');
  assert.equal(await page.locator('.qe-vide').textContent(), 'Aucun devis ne correspond à « dupontx » avec le statut « Accepté ».');
  await page.fill('.qe-recherche', '');
  await page.click('.qe-onglet:has-text("Tous")');

  // Sorts.
  await page.click('th:has-text("N° devis")');
  assert.equal(await page.locator('th.qe-triable').first().textContent(), 'N° devis ▾');
  assert.equal(await page.locator('th.qe-triable').first().getAttribute('title'), 'Trier par n° devis');
  assert.deepEqual(await numerosAffiches(page), ['BROUILLON', '2024-2', '2024-3', '2024-10']);
  await page.click('th:has-text("Montant HT")');
  assert.deepEqual((await numerosAffiches(page)).slice(0, 2), ['2024-10', '2024-3']);
  await page.click('th:has-text("Statut")');
  const parStatut = await numerosAffiches(page);
  assert.deepEqual(parStatut.slice(2), ['2024-2', '2024-10']);
  assert.deepEqual(parStatut.slice(0, 2).sort(), ['2024-3', 'BROUILLON']);
  await page.click('th:has-text("Client")');
  assert.deepEqual((await numerosAffiches(page)).slice(1), ['2024-3', '2024-10', '2024-2']);

  // Footer: d has no amount (the editor cannot compute it).
  const pied = await page.locator('.qe-liste-pied .qe-pied-gauche').textContent();
  assert.match(pied, /^4 devis · .* HT · .* TTC \(1 devis sans montant connu\)$/);
  await page.fill('.qe-recherche', '2024-1');
  assert.match(await page.locator('.qe-pied-gauche').textContent(), /^1 devis sur 4 · 1\u202F000,00 € HT · 1\u202F200,00 € TTC$/);

  // Narrow window: no VAT column, no right part of the footer.
  await page.setViewportSize({ width: 800, height: 700 });
  assert.equal(await page.locator('th.qe-col-tva').isVisible(), false);
  assert.equal(await page.locator('.qe-pied-droite').isVisible(), false);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('40 devis sans montant : 25 complétés à la première passe, le reste après « Actualiser »', async () => {
  const chef = await creerCompte(service, { email: 'chef@quarante.fr', nom: 'Chef', societe: 'Quarante' });
  for (let i = 0; i < 40; i++) {
    await ecrireDevis(service, chef.jetons, crypto.randomUUID(),
      documentDevis({ numero: `2024-${i + 1}`, client: `Client ${i + 1}`, lignes: [ligne('Enduit', '10', '12.5')] }));
  }
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons });
  const page = await ouvrirPage(contexte, service);
  const avecMontant = () => page.locator('.qe-table-devis tbody td:nth-child(6):has-text("125,00 €")').count();
  await page.waitForSelector('.qe-table-devis');
  await page.waitForFunction(() => document.querySelectorAll('.qe-table-devis tbody td:nth-child(6)').length === 40 &&
    [...document.querySelectorAll('.qe-table-devis tbody td:nth-child(6)')].filter((td) => td.textContent.includes('125,00')).length === 25);
  await page.waitForTimeout(300);
  assert.equal(await avecMontant(), 25);
  assert.match(await page.locator('.qe-pied-gauche').textContent(), /\(15 devis sans montant connu\)/);
  await page.click('text=⟳ Actualiser');
  await page.waitForFunction(() => [...document.querySelectorAll('.qe-table-devis tbody td:nth-child(6)')].filter((td) => td.textContent.includes('125,00')).length === 40);
  assert.match(await page.locator('.qe-pied-gauche').textContent(), /^40 devis · 5\u202F000,00 € HT · 6\u202F000,00 € TTC$/);
  await contexte.close();
});
