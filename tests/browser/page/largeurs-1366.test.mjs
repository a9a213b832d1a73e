// A 1366-pixel-wide screen: the catalogue manager's breakdown table fits its
// column with each action button over its own row and units and prices whole,
// the line breakdown's prices are whole, the supplier directory keeps its
// delete column in view, and the price analysis' figures stay on one line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const composants = (designation) => ({
  fourniture: [{ id: 'id701', designation, unite: 'FORFAIT', quantite: '12,5', pu: '12345.67' }],
  materiel: [{ id: 'id702', designation: 'Grue', unite: 'FORFAIT', quantite: '1', pu: '12345.67' }],
  mainOeuvre: [{ id: 'id703', designation: 'Maçon', unite: 'h', quantite: '100', pu: '12345.67' }],
  perte: 0.05, rendementMateriel: 1, rendementMo: 1, coef: 1.3,
});

const DEVIS = {
  schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: 'D-1', dateDevis: '2026-03-02',
  statut: 'brouillon', clientNom: 'Client', objet: 'Chantier',
  sections: [{ id: 'id38', numero: 1, titre: 'Maçonnerie', tvaRate: '', tvaMotif: '', blocId: '', lignes: [
    { id: 'id102', designation: 'Mur', unite: 'm²', quantite: '7', pu: '1.00', sousDetail: composants('Parpaing') },
    { id: 'id103', designation: 'Dalle', unite: 'm²', quantite: '3000', pu: '99999.99', sousDetail: composants('Béton') },
  ] }],
};

async function editeur() {
  const p = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  await p.setViewportSize({ width: 1366, height: 768 });
  p.on('dialog', (d) => d.accept());
  await p.evaluate((doc) => window.QUILVOR_APP.loadFromData(doc), DEVIS);
  return p;
}

// Fields of `racine` whose text is cut (wider than the field), and action
// buttons that stick out of their cell.
const coupes = (page, racine) => page.evaluate((r) => {
  const out = [];
  for (const i of document.querySelectorAll(r + ' .sdtable input')) {
    if (i.scrollWidth > i.clientWidth + 1) out.push(`${i.dataset.cat}/${i.dataset.champ}="${i.value}" ${i.scrollWidth}>${i.clientWidth}`);
  }
  for (const b of document.querySelectorAll(r + ' .sdtable .sd-act .sd-btn')) {
    const c = b.closest('td').getBoundingClientRect();
    const x = b.getBoundingClientRect();
    if (x.left < c.left - 0.5 || x.right > c.right + 0.5) out.push(`bouton ${b.dataset.sd} ${b.dataset.cat} hors de sa cellule`);
  }
  return out;
}, racine);

test('gestion du catalogue et sous-détail à 1366 px : tout tient, rien n\'est coupé', async () => {
  const page = await editeur();
  // The line's window: prices whole.
  await page.click('[data-action="openSousDetail"][data-line="id102"]');
  await page.waitForSelector('#sdOverlay .sdtable');
  assert.deepEqual(await coupes(page, '#sdOverlay'), []);
  await page.click('#sdCloseX');

  // An article of the catalogue given the same components.
  await page.click('#btnReglages');
  await page.click('[data-rg="catalogue"]');
  await page.click('#cmOverlay .cm-article >> nth=0');
  await page.waitForSelector('#cmOverlay .sdtable');
  for (const [cat, champ, valeur] of [['fourniture', 'unite', 'FORFAIT'], ['fourniture', 'pu', '12345.67'],
    ['materiel', 'unite', 'FORFAIT'], ['materiel', 'pu', '12345.67'], ['mainOeuvre', 'pu', '12345.67']]) {
    const champ1 = `#cmOverlay .sdtable tbody tr:first-child [data-cat="${cat}"][data-champ="${champ}"]`;
    if (!(await page.locator(champ1).count())) await page.click(`#cmOverlay [data-cm-add="${cat}"]`);
    await page.fill(champ1, valeur);
    await page.press(champ1, 'Tab');
  }
  const tailles = await page.evaluate(() => {
    const t = document.querySelector('#cmOverlay .sdtable');
    return { table: t.getBoundingClientRect().width, colonne: t.parentElement.getBoundingClientRect().width };
  });
  assert.ok(tailles.table <= tailles.colonne + 0.5, `tableau ${tailles.table} px dans ${tailles.colonne} px`);
  assert.deepEqual(await coupes(page, '#cmOverlay'), []);
  // The equipment's × deletes the equipment row.
  const avant = await page.locator('#cmOverlay [data-cat="materiel"][data-champ="designation"]').count();
  await page.click('#cmOverlay .sdtable tbody tr:first-child [data-sd="del"][data-cat="materiel"]');
  assert.equal(await page.locator('#cmOverlay [data-cat="materiel"][data-champ="designation"]').count(), avant - 1);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('fournisseurs à 1366 px : la colonne de suppression reste visible', async () => {
  const page = await editeur();
  await page.click('#btnReglages');
  await page.click('[data-rg="fournisseurs"]');
  await page.waitForSelector('#fourOverlay');
  if (!(await page.locator('#fourTableWrap [data-suppr]').count())) await page.click('#fourAjouter');
  await page.fill('#fourTableWrap tbody [data-champ="site"] >> nth=0', 'https://www.exemple.fr');
  await page.press('#fourTableWrap tbody [data-champ="site"] >> nth=0', 'Tab');
  const m = await page.evaluate(() => {
    const w = document.getElementById('fourTableWrap');
    const t = w.querySelector('table');
    const b = w.querySelector('[data-suppr]').getBoundingClientRect();
    const lien = w.querySelector('a[title="Ouvrir le site"]').getBoundingClientRect();
    const cellule = w.querySelector('a[title="Ouvrir le site"]').closest('td').getBoundingClientRect();
    return { table: t.scrollWidth, zone: w.clientWidth, droite: b.right, bord: w.getBoundingClientRect().left + w.clientWidth,
      lienDehors: lien.right > cellule.right + 0.5 };
  });
  assert.ok(m.table <= m.zone, `tableau ${m.table} px dans ${m.zone} px`);
  assert.ok(m.droite <= m.bord, `🗑 à ${m.droite} px, zone jusqu'à ${m.bord} px`);
  assert.equal(m.lienDehors, false);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('analyse des prix à 1366 px : « % » et « Part » sur une ligne', async () => {
  const page = await editeur();
  await page.waitForSelector('.bs-an tbody tr');
  const lignes = await page.evaluate(() => {
    const heads = Array.from(document.querySelectorAll('.bs-an thead th'), (th) => th.textContent.trim());
    const cols = [heads.indexOf('%'), heads.indexOf('Part')];
    const out = [];
    for (const tr of document.querySelectorAll('.bs-an tbody tr')) {
      for (const k of cols) {
        const td = tr.children[k];
        if (!td) continue;
        const r = document.createRange();
        r.selectNodeContents(td);
        const hauts = new Set(Array.from(r.getClientRects(), (x) => Math.round(x.top)));
        if (hauts.size > 1) out.push(td.textContent);
      }
    }
    return { cols, out };
  });
  assert.ok(lignes.cols.every((k) => k >= 0), 'colonnes « % » et « Part »');
  assert.deepEqual(lignes.out, []);
  await page.close();
});
