// A full drawing of a large quote asked while its lots are still being drawn
// a few at a time (an action in the first moments after opening it): the
// lots the pending drawing had yet to draw come light, as it would have
// drawn them, never as fields that the page then puts to sleep one by one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const LOTS = 80;
const LIGNES = 20;

const images = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50)))));

test('dessin complet pendant le dessin progressif : les lots loin arrivent légers, et le devis est le même', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  // Every text field that leaves the lots from now on: a field put to sleep
  // is replaced by its light form.
  await page.evaluate(() => {
    window.__champsEndormis = 0;
    new MutationObserver((changements) => {
      for (const c of changements) {
        for (const n of c.removedNodes) if (n.nodeType === 1 && n.tagName === 'INPUT' && n.type === 'text') window.__champsEndormis++;
      }
    }).observe(document.getElementById('sectionsContainer'), { childList: true, subtree: true });
  });
  // The quote opened, then a full drawing in the same task: the opening
  // has drawn its first screen and left the rest for the next frames.
  const lotsAuDessin = await page.evaluate(({ LOTS, LIGNES }) => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    doc.sections = Array.from({ length: LOTS }, (_, s) => ({
      id: 'lot' + s, numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null, tvaMotif: '', blocId: null,
      lignes: Array.from({ length: LIGNES }, (_, l) => ({
        id: `l${s}_${l}`, designation: `Ouvrage ${s}.${l}`, unite: 'm²', quantite: String(l + 1) + ',5', pu: String(10 + l), sousDetail: null,
      })),
    }));
    app.loadFromData(doc);
    const n = document.querySelectorAll('#sectionsContainer .section').length;
    app.renderAll();
    return n;
  }, { LOTS, LIGNES });
  assert.ok(lotsAuDessin > 0 && lotsAuDessin < LOTS, String(lotsAuDessin));
  await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length === n, LOTS * LIGNES);
  await images(page);
  assert.equal(await page.evaluate(() => window.__champsEndormis), 0);
  // Far lots light, and the lots those of a drawing from scratch: the same
  // markup, light lots aside (a full drawing of the same quote keeps every
  // one of them, its key being the markup's).
  const loin = await page.$$eval('#sectionsContainer .section', (l) => l.slice(-3).map((s) => [s.querySelectorAll('input').length,
    s.querySelectorAll('qv-champ').length > 0]));
  assert.deepEqual(loin, [[0, true], [0, true], [0, true]]);
  await page.$$eval('#sectionsContainer .section', (l) => l.forEach((x) => { x.__essai = true; }));
  await page.evaluate(() => window.QUILVOR_APP.renderAll());
  assert.deepEqual(await page.$$eval('#sectionsContainer .section', (l) => [l.length, l.filter((x) => !x.__essai).length]), [LOTS, 0]);
  assert.equal(await page.$eval('#sectionsContainer .section[data-sec="lot79"] qv-champ[data-field="designation"][data-line="l79_19"]',
    (c) => c.textContent), 'Ouvrage 79.19');
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
