// The price-request window of a quote holding 1,000 saved requests (the
// bound): every request keeps its tab, in a box of a few rows that scrolls,
// so that the fields and the materials table stay in view; the latest tabs
// show at opening, and a tab chosen stays in the box's view. Choosing,
// updating and deleting a request keep the tabs' box and change its tabs in
// place. Opened, the window draws the tabs near the box's view in its own
// task and the others in later tasks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { devis200 } from './devis-besoins.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const DEMANDES = 1000;

function devisDemandes() {
  const devis = devis200();
  devis.commandes = Array.from({ length: DEMANDES }, (_, i) => ({ id: 'cmd' + (i + 1), numero: i + 1, date: '2026-03-02',
    fournisseurId: '', fournisseurNom: 'Négoce', dateLimite: '', blocId: '', blocNom: '', notes: '',
    lignes: [{ code: 'F1', designation: 'Ciment ' + (i + 1), unite: 'sac', quantite: '3', inclus: true }] }));
  return devis;
}

test('1 000 demandes : l\'ouverture dessine les onglets proches de la vue, les autres ensuite, dans l\'ordre', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devisDemandes());
  // What the opening's task leaves (a mutation observer runs at its end),
  // what the first frame shows (the latest tabs in view: the box is scrolled
  // in that frame, not laid out in the opening's task), then a tab of the
  // last group chosen in the next task, before the later groups come.
  const ouverture = await page.evaluate(() => new Promise((fin) => {
    const hote = document.getElementById('commandesContainer');
    const r = {};
    const o = new MutationObserver(() => {
      o.disconnect();
      const boite = document.getElementById('cmdOnglets');
      r.onglets = boite.querySelectorAll('[data-cmd-onglet]').length;
      r.groupes = boite.children.length;
      requestAnimationFrame(() => {
        const dernier = document.querySelector('[data-cmd-onglet="cmd1000"]');
        r.dernierEnVue = !!dernier && dernier.getBoundingClientRect().bottom <= boite.getBoundingClientRect().bottom + 1 &&
          dernier.getBoundingClientRect().top >= boite.getBoundingClientRect().top - 1;
        setTimeout(() => {
          r.avantChoix = document.querySelectorAll('[data-cmd-onglet]').length;
          document.querySelector('[data-cmd-onglet="cmd990"]').click();
          fin(r);
        }, 0);
      });
    });
    o.observe(hote, { childList: true });
    document.getElementById('btnCommandes').click();
  }));
  assert.ok(ouverture.onglets > 0 && ouverture.onglets <= 150, `${ouverture.onglets} onglets dans la tâche de l'ouverture`);
  assert.ok(ouverture.avantChoix < DEMANDES, `${ouverture.avantChoix} onglets avant le choix`);
  assert.equal(ouverture.groupes, DEMANDES / 50);
  // The focus goes into the window after the frame that shows it.
  await page.waitForFunction(() => document.getElementById('commandesContainer').contains(document.activeElement));
  assert.ok(ouverture.dernierEnVue, 'le dernier onglet en vue');
  await page.waitForFunction((n) => document.querySelectorAll('[data-cmd-onglet]').length === n, DEMANDES);
  assert.match(await page.textContent('#cmdEnregistrer'), /^Mettre à jour la consultation n°990$/);
  const fini = await page.evaluate(() => ({ ordre: [...document.querySelectorAll('[data-cmd-onglet]')].map((b) => b.dataset.cmdOnglet),
    actifs: [...document.querySelectorAll('.cmd-actif')].map((b) => b.dataset.cmdOnglet),
    vides: document.querySelectorAll('#cmdOnglets > :empty').length }));
  assert.deepEqual(fini.ordre, Array.from({ length: DEMANDES }, (_, i) => 'cmd' + (i + 1)));
  assert.deepEqual(fini.actifs, ['cmd990']);
  assert.equal(fini.vides, 0);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('1 000 demandes enregistrées : onglets dans une boîte défilante, tableau en vue', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devisDemandes());
  await page.click('#btnCommandes');
  await page.waitForSelector('#cmdTableWrap');
  assert.equal(await page.locator('[data-cmd-onglet]').count(), DEMANDES);
  const vue = () => page.evaluate(() => {
    const r = (e) => e.getBoundingClientRect();
    const boite = document.getElementById('cmdOnglets');
    const dedans = (e) => !!e && r(e).top >= r(boite).top - 1 && r(e).bottom <= r(boite).bottom + 1;
    return { hauteur: r(boite).height, table: r(document.getElementById('cmdTableWrap')).top, haut: innerHeight,
      dernier: dedans(document.querySelector('[data-cmd-onglet="cmd1000"]')), premier: dedans(document.querySelector('[data-cmd-onglet="cmd1"]')),
      defile: boite.scrollTop };
  });
  const ouverte = await vue();
  assert.ok(ouverte.hauteur <= 120, `boîte des onglets haute de ${ouverte.hauteur} px`);
  assert.ok(ouverte.table < ouverte.haut - 100, `tableau à ${ouverte.table} px`);
  assert.ok(ouverte.dernier && !ouverte.premier, 'les derniers onglets en vue à l\'ouverture');
  assert.match(await page.textContent('#cmdNouvelle'), /n°1001$/);

  // Tab n°1000 chosen: its request opens, its tab still in view. The tabs'
  // box stays (its tabs brought up to date in place), the request's panel
  // is drawn again.
  const marquer = () => page.evaluate(() => {
    document.getElementById('cmdOnglets').__essai = 'onglets';
    document.getElementById('cmdPanneau').__essai = 'panneau';
  });
  const gardes = () => page.evaluate(() => ({ onglets: document.getElementById('cmdOnglets').__essai,
    panneau: document.getElementById('cmdPanneau').__essai,
    actifs: [...document.querySelectorAll('[data-cmd-onglet]')].filter((b) => getComputedStyle(b).fontWeight === '700')
      .map((b) => b.dataset.cmdOnglet) }));
  await marquer();
  await page.click('[data-cmd-onglet="cmd1000"]');
  await page.waitForFunction(() => /n°1000$/.test(document.getElementById('cmdEnregistrer').textContent));
  assert.match(await page.textContent('#cmdEnregistrer'), /^Mettre à jour la consultation n°1000$/);
  assert.deepEqual(await gardes(), { onglets: 'onglets', panneau: undefined, actifs: ['cmd1000'] });
  const apres = await vue();
  assert.ok(apres.dernier, 'l\'onglet choisi reste en vue');

  // « Mettre à jour » with a supplier, then the request deleted: the box
  // stays, its tab goes.
  await page.selectOption('#cmdFournisseur', { index: 1 });
  await marquer();
  await page.click('#cmdEnregistrer');
  await page.waitForFunction(() => /enregistrée/.test(document.getElementById('saveMsg').textContent));
  assert.deepEqual(await gardes(), { onglets: 'onglets', panneau: undefined, actifs: ['cmd1000'] });
  page.once('dialog', (d) => d.accept());
  await page.click('#cmdSupprimer');
  await page.waitForFunction(() => !document.querySelector('[data-cmd-onglet="cmd1000"]'));
  assert.deepEqual(await gardes(), { onglets: 'onglets', panneau: undefined, actifs: [] });
  assert.equal(await page.locator('[data-cmd-onglet]').count(), DEMANDES - 1);
  assert.match(await page.textContent('#cmdNouvelle'), /n°1000$/);
  assert.match(await page.textContent('#cmdEnregistrer'), /^Enregistrer la consultation n°1000$/);
  // A new request saved: its tab added at the end, marked.
  await page.selectOption('#cmdFournisseur', { index: 1 });
  await page.check('[data-cmd-inclus="0"]');
  await page.click('#cmdEnregistrer');
  await page.waitForFunction((n) => document.querySelectorAll('[data-cmd-onglet]').length === n, DEMANDES);
  const nouvelle = await gardes();
  assert.equal(nouvelle.onglets, 'onglets');
  assert.equal(nouvelle.actifs.length, 1);
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('[data-cmd-onglet]')].at(-1).dataset.cmdOnglet), nouvelle.actifs[0]);
  assert.match(await page.textContent('#cmdNouvelle'), /n°1001$/);
  // The first request, reached by scrolling the box back.
  await page.$eval('#cmdOnglets', (b) => { b.scrollTop = 0; });
  await page.click('[data-cmd-onglet="cmd1"]');
  await page.waitForFunction(() => /n°1$/.test(document.getElementById('cmdEnregistrer').textContent));
  assert.ok((await vue()).premier);
  assert.equal(await page.locator('#cmdTableWrap tr[data-cmd-ligne]', { hasText: 'Ciment 1' }).count(), 1);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
