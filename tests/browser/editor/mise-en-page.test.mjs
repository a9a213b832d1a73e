// The editor's layout as the user sees it: the lots stacked alike whatever
// each engine's stacking, and every amount whole in its box.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// Two buildings of two lots each.
function chargerBatiments(page) {
  return page.evaluate(() => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    doc.multiBlocs = true;
    doc.blocs = [{ id: 'bA', nom: 'Bâtiment A' }, { id: 'bB', nom: 'Bâtiment B' }];
    doc.sections = [1, 2, 3, 4].map((s) => ({ id: `s${s}`, numero: s, titre: `Lot ${s}`, tvaRate: null, tvaMotif: '',
      blocId: s <= 2 ? 'bA' : 'bB',
      lignes: [1, 2].map((l) => ({ id: `l${s}${l}`, designation: `Ouvrage ${s}.${l}`, unite: 'm²', quantite: '2', pu: '10', sousDetail: null })) }));
    app.loadFromData(doc);
  });
}

test('lots empilés en flux de blocs (Chromium) ou en boîte flexible (WebKit) : mêmes places, mêmes écarts', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await chargerBatiments(page);
  const conteneur = () => page.evaluate(() => {
    const c = document.getElementById('sectionsContainer');
    const haut = c.getBoundingClientRect().top;
    return {
      affichage: getComputedStyle(c).display,
      hauteur: c.getBoundingClientRect().height,
      boites: [...c.children].map((e) => {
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
  // Building head, two lots, head, two lots: 8px under a head, 12px between
  // lots, 18px from a lot to the next head, nothing above the first head.
  const b = bloc.boites;
  assert.deepEqual(b.map((x) => x[0]), ['bloc-head', 'section', 'section', 'bloc-head', 'section', 'section']);
  const ecarts = b.slice(1).map((x, i) => x[1] - (b[i][1] + b[i][2]));
  assert.deepEqual(ecarts, [8, 12, 18, 8, 12]);
  assert.equal(b[0][1], 0);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

