// The situations window with as many situations as a quote may hold (200):
// it opens on the next draft, shows the tab of every situation, and the
// last one's totals deduct each lot's highest earlier cumul (the one before
// progress fell), not the previous situation's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { devisSituations } from '../../support/devis-situations.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const normer = (t) => t.replace(/[\u202f\u00a0]/g, ' ');

test('200 situations : la fenêtre s\'ouvre et la dernière déduit le plus haut cumul antérieur de chaque lot', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  const boites = [];
  page.on('dialog', (d) => { boites.push(d.message()); d.accept(); });
  // 20 lots of 20 lines: 400 000,00 HT in all.
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
    devisSituations({ lots: 20, lignesParLot: 20, situations: 200 }));
  await page.click('#btnSituations');
  await page.waitForSelector('#sitOverlay #sitNet', { timeout: 60000 });
  assert.deepEqual(boites, []);
  assert.equal(await page.locator('[data-sit-onglet]').count(), 200);
  // The draft n°201 takes up where n°200 ended: every line complete, nothing to bill.
  assert.equal(await page.textContent('#sitEnregistrer'), 'Enregistrer la situation n°201');
  // The table draws the rows near its view: the last line is reached by scrolling.
  await page.$eval('#sitTableWrap', (w) => { w.scrollTop = w.scrollHeight; });
  assert.equal(await page.inputValue('[data-sit-val="l19_19"]'), '100');
  assert.equal(normer(await page.textContent('#sitNet td:last-child')), '0,00 €');

  await page.click('[data-sit-onglet="sit200"]');
  await page.waitForFunction(() => /n°200$/.test(document.getElementById('sitEnregistrer')?.textContent ?? ''));
  await page.$eval('#sitTableWrap', (w) => { w.scrollTop = 0; });
  // Each lot: 20 000,00 cumulated, 19 800,00 already billed at n°198 (n°199
  // fell to 10 000,00): 200,00 a lot, 4 000,00 HT, 4 800,00 TTC, 5 % retained.
  const totaux = normer(await page.textContent('.sit-totaux'));
  assert.match(totaux, /400 000,00 €/);
  assert.match(totaux, /4 800,00 €/);
  assert.equal(normer(await page.textContent('#sitNet td:last-child')), '4 560,00 €');
  // The line of the previous situation shows the fall.
  assert.equal(normer(await page.textContent('[data-sit-ligne="l0_0"] td:nth-child(5)')), '50,00');

  // An edit is computed on the chain kept: one line back to 99 bills 1,00 × 10 less.
  await page.fill('[data-sit-val="l0_0"]', '99');
  await page.press('[data-sit-val="l0_0"]', 'Tab');
  await page.waitForFunction(() => document.querySelector('#sitNet td:last-child').textContent.replace(/[\u202f\u00a0]/g, ' ') !== '4 560,00 €');
  // Lot 1: 19 990,00 cumulated, 190,00 billed: 3 990,00 HT, 4 788,00 TTC, 239,40 retained.
  assert.equal(normer(await page.textContent('#sitNet td:last-child')), '4 548,60 €');
});
