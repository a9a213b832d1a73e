// The lots of a long quote stand in groups, each laid out on its own: a
// keystroke in a lot lays out its group and the list of groups, not the
// thousands of lots of a quote at its bound. A group ends after a lot its
// identifier chooses: whatever draws the lots (a load piece by piece, a lot
// added, removed or moved by its number, the buildings), they stand in the
// groups a whole drawing makes, in the quote's order, and a lot added,
// removed or moved leaves every other lot in its group (the page restyles a
// lot put in another group); focus, Tab and typing cross from one group to
// the next.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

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
// and the lots it holds.
const groupes = (page) => page.evaluate(() => [...document.getElementById('sectionsContainer').children].map((g) => ({
  classe: g.className,
  contenu: getComputedStyle(g).contain,
  lots: [...g.children].filter((x) => x.classList.contains('section')).map((x) => x.dataset.sec),
})));
// The lots' groups of a whole drawing of the quote (the page's lots
// dropped, then drawn), which the page then shows.
const groupesEntiers = async (page) => {
  await page.evaluate(() => {
    document.getElementById('sectionsContainer').replaceChildren();
    window.QUILVOR_APP.renderAll();
  });
  return (await groupes(page)).map((g) => g.lots);
};
// Each lot's element noted with its group's rank, until lotsPasses.
const noterGroupes = (page) => page.evaluate(() => {
  window.__groupeDe = new Map();
  [...document.getElementById('sectionsContainer').children]
    .forEach((g, k) => { for (const l of g.children) window.__groupeDe.set(l, { g, k }); });
});
// The lots noted that are now in another group, and the ranks of the
// groups they were in.
const lotsPasses = (page) => page.evaluate(() => {
  const passes = [...window.__groupeDe].filter(([l, { g }]) => l.isConnected && l.classList.contains('section') && l.parentElement !== g);
  return { lots: passes.map(([l]) => l.dataset.sec), de: [...new Set(passes.map(([, { k }]) => k))] };
});

async function verifierGroupes(page, cas) {
  const dessines = await groupes(page);
  for (const g of dessines) {
    assert.equal(g.classe, 'groupe-lots', cas);
    // Laid out on its own: a change inside it stops at its box.
    assert.match(g.contenu, /layout/, cas);
    assert.ok(g.lots.length > 0, cas);
  }
  assert.deepEqual(dessines.map((g) => g.lots), await groupesEntiers(page), cas);
}

test('les groupes d’un dessin entier, quoi qui dessine les lots ; un lot ajouté, supprimé ou déplacé laisse les autres dans leurs groupes', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  page.on('dialog', (d) => d.accept());
  // 120 lots, in several groups; the load draws them in pieces that do
  // not end with the groups.
  await charger(page, { lots: 120 });
  await verifierGroupes(page, 'chargé');
  const avant = await groupes(page);
  assert.ok(avant.length >= 3, 'plusieurs groupes');
  // A lot that is neither first nor last of its group (not lot1, moved
  // below), in the first group of four lots or more; the lot that ends the
  // first group.
  const g = avant.findIndex((x) => x.lots.length >= 4);
  const milieu = avant[g].lots.at(-2);
  const fin = avant[0].lots.at(-1);
  const actions = [
    // [case, action, the lots that may pass to another group]
    ['lot ajouté', async () => {
      await page.selectOption('#lotChoiceSelect', { index: 2 });
      await page.click('#btnAddSection');
    }, []],
    ['lot du milieu d’un groupe supprimé', () => page.click(`[data-action="removeSection"][data-sec="${milieu}"]`), []],
    // To the end of the quote: the lots after it move up a place.
    ['lot déplacé par son numéro', async () => {
      await page.fill('[data-role="sectionnumero"][data-sec="lot1"]', '500');
      await page.press('[data-role="sectionnumero"][data-sec="lot1"]', 'Tab');
    }, ['lot1']],
    // Its group and the next one become one: the lots of one of them pass.
    ['lot qui finit un groupe supprimé', () => page.click(`[data-action="removeSection"][data-sec="${fin}"]`), null],
  ];
  for (const [cas, agir, passent] of actions) {
    await noterGroupes(page);
    await agir();
    const passes = await lotsPasses(page);
    if (passent) assert.deepEqual(passes.lots, passent, cas);
    else assert.ok(passes.de.length <= 1, `${cas} : ${JSON.stringify(passes)}`);
    await verifierGroupes(page, cas);
  }
  // Drawn whole, with building heads (a single building: none shown).
  for (const [cas, agir] of [['bâtiments', () => page.check('#multiBlocsCheck')], ['bâtiments retirés', () => page.uncheck('#multiBlocsCheck')]]) {
    await agir();
    await verifierGroupes(page, cas);
  }
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('taper dans un lot d’un autre groupe que le premier : sa ligne, son lot, le récapitulatif et les totaux suivent', async () => {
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
    // group (as its identifier makes it) so long that the next lot lies
    // beyond the wake margin while the top of it is on screen.
    await charger(page, { lots: 60, lignes: 1 });
    const n = Number((await groupes(page))[0].lots.at(-1).slice('lot'.length));
    await charger(page, { lots: 60, lignes: 20, longs: { [n]: 300 } });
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
    }, n);
    assert.deepEqual(r, { voisins: true, avant: true, apres: false });
    let cible = null;
    for (let k = 0; k < 6 && !cible; k++) {
      await page.keyboard.press('Tab');
      cible = await page.evaluate(() => (document.activeElement.tagName === 'INPUT'
        ? { role: document.activeElement.dataset.role, sec: document.activeElement.dataset.sec } : null));
    }
    assert.deepEqual(cible, { role: 'sectionnumero', sec: 'lot' + (n + 1) });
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
    const de = [...new Set(lots.map((l) => groupes.indexOf(l.parentElement)))];
    return { groupes: groupes.every((g) => window.__suivis.has(g)), tousLesLots: lots.length === groupes[de[0]]?.childElementCount,
      deGroupes: de };
  });
  const dernier = (await groupes(page)).length - 1;
  await page.waitForFunction(() => window.__suivis.has(document.querySelector('.section[data-sec="lot0"]')));
  assert.deepEqual(await surveilles(), { groupes: true, tousLesLots: true, deGroupes: [0] });
  // Straight to the last lot: it gets its fields, the lots of its group
  // are watched, those of the first group no longer, asleep again.
  await page.evaluate(() => document.querySelector('.section[data-sec="lot199"]').scrollIntoView());
  await page.waitForFunction(() => !document.querySelector('.section[data-sec="lot199"] qv-champ')
    && document.querySelector('.section[data-sec="lot0"] qv-champ'));
  assert.deepEqual(await surveilles(), { groupes: true, tousLesLots: true, deGroupes: [dernier] });
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
