// A large tender in the editor's page: the report's first rows are on
// screen in the import's own task with the whole quote in the state and
// every line counted; the report's other rows and the editor's lots follow
// a few hundred lines per task, each line once and in order; a full redraw
// of the editor and a re-run of the matching while they are being drawn
// leave nothing drawn twice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const LOTS = 12;
const LIGNES = 100;

// Imports a tender of LOTS × LIGNES lines made of the catalogue's titles;
// with `redessiner`, the whole editor is drawn again as soon as the first
// lots are on the page.
function importer(page, redessiner = false) {
  return page.evaluate(({ LOTS, LIGNES, redessiner }) => new Promise((fin) => {
    window.confirm = () => true;
    const app = window.QUILVOR_APP;
    const catalogue = app.etat().catalog;
    const lots = [];
    let n = 0;
    for (let i = 0; i < LOTS; i++) {
      const articles = [];
      for (let j = 0; j < LIGNES; j++, n++) {
        const a = catalogue[(n * 7) % catalogue.length];
        articles.push({ ref: `${i + 1}.${j + 1}`, designation: a.titre, unite: a.unite, quantite: 1 + (n % 9) });
      }
      lots.push({ numero: String(i + 1), titre: `Lot ${i + 1}`, articles });
    }
    const lignesAffichees = () => document.querySelectorAll('#sectionsContainer tr[data-line]').length;
    const conteneur = document.getElementById('sectionsContainer');
    let dansLaTache = null;
    const observateur = new MutationObserver(() => {
      const n = lignesAffichees();
      if (n === 0) return;
      observateur.disconnect();
      const r = { premiersLots: n, dansLaTache };
      if (redessiner) {
        app.renderAll();
        r.apresRedessin = lignesAffichees();
        document.getElementById('rdRelancer').click();
      }
      fin(r);
    });
    try {
      app.loadFromData({ format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'Grand DCE' }, lots });
    } catch (e) {
      if (!e.dceImporte) throw e;
    }
    // In the import's task: the report whole, the state whole, no lot yet.
    dansLaTache = {
      rapport: document.querySelectorAll('#pdOverlay select.rd-choix').length,
      compteurs: [...document.querySelectorAll('#pdOverlay [data-rd-compte]')].reduce((n, x) => n + Number(x.textContent.trim().split(' ').pop()), 0),
      etat: app.etat().sections.flatMap((l) => l.lignes).length,
      lignes: lignesAffichees(),
    };
    observateur.observe(conteneur, { childList: true });
  }), { LOTS, LIGNES, redessiner });
}

async function lignesFinales(page) {
  const total = LOTS * LIGNES;
  await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length >= n
    && document.querySelectorAll('#pdOverlay select.rd-choix').length >= n, total);
  // Some frames more: nothing left pending may add lines after that.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
  return page.evaluate(() => ({
    affichees: [...document.querySelectorAll('#sectionsContainer tr[data-line]')].map((t) => t.dataset.line),
    etat: window.QUILVOR_APP.etat().sections.flatMap((l) => l.lignes.map((x) => x.id)),
    lots: document.querySelectorAll('#sectionsContainer .section').length,
    rapport: [...document.querySelectorAll('#pdOverlay select.rd-choix')].map((x) => `${x.dataset.rdLot}.${x.dataset.rdLigne}`),
    positions: window.QUILVOR_APP.etat().sections.flatMap((l, i) => l.lignes.map((x, j) => `${i}.${j}`)),
  }));
}

test('DCE de 1 200 lignes : le rapport dans la tâche de l\'import, puis les lots, chaque ligne une fois', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const r = await importer(page);
  const { rapport, ...reste } = r.dansLaTache;
  assert.deepEqual(reste, { compteurs: LOTS * LIGNES, etat: LOTS * LIGNES, lignes: 0 });
  // The first tasks draw a part of the report and of the lots only.
  assert.ok(rapport > 0 && rapport < LOTS * LIGNES, String(rapport));
  assert.ok(r.premiersLots > 0 && r.premiersLots < LOTS * LIGNES, String(r.premiersLots));
  const f = await lignesFinales(page);
  assert.equal(f.lots, LOTS);
  assert.deepEqual(f.affichees, f.etat);
  assert.deepEqual(f.rapport, f.positions);
  // The lots drawn after the import are those a full drawing keeps when
  // nothing changed in them: only the changed lot is built anew.
  const gardes = await page.evaluate(() => {
    const lots = [...document.querySelectorAll('#sectionsContainer .section')];
    lots.forEach((x, i) => { x.__essai = i; });
    const choix = document.querySelectorAll('#pdOverlay select.rd-choix')[150];
    choix.value = '';
    choix.dispatchEvent(new Event('change', { bubbles: true }));
    window.QUILVOR_APP.renderAll();
    return [...document.querySelectorAll('#sectionsContainer .section')].map((x) => x.__essai ?? null);
  });
  assert.deepEqual(gardes, Array.from({ length: LOTS }, (_, i) => (i === 1 ? null : i)));
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('un dessin complet et « ↻ Relancer » pendant que lots et rapport se dessinent : rien n\'est dessiné deux fois', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const r = await importer(page, true);
  assert.equal(r.apresRedessin, LOTS * LIGNES);
  const f = await lignesFinales(page);
  assert.equal(f.lots, LOTS);
  assert.deepEqual(f.affichees, f.etat);
  assert.deepEqual(f.rapport, f.positions);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// A long report in a small window: its buttons stay in view below the rows,
// which scroll between the title and them; "Fermer" closes it at once.
test('rapport de 1 200 lignes dans une petite fenêtre : ses boutons restent visibles et le ferment', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.setViewportSize({ width: 900, height: 520 });
  await importer(page);
  const visibles = () => page.evaluate(() => ['pdCloseX', 'rdRelancer', 'rdFermer'].map((id) => {
    const b = document.getElementById(id).getBoundingClientRect();
    return document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2)?.closest('button')?.id ?? null;
  }));
  assert.deepEqual(await visibles(), ['pdCloseX', 'rdRelancer', 'rdFermer']);
  // Still there once the rows are scrolled to the end.
  await page.$eval('#pdCorps', (c) => { c.scrollTop = c.scrollHeight; });
  assert.deepEqual(await visibles(), ['pdCloseX', 'rdRelancer', 'rdFermer']);
  await page.click('#rdFermer');
  assert.equal(await page.$('#pdOverlay'), null);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
