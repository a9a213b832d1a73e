// Opening a large quote: the first screen shows its first lots, its totals
// and its head at once; the recap's rows and the other lots follow in later
// tasks, far lots light (no form control, which the engine's form handling
// would walk); a keystroke meanwhile is kept and
// counted; once drawn, a full drawing keeps every other lot, and a far lot that
// comes on screen gets buttons that act.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const LOTS = 300;
const LIGNES = 20;

test('ouverture d’un grand devis : premier écran d’abord, récapitulatif et lots ensuite, saisie gardée, lots loin sans boutons', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const r = await page.evaluate(async ({ LOTS, LIGNES }) => {
    const app = window.QUILVOR_APP;
    const conteneur = document.getElementById('sectionsContainer');
    // Every lot drawn, in its group.
    const lotsDessines = conteneur.getElementsByClassName('section');
    const recap = document.getElementById('recapSections');
    const doc = app.serializeState();
    doc.sections = Array.from({ length: LOTS }, (_, s) => ({
      id: 'lot' + s, numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null, tvaMotif: '', blocId: null,
      lignes: Array.from({ length: LIGNES }, (_, l) => ({
        id: `l${s}_${l}`, designation: `Ouvrage ${s}.${l}`, unite: 'm²', quantite: '2', pu: '10', sousDetail: null,
      })),
    }));
    const image = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    const r = {};
    app.loadFromText(JSON.stringify(doc));
    // The first screen, in the same task.
    r.lotsPremierEcran = lotsDessines.length;
    r.rangsPremierEcran = recap.childElementCount;
    r.totalPremierEcran = document.getElementById('totalHT').textContent;
    // A keystroke in the first lot while the others are still to come.
    await image();
    r.lotsALaSaisie = lotsDessines.length;
    const champ = conteneur.querySelector('[data-field="quantite"][data-line="l0_0"]');
    champ.focus();
    champ.value = '7';
    champ.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: '7' }));
    // Every lot and the recap drawn (a long recap's rows in groups).
    const rangs = () => recap.querySelectorAll('.recap-row');
    while (lotsDessines.length < LOTS || rangs().length < LOTS) await image();
    await image();
    r.champ = [document.activeElement === champ, champ.isConnected, champ.value];
    r.quantite = app.serializeState().sections[0].lignes[0].quantite;
    r.totalLot = conteneur.querySelector('[data-role="sectiontotal"][data-sec="lot0"]').textContent;
    r.rangLot = rangs()[0].lastElementChild.textContent;
    r.rangDernier = rangs()[LOTS - 1].textContent;
    r.totalFin = document.getElementById('totalHT').textContent;
    // Light lots: their fields and buttons as text of the same boxes.
    const lots = [...lotsDessines];
    const legers = lots.filter((l) => l.querySelector('qv-champ'));
    r.legers = legers.length;
    r.boutonsLegers = [...new Set(legers.map((l) => `${l.querySelectorAll('button').length} ${l.querySelectorAll('qv-bouton').length} ${l.querySelectorAll('input').length}`))];
    r.boutonsEveilles = [...new Set(lots.filter((l) => !l.querySelector('qv-champ')).map((l) => `${l.querySelectorAll('button').length} ${l.querySelectorAll('qv-bouton').length}`))];
    // A full drawing now: every lot keeps its element, the one typed into
    // made like its new markup in place (its field kept, with the focus).
    lots.forEach((l) => { l.__essai = true; });
    app.renderAll();
    r.refaits = [...lotsDessines].filter((l) => !l.__essai).map((l) => l.dataset.sec);
    r.champApres = [document.activeElement === champ, champ.isConnected, champ.value];
    r.totalLotApres = conteneur.querySelector('[data-role="sectiontotal"][data-sec="lot0"]').textContent;
    return r;
  }, { LOTS, LIGNES });
  assert.ok(r.lotsPremierEcran >= 1 && r.lotsPremierEcran < 10, String(r.lotsPremierEcran));
  // The recap lies below the first screen: drawn after it.
  assert.equal(r.rangsPremierEcran, 0);
  assert.ok(r.lotsALaSaisie < LOTS, String(r.lotsALaSaisie));
  // Totals of the whole quote at once: 300 lots × 20 lines × 20 € HT.
  assert.match(r.totalPremierEcran, /^120\s000,00\s€$/);
  assert.deepEqual(r.champ, [true, true, '7']);
  assert.equal(r.quantite, '7');
  assert.match(r.totalLot, /^450,00\s€\sHT$/);
  assert.match(r.rangLot, /^450,00\s€$/);
  assert.match(r.rangDernier, /^Lot 300 — Lot 300 \(TVA 20\s%\)400,00\s€$/);
  assert.match(r.totalFin, /^120\s050,00\s€$/);
  assert.ok(r.legers > LOTS / 2, String(r.legers));
  // Head (fold, rename, remove), two per line, the lot's two actions: none
  // a button in a light lot, and no field either, the rate's included.
  assert.deepEqual(r.boutonsLegers, [`0 ${3 + 2 * LIGNES + 2} 0`]);
  assert.deepEqual(r.boutonsEveilles, [`${3 + 2 * LIGNES + 2} 0`]);
  assert.deepEqual(r.refaits, []);
  assert.deepEqual(r.champApres, [true, true, '7']);
  assert.match(r.totalLotApres, /^450,00\s€\sHT$/);

  // The last lot brought on screen: it wakes, and its buttons act.
  await page.evaluate(() => document.querySelector('#sectionsContainer .section[data-sec="lot299"]').scrollIntoView());
  await page.waitForFunction(() => !document.querySelector('#sectionsContainer .section[data-sec="lot299"] qv-bouton'));
  await page.click('#sectionsContainer .section[data-sec="lot299"] [data-action="removeLine"][data-line="l299_19"]');
  await page.waitForFunction(() => window.QUILVOR_APP.serializeState().sections[299].lignes.length === 19);
  assert.match(await page.evaluate(() => [...document.querySelectorAll('#recapSections .recap-row')].at(-1).lastElementChild.textContent), /^380,00\s€$/);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// A long recap holds its rows in groups, each laid out by the page only near
// the screen and at its estimated height until then: far below the lots, a
// thousand rows laid out at once took the frame after the first screen, and
// were moved again at each piece of lots drawn above them.
test('récapitulatif d’un grand devis : rangs par groupes, dessinés près de l’écran seulement, à leur hauteur estimée, montants à jour', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.evaluate(({ LOTS, LIGNES }) => {
    const doc = window.QUILVOR_APP.serializeState();
    doc.sections = Array.from({ length: LOTS }, (_, s) => ({
      id: 'lot' + s, numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null, tvaMotif: '', blocId: null,
      lignes: Array.from({ length: LIGNES }, (_, l) => ({
        id: `l${s}_${l}`, designation: `Ouvrage ${s}.${l}`, unite: 'm²', quantite: '2', pu: '10', sousDetail: null,
      })),
    }));
    window.QUILVOR_APP.loadFromText(JSON.stringify(doc));
  }, { LOTS, LIGNES });
  await page.waitForFunction((n) => document.querySelectorAll('#recapSections .recap-row').length === n
    && document.querySelectorAll('#sectionsContainer .section').length === n, LOTS);
  // Each group: whether its rows are laid out, its height, its estimate.
  const groupes = () => page.$$eval('#recapSections > *', (l) => l.map((g) => ({
    forme: `${g.className} ${g.childElementCount}`,
    dessine: g.firstElementChild.checkVisibility({ contentVisibilityAuto: true }),
    hauteur: g.getBoundingClientRect().height,
    estimee: Number(/auto (\d+)px/.exec(g.style.containIntrinsicHeight)?.[1]),
  })));
  const loin = await groupes();
  assert.deepEqual(loin.map((g) => g.forme), Array(LOTS / 50).fill('recap-groupe 50'));
  assert.deepEqual(loin.map((g) => g.dessine), Array(LOTS / 50).fill(false));
  assert.ok(loin.every((g) => g.hauteur === g.estimee), JSON.stringify(loin));
  // Scrolled to: the groups on screen are laid out, at the height estimated
  // (rows of one line), so that nothing moves under the user's eyes.
  await page.evaluate(() => document.querySelector('#recapSections > :nth-child(3)').scrollIntoView());
  await page.waitForFunction(() => document.querySelector('#recapSections > :nth-child(3) > .recap-row').checkVisibility({ contentVisibilityAuto: true }));
  const pres = await groupes();
  assert.ok(pres[2].dessine && !pres[5].dessine, JSON.stringify(pres));
  assert.deepEqual(pres.map((g) => g.hauteur), loin.map((g) => g.estimee));
  // A quantity typed in a lot of the middle: its row, 20th of the third
  // group, and the total.
  await page.evaluate(() => document.querySelector('.section[data-sec="lot119"]').scrollIntoView());
  await page.fill('input[data-field="quantite"][data-line="l119_0"]', '7');
  await page.waitForFunction(() => /450,00/.test(document.querySelector('#recapSections > :nth-child(3) > :nth-child(20)').textContent));
  assert.match(await page.textContent('#recapSections > :nth-child(3) > :nth-child(20)'), /^Lot 120 — Lot 120 \(TVA 20\s%\)450,00\s€$/);
  assert.match(await page.textContent('#recapSections > :nth-child(3) > :nth-child(19)'), /^Lot 119 — Lot 119 \(TVA 10\s%\)400,00\s€$/);
  assert.match(await page.textContent('#totalHT'), /^120\s050,00\s€$/);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// At the quote's bound of lots (2,000), the recap's rows are drawn a few
// groups at a time after the first screen, as the lots are: in one task,
// their markup took about 90 ms. A keystroke while they are being drawn is
// shown in its row once they all are.
test('récapitulatif de 2 000 lots : dessiné quelques groupes à la fois, la saisie faite entre-temps à jour', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const LOTS_MAX = 2000;
  const r = await page.evaluate(async (LOTS_MAX) => {
    const app = window.QUILVOR_APP;
    const conteneur = document.getElementById('sectionsContainer');
    const recap = document.getElementById('recapSections');
    const doc = app.serializeState();
    doc.sections = Array.from({ length: LOTS_MAX }, (_, s) => ({
      id: 'lot' + s, numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: null, tvaMotif: '', blocId: null,
      lignes: [{ id: `l${s}`, designation: `Ouvrage ${s}`, unite: 'u', quantite: '1', pu: '10', sousDetail: null }],
    }));
    // Groups added to the recap by each change of its content.
    const ajouts = [];
    new MutationObserver((l) => { for (const m of l) if (m.addedNodes.length) ajouts.push(m.addedNodes.length); })
      .observe(recap, { childList: true });
    const image = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    app.loadFromText(JSON.stringify(doc));
    while (recap.childElementCount === 0) await image();
    const groupesALaSaisie = recap.childElementCount;
    const champ = conteneur.querySelector('[data-field="quantite"][data-line="l0"]');
    champ.focus();
    champ.value = '3';
    champ.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: '3' }));
    const rangs = () => recap.querySelectorAll('.recap-row');
    while (conteneur.getElementsByClassName('section').length < LOTS_MAX || rangs().length < LOTS_MAX) await image();
    await image();
    return {
      ajouts, groupesALaSaisie,
      groupes: [...new Set([...recap.children].map((g) => `${g.className} ${g.childElementCount}`))],
      premier: rangs()[0].lastElementChild.textContent,
      dernier: rangs()[LOTS_MAX - 1].textContent,
      total: document.getElementById('totalHT').textContent,
    };
  }, LOTS_MAX);
  assert.deepEqual(r.groupes, ['recap-groupe 50']);
  // 40 groups, at most 8 at a time, and the keystroke came before the last.
  assert.equal(r.ajouts.reduce((a, b) => a + b, 0), LOTS_MAX / 50);
  assert.ok(Math.max(...r.ajouts) <= 8, r.ajouts.join());
  assert.ok(r.groupesALaSaisie < LOTS_MAX / 50, String(r.groupesALaSaisie));
  assert.match(r.premier, /^30,00\s€$/);
  assert.match(r.dernier, /^Lot 2000 — Lot 2000 \(TVA 10\s%\)10,00\s€$/);
  assert.match(r.total, /^20\s020,00\s€$/);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
