// The report's lists: each row's list is drawn with the choice it shows
// alone, and gets its other choices as the user comes to it, by keyboard or
// by mouse: what it shows, what it offers and what a choice does to the
// quote are those of a list drawn whole.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { preparerLotsDce } from './dce-essai.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const LISTE = (lot, ligne) => `#pdOverlay select.rd-choix[data-rd-lot="${lot}"][data-rd-ligne="${ligne}"]`;

// A tender of 40 lines from the catalogue's titles, with a line no article
// matches and one with a word more (a choice among several, or none).
async function importer(page) {
  await preparerLotsDce(page);
  await page.evaluate(() => new Promise((fin) => {
    window.confirm = () => true;
    const lots = window.__lotsDce(40);
    lots[0].articles[1].designation = 'Xylophone doré';
    lots[0].articles[2].designation += ' selon plans';
    // The loader tells a tender imported as an outcome of its own.
    try {
      Promise.resolve(window.QUILVOR_APP.loadFromData({ format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'Listes' }, lots })).catch(() => {});
    } catch {
      // the same, told at once
    }
    const voir = () => document.querySelectorAll('#pdOverlay select.rd-choix').length === 40;
    if (voir()) { fin(); return; }
    const o = new MutationObserver(() => { if (voir()) { o.disconnect(); fin(); } });
    o.observe(document.body, { childList: true, subtree: true });
  }));
}

// A list as the page holds it, and its line in the quote.
function lire(page, lot, ligne) {
  return page.$eval(LISTE(lot, ligne), (x, [lot, ligne]) => ({
    options: [...x.options].map((o) => [o.value, o.textContent]),
    valeur: x.value,
    montre: x.options[x.selectedIndex]?.textContent ?? null,
    dce: window.QUILVOR_APP.etat().sections[lot].lignes[ligne].dce,
    pu: window.QUILVOR_APP.etat().sections[lot].lignes[ligne].pu,
    rang: [x.closest('tr').querySelector('.rd-etat').textContent, x.closest('tr').querySelector('.rd-pu').textContent],
  }), [lot, ligne]);
}

// What a list drawn whole offers for its line: none first, the line's
// choice selected, then the candidates with their scores.
function offreEntiere(l) {
  assert.deepEqual(l.options[0], ['', '— aucun : prix à saisir —']);
  assert.ok(l.options.length >= 2 && l.options.length <= 8, JSON.stringify(l.options));
  for (const [, texte] of l.options.slice(1)) assert.match(texte, /\(.*\) — \d+ %$/);
  assert.equal(l.valeur, l.dce.mode === 'aucun' ? '' : l.dce.titre);
}

test('liste du rapport : au clavier et à la souris, les mêmes choix et le même devis qu\'une liste entière', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await importer(page);
  // Drawn, each list holds the choice it shows, and only that.
  const avant = [];
  for (let k = 0; k < 4; k++) avant.push(await lire(page, 0, k));
  for (const l of avant) {
    assert.equal(l.options.length, 1);
    assert.equal(l.valeur, l.dce.mode === 'aucun' ? '' : l.dce.titre);
  }
  assert.equal(avant[1].dce.mode, 'aucun');
  assert.equal(avant[1].montre, '— aucun : prix à saisir —');

  // By keyboard: the first list focused, Tab to the second, which then
  // offers every choice and shows the same; an arrow key chooses the next.
  await page.focus(LISTE(0, 0));
  const premiere = await lire(page, 0, 0);
  offreEntiere(premiere);
  assert.equal(premiere.montre, avant[0].montre);
  await page.keyboard.press('Tab');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.dataset.rdLot, document.activeElement.dataset.rdLigne]), ['0', '1']);
  const seconde = await lire(page, 0, 1);
  offreEntiere(seconde);
  assert.equal(seconde.montre, avant[1].montre);
  await page.keyboard.press('ArrowDown');
  await page.waitForFunction((s) => document.querySelector(s).closest('tr').querySelector('.rd-etat').textContent === 'choisi', LISTE(0, 1));
  const choisie = await lire(page, 0, 1);
  assert.deepEqual(choisie.dce, { mode: 'manuel', score: 1, titre: seconde.options[1][0] });
  assert.match(choisie.pu, /^\d+\.\d{2}$/);
  assert.equal(choisie.rang[1].replace(/\s/g, ''), choisie.pu.replace('.', ',') + '€');
  assert.deepEqual(choisie.options, seconde.options.map(([v, t]) => [v, t]));

  // By mouse: the pointer over the third list, which then offers every
  // choice; none chosen empties the line's price.
  await page.hover(LISTE(0, 2));
  const troisieme = await lire(page, 0, 2);
  offreEntiere(troisieme);
  assert.equal(troisieme.montre, avant[2].montre);
  await page.selectOption(LISTE(0, 2), '');
  const vide = await lire(page, 0, 2);
  assert.equal(vide.dce.mode, 'aucun');
  assert.equal(vide.pu, '');
  assert.deepEqual(vide.rang, ['à chiffrer', '—']);

  // Drawn again ("↻ Relancer" keeps the choices by hand), the lists hold
  // what they show alone again: the one chosen by keyboard shows its choice.
  await page.click('#rdRelancer');
  await page.waitForFunction(() => !window.QUILVOR_DCE_GLUE.fin() && document.querySelectorAll('#pdOverlay select.rd-choix').length === 40);
  const redessinee = await lire(page, 0, 1);
  assert.equal(redessinee.options.length, 1);
  assert.equal(redessinee.montre, seconde.options[1][1]);
  await page.hover(LISTE(0, 1));
  assert.deepEqual((await lire(page, 0, 1)).options, choisie.options.map(([v, t]) => [v, t]));
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
