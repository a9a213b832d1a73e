// The take-off window in the real page against the local company service:
// the walls of a room typed key by key (the focus stays in the field while
// the quantities change in place), carried into lot 2 of the quote, the
// refused lot answers, and a 300-item take-off printed to PDF and read back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE, lirePdf, lignesNonVides } from '../../support/devis-imprime.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api } from '../loader/outils.mjs';

let service, navigateur, dossier;
before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-essai-metre-'));
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

async function editeur(email) {
  const chef = await creerCompte(service, { email, nom: 'Chef', societe: 'Métré BTP' });
  const r = await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  assert.ok(r.status < 300, 'profil : ' + r.status);
  const contexte = await nouveauContexte(navigateur, service, {
    jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 },
  });
  const page = await ouvrirPage(contexte, service);
  page.boites = [];
  page.reponses = [];
  page.on('dialog', async (d) => {
    page.boites.push(d.type() + ':' + d.message());
    const rep = page.reponses.length ? page.reponses.shift() : undefined;
    if (rep === null) await d.dismiss();
    else await d.accept(rep);
  });
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  return { page, contexte };
}

const etat = (page) => page.evaluate(() => window.QUILVOR_APP.etat());

test('métré : les murs tapés au clavier, le focus gardé, reportés dans le lot 2', async () => {
  const { page, contexte } = await editeur('metre@essai.fr');
  await page.click('#btnMetre');
  assert.equal(await page.textContent('#meOverlay .me-titre b'), '📐 Métré — relevé et calcul des quantités');
  assert.match(await page.textContent('#meOverlay'), /Aucun poste\. Cliquez sur « Nouveau poste »/);
  await page.click('#meAjoutPoste');
  await page.fill('#meOverlay [data-ch="nom"]', 'Murs séjour');
  await page.press('#meOverlay [data-ch="nom"]', 'Tab');
  await page.selectOption('#meOverlay select[data-ch="type"]', 'murs');
  const champ = (ch) => `#meOverlay input[data-ch="${ch}"]`;
  // Key by key: the line's quantity and the item's total follow, and the
  // field keeps the focus and its caret.
  await page.click(champ('L'));
  await page.keyboard.type('4');
  await page.click(champ('l'));
  await page.keyboard.type('3');
  await page.click(champ('h'));
  await page.keyboard.type('2,5');
  assert.equal(await page.textContent('#meOverlay .me-qte'), '35,00 m²');
  await page.fill(champ('nb'), '');
  await page.click(champ('nb'));
  await page.keyboard.type('2');
  await page.click(champ('deduction'));
  await page.keyboard.type('3');
  assert.equal(await page.textContent('#meOverlay .me-total'), '67,00 m²');
  await page.keyboard.type(',6');
  const focus = await page.evaluate(() => ({
    ch: document.activeElement.dataset.ch, debut: document.activeElement.selectionStart, valeur: document.activeElement.value,
  }));
  assert.deepEqual(focus, { ch: 'deduction', debut: 3, valeur: '3,6' });
  assert.equal(await page.textContent('#meOverlay .me-qte'), '66,40 m²');
  assert.equal(await page.textContent('#meOverlay .me-total'), '66,40 m²');
  await page.screenshot({ path: path.join(dossier, 'fenetre.png') });
  if (process.env.QV_CAPTURES) fs.copyFileSync(path.join(dossier, 'fenetre.png'), path.join(process.env.QV_CAPTURES, 'metre-fenetre.png'));

  // Refused answers carry nothing and say why; Cancel and an empty answer
  // stop quietly.
  const avant = JSON.stringify((await etat(page)).sections);
  for (const rep of ['0', '9', 'deux', '', null]) {
    page.boites.length = 0;
    page.reponses.push(rep);
    await page.click('#meOverlay [data-action="meReporter"]');
    assert.match(page.boites[0], /^prompt:Reporter « Murs séjour » \(66,40 m²\) dans quel lot \?\n\n1 — Lot 1 — /);
    if (rep === '' || rep === null) assert.equal(page.boites.length, 1, String(rep));
    else assert.deepEqual(page.boites.slice(1), ['alert:Numéro de lot invalide.'], rep);
    assert.equal(JSON.stringify((await etat(page)).sections), avant);
  }

  page.boites.length = 0;
  page.reponses.push('2');
  await page.click('#meOverlay [data-action="meReporter"]');
  const s = await etat(page);
  const poste = s.metre.postes[0];
  const lignes = s.sections[1].lignes;
  assert.equal(lignes.length, 1);
  assert.equal(lignes[0].quantite, '66.4');
  assert.equal(lignes[0].unite, 'm²');
  assert.equal(lignes[0].designation, 'Murs séjour');
  assert.equal(lignes[0].metreId, poste.id);
  assert.equal(lignes[0].pu, '');
  assert.match(await page.textContent('#saveMsg'), /^« Murs séjour » reporté dans Lot 2 — .* — 66,40 m²$/);
  // The quote on screen shows the new line; the window stays open.
  assert.equal(await page.inputValue(`#sectionsContainer [data-field="quantite"][data-line="${lignes[0].id}"]`), '66.4');
  assert.equal(await page.locator('#meOverlay').count(), 1);

  // An item of quantity 0 is refused.
  await page.click('#meAjoutPoste');
  page.boites.length = 0;
  await page.click('#meOverlay .me-poste >> nth=1 >> [data-action="meReporter"]');
  assert.deepEqual(page.boites, ['alert:La quantité de ce poste est nulle : complétez le relevé avant de le reporter.']);
  // Absurd dimensions: no Infinity nor NaN anywhere.
  await page.fill('#meOverlay .me-poste >> nth=1 >> input[data-ch="L"]', '1e308');
  await page.fill('#meOverlay .me-poste >> nth=1 >> input[data-ch="l"]', '1e308');
  assert.equal(await page.textContent('#meOverlay .me-poste >> nth=1 >> .me-total'), '0,00 m²');
  page.boites.length = 0;
  await page.click('#meOverlay .me-poste >> nth=1 >> [data-action="meReporter"]');
  assert.match(page.boites[0], /^alert:La quantité de ce poste est nulle/);
  assert.doesNotMatch(await page.textContent('#sectionsContainer'), /Infinity|NaN/);

  // A quote loaded while the window is open closes it (a window belongs to
  // the quote it was opened on); opened again, it shows the new quote.
  await page.evaluate(() => {
    const doc = window.QUILVOR_APP.serializeState();
    doc.metre = { postes: [{ id: 'id5000', nom: 'Dalle garage', type: 'surface',
      lignes: [{ id: 'id5001', designation: '', L: '5', l: '4', h: '', nb: '1', deduction: '' }] }] };
    window.QUILVOR_APP.loadFromData(doc);
  });
  assert.equal(await page.locator('#meOverlay').count(), 0);
  await page.click('#btnMetre');
  assert.equal(await page.inputValue('#meOverlay [data-ch="nom"]'), 'Dalle garage');
  assert.equal(await page.textContent('#meOverlay .me-total'), '20,00 m²');

  // The assistant is not available; the backdrop closes the window.
  await page.click('#meIA');
  await page.waitForSelector('text=Assistant IA indisponible dans cette version');
  await page.mouse.click(10, 600);
  assert.equal(await page.locator('#meOverlay').count(), 0);
  assert.equal((await etat(page)).metre.postes.length, 1);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

// 300 items of 1 to 4 lines, and one item of 90 lines, taller than a page.
function metre300() {
  const postes = [];
  for (let i = 1; i <= 300; i++) {
    const n = i === 150 ? 90 : 1 + (i % 4);
    postes.push({
      id: `mp${i}`, nom: `Poste ${i}`, type: ['surface', 'murs', 'ml', 'volume', 'unite'][i % 5],
      lignes: Array.from({ length: n }, (_, k) => ({
        id: `ml${i}_${k}`, designation: `R${i}x${k}`, L: '2,5', l: '3', h: '2', nb: String(1 + (k % 3)), deduction: k % 2 ? '1' : '',
      })),
    });
  }
  return { postes };
}

test('métré de 300 postes imprimé : chaque ligne sur les feuilles, « Page k / N » juste', async () => {
  const { page, contexte } = await editeur('metre300@essai.fr');
  await page.evaluate((m) => {
    const doc = window.QUILVOR_APP.serializeState();
    doc.metre = m;
    doc.devisNumero = '12/052026';
    doc.clientNom = 'M. Client';
    window.QUILVOR_APP.loadFromData(doc);
    window.QUILVOR_APP.renderAll();
  }, metre300());
  await page.click('#btnMetre');
  await page.evaluate(() => {
    window.__impressions = [];
    window.print = () => { window.__impressions.push({ titre: document.title, pages: document.querySelectorAll('#printView .pv-page').length }); };
  });
  await page.click('#meImprimer');
  await page.waitForFunction(() => window.__impressions.length === 1);
  const imp = await page.evaluate(() => window.__impressions[0]);
  assert.equal(imp.titre, 'METRE_12-052026');
  const fichier = path.join(dossier, 'metre.pdf');
  await page.pdf({ path: fichier, preferCSSPageSize: true, printBackground: true });
  if (process.env.QV_CAPTURES) fs.copyFileSync(fichier, path.join(process.env.QV_CAPTURES, 'metre.pdf'));
  const pdf = lirePdf(fichier);
  assert.equal(pdf.nb, imp.pages);
  assert.ok(pdf.nb > 20, `feuilles : ${pdf.nb}`);
  assert.ok(Math.abs(pdf.largeur - 595.28) < 1 && Math.abs(pdf.hauteur - 841.89) < 1, `${pdf.largeur} x ${pdf.hauteur}`);
  const vus = new Map();
  for (const [k, texte] of pdf.pages.entries()) {
    const lignes = lignesNonVides(texte);
    assert.equal(lignes[lignes.length - 1], `Page ${k + 1} / ${pdf.nb}`, `feuille ${k + 1}`);
    assert.ok(lignes.includes('MÉTRÉ'), `feuille ${k + 1} sans titre`);
    for (const m of texte.matchAll(/\bR(\d+)x(\d+)\b/g)) vus.set(m[0], (vus.get(m[0]) || 0) + 1);
  }
  // Every item's rows reach the sheets, once each.
  const m = metre300();
  for (const p of m.postes) {
    for (const l of p.lignes) assert.equal(vus.get(l.designation), 1, l.designation);
  }
  const tout = pdf.pages.join('\n');
  assert.equal((tout.match(/TOTAL Poste 150\b/g) || []).length, 1);
  assert.ok((tout.match(/Poste 150 \(suite\)/g) || []).length >= 1, 'poste de 90 lignes coupé');
  assert.match(tout, /2 × \(2,5 \+ 3\) × 2 × 1/);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});
