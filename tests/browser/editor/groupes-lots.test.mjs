// The lots of a long quote stand in groups of 50, each laid out on its own:
// a keystroke in a lot lays out its group and the list of groups, not the
// thousands of lots of a quote at its bound. Whatever draws the lots (a
// load piece by piece, a lot added, removed or moved by its number, the
// buildings), each lot stands in the group of its rank, in the quote's
// order; focus, Tab and typing cross from one group to the next.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const PAR_GROUPE = 50;

// A quote of `lots` lots of `lignes` lines (`longs`: lots of that many
// lines instead), every lot then drawn.
async function charger(page, { lots, lignes = 2, longs = {} }) {
  const total = await page.evaluate(({ lots, lignes, longs }) => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    doc.sections = Array.from({ length: lots }, (_, s) => ({
      id: 'lot' + s, numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: null, tvaMotif: '', blocId: null,
      lignes: Array.from({ length: longs[s] ?? lignes }, (_, l) => ({
        id: `l${s}_${l}`, designation: `Ouvrage ${s}.${l}`, unite: 'm²', quantite: '2', pu: '10', sousDetail: null,
      })),
    }));
    app.loadFromData(doc);
    return doc.sections.reduce((n, s) => n + s.lignes.length, 0);
  }, { lots, lignes, longs });
  await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length === n, total);
}

// The container's children as drawn: each one's class, its containment,
// and the lots it holds; beside them, the lots of the quote in groups of
// 50 in its order.
const groupes = (page) => page.evaluate((parGroupe) => {
  const ids = window.QUILVOR_APP.serializeState().sections.map((s) => s.id);
  const attendus = [];
  for (let i = 0; i < ids.length; i += parGroupe) attendus.push(ids.slice(i, i + parGroupe));
  const dessines = [...document.getElementById('sectionsContainer').children].map((g) => ({
    classe: g.className,
    contenu: getComputedStyle(g).contain,
    lots: [...g.children].filter((x) => x.classList.contains('section')).map((x) => x.dataset.sec),
  }));
  return { attendus, dessines };
}, PAR_GROUPE);

function verifierGroupes({ attendus, dessines }, cas) {
  assert.deepEqual(dessines.map((g) => g.lots), attendus, cas);
  for (const g of dessines) {
    assert.equal(g.classe, 'groupe-lots', cas);
    // Laid out on its own: a change inside it stops at its box.
    assert.match(g.contenu, /layout/, cas);
  }
}

test('chaque lot dans le groupe de son rang, mis en page à part, quoi qui dessine les lots', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  page.on('dialog', (d) => d.accept());
  // 120 lots: two full groups and a third begun; the load draws them in
  // pieces that do not end with the groups.
  await charger(page, { lots: 120 });
  verifierGroupes(await groupes(page), 'chargé');
  const actions = [
    ['lot ajouté', async () => {
      await page.selectOption('#lotChoiceSelect', { index: 2 });
      await page.click('#btnAddSection');
    }],
    // Lot 51 goes back into the first group, each lot after it too.
    ['lot du premier groupe supprimé', () => page.click('[data-action="removeSection"][data-sec="lot3"]')],
    // Lot 2 moved to the end: every lot from the third moves up a place.
    ['lot déplacé par son numéro', async () => {
      await page.fill('[data-role="sectionnumero"][data-sec="lot1"]', '500');
      await page.press('[data-role="sectionnumero"][data-sec="lot1"]', 'Tab');
    }],
    // Drawn whole, with building heads (a single building: none shown).
    ['bâtiments', () => page.check('#multiBlocsCheck')],
    ['bâtiments retirés', () => page.uncheck('#multiBlocsCheck')],
  ];
  for (const [cas, agir] of actions) {
    await agir();
    verifierGroupes(await groupes(page), cas);
  }
  assert.equal((await groupes(page)).dessines.length, 3);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('taper dans un lot du deuxième groupe : sa ligne, son lot, le récapitulatif et les totaux suivent', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await charger(page, { lots: 60 });
  const quantite = '[data-role="ligne"][data-line="l55_1"][data-field="quantite"]';
  await page.click(quantite);
  await page.keyboard.press('End');
  await page.keyboard.type('0');
  assert.equal(await page.inputValue(quantite), '20');
  assert.equal(await page.textContent('[data-role="lignetotal"][data-line="l55_1"]'), '200,00');
  assert.match(await page.textContent('[data-role="sectiontotal"][data-sec="lot55"]'), /^220,00 .* HT$/);
  assert.match(await page.textContent('#recapSections'), /Lot 56 — Lot 56 \(TVA [^)]*\)\s*220,00/);
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.serializeState().sections[55].lignes[1].quantite), '20');
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

for (const cacherLoin of [false, true]) {
  test(`le dernier lot d’un groupe : le focus y réveille le premier lot du groupe suivant, que Tab atteint${cacherLoin ? ' (lots loin cachés)' : ''}`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url, { cacherLoin });
    // Lots of 20 lines, far lots drawn light; the last lot of the first
    // group so long that the next lot lies beyond the wake margin while
    // the top of it is on screen.
    await charger(page, { lots: 60, lignes: 20, longs: { [PAR_GROUPE - 1]: 300 } });
    const r = await page.evaluate(async (n) => {
      const lot = document.querySelector(`.section[data-sec="lot${n}"]`);
      const suivant = document.querySelector(`.section[data-sec="lot${n + 1}"]`);
      lot.scrollIntoView();
      for (let k = 0; k < 60 && lot.querySelector('qv-champ'); k++) {
        await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
      }
      const avant = !!suivant.querySelector('qv-champ');
      // The lot's last field focused without scrolling: its next lot, in
      // the next group, holds fields at once.
      lot.querySelectorAll('[data-field="pu"]')[299].focus({ preventScroll: true });
      return { voisins: suivant.parentElement !== lot.parentElement, avant, apres: !!suivant.querySelector('qv-champ') };
    }, PAR_GROUPE - 1);
    assert.deepEqual(r, { voisins: true, avant: true, apres: false });
    let cible = null;
    for (let k = 0; k < 6 && !cible; k++) {
      await page.keyboard.press('Tab');
      cible = await page.evaluate(() => (document.activeElement.tagName === 'INPUT'
        ? { role: document.activeElement.dataset.role, sec: document.activeElement.dataset.sec } : null));
    }
    assert.deepEqual(cible, { role: 'sectionnumero', sec: 'lot' + PAR_GROUPE });
    assert.deepEqual(page.erreurs, []);
    await page.close();
  });
}

// The engine checks every watched element against the screen at each
// frame, a keystroke's included: in a large quote, the groups are watched,
// and the lots of a group only while it is near the screen.
test('grand devis : seuls les lots des groupes proches de l’écran sont surveillés, et ils se réveillent en arrivant', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  // Every element watched for the screen from now on (the lots of the
  // quote loaded next among them).
  await page.evaluate(() => {
    const suivis = window.__suivis = new Set();
    const { observe, unobserve } = IntersectionObserver.prototype;
    IntersectionObserver.prototype.observe = function (x) { suivis.add(x); return observe.call(this, x); };
    IntersectionObserver.prototype.unobserve = function (x) { suivis.delete(x); return unobserve.call(this, x); };
  });
  await charger(page, { lots: 200, lignes: 10 });
  // The groups of the lots watched, and whether every group is.
  const surveilles = () => page.evaluate(() => {
    const groupes = [...document.getElementById('sectionsContainer').children];
    const lots = [...window.__suivis].filter((x) => x.isConnected && x.classList.contains('section'));
    return { groupes: groupes.every((g) => window.__suivis.has(g)), lots: lots.length,
      deGroupes: [...new Set(lots.map((l) => groupes.indexOf(l.parentElement)))] };
  });
  await page.waitForFunction(() => window.__suivis.has(document.querySelector('.section[data-sec="lot0"]')));
  assert.deepEqual(await surveilles(), { groupes: true, lots: PAR_GROUPE, deGroupes: [0] });
  // Straight to the last lot: it gets its fields, the lots of its group
  // are watched, those of the first group no longer, asleep again.
  await page.evaluate(() => document.querySelector('.section[data-sec="lot199"]').scrollIntoView());
  await page.waitForFunction(() => !document.querySelector('.section[data-sec="lot199"] qv-champ')
    && document.querySelector('.section[data-sec="lot0"] qv-champ'));
  assert.deepEqual(await surveilles(), { groupes: true, lots: PAR_GROUPE, deGroupes: [3] });
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
