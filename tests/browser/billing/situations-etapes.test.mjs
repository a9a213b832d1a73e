// The situations window does its work in steps, each a task of its own, so
// that the page answers at the bound of progress entries: the saved
// situations are walked before the window is drawn (not in the click's
// task), the table's first drawing holds a screen of rows, a jump of the
// view draws the rows near it first, and the rest of the margin around the
// view follows in later tasks until the rows drawn are those that one go
// would have drawn.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { devisSituations } from '../../support/devis-situations.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// Rows kept drawn beyond each edge of the view, and at most drawn with the
// window and near a view that jumped (ui/dom/lignes_visibles_page.h).
const MARGE = 60;
const PREMIER_DESSIN = 40;
const PROCHES = 12;

// The table's rows as its spacers tell them: the first drawn, the end of
// those drawn, the whole count, and the rows in view as the table finds them.
const etatTable = () => {
  const w = document.getElementById('sitTableWrap');
  const corps = w.querySelector('tbody');
  const haut = corps.firstElementChild;
  const bas = corps.lastElementChild;
  const n = corps.children.length - 2;
  const h = (bas.getBoundingClientRect().top - haut.getBoundingClientRect().bottom) / n;
  const debut = Math.round(haut.getBoundingClientRect().height / h);
  const total = debut + n + Math.round(bas.getBoundingClientRect().height / h);
  const decalage = haut.getBoundingClientRect().top - w.getBoundingClientRect().top - w.clientTop + w.scrollTop;
  const y = Math.max(0, w.scrollTop - decalage);
  const premier = Math.min(total, Math.floor(y / h));
  const dernier = Math.min(total, Math.floor((y + w.clientHeight) / h) + 1);
  return { debut, fin: debut + n, total, premier, dernier };
};

test('situations par étapes : chaîne parcourue hors du clic, un écran de lignes d\'abord, puis la marge pas à pas', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  await page.setViewportSize({ width: 1400, height: 900 });
  // 1,000 lines (40 lots of 25), 12 situations.
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
    devisSituations({ lots: 40, lignesParLot: 25, situations: 12 }));
  // The window's host as the click leaves it, and the rows of the table in
  // the task that first draws it (a mutation observer runs at its end).
  const ouverture = await page.evaluate(() => new Promise((fin) => {
    const hote = document.getElementById('situationsContainer');
    const r = {};
    const o = new MutationObserver(() => {
      if (!document.getElementById('sitTableWrap')) return;
      o.disconnect();
      r.premierDessin = document.querySelectorAll('#sitTableWrap tr[data-sit-ligne]').length;
      fin(r);
    });
    o.observe(hote, { childList: true, subtree: true });
    document.getElementById('btnSituations').click();
    r.apresClic = hote.childElementCount;
  }));
  assert.equal(ouverture.apresClic, 0, 'la fenêtre est dessinée dans une tâche à elle');
  assert.ok(ouverture.premierDessin > 0 && ouverture.premierDessin <= PREMIER_DESSIN, `${ouverture.premierDessin} lignes`);
  assert.equal(await page.textContent('#sitEnregistrer'), 'Enregistrer la situation n°13');

  // The margin follows until the rows drawn are those of one go (within a
  // row: the view's edges are measured here in fractions of pixels).
  await page.evaluate(`window.__etatTable = ${etatTable}`);
  const enUneFois = () => page.waitForFunction((marge) => {
    const e = window.__etatTable();
    return Math.abs(e.debut - Math.max(0, e.premier - marge)) <= 1 && Math.abs(e.fin - Math.min(e.total, e.dernier + marge)) <= 1;
  }, MARGE);
  await enUneFois();
  let e = await page.evaluate(etatTable);
  assert.equal(e.total, 40 * 27);
  assert.ok(e.fin - e.debut > PREMIER_DESSIN, JSON.stringify(e));

  // A jump to the end: in the scroll's own task, the rows in view and a
  // few around them only.
  const saut = await page.evaluate(`(() => {
    const w = document.getElementById('sitTableWrap');
    w.scrollTop = w.scrollHeight;
    w.dispatchEvent(new Event('scroll'));
    return (${etatTable})();
  })()`);
  assert.equal(saut.fin, saut.total);
  assert.ok(saut.debut <= saut.premier && saut.premier - saut.debut <= PROCHES + 1, JSON.stringify(saut));
  await enUneFois();
  e = await page.evaluate(etatTable);
  assert.equal(e.fin, e.total);
  assert.ok(e.premier - e.debut >= MARGE - 1, JSON.stringify(e));
  assert.equal(await page.inputValue('[data-sit-val="l39_24"]'), '100');

  // Another situation's tab: the chain kept, drawn at once near the view.
  await page.click('[data-sit-onglet="sit12"]');
  await page.waitForFunction(() => /n°12$/.test(document.getElementById('sitEnregistrer')?.textContent ?? ''));
  await enUneFois();
  assert.equal(await page.inputValue('[data-sit-val="l39_24"]'), '100');
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
