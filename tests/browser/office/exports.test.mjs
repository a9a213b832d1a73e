// The office exports as a user reaches them in the editor: Sorties ▸ Excel
// and Sorties ▸ Word download the quote workbook and the Word client quote
// under their names with the status message, the copy prompt's choice 2
// downloads the Word quote, and the files are those the native writers
// produce for the same quote (which the reader tests open with LibreOffice
// and Python); the Word quote's total is the one on screen. A company logo
// that is not an image is left out with a message.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { devisReel, logoPng, societeAvecLogo } from '../../support/devis-office.mjs';

const ici = path.dirname(fileURLToPath(import.meta.url));
const racine = path.resolve(ici, '../../..');
const exemples = path.join(racine, process.env.QV_BUILD || 'build', 'native/tests/cpp/office/office_exemples');
let serveur, navigateur, dossier;
before(async () => {
  serveur = await demarrerPageEditeur();
  navigateur = await lancerNavigateur();
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-office-nav-'));
});
after(async () => {
  await navigateur?.close();
  await serveur?.fermer();
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

async function ouvrirAvec(societe, doc) {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: JSON.stringify(societe) } });
  page.reponses = [];
  page.boites = [];
  page.on('dialog', async (d) => {
    page.boites.push(d.message());
    const r = page.reponses.shift();
    await (d.type() === 'prompt' ? d.accept(r ?? d.defaultValue()) : d.accept());
  });
  await page.evaluate((t) => window.QUILVOR_APP.loadFromData(JSON.parse(t)), JSON.stringify(doc));
  return page;
}

async function telecharger(page, action) {
  const [t] = await Promise.all([page.waitForEvent('download'), action()]);
  const fichier = path.join(dossier, t.suggestedFilename());
  await t.saveAs(fichier);
  return { nom: t.suggestedFilename(), octets: fs.readFileSync(fichier), fichier };
}

const sortie = (page, item) => async () => {
  await page.click('#btnSorties');
  await page.click(`#menuSorties [data-ms="${item}"]`);
};

test('Sorties ▸ Excel et Word, copie au format Word : fichiers du devis, total de l’écran', async () => {
  const doc = devisReel();
  const societe = societeAvecLogo(logoPng());
  const page = await ouvrirAvec(societe, doc);
  const ttcEcran = (await page.textContent('#totalTTC')).trim();

  const xlsx = await telecharger(page, sortie(page, 'excel'));
  assert.equal(xlsx.nom, 'QUILVOR_BATI-SUD_03-092026.xlsx');
  assert.equal((await page.textContent('#saveMsg')).trim(), 'Classeur Excel téléchargé : QUILVOR_BATI-SUD_03-092026.xlsx');
  const docx = await telecharger(page, sortie(page, 'word'));
  assert.equal(docx.nom, 'DEVIS_BATI-SUD_03-092026.docx');
  assert.equal((await page.textContent('#saveMsg')).trim(), 'Document Word téléchargé : DEVIS_BATI-SUD_03-092026.docx');

  // The copy prompt's choice 2 is the same Word quote.
  page.reponses = ['2'];
  await page.click('#btnFichier');
  const copie = await telecharger(page, () => page.click('#menuFichier [data-mf="saveas"]'));
  assert.equal(copie.nom, docx.nom);
  assert.ok(copie.octets.equals(docx.octets));

  // The page's files are byte for byte those of the native writers.
  const natif = path.join(dossier, 'natif');
  fs.mkdirSync(natif);
  fs.writeFileSync(path.join(natif, 'doc.json'), JSON.stringify(await page.evaluate(() => window.QUILVOR_APP.serializeState())));
  fs.writeFileSync(path.join(natif, 'societe.json'), JSON.stringify(societe));
  fs.writeFileSync(path.join(natif, 'mep.json'), '{}');
  execFileSync(exemples, ['doc.json', 'societe.json', 'mep.json', '.'].map((f) => path.join(natif, f)));
  assert.ok(xlsx.octets.equals(fs.readFileSync(path.join(natif, 'devis.xlsx'))), 'classeur');
  assert.ok(docx.octets.equals(fs.readFileSync(path.join(natif, 'devis.docx'))), 'document Word');

  // The total of the Word quote is the one on screen.
  const lu = JSON.parse(execFileSync('/usr/bin/python3', [path.join(racine, 'tests/js/office/lire_office.py'), xlsx.fichier, docx.fichier],
    { encoding: 'utf8', maxBuffer: 1 << 28 }));
  const totalTtc = lu.docx.tables[1].at(-1);
  assert.equal(totalTtc[0], 'Total TTC');
  assert.equal(totalTtc[5].replace(/\s/g, ' '), ttcEcran.replace(/\s/g, ' '));
  assert.deepEqual(page.boites, ['Format de la copie à télécharger :\n\n1 — Devis (.json) : format de travail, importable depuis l\'écran Projets\n2 — Document Word (.docx) : devis client, modifiable avant envoi\n\nSaisissez 1 ou 2 :']);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('un logo qui n’est pas une image est écarté avec un message ; sans société, rien n’est produit', async () => {
  const page = await ouvrirAvec(societeAvecLogo('data:image/svg+xml;base64,PHN2Zz48L3N2Zz4='), devisReel());
  const docx = await telecharger(page, sortie(page, 'word'));
  assert.equal(docx.nom, 'DEVIS_BATI-SUD_03-092026.docx');
  const appels = await page.evaluate(() => window.__appels);
  assert.deepEqual(appels.filter((a) => a[0] === 'notifier'),
    [['notifier', 'Logo non repris dans le document Word : le format SVG n\'y est pas accepté (utilisez une image PNG ou JPEG).', 'alerte']]);
  assert.deepEqual(page.erreurs, []);
  await page.close();

  // The common checks stop an export for a company without a name.
  const sansNom = await ouvrirAvec({ nom: '' }, devisReel());
  let telecharge = false;
  sansNom.on('download', () => { telecharge = true; });
  await sortie(sansNom, 'excel')();
  await sansNom.waitForFunction(() => true);
  assert.equal(telecharge, false);
  assert.ok(sansNom.boites.length >= 1, 'les contrôles communs parlent à l’utilisateur');
  await sansNom.close();
});
