// The editor as a new user meets it, through the real loader and the real
// local service: client documents asked for before the company is named,
// buildings kept together when a lot is renumbered, the lot tax-rate field,
// and the discount shown while a negative value is being typed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { nouveauContexte, ouvrirPage, creerCompte } from '../loader/outils.mjs';

let service, navigateur;
before(async () => { service = await demarrerService(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await service?.arreter(); });

async function nouveauDevisPour(email) {
  const compte = await creerCompte(service, { email, nom: 'Nouvel utilisateur', societe: 'Entreprise neuve' });
  const contexte = await nouveauContexte(navigateur, service, {
    jetons: compte.jetons, fauxApp: false, viewport: { width: 1440, height: 900 },
  });
  const page = await ouvrirPage(contexte, service);
  page.boites = [];
  page.on('dialog', (d) => { page.boites.push(d.type() + ':' + d.message()); d.accept(); });
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  return { page, contexte };
}

test('sans nom d\'entreprise, Sorties ▸ PDF ouvre « Mon entreprise » sur le devis, sans le fermer', async () => {
  const { page, contexte } = await nouveauDevisPour('neuf-pdf@defauts.fr');
  await page.fill('#sectionsContainer .section >> nth=0 >> [data-field="designation"] >> nth=0', 'Démolition')
    .catch(async () => {
      await page.click('#sectionsContainer .section >> nth=0 >> [data-action="addLine"]');
      await page.fill('#sectionsContainer .section >> nth=0 >> [data-field="designation"] >> nth=0', 'Démolition');
    });
  const courant = await page.evaluate(() => window.QUILVOR.courant.id);
  await page.click('#btnSorties');
  await page.click('#menuSorties [data-ms="print"]');
  await page.waitForSelector('#socOverlay');
  assert.equal(page.boites.length, 1, page.boites.join('\n'));
  assert.match(page.boites[0], /^alert:Renseignez d'abord votre entreprise/);
  assert.equal(await page.textContent('#socOverlay b'), '🏢 Mon entreprise');
  assert.equal(await page.evaluate(() => window.QUILVOR.courant && window.QUILVOR.courant.id), courant);
  assert.equal(await page.evaluate(() => document.getElementById('quilvor-ecrans').hidden), true);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('bâtiments, champ de taux et remise négative en cours de saisie', async () => {
  const { page, contexte } = await nouveauDevisPour('neuf-lots@defauts.fr');
  // Six lots, two buildings, lots 5 and 6 in "Bâtiment B".
  await page.evaluate(() => {
    const lots = [1, 2, 3, 4, 5, 6].map((n) => ({
      id: 's' + n, numero: n, titre: 'Lot ' + n, tvaRate: n === 2 ? '5,5' : (n === 3 ? '20' : ''), tvaMotif: '',
      blocId: n >= 5 ? 'bB' : 'bA',
      lignes: [{ id: 'l' + n, designation: 'Ouvrage ' + n, unite: 'u', quantite: '1', pu: '691,65', sousDetail: null }],
    }));
    window.QUILVOR_APP.loadFromData({
      schemaVersion: 5, sections: lots, multiBlocs: true, blocNumerotation: 'continue', remise: '0', tvaRate: '10',
      blocs: [{ id: 'bA', nom: 'Bâtiment A' }, { id: 'bB', nom: 'Bâtiment B' }],
    });
    window.QUILVOR_APP.renderAll();
  });
  const champ = page.locator('#sectionsContainer [data-role="sectionnumero"][data-sec="s1"]');
  await champ.fill('9');
  await champ.press('Tab');
  const ordre = await page.evaluate(() => {
    const r = [];
    for (const e of document.querySelectorAll('#sectionsContainer .bloc-head [data-role="blocnom"], #sectionsContainer .section')) {
      r.push(e.matches('input') ? e.value : e.querySelector('[data-role="sectionnumero"]').value);
    }
    return r;
  });
  assert.deepEqual(ordre, ['Bâtiment A', '2', '3', '4', '9', 'Bâtiment B', '5', '6']);
  const recap = await page.$$eval('#recapSections *', (l) => l.map((e) => e.textContent).filter((t) => /Sous-total Bâtiment/.test(t) && !/\n/.test(t)));
  assert.equal(new Set(recap).size, recap.length, recap.join(' | '));

  // The lot rate field shows its whole value.
  for (const sec of ['s2', 's3']) {
    const { vu, total } = await page.$eval(`#sectionsContainer [data-role="sectiontva"][data-sec="${sec}"]`,
      (e) => ({ vu: e.clientWidth, total: e.scrollWidth }));
    assert.ok(total <= vu, `${sec} : ${total} > ${vu}`);
  }

  // "-5" being typed: no surcharge shown, the discount applied is nil.
  await page.click('#remise');
  await page.fill('#remise', '');
  await page.keyboard.type('-5');
  assert.equal(await page.inputValue('#remise'), '-5');
  assert.equal((await page.textContent('#remiseMontant')).replace(/\s/g, ' '), '− 0,00 €');
  assert.equal(await page.isVisible('#totalHTApresRemiseRow'), false);
  await page.keyboard.press('Tab');
  assert.equal(await page.inputValue('#remise'), '0');
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});
