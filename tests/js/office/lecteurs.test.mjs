// The quote workbook and the Word client quote opened by outside readers:
// zip tools (unzip -t, Python's zipfile), Python's openpyxl and
// python-docx, and LibreOffice headless, which converts the workbook to CSV
// (one file per sheet) and the Word quote to PDF. The totals read there
// equal the editor's to the cent; hostile texts come out escaped and
// readable; two exports of the same quote are byte-identical.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { devisHostile, devisReel, logoPng, societeAvecLogo, LONGUE, PREMIERE_FILTREE } from '../../support/devis-office.mjs';

const ici = path.dirname(fileURLToPath(import.meta.url));
const racine = path.resolve(ici, '../../..');
const exemples = path.join(racine, process.env.QV_BUILD || 'build', 'native/tests/cpp/office/office_exemples');
let dossier;

before(() => { dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-office-')); });
after(() => { if (dossier) fs.rmSync(dossier, { recursive: true, force: true }); });

// Writes the quote's two files into a new folder; gives the folder and what
// the tool printed (file names, the editor's totals).
function exporter(nom, doc, societe, miseEnPage = {}) {
  const d = path.join(dossier, nom);
  fs.mkdirSync(d);
  fs.writeFileSync(path.join(d, 'doc.json'), JSON.stringify(doc));
  fs.writeFileSync(path.join(d, 'societe.json'), JSON.stringify(societe));
  fs.writeFileSync(path.join(d, 'mep.json'), JSON.stringify(miseEnPage));
  const sortie = execFileSync(exemples, ['doc.json', 'societe.json', 'mep.json', '.'].map((f) => path.join(d, f)), { encoding: 'utf8' });
  return { d, ...JSON.parse(sortie) };
}

function lirePython(d) {
  const sortie = execFileSync('/usr/bin/python3', [path.join(ici, 'lire_office.py'), path.join(d, 'devis.xlsx'), path.join(d, 'devis.docx')],
    { encoding: 'utf8', maxBuffer: 1 << 28 });
  return JSON.parse(sortie);
}

function unzipTest(fichier) {
  const r = execFileSync('unzip', ['-t', fichier], { encoding: 'utf8' });
  assert.match(r, /No errors detected/);
}

const NNBSP = '\u202f';
const montant = (texte) => texte.replace(/ /g, NNBSP) + ' €';

test('devis réel : lecteurs Python, unzip et LibreOffice ; totaux de l’éditeur au centime', () => {
  const e = exporter('reel', devisReel(), societeAvecLogo(logoPng()));
  assert.equal(e.xlsx, 'QUILVOR_BATI-SUD_03-092026.xlsx');
  assert.equal(e.docx, 'DEVIS_BATI-SUD_03-092026.docx');
  unzipTest(path.join(e.d, 'devis.xlsx'));
  unzipTest(path.join(e.d, 'devis.docx'));
  const p = lirePython(e.d);

  // Workbook: three sheets, number formats and cell types.
  assert.equal(p.xlsx.zip.mauvaise, null);
  assert.deepEqual(p.xlsx.feuilles.map((f) => f.nom), ['Devis', 'Sous-détails de prix', 'Besoins du chantier']);
  assert.deepEqual(p.xlsx.feuilles.map((f) => f.paysage), [false, true, true]);
  const devis = p.xlsx.feuilles[0].cellules;
  const cellule = (ref) => devis.find((c) => c.ref === ref);
  assert.deepEqual([cellule('A8').valeur, cellule('A8').type], [2, 'n']);
  assert.deepEqual([cellule('B8').valeur, cellule('B8').type], ['Article 1.2', 's']);
  assert.equal(cellule('D8').format, '#,##0.###');
  assert.equal(cellule('E8').format, '#,##0.00" €"');
  assert.deepEqual([cellule('E8').valeur, cellule('F8').valeur], [4.338, 8.68]);
  const ttc = devis.find((c) => c.valeur === 'Total TTC');
  const ligneTtc = ttc.ref.slice(1);
  assert.equal(cellule('F' + ligneTtc).valeur, e.totalTTCNombre);
  assert.equal(cellule('F' + ligneTtc).format, '#,##0.00" €"');
  assert.ok(p.xlsx.feuilles[0].fusions.includes(`A${ligneTtc}:E${ligneTtc}`));
  const ratio = p.xlsx.feuilles[1].cellules.find((c) => c.valeur === 'COEFFICIENT');
  const coef = p.xlsx.feuilles[1].cellules.find((c) => c.ref === 'J' + ratio.ref.slice(1));
  assert.deepEqual([coef.valeur, coef.format], [1.35, '#,##0.###']);

  // Word quote: parties, detail and signature tables; the logo.
  assert.equal(p.docx.zip.mauvaise, null);
  assert.ok(p.docx.zip.noms.includes('word/media/logo.png'));
  assert.equal(p.docx.images, 1);
  assert.equal(p.docx.tables.length, 3);
  const detail = p.docx.tables[1];
  assert.deepEqual(detail[0], ['N°', 'Désignation', 'Qté', 'Unité', 'P.U. HT', 'Total HT']);
  assert.deepEqual(detail[1], Array(6).fill('Lot 1 — Gros œuvre (TVA 20 %)'));
  assert.deepEqual(detail[3], ['2', 'Article 1.2', '2', 'u', montant('4,34'), montant('8,68')]);
  assert.deepEqual(detail.at(-1), [...Array(5).fill('Total TTC'), montant(e.totalTTC)]);
  assert.ok(detail.some((r) => r[0] === 'Total HT après remise' && r[5] === montant(e.totalHT)));
  assert.equal(detail.filter((r) => /^TVA \(/.test(r[0])).length, 3);
  assert.match(p.docx.pied.join('\n'), /Bâti Sud SARL/);

  // LibreOffice: one CSV per sheet, and the PDF of the Word quote.
  const lo = (args) => execFileSync('soffice', ['--headless', `-env:UserInstallation=file://${dossier}/profil`, ...args],
    { cwd: e.d, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  lo(['--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1', '--outdir', 'csv', 'devis.xlsx']);
  assert.deepEqual(fs.readdirSync(path.join(e.d, 'csv')).sort(),
    ['devis-Besoins du chantier.csv', 'devis-Devis.csv', 'devis-Sous-détails de prix.csv']);
  const csv = fs.readFileSync(path.join(e.d, 'csv/devis-Devis.csv'), 'utf8').split('\n');
  assert.ok(csv.includes(`Total TTC,,,,,${e.totalTTCNombre}`), csv.slice(-8).join('\n'));
  assert.ok(csv.includes(`Total HT après remise,,,,,${e.totalHTNombre}`));
  lo(['--convert-to', 'pdf', '--outdir', 'pdf', 'devis.docx']);
  const espaces = (t) => t.replace(/[\u202f\u00a0]/g, ' ');
  const texte = espaces(execFileSync('pdftotext', ['-layout', path.join(e.d, 'pdf/devis.pdf'), '-'], { encoding: 'utf8' }));
  assert.match(texte, new RegExp(`Total TTC\\s+${espaces(montant(e.totalTTC))}`));
  assert.match(texte, /DEVIS N° 03\/092026/);
});

test('textes hostiles échappés et lisibles ; logo qui n’est pas une image écarté', () => {
  const societe = { ...societeAvecLogo('data:text/plain;base64,QUJD'), nom: 'Bâti <Sud> & "Fils"' };
  const e = exporter('hostile', devisHostile(), societe);
  unzipTest(path.join(e.d, 'devis.xlsx'));
  unzipTest(path.join(e.d, 'devis.docx'));
  const p = lirePython(e.d);
  const valeurs = p.xlsx.feuilles[0].cellules.map((c) => c.valeur);
  assert.ok(valeurs.includes(PREMIERE_FILTREE), valeurs.slice(0, 12).join('\n'));
  assert.ok(valeurs.includes(LONGUE));
  assert.ok(valeurs.includes('Ligne 1\nLigne 2\tTab'));
  assert.ok(valeurs.includes('Client : SCI <Les & "Pins">'));
  assert.equal(p.docx.images, 0);
  assert.ok(!p.docx.zip.noms.some((n) => n.startsWith('word/media/')));
  assert.equal(p.docx.paragraphes[0], 'Bâti <Sud> & "Fils"');
  assert.ok(p.docx.paragraphes.includes(']]> <!-- & --> <w:p/>'));
  const designations = p.docx.tables[1].map((r) => r[1]);
  assert.ok(designations.includes(PREMIERE_FILTREE));
  assert.ok(designations.includes(LONGUE));
  assert.ok(designations.includes('Ligne 1\nLigne 2\tTab'));
});

test('deux exports du même devis sont identiques octet pour octet', () => {
  const doc = devisReel();
  const societe = societeAvecLogo(logoPng());
  const a = exporter('a', doc, societe);
  const b = exporter('b', doc, societe);
  for (const f of ['devis.xlsx', 'devis.docx']) {
    assert.ok(fs.readFileSync(path.join(a.d, f)).equals(fs.readFileSync(path.join(b.d, f))), f);
  }
});
