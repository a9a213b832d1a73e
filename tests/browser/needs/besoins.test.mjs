// Site needs, supplier directory and price requests through the real page
// and the local company service: a 3-lot quote in 2 buildings opened from the
// list, its needs box, a price request drawn, saved with the quote and
// reopened, the directory's add and hostile entries, the page export opened
// with scripts off, and the printed needs of a 200-line quote read back from
// the PDF.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { attendreQue } from '../../support/attente.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { lirePdf, lignesNonVides, SOCIETE } from '../../support/devis-imprime.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api, ecrireDevis, attendreStatut } from '../loader/outils.mjs';
import { devisChantier, devis200 } from './devis-besoins.mjs';

let service, navigateur, chef, dossier;
before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  chef = await creerCompte(service, { email: 'chef@besoins.fr', nom: 'Chef', societe: 'Bâti Sud' });
  const r = await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  assert.ok(r.status < 300, 'profil : ' + r.status);
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-besoins-'));
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

async function pageEditeur() {
  const contexte = await nouveauContexte(navigateur, service, { fauxApp: false, jetons: chef.jetons, viewport: { width: 1440, height: 900 } });
  const page = await ouvrirPage(contexte, service);
  page.boites = [];
  page.reponses = [];
  page.on('dialog', (d) => {
    if (d.type() === 'beforeunload') return d.accept();
    page.boites.push(d.message());
    const r = page.reponses.length ? page.reponses.shift() : true;
    return r === false ? d.dismiss() : d.accept();
  });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  return page;
}

async function ouvrirDevis(page, id) {
  await page.click('text=⟳ Actualiser');
  await page.click(`tr[data-id="${id}"]`);
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x &&
    !document.getElementById('quilvor-ecrans').offsetParent, id);
}

const ligneCommande = (page, designation) => page.locator('#cmdTableWrap tbody tr[data-cmd-ligne]', { hasText: designation });
const nombre = (t) => Number(t.replace(/[\s\u202f€]/g, '').replace(',', '.'));

async function directoire(page) {
  await page.click('#btnReglages');
  await page.click('#menuReglages [data-rg="fournisseurs"]');
  await page.waitForSelector('#fourOverlay');
}

test('chantier de 3 lots sur 2 bâtiments : besoins, consultation enregistrée avec le devis, rouverte', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, chef.jetons, id, devisChantier());
  const page = await pageEditeur();
  await ouvrirDevis(page, id);

  // The needs box: every supply with quantities a site manager can check.
  const boite = page.locator('#besoinsContainer');
  await boite.locator('.bs-cartes').waitFor();
  // Rows below the screen are laid out only when they come near it: their
  // text is read from the tree.
  const texte = (await boite.textContent()).replace(/\u202f/g, ' ');
  assert.match(texte, /Parpaing 20x20x50\s*420,00 u/);            // 40 x 10 x 1.05
  assert.match(texte, /Mortier bâtard\s*21,00 sac/);              // lot 1: 40 x 0.5 x 1.05
  assert.match(texte, /Mortier bâtard\s*25,00 sac/);              // lot 2: 25 x 1
  assert.match(texte, /Plaquiste\s*15,00 h/);                     // 30 x 0.6 / 1.2
  assert.equal(await boite.locator('.bs-bloc').count(), 2);
  assert.match(texte, /⚠ 1 ligne\(s\) de ce lot sans sous-détail/);
  // Each lot's block, brought into view, is as high as it said before it
  // was laid out (its tallest table, the line of lines without breakdown).
  const hauteurs = await page.evaluate(async () => {
    const r = [];
    for (const lot of document.querySelectorAll('#besoinsContainer .bs-lotbloc')) {
      lot.scrollIntoView();
      await new Promise((f) => requestAnimationFrame(() => requestAnimationFrame(f)));
      r.push([lot.offsetHeight, parseFloat(lot.style.containIntrinsicHeight.replace('auto', ''))]);
    }
    return r;
  });
  assert.equal(hauteurs.length, 3);
  for (const [vraie, prevue] of hauteurs) assert.ok(Math.abs(vraie - prevue) <= 2, `lot de ${vraie} px, prévu ${prevue} px`);
  // Three redraws of the lots in a burst: the box follows once, 300 ms later.
  // The burst is clicked in one task, so a slow machine cannot spread it over
  // the delay. Each drawing of the box (it says it is being drawn from its
  // start) is recorded with the quote's count of lines at that moment: one
  // line more is added once the box has followed, and its drawing, the
  // last, is the one that counts the fourth line.
  const lignes = 'window.QUILVOR_APP.etat().sections.reduce((n, l) => n + l.lignes.length, 0)';
  const ajouter = `document.querySelector('#sectionsContainer [data-action="addLine"]').click()`;
  const avant = await page.evaluate(lignes);
  await page.evaluate(`
    window.__redessins = [];
    new MutationObserver((l) => {
      for (const m of l) if (m.oldValue === null) window.__redessins.push({ t: performance.now(), n: ${lignes} });
    }).observe(document.getElementById('besoinsContainer'), { attributes: true, attributeFilter: ['aria-busy'], attributeOldValue: true });
    window.__debut = performance.now();
    for (let i = 0; i < 3; i++) ${ajouter};`);
  assert.equal(await page.evaluate(lignes), avant + 3);
  await page.waitForFunction(() => window.__redessins.length >= 1);
  await page.evaluate(ajouter);
  await page.waitForFunction((n) => window.__redessins.some((r) => r.n === n), avant + 4);
  const { redessins, debut } = await page.evaluate(() => ({ redessins: window.__redessins, debut: window.__debut }));
  assert.deepEqual(redessins.map((r) => r.n), [avant + 3, avant + 4], JSON.stringify(redessins));
  assert.ok(redessins[0].t - debut >= 300, String(redessins[0].t - debut));
  await boite.screenshot({ path: path.join(process.env.QV_CAPTURES || dossier, 'besoins-boite.png') });

  // The request window: one line per supply of the site.
  await page.click('#btnCommandes');
  await page.waitForSelector('#cmdOverlay');
  assert.equal(await page.locator('#cmdTableWrap tbody tr[data-cmd-ligne]').count(), 4);
  assert.equal(await ligneCommande(page, 'Mortier bâtard').locator('[data-cmd-qte]').inputValue(), '46');
  await ligneCommande(page, 'Mortier bâtard').locator('[data-cmd-inclus]').check();
  await ligneCommande(page, 'Mortier bâtard').locator('[data-cmd-qte]').fill('15');
  await ligneCommande(page, 'Mortier bâtard').locator('[data-cmd-qte]').press('Tab');
  await page.selectOption('#cmdBloc', 'bB');
  await page.waitForSelector('text=Consultation limitée au bâtiment « Bâtiment B »');
  assert.equal(await ligneCommande(page, 'Parpaing').count(), 0, 'used by building A only');
  assert.equal(await ligneCommande(page, 'Mortier bâtard').locator('[data-cmd-qte]').inputValue(), '15');
  assert.equal(await ligneCommande(page, 'Mortier bâtard').locator('[data-cmd-inclus]').isChecked(), true);
  assert.equal(await page.textContent('#cmdCompte'), '1 matériau(x) sélectionné(s) sur 3.');

  // Saving without a supplier is refused.
  await page.click('#cmdEnregistrer');
  assert.equal(page.boites.pop(), 'Choisissez un fournisseur destinataire avant d\'enregistrer.');

  // A supplier of the price base that the directory no longer holds: chosen
  // from its group, it enters the directory at once.
  await page.click('#cmdGererFournisseurs');
  await page.waitForSelector('#fourOverlay');
  const bativ = page.locator('#fourTableWrap tbody tr', { has: page.locator('input[value="BATIVAL NEGOCE"]') });
  await bativ.locator('[data-suppr]').click();
  assert.match(page.boites.pop(), /^Supprimer le fournisseur « BATIVAL NEGOCE » \?/);
  await page.click('#fourCloseX');
  assert.equal(await page.locator('#cmdFournisseur optgroup[label="Connus de la base de prix"] option').count(), 1);
  await page.selectOption('#cmdFournisseur', 'bp:BATIVAL NEGOCE');
  const fid = await page.evaluate(() => window.QUILVOR_APP.etat().fournisseurs.find((f) => f.nom === 'BATIVAL NEGOCE')?.id);
  assert.ok(fid, 'in the directory as soon as chosen');
  assert.equal(await page.inputValue('#cmdFournisseur'), fid);
  await page.click('#cmdEnregistrer');
  await page.waitForFunction(() => document.getElementById('saveMsg').textContent ===
    'Consultation n°1 enregistrée dans le devis — pensez à « Enregistrer » le fichier.');
  assert.match(await page.textContent('#cmdEnregistrer'), /^Mettre à jour la consultation n°1$/);

  // The supplier leaves the directory: the saved request keeps its name.
  await page.click('#cmdGererFournisseurs');
  await page.locator('#fourTableWrap tbody tr', { has: page.locator('input[value="BATIVAL NEGOCE"]') }).locator('[data-suppr]').click();
  await page.click('#fourCloseX');
  assert.equal(await page.inputValue('#cmdFournisseur'), '', '"— Choisir —"');
  await page.click('#cmdEnregistrer');
  const cmd = await page.evaluate(() => window.QUILVOR_APP.etat().commandes);
  assert.equal(cmd.length, 1);
  assert.equal(cmd[0].fournisseurNom, 'BATIVAL NEGOCE');
  assert.equal(cmd[0].blocNom, 'Bâtiment B');
  await page.click('#cmdCloseX');

  // Saved with the quote, reopened: the request as saved.
  await page.click('#btnFichier');
  await page.click('#menuFichier [data-mf="save"]');
  await attendreStatut(page, /^Devis enregistré/);
  const serveur = (await api(service, chef.jetons, 'GET', '/projets/' + id)).corps.data;
  assert.equal(serveur.commandes[0].fournisseurNom, 'BATIVAL NEGOCE');
  await page.reload();
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await ouvrirDevis(page, id);
  await page.click('#btnCommandes');
  await page.click('[data-cmd-onglet]');
  assert.equal(await ligneCommande(page, 'Mortier bâtard').locator('[data-cmd-qte]').inputValue(), '15');
  assert.equal(await ligneCommande(page, 'Mortier bâtard').locator('[data-cmd-inclus]').isChecked(), true);
  assert.match(await page.textContent('#cmdNouvelle'), /n°2$/);
  await page.screenshot({ path: path.join(process.env.QV_CAPTURES || dossier, 'commandes.png') });
  assert.deepEqual(page.erreurs, []);
  await page.context().close();
});

test('répertoire : « Ajouter » vide la recherche et place le curseur, une fiche hostile reste du texte', async () => {
  const page = await pageEditeur();
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  await directoire(page);
  const avant = await page.evaluate(() => window.QUILVOR_APP.etat().fournisseurs.length);
  assert.ok(avant >= 19, 'seeded from the price base: ' + avant);
  await page.fill('#fourSearch', 'introuvable');
  await page.waitForSelector('text=Aucun fournisseur enregistré.');
  await page.selectOption('#fourChoiceSelect', '__custom__');
  await page.click('#fourAjouter');
  assert.equal(await page.inputValue('#fourSearch'), '');
  const focus = await page.evaluate(() => [document.activeElement.dataset.champ, document.activeElement.dataset.fid]);
  assert.equal(focus[0], 'nom');
  await page.keyboard.type('<img src=x onerror="window.__xss=1">');
  await page.keyboard.press('Tab');
  await page.keyboard.type('javascript:window.__xss=2');
  for (let i = 0; i < 5; i++) await page.keyboard.press('Tab');
  await page.keyboard.type('javascript:window.__xss=3');
  await page.keyboard.press('Tab');
  const fiches = await page.evaluate(() => window.QUILVOR_APP.etat().fournisseurs);
  const nouvelle = fiches.find((f) => f.id === focus[1]);
  assert.equal(nouvelle.nom, '<img src=x onerror="window.__xss=1">');
  assert.equal(nouvelle.site, 'javascript:window.__xss=3');
  assert.equal(fiches.length, avant + 1, 'no other supplier changed');
  // Redrawn by a search: text in its field, no link, nothing run.
  await page.fill('#fourSearch', 'onerror');
  const rangee = page.locator(`#fourTableWrap tr[data-ligne-fid="${focus[1]}"]`);
  assert.equal(await rangee.locator('a').count(), 0);
  assert.equal(await rangee.locator('img').count(), 0);
  assert.equal(await rangee.locator('[data-champ="nom"]').inputValue(), '<img src=x onerror="window.__xss=1">');
  assert.equal(await page.evaluate(() => window.__xss), undefined);
  // A web address gets its link, opened without access to the page.
  await page.fill('#fourSearch', 'ARMAFER');
  const lien = page.locator('#fourTableWrap a[title="Ouvrir le site"]');
  assert.equal(await lien.getAttribute('rel'), 'noopener noreferrer');
  assert.equal(await lien.getAttribute('target'), '_blank');
  assert.match(await lien.getAttribute('href'), /^https:\/\//);
  await page.screenshot({ path: path.join(process.env.QV_CAPTURES || dossier, 'fournisseurs.png') });
  // Stored in the company settings at once.
  const stocke = await attendreQue(async () => {
    const v = (await api(service, chef.jetons, 'GET', '/reglages')).corps.items.quilvor_fournisseurs_v1;
    const l = v ? (typeof v === 'string' ? JSON.parse(v) : v) : [];
    return l.some((f) => f.id === focus[1]) ? l : null;
  }, 10000, 'annuaire enregistré dans les réglages');
  assert.ok(stocke.some((f) => f.id === focus[1]));
  const items = (await api(service, chef.jetons, 'GET', '/reglages')).corps.items;
  assert.equal(String(items.quilvor_fournisseurs_seed_v1), '1');
  assert.deepEqual(page.erreurs, []);
  await page.context().close();
});

test('export de la page des besoins : ouverte sans script, mêmes chiffres que l\'écran', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, chef.jetons, id, devisChantier());
  const page = await pageEditeur();
  await ouvrirDevis(page, id);
  const carte = async (titre) => nombre(await page.locator('#besoinsContainer .bs-cartes > div', { hasText: titre })
    .locator('div').nth(1).textContent());
  const debours = await carte('Déboursé sec');
  const [telechargement] = await Promise.all([page.waitForEvent('download'), page.click('#btnBesoinsExport')]);
  assert.equal(telechargement.suggestedFilename(), 'INTERNE_BESOINS_BATI-SUD_25-092026.html');
  const fichier = path.join(dossier, telechargement.suggestedFilename());
  await telechargement.saveAs(fichier);
  const html = fs.readFileSync(fichier, 'utf8');
  assert.doesNotMatch(html, /<script/i);
  assert.match(html, /^<!DOCTYPE html><html lang="fr"><head><meta charset="utf-8"><title>Besoins du chantier — Devis n° 25\/092026<\/title>/);

  const hors = await navigateur.newContext({ javaScriptEnabled: false, viewport: { width: 1300, height: 900 } });
  const vue = await hors.newPage();
  await vue.goto('file://' + fichier);
  const pages = await vue.locator('.pv-page').count();
  assert.ok(pages >= 1);
  const texte = (await vue.locator('body').innerText()).replace(/\u202f/g, ' ');
  assert.match(texte, /DOCUMENT INTERNE — NE PAS COMMUNIQUER AU CLIENT/);
  assert.match(texte, /BESOINS DU CHANTIER/);
  const recap = vue.locator('.pv-sdbloc >> text=Déboursé sec').locator('..');
  assert.equal(nombre(await recap.locator('div').nth(1).textContent()), debours);
  assert.match(texte, /Mortier bâtard\s+sac\s+21,00\s+25,00\s+—\s+46,00/);
  await vue.screenshot({ path: path.join(process.env.QV_CAPTURES || dossier, 'export.png'), fullPage: false });
  // Printed as it is: one landscape sheet per page box.
  const imprime = path.join(dossier, 'export.pdf');
  await vue.pdf({ path: imprime, preferCSSPageSize: true, printBackground: true });
  const pdf = lirePdf(imprime);
  assert.equal(pdf.nb, pages);
  assert.ok(pdf.largeur > pdf.hauteur, `${pdf.largeur} x ${pdf.hauteur}`);
  assert.match(pdf.pages[0], /BESOINS DU CHANTIER/);
  await hors.close();

  // The printed breakdowns: landscape, no warning band, each line titled
  // with its article number, building, lot and designation.
  await page.evaluate(() => {
    window.__impressions = [];
    window.print = () => { window.__impressions.push({ titre: document.title, pages: document.querySelectorAll('#printView .pv-page').length }); };
  });
  await page.click('#btnSorties');
  await page.click('#menuSorties [data-ms="interne"]');
  await page.click('[data-di="sd-pdf"]');
  await page.waitForFunction(() => window.__impressions.length === 1);
  assert.equal((await page.evaluate(() => window.__impressions[0])).titre, 'INTERNE_SOUS-DETAILS_25-092026');
  const sdPdf = path.join(dossier, 'sous-details.pdf');
  await page.pdf({ path: sdPdf, preferCSSPageSize: true, printBackground: true });
  const sd = lirePdf(sdPdf);
  assert.ok(sd.largeur > sd.hauteur, `${sd.largeur} x ${sd.hauteur}`);
  const sdTexte = sd.pages.join('\n').replace(/\u202f/g, ' ');
  assert.match(sdTexte, /SOUS-DÉTAILS DE PRIX/);
  assert.doesNotMatch(sdTexte, /DOCUMENT INTERNE — NE PAS COMMUNIQUER/);
  assert.match(sdTexte, /N° 1 — Bâtiment A — Lot 1 — Gros œuvre — Mur en parpaings \(m²\)/);
  assert.match(sdTexte, /PRIX DE VENTE HT \/ m²\s+93,42 €/);
  assert.equal(lignesNonVides(sd.pages[sd.nb - 1]).at(-1), `Page ${sd.nb} / ${sd.nb}`);
  execPng(sdPdf, 1, path.join(process.env.QV_CAPTURES || dossier, 'sous-details-p1'));
  assert.deepEqual(page.erreurs, []);
  await page.context().close();
});

test('besoins imprimés d\'un devis de 200 lignes : pages paysage, « (suite) », totaux de l\'écran', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, chef.jetons, id, devis200());
  const page = await pageEditeur();
  await ouvrirDevis(page, id);
  // The cards' three texts, read from the markup (innerText depends on
  // whether the box has been laid out yet: it is drawn in a later task).
  await page.locator('#besoinsContainer .bs-cartes > div').first().waitFor();
  const cartes = await page.locator('#besoinsContainer .bs-cartes > div')
    .evaluateAll((ds) => ds.map((d) => [...d.children].map((e) => e.textContent).join('\n')));
  await page.evaluate(() => {
    window.__impressions = [];
    window.print = () => { window.__impressions.push({ titre: document.title, pages: document.querySelectorAll('#printView .pv-page').length }); };
  });
  await page.click('#btnSorties');
  await page.click('#menuSorties [data-ms="interne"]');
  await page.click('[data-di="bs-pdf"]');
  await page.waitForFunction(() => window.__impressions.length === 1);
  const imp = await page.evaluate(() => window.__impressions[0]);
  assert.equal(imp.titre, 'INTERNE_BESOINS_03-092026');
  const fichier = path.join(dossier, 'besoins.pdf');
  await page.pdf({ path: fichier, preferCSSPageSize: true, printBackground: true });
  const pdf = lirePdf(fichier);
  assert.equal(pdf.nb, imp.pages);
  assert.ok(pdf.nb >= 4, 'pages : ' + pdf.nb);
  assert.ok(pdf.largeur > pdf.hauteur, `${pdf.largeur} x ${pdf.hauteur}`);
  for (const [k, t] of pdf.pages.entries()) {
    const lignes = lignesNonVides(t);
    assert.equal(lignes[lignes.length - 1], `Page ${k + 1} / ${pdf.nb}`, `feuille ${k + 1}`);
    assert.match(t, /DOCUMENT INTERNE — NE PAS COMMUNIQUER AU CLIENT/, `feuille ${k + 1}`);
  }
  const tout = pdf.pages.join('\n').replace(/\u202f/g, ' ');
  assert.match(tout, /\(suite\)/);
  // The recap's figures are the screen's cards (side by side on the sheet:
  // titles on one line, amounts on the next).
  const recap = pdf.pages[0].replace(/\u202f/g, ' ');
  for (const c of cartes) {
    const [titre, montant, detail] = c.replace(/\u202f/g, ' ').split('\n').map((x) => x.trim()).filter(Boolean);
    assert.ok(montant, JSON.stringify(cartes));
    assert.ok(recap.toUpperCase().includes(titre.toUpperCase()), titre);
    assert.ok(recap.includes(montant), titre + ' ' + montant);
    assert.ok(recap.includes(detail), titre + ' ' + detail);
  }
  const analyseEcran = (await page.locator('#besoinsContainer .bs-analyse tr', { hasText: 'TOTAL CHANTIER' }).locator('td').allTextContents())
    .map((x) => x.replace(/\u202f/g, ' ').trim()).filter(Boolean);
  const analysePdf = /TOTAL CHANTIER\s+([\d ]+,\d{2}) €\s+([\d ]+,\d{2}) €\s+(-?[\d ]+,\d{2}) €/.exec(tout);
  assert.ok(analysePdf, 'total row of the analysis');
  assert.deepEqual(analysePdf.slice(1, 4), analyseEcran.slice(1, 4));
  for (const k of new Set([1, 2, Math.ceil(pdf.nb / 2), pdf.nb - 1, pdf.nb])) {
    execPng(fichier, k, path.join(process.env.QV_CAPTURES || dossier, `besoins-p${k}`));
  }
  assert.deepEqual(page.erreurs, []);
  await page.context().close();
});

// A picture of one sheet, for looking at.
function execPng(pdf, k, sortie) {
  execFileSync('pdftoppm', ['-f', String(k), '-l', String(k), '-r', '60', '-png', '-singlefile', pdf, sortie]);
}
