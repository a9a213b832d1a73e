// Opening a large quote: the first screen shows its first lots, its totals
// and its head at once; the recap's rows and the other lots follow in later
// tasks, far lots light (no form control but the rate field, which the
// engine's form handling would walk); a keystroke meanwhile is kept and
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
    r.lotsPremierEcran = conteneur.childElementCount;
    r.rangsPremierEcran = recap.childElementCount;
    r.totalPremierEcran = document.getElementById('totalHT').textContent;
    // A keystroke in the first lot while the others are still to come.
    await image();
    r.lotsALaSaisie = conteneur.childElementCount;
    const champ = conteneur.querySelector('[data-field="quantite"][data-line="l0_0"]');
    champ.focus();
    champ.value = '7';
    champ.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: '7' }));
    // Every lot and the recap drawn.
    while (conteneur.childElementCount < LOTS || recap.childElementCount < LOTS) await image();
    await image();
    r.champ = [document.activeElement === champ, champ.isConnected, champ.value];
    r.quantite = app.serializeState().sections[0].lignes[0].quantite;
    r.totalLot = conteneur.querySelector('[data-role="sectiontotal"][data-sec="lot0"]').textContent;
    r.rangLot = recap.firstElementChild.lastElementChild.textContent;
    r.rangDernier = recap.lastElementChild.textContent;
    r.totalFin = document.getElementById('totalHT').textContent;
    // Light lots: their fields and buttons as text of the same boxes.
    const lots = [...conteneur.children];
    const legers = lots.filter((l) => l.querySelector('qv-champ'));
    r.legers = legers.length;
    r.boutonsLegers = [...new Set(legers.map((l) => `${l.querySelectorAll('button').length} ${l.querySelectorAll('qv-bouton').length} ${l.querySelectorAll('input').length}`))];
    r.boutonsEveilles = [...new Set(lots.filter((l) => !l.querySelector('qv-champ')).map((l) => `${l.querySelectorAll('button').length} ${l.querySelectorAll('qv-bouton').length}`))];
    // A full drawing now: every lot kept as drawn, but the one typed into
    // (its field differs from its markup).
    lots.forEach((l) => { l.__essai = true; });
    app.renderAll();
    r.refaits = [...conteneur.children].filter((l) => !l.__essai).map((l) => l.dataset.sec);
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
  // a button in a light lot; the rate field alone stays a field.
  assert.deepEqual(r.boutonsLegers, [`0 ${3 + 2 * LIGNES + 2} 1`]);
  assert.deepEqual(r.boutonsEveilles, [`${3 + 2 * LIGNES + 2} 0`]);
  assert.deepEqual(r.refaits, ['lot0']);

  // The last lot brought on screen: it wakes, and its buttons act.
  await page.evaluate(() => document.querySelector('#sectionsContainer > .section:last-child').scrollIntoView());
  await page.waitForFunction(() => !document.querySelector('#sectionsContainer > .section:last-child qv-bouton'));
  await page.click('#sectionsContainer > .section:last-child [data-action="removeLine"][data-line="l299_19"]');
  await page.waitForFunction(() => window.QUILVOR_APP.serializeState().sections[299].lignes.length === 19);
  assert.match(await page.evaluate(() => document.querySelector('#recapSections').lastElementChild.lastElementChild.textContent), /^380,00\s€$/);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
