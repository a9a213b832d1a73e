// The situations window on a long quote (2,000 lines, 60 situations: as many
// progress entries as a quote may hold): its table draws the rows near the
// view only, scrolls to the last line, reaches the next line's entry by
// Tab beyond the rows first drawn, and an entry rewrites its row, its lot's
// subtotal and the totals in place.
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
const LOTS = 20;
const LIGNES = 100;

// The rows of the table on the page, and the ids of the lines among them.
const rangs = (page) => page.evaluate(() => ({
  tous: document.querySelectorAll('#sitTableWrap tbody tr').length,
  lignes: [...document.querySelectorAll('#sitTableWrap tr[data-sit-ligne]')].map((t) => t.dataset.sitLigne),
}));

test('2 000 lignes, 60 situations : lignes dessinées près de la vue, atteintes au défilement et au clavier, saisie récrite sur place', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
    devisSituations({ lots: LOTS, lignesParLot: LIGNES, situations: 60 }));
  await page.click('#btnSituations');
  await page.waitForSelector('#sitOverlay #sitNet', { timeout: 60000 });
  await page.click('[data-sit-onglet="sit60"]');
  await page.waitForFunction(() => /n°60$/.test(document.getElementById('sitEnregistrer')?.textContent ?? ''));
  // A few screens of rows are on the page, the first lines in order; the
  // box scrolls over the whole table.
  let r = await rangs(page);
  assert.ok(r.tous < 400, `${r.tous} rangées`);
  assert.deepEqual(r.lignes.slice(0, 3), ['l0_0', 'l0_1', 'l0_2']);
  const hauteur = await page.$eval('#sitTableWrap', (w) => w.scrollHeight);
  assert.ok(hauteur > 2000 * 20, String(hauteur));

  // The body and rows are marked to see whether an entry draws them again.
  await page.evaluate(() => {
    document.querySelector('#sitTableWrap tbody').__essai = 'corps';
    document.querySelector('[data-sit-ligne="l0_1"]').__essai = 'voisine';
    document.querySelector('[data-sit-ligne="l0_0"]').__essai = 'ligne';
  });
  // One line back to 99 of 100 units: its amount, its progress, its lot's
  // subtotal and the net to pay follow.
  const netAvant = await page.textContent('#sitNet td:last-child');
  await page.fill('[data-sit-val="l0_0"]', '99');
  await page.press('[data-sit-val="l0_0"]', 'Tab');
  await page.waitForFunction((avant) => document.querySelector('#sitNet td:last-child').textContent !== avant, netAvant);
  const apres = await page.evaluate(() => ({
    corps: document.querySelector('#sitTableWrap tbody').__essai,
    voisine: document.querySelector('[data-sit-ligne="l0_1"]').__essai,
    ligne: document.querySelector('[data-sit-ligne="l0_0"]').__essai,
    montant: document.querySelector('[data-sit-ligne="l0_0"] td:last-child').textContent,
    avancement: document.querySelector('[data-sit-ligne="l0_0"] td:nth-child(9)').textContent,
    focus: document.activeElement?.closest('tr')?.dataset.sitLigne ?? document.activeElement?.tagName,
  }));
  assert.deepEqual({ ...apres, montant: normer(apres.montant), avancement: normer(apres.avancement) }, {
    corps: 'corps', voisine: 'voisine', ligne: 'ligne', montant: '990,00 €', avancement: '99,00 %', focus: 'l0_1',
  });
  // The lot's subtotal, 100 lines below, once the view comes near it.
  await page.$eval('#sitTableWrap', (w) => { w.scrollTop = 2000; });
  await page.waitForSelector('#sitTableWrap tr.sit-soustotal');
  assert.equal(normer(await page.textContent('#sitTableWrap tr.sit-soustotal td:last-child')), '99 990,00 €');

  // Scrolled to its end: the last lines, the last lot's subtotal.
  await page.$eval('#sitTableWrap', (w) => { w.scrollTop = w.scrollHeight; });
  await page.waitForSelector('#sitTableWrap tr[data-sit-ligne="l19_99"]');
  r = await rangs(page);
  assert.ok(r.tous < 400, `${r.tous} rangées`);
  assert.equal(r.lignes.at(-1), 'l19_99');
  assert.ok(!r.lignes.includes('l0_0'));
  assert.match(normer(await page.textContent('#sitTableWrap tbody tr:nth-last-child(2)')), /Sous-total.*Lot 20.*100 000,00 €/);

  // Back to the top.
  await page.$eval('#sitTableWrap', (w) => { w.scrollTop = 0; });
  await page.waitForSelector('#sitTableWrap tr[data-sit-ligne="l0_0"]');
  assert.ok((await rangs(page)).tous < 400);

  // By keyboard beyond the rows first drawn: the last entry on the page
  // takes the focus (and comes into view), the rows after it come, and Tab
  // (entry, "Qté", "Cumul") reaches the next line's entry.
  for (let tour = 0; tour < 3; tour++) {
    const derniere = (await rangs(page)).lignes.at(-1);
    await page.focus(`[data-sit-val="${derniere}"]`);
    const [k, i] = derniere.slice(1).split('_').map(Number);
    const suivante = i + 1 < LIGNES ? `l${k}_${i + 1}` : `l${k + 1}_0`;
    await page.waitForSelector(`[data-sit-val="${suivante}"]`);
    for (let t = 0; t < 3; t++) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.sitVal), suivante);
  }
  assert.ok((await rangs(page)).tous < 400);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
