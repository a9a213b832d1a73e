// The catalogue manager's article editor on 1366- and 1920-pixel screens:
// its breakdown table fits beside the article list, each column head reads
// on one line ("Désignation" whole), and the units, prices and totals of
// large figures are whole in their columns.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// What reads badly: a head on more than one line, a field or a total wider
// than its cell, the table wider than its column.
const defauts = (page) => page.evaluate(() => {
  const t = document.querySelector('#cmOverlay .sdtable');
  const out = [];
  const lignes = (e) => {
    const r = document.createRange();
    r.selectNodeContents(e);
    return new Set(Array.from(r.getClientRects(), (x) => Math.round(x.top))).size;
  };
  for (const th of t.querySelectorAll('tr.sd-heads th')) if (lignes(th) > 1) out.push(`en-tête « ${th.textContent} » sur ${lignes(th)} lignes`);
  for (const i of t.querySelectorAll('input')) if (i.scrollWidth > i.clientWidth + 1) out.push(`${i.dataset.cat}/${i.dataset.champ} « ${i.value} » coupé`);
  for (const td of t.querySelectorAll('td.sd-pt')) if (td.scrollWidth > td.clientWidth + 1) out.push(`total « ${td.textContent} » coupé`);
  const colonne = t.parentElement.getBoundingClientRect().width;
  if (t.getBoundingClientRect().width > colonne + 0.5) out.push(`tableau ${t.getBoundingClientRect().width} px dans ${colonne} px`);
  return out;
});

for (const [largeur, hauteur] of [[1366, 768], [1920, 1080]]) {
  test(`éditeur d'article du catalogue à ${largeur} px : en-têtes sur une ligne, chiffres entiers`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
    await page.setViewportSize({ width: largeur, height: hauteur });
    await page.click('#btnReglages');
    await page.click('[data-rg="catalogue"]');
    await page.click('#cmOverlay .cm-article >> nth=3');
    await page.waitForSelector('#cmOverlay .sdtable');
    for (const [cat, champ, valeur] of [['fourniture', 'unite', 'FORFAIT'], ['fourniture', 'quantite', '12,5'],
      ['fourniture', 'pu', '12345.67'], ['materiel', 'unite', 'FORFAIT'], ['materiel', 'pu', '12345.67'],
      ['mainOeuvre', 'pu', '12345.67']]) {
      const champ1 = `#cmOverlay .sdtable tbody tr:first-child [data-cat="${cat}"][data-champ="${champ}"]`;
      if (!(await page.locator(champ1).count())) await page.click(`#cmOverlay [data-cm-add="${cat}"]`);
      await page.fill(champ1, valeur);
      await page.press(champ1, 'Tab');
    }
    // 12.5 × 12345.67 shown in the supply's total.
    await page.waitForFunction(() => /320,88/.test(document.querySelector('#cmOverlay .sdtable tbody tr:first-child .sd-pt')?.textContent ?? ''));
    assert.deepEqual(await defauts(page), []);
    // The designation is the widest column of its group.
    const largeurs = await page.$$eval('#cmOverlay .sdtable tr.sd-heads th', (l) => l.slice(0, 6).map((th) => th.getBoundingClientRect().width));
    assert.equal(Math.max(...largeurs), largeurs[0], `largeurs ${largeurs.map(Math.round)}`);
    assert.deepEqual(page.erreurs, []);
    await page.close();
  });
}
