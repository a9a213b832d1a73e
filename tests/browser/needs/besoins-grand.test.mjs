// The needs box of a 1,000-line quote: drawn again, its old content goes a
// part at a time (no task takes the whole old box off the page), the page
// keeps its scroll and the box its height meanwhile, and it ends as a
// drawing into an empty box; its price analysis is laid out by groups of
// rows as they come near the screen, not as one table. On a slow machine
// its pieces are smaller: they are sized by the time the page took to
// place the ones before.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const LOTS = 40;
const LIGNES = 25;

// Lots of 25 lines, each with a breakdown of distinct supplies.
function devis(base) {
  let id = 1000;
  const comp = (n, pu) => ({ id: 'id' + (++id), code: 'F' + n, designation: 'Composant ' + n, unite: 'U', quantite: '2', pu, lien: '' });
  base.sections = Array.from({ length: LOTS }, (_, s) => ({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: null,
    tvaMotif: '', blocId: null, lignes: Array.from({ length: LIGNES }, (_, l) => {
      const n = s * LIGNES + l;
      return { id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1}`, unite: 'm²', quantite: String(3 + l), pu: '123.45',
        sousDetail: { fourniture: [comp(n, '12,34'), comp(5000 + n, '3.5')], materiel: [comp(9000 + n % 50, '45')],
          mainOeuvre: [comp(9500 + n % 40, '38,50')], perte: '0,05', rendementMateriel: 8, rendementMo: '2,5', coef: 1.35 } };
    }) }));
  return base;
}

test('besoins de 1 000 lignes : ancien contenu retiré par parties, analyse par groupes de rangs', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
    devis(await page.evaluate(() => window.QUILVOR_APP.serializeState())));
  await page.waitForFunction((n) => {
    const b = document.getElementById('besoinsContainer');
    return b.querySelectorAll('.bs-lotbloc').length === n && b.querySelector('.bs-analyse') && !b.hasAttribute('aria-busy');
  }, LOTS, { timeout: 60000 });
  const html = await page.evaluate(() => document.getElementById('besoinsContainer').innerHTML);

  // Drawn again with the page scrolled into the middle of the box: each
  // task's removals counted (an element and its descendants), the box's
  // top and height and the page's scroll read at each.
  const r = await page.evaluate(() => new Promise((fin) => {
    const boite = document.getElementById('besoinsContainer');
    scrollTo(0, boite.getBoundingClientRect().top + scrollY + boite.offsetHeight / 2);
    const avant = { y: scrollY, haut: boite.getBoundingClientRect().top + scrollY, hauteur: boite.offsetHeight,
      elements: boite.getElementsByTagName('*').length };
    const taches = [];
    const o = new MutationObserver((liste) => {
      let retires = 0;
      for (const m of liste) for (const n of m.removedNodes) if (n.nodeType === 1) retires += 1 + n.getElementsByTagName('*').length;
      taches.push({ retires, y: scrollY, haut: boite.getBoundingClientRect().top + scrollY, hauteur: boite.offsetHeight });
      if (!boite.hasAttribute('aria-busy') && boite.querySelector('.bs-cartes') !== window.__cartes) {
        o.disconnect();
        fin({ avant, taches });
      }
    });
    o.observe(boite, { childList: true, subtree: true });
    window.__cartes = boite.querySelector('.bs-cartes');
    document.getElementById('btnBesoinsRefresh').click();
  }));
  const plus = Math.max(...r.taches.map((t) => t.retires));
  assert.ok(r.avant.elements > 20000, `${r.avant.elements} éléments`);
  assert.ok(plus <= r.avant.elements / 4, `une tâche a retiré ${plus} éléments sur ${r.avant.elements}`);
  for (const t of r.taches) {
    assert.equal(t.y, r.avant.y, 'la page garde son défilement');
    assert.equal(t.haut, r.avant.haut, 'la boîte ne bouge pas');
    assert.ok(t.hauteur >= r.avant.hauteur - 1, `hauteur ${t.hauteur} < ${r.avant.hauteur}`);
  }
  assert.equal(await page.evaluate(() => document.getElementById('besoinsContainer').innerHTML), html);

  // The analysis brought into view: only the groups near the screen are
  // laid out.
  const analyse = await page.evaluate(() => new Promise((fin) => {
    const a = document.querySelector('#besoinsContainer .bs-analyse');
    a.scrollIntoView();
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const rangs = [...a.querySelectorAll('tbody tr')];
      fin({ rangs: rangs.length, groupes: a.querySelectorAll('.bs-an-groupe').length,
        disposes: rangs.filter((x) => x.checkVisibility({ contentVisibilityAuto: true })).length });
    }));
  }));
  assert.equal(analyse.rangs, LOTS * LIGNES + 1);
  assert.ok(analyse.groupes >= 5, `${analyse.groupes} groupes`);
  assert.ok(analyse.disposes > 0 && analyse.disposes <= 300, `${analyse.disposes} rangs disposés`);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('besoins de 1 000 lignes redessinés sur un processeur lent : des morceaux plus petits, le même résultat', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
    devis(await page.evaluate(() => window.QUILVOR_APP.serializeState())));
  const dessine = () => page.waitForFunction((n) => {
    const b = document.getElementById('besoinsContainer');
    return b.querySelectorAll('.bs-lotbloc').length === n && b.querySelector('.bs-analyse') && !b.hasAttribute('aria-busy');
  }, LOTS, { timeout: 120000 });
  await dessine();
  const html = await page.evaluate(() => document.getElementById('besoinsContainer').innerHTML);
  // The markup each task adds (a mutation observer's call comes at the end
  // of each task that changed the box), the machine slowed eightfold.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 8 });
  const parTache = await page.evaluate(() => new Promise((fin) => {
    const boite = document.getElementById('besoinsContainer');
    const octets = [];
    const o = new MutationObserver((liste) => {
      let n = 0;
      for (const m of liste) for (const x of m.addedNodes) if (x.nodeType === 1) n += x.outerHTML.length;
      octets.push(n);
      if (!boite.hasAttribute('aria-busy') && boite.querySelector('.bs-cartes') !== window.__cartes) {
        o.disconnect();
        fin(octets);
      }
    });
    o.observe(boite, { childList: true, subtree: true });
    window.__cartes = boite.querySelector('.bs-cartes');
    document.getElementById('btnBesoinsRefresh').click();
  }));
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await dessine();
  const plus = Math.max(...parTache);
  assert.ok(plus <= 100 * 1024, `une tâche a posé ${plus} caractères (${parTache.join(" ")})`);
  assert.equal(await page.evaluate(() => document.getElementById('besoinsContainer').innerHTML), html);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
