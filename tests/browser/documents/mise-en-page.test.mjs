// The layout checker of every document a contractor sends or keeps: a quote
// with extreme but valid figures (tests/support/devis-extreme.mjs) is opened
// in the real page; every printed document goes through the page's print
// path to a PDF (Chromium), every office file through LibreOffice to a PDF;
// each PDF is then read back from its word boxes and drawn rules and must
// show no two words over each other, no word crossing its cell border or
// the sheet's edge, no figure broken over two lines, and no heading ending
// a sheet.
//
// Printed: the client quote, the breakdowns, the site needs with the price
// analysis, the situation, the schedule, the take-off, the supplier price
// request, and the site needs' exported page (an HTML file printed as it
// opens in the browser).
// Office files: the client quote (Word), the workbook (quote, breakdowns
// and site needs sheets), the breakdowns, the site needs, the situation,
// the schedule and the supplier price request (Word).
// The updated schedule is drawn by the same builders as the first one.
//
// QV_CAPTURES=<folder> keeps the PDFs and their sheets as PNG images.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { devisExtreme } from '../../support/devis-extreme.mjs';
import { actionsSorties } from '../../support/sorties-page.mjs';
import { defautsMiseEnPage, motsPdf } from '../../support/mise-en-page-pdf.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api } from '../loader/outils.mjs';

let service, navigateur, contexte, page, dossier;
const documents = [];

const societe = JSON.stringify({
  ...JSON.parse(SOCIETE), raisonSociale: 'Bâtiments et Travaux du Sud Méditerranée SARL', adresse: '1 rue du Port, Zone artisanale des Garrigues, 30000 Nîmes',
  mentions: 'Assurance décennale n° 12345 — garantie « parfait achèvement »',
});
// The supplier of the price request, with every field at a length a real
// directory holds.
const fournisseurs = JSON.stringify([{
  id: 'id1', nom: 'Comptoir Méditerranéen des Matériaux de Construction et de Bricolage', categorie: 'Négoce de matériaux',
  adresse: 'Zone industrielle des Garrigues, 1240 avenue de la Méditerranée, Bâtiment B, 30000 Nîmes',
  contact: 'Marie-Christine de La Tour-d’Auvergne', email: 'service.commercial.grands-comptes@comptoir-mediterraneen.fr',
  telephone: '+33 4 66 00 00 00', site: 'https://www.comptoir-mediterraneen-materiaux.fr',
}]);

before(async () => {
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-mise-en-page-'));
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  const chef = await creerCompte(service, { email: 'chef@mise-en-page.fr', nom: 'Chef', societe: 'Bâti Sud' });
  for (const [cle, valeur] of [['quilvor_societe_v1', societe], ['quilvor_fournisseurs_v1', fournisseurs], ['quilvor_fournisseurs_seed_v1', '1']]) {
    const r = await api(service, chef.jetons, 'PUT', '/reglages/' + cle, { valeur });
    assert.ok(r.status < 300, cle + ' : ' + r.status);
  }
  contexte = await nouveauContexte(navigateur, service, { fauxApp: false, jetons: chef.jetons, viewport: { width: 1440, height: 900 } });
  await contexte.addInitScript(() => {
    window.print = () => { (window.__impressions ||= []).push(document.querySelectorAll('#printView .pv-page').length); };
  });
  page = await ouvrirPage(contexte, service);
  page.on('dialog', (d) => d.accept());
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devisExtreme());
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
  const garder = process.env.QV_CAPTURES;
  if (garder) {
    fs.mkdirSync(garder, { recursive: true });
    for (const f of documents) {
      fs.copyFileSync(f, path.join(garder, path.basename(f)));
      execFileSync('pdftoppm', ['-png', '-r', '70', f, path.join(garder, path.basename(f, '.pdf'))]);
    }
  }
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

// The print that `declencher` starts, as the page lays it out for paper.
async function imprimer(nom, declencher) {
  await page.evaluate(() => { window.__impressions = []; });
  await declencher();
  await page.waitForFunction(() => window.__impressions.length === 1, null, { timeout: 30000 });
  const boites = await page.evaluate(() => window.__impressions[0]);
  const fichier = path.join(dossier, nom + '.pdf');
  await page.pdf({ path: fichier, preferCSSPageSize: true, printBackground: true });
  documents.push(fichier);
  // One sheet per page box, each numbered at its foot: a box that overflowed
  // its sheet would give one more sheet, or a sheet without its number.
  const feuilles = motsPdf(fichier);
  assert.equal(feuilles.length, boites, `${nom} : ${boites} pages dessinées, ${feuilles.length} feuilles`);
  feuilles.forEach((f, k) => {
    const der = [...f.lignes].sort((a, b) => a.y1 - b.y1).pop();
    assert.equal(der?.texte, `Page ${k + 1} / ${boites}`, `${nom} : pied de la feuille ${k + 1}`);
  });
  return fichier;
}

// The office file that `declencher` downloads.
async function telecharger(nom, declencher) {
  const [t] = await Promise.all([page.waitForEvent('download'), declencher()]);
  const fichier = path.join(dossier, nom + path.extname(t.suggestedFilename()));
  await t.saveAs(fichier);
  return fichier;
}

// Office files converted by LibreOffice to PDF, all in one run (its start
// is the longest part): the PDFs in the same order.
function convertir(fichiers) {
  execFileSync('soffice', ['--headless', `-env:UserInstallation=file://${dossier}/profil`, '--convert-to', 'pdf', '--outdir', dossier, ...fichiers],
    { stdio: ['ignore', 'pipe', 'pipe'], timeout: 600000 });
  const pdfs = fichiers.map((f) => f.replace(/\.\w+$/, '.pdf'));
  documents.push(...pdfs);
  return pdfs;
}

const { sorties, interne, fenetre, preparerConsultation } = actionsSorties(() => page);

// Documents whose layout still has a known fault: checked and reported,
// without failing the run, until they are mended.
const A_REPRENDRE = new Map([]);
const options = (nom) => (A_REPRENDRE.has(nom) ? { todo: A_REPRENDRE.get(nom) } : {});

function verifier(fichier, options) {
  const { feuilles, defauts } = defautsMiseEnPage(fichier, { nom: path.basename(fichier), ...options });
  assert.ok(feuilles.length > 0 && feuilles.some((f) => f.mots.length > 0), `${fichier} : aucune page lisible`);
  assert.deepEqual(defauts, []);
}

test('documents imprimés : aucun chiffre sur un autre, dans sa case et dans la feuille, aucun titre en bas de feuille', async (t) => {
  const imprimes = [
    ['devis', () => sorties('print')],
    ['sous-details', () => interne('sd-pdf')],
    ['besoins', () => interne('bs-pdf')],
  ];
  for (const [nom, declencher] of imprimes) {
    await t.test(nom, options(nom), async () => verifier(await imprimer(nom, declencher)));
  }
  await t.test('situation', options('situation'), async () => {
    let f;
    await fenetre('#btnSituations', '#sitImprimer', async () => { f = await imprimer('situation', () => page.click('#sitImprimer')); }, '#sitCloseX');
    verifier(f);
  });
  await t.test('planning', options('planning'), async () => {
    let f;
    await fenetre('#btnPlanning', '#plImprimer', async () => { f = await imprimer('planning', () => page.click('#plImprimer')); }, '#plCloseX');
    verifier(f);
  });
  await t.test('métré', options('métré'), async () => {
    let f;
    await fenetre('#btnMetre', '#meImprimer', async () => { f = await imprimer('metre', () => page.click('#meImprimer')); }, '#meCloseX');
    verifier(f);
  });
  await t.test('consultation', options('consultation'), async () => {
    let f;
    await fenetre('#btnCommandes', '#cmdPdf', async () => {
      await preparerConsultation();
      f = await imprimer('consultation', () => page.click('#cmdPdf'));
    }, '#cmdCloseX');
    verifier(f);
  });
  await t.test('besoins-export', options('besoins-export'), async () => {
    // The exported page, opened in the browser and printed from there.
    const html = await telecharger('besoins-export', () => page.click('#btnBesoinsExport'));
    const vue = await contexte.newPage();
    try {
      await vue.goto('file://' + html);
      const boites = await vue.evaluate(() => document.querySelectorAll('#printView .pv-page').length);
      const fichier = path.join(dossier, 'besoins-export.pdf');
      await vue.pdf({ path: fichier, preferCSSPageSize: true, printBackground: true });
      documents.push(fichier);
      const feuilles = motsPdf(fichier);
      assert.ok(boites > 0);
      assert.equal(feuilles.length, boites, `besoins-export : ${boites} pages dessinées, ${feuilles.length} feuilles`);
      verifier(fichier);
    } finally {
      await vue.close();
    }
  });
});

test('fichiers bureautiques ouverts par LibreOffice : mêmes règles', async (t) => {
  const fichiers = [
    await telecharger('devis-word', () => sorties('word')),
    await telecharger('classeur', () => sorties('excel')),
    await telecharger('sous-details-word', () => interne('sd-word')),
    await telecharger('besoins-word', () => interne('bs-word')),
  ];
  await fenetre('#btnSituations', '#sitWord', async () => { fichiers.push(await telecharger('situation-word', () => page.click('#sitWord'))); }, '#sitCloseX');
  await fenetre('#btnPlanning', '#plExporterWord', async () => { fichiers.push(await telecharger('planning-word', () => page.click('#plExporterWord'))); }, '#plCloseX');
  await fenetre('#btnCommandes', '#cmdWord', async () => {
    await preparerConsultation();
    fichiers.push(await telecharger('consultation-word', () => page.click('#cmdWord')));
  }, '#cmdCloseX');
  const pdfs = convertir(fichiers);
  for (const pdf of pdfs) {
    const nom = path.basename(pdf, '.pdf');
    await t.test(nom, options(nom), () => verifier(pdf));
  }
});
