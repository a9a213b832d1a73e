// The editor's layout as the user sees it: the lots stacked alike whatever
// each engine's stacking, and every amount whole in its box.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// Two buildings: `lots` lots, the first `dansA` of them in A.
function chargerBatiments(page, { lots, dansA }) {
  return page.evaluate(({ lots, dansA }) => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    doc.multiBlocs = true;
    doc.blocs = [{ id: 'bA', nom: 'Bâtiment A' }, { id: 'bB', nom: 'Bâtiment B' }];
    doc.sections = Array.from({ length: lots }, (_, k) => k + 1).map((s) => ({ id: `s${s}`, numero: s, titre: `Lot ${s}`, tvaRate: null, tvaMotif: '',
      blocId: s <= dansA ? 'bA' : 'bB',
      lignes: [1, 2].map((l) => ({ id: `l${s}${l}`, designation: `Ouvrage ${s}.${l}`, unite: 'm²', quantite: '2', pu: '10', sousDetail: null })) }));
    app.loadFromData(doc);
  }, { lots, dansA });
}

// Four lots; then 53, in groups of 50, B's head first in the second group;
// then the second group beginning with a lot of A.
const CAS_BATIMENTS = [{ lots: 4, dansA: 2 }, { lots: 53, dansA: 50 }, { lots: 53, dansA: 51 }];
for (const cas of CAS_BATIMENTS) {
  test(`lots empilés en flux de blocs (Chromium) ou en boîte flexible (WebKit) : mêmes places, mêmes écarts (${cas.lots} lots, ${cas.dansA} dans A)`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url);
    await chargerBatiments(page, cas);
    await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer .section').length === n, cas.lots);
    // The lots and heads in the order drawn, whatever group holds them.
    const conteneur = () => page.evaluate(() => {
      const c = document.getElementById('sectionsContainer');
      const haut = c.getBoundingClientRect().top;
      return {
        affichage: getComputedStyle(c).display,
        hauteur: c.getBoundingClientRect().height,
        boites: [...c.querySelectorAll('.section, .bloc-head')].map((e) => {
          const b = e.getBoundingClientRect();
          return [e.className, Math.round(b.top - haut), Math.round(b.height), Math.round(b.width)];
        }),
      };
    });
    // Chromium lays a change inside a lot out at less cost in block flow.
    const bloc = await conteneur();
    assert.equal(bloc.affichage, 'flow-root');
    // WebKit's stacking, as glue-lots.js marks it there.
    await page.evaluate(() => document.getElementById('sectionsContainer').classList.add('lots-en-flex'));
    const flex = await conteneur();
    assert.equal(flex.affichage, 'flex');
    assert.deepEqual(flex, { ...bloc, affichage: 'flex' });
    // A building head, its lots, the next head, its lots: 8px under a head,
    // 12px between lots, 18px from a lot to the next head, nothing above the
    // first head.
    const b = bloc.boites;
    const attendu = ['bloc-head', ...Array(cas.dansA).fill('section'), 'bloc-head', ...Array(cas.lots - cas.dansA).fill('section')];
    assert.deepEqual(b.map((x) => x[0]), attendu);
    const ecarts = b.slice(1).map((x, i) => x[1] - (b[i][1] + b[i][2]));
    assert.deepEqual(ecarts, attendu.slice(1).map((c, i) => (attendu[i] === 'bloc-head' ? 8 : c === 'bloc-head' ? 18 : 12)));
    assert.equal(b[0][1], 0);
    assert.deepEqual(page.erreurs, []);
    await page.close();
  });
}

// Every amount of the lots, the recap and the schedule: whole inside its own
// box, on one line, over no other element of its row (the next cell's 🧮
// button, the lot's delete button, the schedule's ×). Short line totals keep
// the page's full size.
function amountsInBoxes(page) {
  return page.evaluate(() => {
    const fautes = [];
    const texte = (el) => {
      const r = document.createRange();
      r.selectNodeContents(el);
      return { boite: r.getBoundingClientRect(), lignes: new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size };
    };
    const dedans = (a, b) => a.left >= b.left - 0.5 && a.right <= b.right + 0.5 && a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;
    const croise = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
    const verifier = (el, voisins, nom) => {
      if (!el.checkVisibility()) return;  // a row hidden (the total after a discount, without one)
      const t = texte(el);
      if (t.lignes !== 1) fautes.push(`${nom} « ${el.textContent} » sur ${t.lignes} lignes`);
      if (!dedans(t.boite, el.getBoundingClientRect())) fautes.push(`${nom} « ${el.textContent} » hors de sa boîte`);
      for (const v of voisins) {
        if (v && croise(t.boite, v.getBoundingClientRect())) fautes.push(`${nom} « ${el.textContent} » sur ${v.outerHTML.slice(0, 40)}`);
      }
    };
    for (const td of document.querySelectorAll('[data-role="lignetotal"]')) {
      verifier(td, [td.nextElementSibling.firstElementChild, td.previousElementSibling.firstElementChild], 'total de ligne');
      if (td.textContent.length <= 12 && getComputedStyle(td).fontSize !== getComputedStyle(td.parentElement).fontSize) {
        fautes.push(`total de ligne « ${td.textContent} » réduit`);
      }
    }
    for (const s of document.querySelectorAll('[data-role="sectiontotal"]')) {
      verifier(s, [s.previousElementSibling, s.nextElementSibling], 'total de lot');
    }
    for (const r of document.querySelectorAll('.recap-row')) verifier(r.lastElementChild, [r.firstElementChild], 'récapitulatif');
    for (const m of document.querySelectorAll('.ech-montant')) verifier(m, [m.previousElementSibling, m.nextElementSibling], 'échéance');
    return fautes;
  });
}

test('montants d’un milliard et plus : chaque total tient dans sa case, sur une ligne, sans toucher le bouton 🧮 voisin', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.setViewportSize({ width: 1366, height: 800 });
  // Totals of 10 to 20 characters, one from a quantity by a price; a long lot
  // title beside the recap's amounts.
  await page.evaluate(() => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    const pus = ['999999.99', '9999999.99', '99999999.99', '999999999.99', '9999999999.99', '99999999999.99', '9999999999999.99'];
    doc.sections = [{ id: 's1', numero: 1, titre: 'Gros œuvre '.repeat(12).trim(), tvaRate: null, tvaMotif: '', blocId: null,
      lignes: [{ id: 'q', designation: 'Voile béton', unite: 'm³', quantite: '110421,7', pu: '110422,3', sousDetail: null },
        ...pus.map((pu, i) => ({ id: 'l' + i, designation: 'Ouvrage ' + i, unite: 'u', quantite: '1', pu, sousDetail: null }))] }];
    app.loadFromData(doc);
  });
  assert.equal(await page.textContent('[data-role="lignetotal"][data-line="q"]'), '12\u202f193\u202f018\u202f083,91');
  assert.deepEqual(await amountsInBoxes(page), []);
  await page.locator('.section').screenshot({ path: process.env.QV_CAPTURES ? `${process.env.QV_CAPTURES}/totaux-milliard.png` : undefined });

  // Typed: the line's total grows past a billion and back, fitted at each
  // keystroke.
  const quantite = '[data-role="ligne"][data-line="l0"][data-field="quantite"]';
  await page.click(quantite);
  await page.keyboard.press('End');
  for (let i = 0; i < 5; i++) {
    await page.keyboard.type('0');
    assert.deepEqual(await amountsInBoxes(page), [], `après ${i + 1} zéro(s)`);
  }
  assert.equal(await page.textContent('[data-role="lignetotal"][data-line="l0"]'), '99\u202f999\u202f999\u202f000,00');
  for (let i = 0; i < 5; i++) await page.keyboard.press('Backspace');
  assert.equal(await page.textContent('[data-role="lignetotal"][data-line="l0"]'), '999\u202f999,99');
  assert.deepEqual(await amountsInBoxes(page), []);
  assert.equal(await page.getAttribute('[data-role="lignetotal"][data-line="l0"]', 'style'), null);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
