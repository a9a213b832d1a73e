// The price-request window on a site of 105 supplies: its materials table
// draws the lines near its view only, reaches the last one by scrolling,
// and a tick says the new count without drawing the table again (the rows
// keep their fields, what is typed in them and the focus). A new request
// takes the site's figures as they are when the needs box shows older ones.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { devis200, devisChantier } from './devis-besoins.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// Lines the table's box shows at most (340 px of rows of 26 px,
// needs/ecran_commandes.h): drawn with the window, the rest after.
const LIGNES_VUES = 14;

test('demande de prix de 105 fournitures : lignes près de la vue, coche sans redessin du tableau', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devis200());
  // What the opening's task leaves (a mutation observer runs at its end):
  // the rows that fill the box's view, no more.
  const ouverture = await page.evaluate(() => new Promise((fin) => {
    const o = new MutationObserver(() => {
      const wrap = document.getElementById('cmdTableWrap');
      if (!wrap) return;
      o.disconnect();
      const rangs = wrap.querySelectorAll('tr[data-cmd-ligne]');
      const bas = rangs.length ? rangs[rangs.length - 1].getBoundingClientRect().bottom : 0;
      fin({ dessinees: rangs.length, vueRemplie: bas >= wrap.getBoundingClientRect().bottom - 1 });
    });
    o.observe(document.getElementById('commandesContainer'), { childList: true, subtree: true });
    document.getElementById('btnCommandes').click();
  }));
  assert.ok(ouverture.dessinees > 0 && ouverture.dessinees <= LIGNES_VUES, `${ouverture.dessinees} lignes à l'ouverture`);
  assert.ok(ouverture.vueRemplie, 'la vue du tableau remplie');
  // The rows below the view follow without a scroll.
  await page.waitForSelector('[data-cmd-ligne="40"]', { state: 'attached' });
  assert.equal(await page.textContent('#cmdCompte'), '0 matériau(x) sélectionné(s) sur 105.');

  // A tick and a quantity typed in the next line: the count follows, the
  // table and its rows stay the same elements, the typed text stays.
  await page.evaluate(() => { document.querySelector('#cmdTableWrap tbody').__essai = 'corps'; });
  await page.fill('[data-cmd-qte="1"]', '12,5');
  await page.check('[data-cmd-inclus="0"]');
  await page.waitForFunction(() => document.getElementById('cmdCompte').textContent.startsWith('1 '));
  assert.equal(await page.evaluate(() => document.querySelector('#cmdTableWrap tbody').__essai), 'corps');
  assert.equal(await page.inputValue('[data-cmd-qte="1"]'), '12,5');

  // Scrolled to its end: the last supply; back to the top, the tick and the
  // quantity kept.
  await page.$eval('#cmdTableWrap', (w) => { w.scrollTop = w.scrollHeight; });
  await page.waitForSelector('[data-cmd-ligne="104"]');
  assert.ok(await page.locator('[data-cmd-ligne="0"]').count() === 0);
  await page.$eval('#cmdTableWrap', (w) => { w.scrollTop = 0; });
  await page.waitForSelector('[data-cmd-ligne="0"]');
  assert.equal(await page.isChecked('[data-cmd-inclus="0"]'), true);
  assert.equal(await page.inputValue('[data-cmd-qte="1"]'), '12,5');
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('nouvelle demande : les quantités du devis tel qu\'il est, quand la boîte des besoins en montre d\'anciennes', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devisChantier());
  const boite = page.locator('#besoinsContainer');
  await boite.locator('.bs-cartes').waitFor();
  // The slab from 25 to 35 m²: typing leaves the box as it was.
  await page.fill('[data-role="ligne"][data-line="l2"][data-field="quantite"]', '35');
  assert.match((await boite.textContent()).replace(/\u202f/g, ' '), /Mortier bâtard\s*25,00 sac/);
  await page.click('#btnCommandes');
  await page.waitForSelector('#cmdOverlay');
  const qte = (designation) => page.locator('#cmdTableWrap tbody tr[data-cmd-ligne]', { hasText: designation })
    .locator('[data-cmd-qte]').inputValue();
  assert.equal(await qte('Mortier bâtard'), '56');  // 21 + 35
  assert.equal(await qte('Treillis soudé'), '38.5');  // 35 x 1.1
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
