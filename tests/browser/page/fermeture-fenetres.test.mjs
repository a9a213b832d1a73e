// Closing the line's breakdown window and the company window over a quote of
// several lots: only the lot of the line is drawn again, in its own element
// and keeping every element, its rate field among them (the
// other lots are neither redrawn nor read back), and a close that
// changed nothing in the company leaves every lot alone; the page then
// shows what a whole drawing of the quote shows (the line's price, its
// lot's subtotal, the totals), with the focus back on the line's button.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const sd = () => ({
  fourniture: [{ id: 'id701', designation: 'Parpaing', unite: 'u', quantite: '10', pu: '2.5' }],
  materiel: [], mainOeuvre: [{ id: 'id703', designation: 'Maçon', unite: 'h', quantite: '1', pu: '38' }],
  perte: 0.05, rendementMateriel: 1, rendementMo: 1, coef: 1.3,
});
const lot = (n, lignes, tvaRate = '') => ({ id: 'id' + (30 + n), numero: n, titre: 'Lot ' + n, tvaRate, tvaMotif: '', blocId: '', lignes });
const DEVIS = {
  schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: 'D-1', dateDevis: '2026-03-02',
  statut: 'brouillon', clientNom: 'Client', objet: 'Chantier', tvaRate: '20', remise: '0',
  sections: [
    lot(1, [{ id: 'id101', designation: 'Fouilles', unite: 'm³', quantite: '4', pu: '30.00' }]),
    lot(2, [
      { id: 'id102', designation: 'Mur', unite: 'm²', quantite: '7', pu: '1.00', sousDetail: sd() },
      { id: 'id103', designation: 'Enduit', unite: 'm²', quantite: '3', pu: '11.00' },
    ]),
    // Two rates: the tax by rate holds two lines.
    lot(3, [{ id: 'id104', designation: 'Peinture', unite: 'm²', quantite: '12', pu: '9.50' }], '5.5'),
  ],
};

async function editeur() {
  const p = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  p.on('dialog', (d) => d.accept());
  await p.evaluate((doc) => { window.QUILVOR_APP.loadFromData(doc); window.QUILVOR_APP.renderAll(); }, DEVIS);
  await p.waitForSelector('[data-sec="id33"]');
  return p;
}

// Each lot's element and every element in it marked, and every read of the
// key it was drawn with (what a drawing of the lots compares) counted per
// lot.
const espionner = (page) => page.evaluate(() => {
  window.__lus = {};
  for (const el of document.querySelectorAll('#sectionsContainer .section')) {
    el.__essai = true;
    for (const x of el.querySelectorAll('*')) x.__essai = true;
    let cle = el.__qvCle;
    const id = el.dataset.sec;
    Object.defineProperty(el, '__qvCle', {
      configurable: true,
      get() { window.__lus[id] = (window.__lus[id] || 0) + 1; return cle; },
      set(v) { cle = v; },
    });
  }
});
// The lots drawn anew since (their element or any element in it replaced),
// the lots read, and whether the lot of the line kept its element and its
// rate field (a lot drawn again keeps what did not change).
const apres = (page) => page.evaluate(() => {
  const lots = [...document.querySelectorAll('#sectionsContainer .section')];
  const lot = lots.find((l) => l.dataset.sec === 'id32');
  return {
    refaits: lots.filter((l) => !l.__essai || [...l.querySelectorAll('*')].some((x) => !x.__essai)).map((l) => l.dataset.sec),
    lus: Object.keys(window.__lus).sort(),
    lotGarde: !!lot.__essai && !!lot.querySelector('input[data-role="sectiontva"]').__essai,
  };
});
// What the quote shows: its lots, the recap and the totals (before and
// after tax, the tax by rate).
const vue = (page) => page.evaluate(() => ['sectionsContainer', 'recapSections', 'totalHT', 'montantTVA', 'totalTTC', 'tvaParTauxDetail']
  .map((id) => document.getElementById(id)?.innerHTML ?? '').join('\n') + document.getElementById('sectionsContainer').innerText);
// The quote drawn again whole, read once the page has shown it: after the
// frame that follows the drawing and the next one (what the drawing queued
// for after its frame has run by then).
const toutRedessine = (page) => page.evaluate(() => new Promise((fin) => {
  document.getElementById('sectionsContainer').replaceChildren();
  window.QUILVOR_APP.renderAll();
  requestAnimationFrame(() => requestAnimationFrame(() => fin()));
}));

const ouvrirSd = async (page, ligne) => {
  await page.click(`[data-action="openSousDetail"][data-line="${ligne}"]`);
  await page.waitForSelector('#sdOverlay .sdtable');
};
// The window gone and the editor given back (the focus goes back in that
// same step, after the frame that shows the window closed).
const fermee = (page, hote) => page.waitForFunction((h) => !document.getElementById(h).firstElementChild
  && !document.getElementById('editeur').inert, hote);
// What has the focus: its action and line.
const focus = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return { action: a?.dataset.action ?? a?.id, ligne: a?.dataset.line };
});

test('fermer le sous-détail redessine le lot de la ligne seul, comme un dessin complet', async () => {
  const page = await editeur();
  // Each way out of the window: unchanged (× and "Fermer sans appliquer"),
  // a line given its first breakdown, the breakdown's price applied.
  for (const [ligne, bouton] of [['id102', '#sdCloseX'], ['id102', '#sdFermer'], ['id103', '#sdCloseX'], ['id102', '#sdAppliquer']]) {
    const avant = await vue(page);
    await espionner(page);
    await ouvrirSd(page, ligne);
    await page.click(bouton);
    await fermee(page, 'modalContainer');
    // Nothing of the other lots; in the line's lot, what changed takes its
    // new text and attributes in place (the price field made read-only,
    // the button marked), with no element built anew.
    assert.deepEqual(await apres(page), { refaits: [], lus: [], lotGarde: true }, `${ligne} ${bouton}`);
    // The focus is back on the line's button.
    assert.deepEqual(await focus(page), { action: 'openSousDetail', ligne }, `${ligne} ${bouton} : focus`);
    const montre = await vue(page);
    await toutRedessine(page);
    assert.equal(montre, await vue(page), `${ligne} ${bouton} : comme un dessin complet`);
    if (bouton === '#sdAppliquer') assert.notEqual(montre, avant, 'le prix appliqué se voit');
  }
  // The line that received a breakdown shows its price read-only, and the
  // applied price changed the line, its lot's subtotal and the totals.
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('fermer la fenêtre entreprise sans rien changer ne redessine aucun lot', async () => {
  const page = await editeur();
  await espionner(page);
  await page.click('#btnReglages');
  await page.click('[data-rg="societe"]');
  await page.waitForSelector('#socCloseX');
  await page.click('#socCloseX');
  await fermee(page, 'societeContainer');
  assert.deepEqual(await apres(page), { refaits: [], lus: [], lotGarde: true });
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
