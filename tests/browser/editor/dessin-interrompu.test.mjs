// A full drawing of a large quote asked while its lots are still being drawn
// a few at a time (an action in the first moments after opening it, or
// after a tender's import before its first lots are on the page): the lots
// the pending drawing had yet to draw come as it would have drawn them, its
// first piece with fields and the others light, never as fields that the
// page then puts to sleep one by one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const LOTS = 80;
const LIGNES = 20;

// The lots' watcher puts far lots to sleep when a frame's intersection
// reports reach it. An observer of our own on every group, made after the
// page's, is told of the same frame after it: once it has been, any lot
// that frame would put to sleep is asleep.
const rapportsDuWatcherPasses = (page) => page.evaluate(() => new Promise((r) => {
  const groupes = document.querySelectorAll('#sectionsContainer .groupe-lots');
  if (!groupes.length) { r(); return; }
  const o = new IntersectionObserver(() => { o.disconnect(); r(); });
  groupes.forEach((g) => o.observe(g));
}));

// How the quote is opened, then drawn whole in the same task; each gives
// the lots on the page at that moment.
const ouvertures = [
  {
    nom: 'devis ouvert, premier écran dessiné',
    // The opening draws its first screen and leaves the rest for the next
    // frames.
    lotsAuDessin: (n) => n > 0 && n < LOTS,
    ouvrir: (page) => page.evaluate(({ LOTS, LIGNES }) => {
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
    }, { LOTS, LIGNES }),
  },
  {
    nom: 'DCE importé, aucun lot encore dessiné',
    // The task that ends the import empties the lots and leaves them for
    // the next frames; the full drawing comes before its first piece.
    lotsAuDessin: (n) => n === 0,
    ouvrir: async (page) => {
      await page.evaluate(() => window.QUILVOR_MODULE_COMPLET.then(() => true));
      return page.evaluate(({ LOTS, LIGNES }) => new Promise((fin) => {
        window.confirm = () => true;
        const app = window.QUILVOR_APP;
        const catalogue = app.etat().catalog;
        const lots = Array.from({ length: LOTS }, (_, i) => ({
          numero: String(i + 1), titre: `Lot ${i + 1}`,
          articles: Array.from({ length: LIGNES }, (_, j) => {
            const a = catalogue[(i * LIGNES + j) % catalogue.length];
            return { ref: `${i + 1}.${j + 1}`, designation: a.titre, unite: a.unite, quantite: 1 + (j % 9) };
          }),
        }));
        const rapportVu = new MutationObserver(() => {
          if (!document.querySelector('#pdOverlay select.rd-choix')) return;
          rapportVu.disconnect();
          const n = document.querySelectorAll('#sectionsContainer .section').length;
          app.renderAll();
          fin(n);
        });
        rapportVu.observe(document.body, { childList: true, subtree: true });
        try {
          const issue = app.loadFromData({ format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'Grand DCE' }, lots });
          Promise.resolve(issue).catch((e) => { if (!e.dceImporte) fin(String(e)); });
        } catch (e) {
          if (!e.dceImporte) throw e;
        }
      }), { LOTS, LIGNES });
    },
  },
];

for (const { nom, lotsAuDessin, ouvrir } of ouvertures) {
  test(`dessin complet pendant le dessin progressif (${nom}) : les premiers lots en champs, les lots loin légers, et le devis est le même`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url);
    // Every text field that leaves the lots from now on: a field put to
    // sleep is replaced by its light form.
    await page.evaluate(() => {
      window.__champsEndormis = 0;
      new MutationObserver((changements) => {
        for (const c of changements) {
          for (const n of c.removedNodes) if (n.nodeType === 1 && n.tagName === 'INPUT' && n.type === 'text') window.__champsEndormis++;
        }
      }).observe(document.getElementById('sectionsContainer'), { childList: true, subtree: true });
    });
    const n = await ouvrir(page);
    assert.ok(lotsAuDessin(n), String(n));
    await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length === n, LOTS * LIGNES);
    await rapportsDuWatcherPasses(page);
    assert.equal(await page.evaluate(() => window.__champsEndormis), 0);
    // The first lot with fields, the far lots light; and the lots those of
    // a drawing from scratch: the same markup, light lots aside (a full
    // drawing of the same quote keeps every one of them, its key being the
    // markup's).
    const formes = await page.$$eval('#sectionsContainer .section', (l) => [l[0], ...l.slice(-3)].map((s) => [
      s.querySelectorAll('input').length > 0, s.querySelectorAll('qv-champ').length > 0]));
    assert.deepEqual(formes, [[true, false], [false, true], [false, true], [false, true]]);
    await page.$$eval('#sectionsContainer .section', (l) => l.forEach((x) => { x.__essai = true; }));
    await page.evaluate(() => window.QUILVOR_APP.renderAll());
    assert.deepEqual(await page.$$eval('#sectionsContainer .section', (l) => [l.length, l.filter((x) => !x.__essai).length]), [LOTS, 0]);
    const dernier = await page.evaluate(() => {
      const sec = window.QUILVOR_APP.etat().sections.at(-1);
      const ligne = sec.lignes.at(-1);
      const champ = document.querySelector(`#sectionsContainer .section[data-sec="${sec.id}"] qv-champ[data-field="designation"][data-line="${ligne.id}"]`);
      return [champ?.textContent, ligne.designation];
    });
    assert.equal(dernier[0], dernier[1]);
    assert.deepEqual(page.erreurs, []);
    await page.close();
  });
}
