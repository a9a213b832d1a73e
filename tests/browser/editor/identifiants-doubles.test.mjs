// A stored quote whose lots and lines share identifiers (a colleague's, an
// import): opened from the list, every row gets its own, the status line
// says so once, and typing, a price or × on one row touches that row only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api, ecrireDevis } from '../loader/outils.mjs';

let service, navigateur;
before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
});

const etat = (page) => page.evaluate(() => window.QUILVOR_APP.etat());

test('identifiants en double : renumérotés à l\'ouverture, chaque ligne garde ses saisies', async () => {
  const chef = await creerCompte(service, { email: 'doubles@essai.fr', nom: 'Chef', societe: 'Doubles BTP' });
  await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  const ligne = (designation, pu) => ({ id: 'id2', designation, unite: 'u', quantite: '1', pu, sousDetail: null });
  const doc = {
    schemaVersion: 5, pays: 'FR', devise: 'EUR', devisNumero: 'D-1', dateDevis: '2026-01-05', statut: 'brouillon',
    sections: [
      { id: 'id1', numero: 1, titre: 'Lot A', tvaRate: null, tvaMotif: '', blocId: null, lignes: [ligne('Première', '10'), ligne('Seconde', '20')] },
      { id: 'id1', numero: 2, titre: 'Lot B', tvaRate: null, tvaMotif: '', blocId: null, lignes: [ligne('Troisième', '30')] },
    ],
  };
  const id = crypto.randomUUID();
  await ecrireDevis(service, chef.jetons, id, doc);
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 } });
  const page = await ouvrirPage(contexte, service);
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
  await page.waitForSelector(`tr[data-id="${id}"]`, { timeout: 60000 });
  await page.click(`tr[data-id="${id}"]`);
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x
    && document.getElementById('quilvor-ecrans').hidden, id);
  await page.waitForFunction(() => document.querySelectorAll('#sectionsContainer tr[data-line]').length === 3);
  assert.equal(await page.textContent('#saveMsg'), 'Devis ouvert — Identifiants en double : 3 lot(s) ou ligne(s) '
    + 'renuméroté(s), le premier de chaque identifiant garde le sien.');

  let s = await etat(page);
  const ids = s.sections.flatMap((l) => [l.id, ...l.lignes.map((x) => x.id)]);
  assert.equal(new Set(ids).size, ids.length);
  const designations = page.locator('#sectionsContainer [data-field="designation"]');
  const prix = page.locator('#sectionsContainer [data-field="pu"]');
  await designations.nth(1).fill('Seconde modifiée');
  await prix.nth(2).fill('33');
  s = await etat(page);
  const lignes = s.sections.flatMap((l) => l.lignes);
  assert.deepEqual(lignes.map((l) => [l.designation, l.pu]), [['Première', '10'], ['Seconde modifiée', '20'], ['Troisième', '33']]);
  // × on the third row deletes that row.
  await page.locator('#sectionsContainer tr[data-line]').nth(2).locator('[data-action="removeLine"]').click();
  await page.waitForFunction(() => document.querySelectorAll('#sectionsContainer tr[data-line]').length === 2);
  s = await etat(page);
  assert.deepEqual(s.sections.flatMap((l) => l.lignes).map((l) => l.designation), ['Première', 'Seconde modifiée']);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});
