// The internal documents and a supplier price request opened by LibreOffice
// headless: each converts to PDF (landscape for the breakdowns and the site
// needs, portrait for the request) and its text is read back. The red band
// appears only in the site-needs document, the request's quantities are
// those typed read as numbers, its price columns are empty, a request
// without supplier is refused and writes nothing, two exports are
// byte-identical.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { devisReel, logoPng, societeAvecLogo } from '../../support/devis-office.mjs';

const ici = path.dirname(fileURLToPath(import.meta.url));
const racine = path.resolve(ici, '../../..');
const exemples = path.join(racine, process.env.QV_BUILD || 'build', 'native/tests/cpp/internal-docs/interne_exemples');
const BANDEAU = 'DOCUMENT INTERNE — NE PAS COMMUNIQUER AU CLIENT';
let dossier;

before(() => { dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-interne-')); });
after(() => { if (dossier) fs.rmSync(dossier, { recursive: true, force: true }); });

function devis() {
  const d = devisReel();
  d.devisNumero = '12/092026';
  d.clientNom = 'SCI <Les & "Pins">';
  return d;
}

const COMMANDE = {
  id: 'c1', numero: 3, blocId: '', blocNom: '', notes: 'Livraison <urgente> & rapide', dateLimite: '2026-10-05',
  lignes: [
    { code: 'CIM35', designation: 'Ciment CEM II', unite: 'sac', quantite: '12,5', inclus: true },
    { code: '', designation: 'Sable 0/4', unite: 't', quantite: '1,23456', inclus: true },
    { code: '', designation: 'Gravier non coché', unite: 't', quantite: '4', inclus: false },
  ],
};
const FOURNISSEUR = { nom: 'Négoce <Sud> & Fils', adresse: '2 avenue du Port', contact: 'M. Vidal', telephone: '04 00 00 00 00', email: '' };

function exporter(nom, { fournisseur = FOURNISSEUR, logo = true } = {}) {
  const d = path.join(dossier, nom);
  fs.mkdirSync(d);
  const fichiers = {
    'doc.json': devis(), 'societe.json': societeAvecLogo(logo ? logoPng() : ''), 'commande.json': COMMANDE,
    'fournisseur.json': fournisseur,
  };
  for (const [f, v] of Object.entries(fichiers)) fs.writeFileSync(path.join(d, f), JSON.stringify(v));
  const sortie = execFileSync(exemples, [...Object.keys(fichiers).map((f) => path.join(d, f)), d], { encoding: 'utf8' });
  return { d, ...JSON.parse(sortie) };
}

// The PDF of a document: its text (-layout) and its page size in points.
function pdf(d, nom) {
  execFileSync('soffice', ['--headless', `-env:UserInstallation=file://${dossier}/profil`, '--convert-to', 'pdf', '--outdir', 'pdf', nom],
    { cwd: d, stdio: ['ignore', 'pipe', 'pipe'] });
  const fichier = path.join(d, 'pdf', nom.replace(/\.docx$/, '.pdf'));
  const info = execFileSync('pdfinfo', [fichier], { encoding: 'utf8' });
  const [, l, h] = /Page size:\s+([\d.]+) x ([\d.]+)/.exec(info);
  const texte = execFileSync('pdftotext', ['-layout', fichier, '-'], { encoding: 'utf8' }).replace(/[\u202f\u00a0]/g, ' ');
  return { texte, paysage: Number(l) > Number(h) };
}

test('LibreOffice ouvre les trois documents : bandeau, orientation, quantités, colonnes de prix vides', () => {
  const e = exporter('reel');
  assert.equal(e.sousDetails, 'INTERNE_SOUS-DETAILS_BATI-SUD_12-092026.docx');
  assert.equal(e.besoins, 'INTERNE_BESOINS_BATI-SUD_12-092026.docx');
  assert.equal(e.consultation, 'CONSULTATION_N03_BATI-SUD_12-092026.docx');

  const sd = pdf(e.d, 'sous-details.docx');
  assert.ok(sd.paysage);
  assert.ok(!sd.texte.includes(BANDEAU));
  assert.match(sd.texte, /SOUS-DÉTAILS DE PRIX/);
  assert.match(sd.texte, /SCI <Les & "Pins">/);
  assert.match(sd.texte, /Document interne, usage strictement professionnel/);
  // Four lines carry a breakdown: four tables, each with its sale price.
  assert.equal(sd.texte.match(/PRIX DE VENTE HT \/ u/g).length, 4);
  assert.match(sd.texte, /Ciment CEM II/);

  const bs = pdf(e.d, 'besoins.docx');
  assert.ok(bs.paysage);
  assert.equal(bs.texte.split(BANDEAU).length - 1, 1);
  for (const t of ['BESOINS DU CHANTIER', 'RÉCAPITULATIF GÉNÉRAL — TOUS LOTS', 'MATÉRIAUX — QUANTITÉS PAR LOT ET TOTAL CHANTIER',
    'ANALYSE DES PRIX — ARTICLE PAR ARTICLE', 'TOTAL CHANTIER', 'Marge = prix de vente']) {
    assert.ok(bs.texte.includes(t), t);
  }

  const c = pdf(e.d, 'consultation.docx');
  assert.ok(!c.paysage);
  assert.ok(!c.texte.includes(BANDEAU));
  assert.ok(!c.texte.includes('Document interne'));
  assert.match(c.texte, /CONSULTATION DE PRIX N° 3/);
  assert.match(c.texte, /Négoce <Sud> & Fils/);
  assert.match(c.texte, /Livraison <urgente> & rapide/);
  assert.match(c.texte, /Merci de nous transmettre votre réponse avant le 05\/10\/2026\./);
  // Each ticked line: unit and quantity, then nothing up to the line's end.
  assert.match(c.texte, /Ciment CEM II\s+sac\s+12\.5\s*\n/);
  assert.match(c.texte, /Sable 0\/4\s+t\s+1\.235\s*\n/);
  assert.ok(!c.texte.includes('Gravier'));
  assert.ok(!/€\s*\d|\d,\d\d €/.test(c.texte.split('MATÉRIAUX À COMMANDER')[1]), 'aucun prix');
});

test('sans fournisseur : refus avec son message, aucun fichier', () => {
  const e = exporter('sans', { fournisseur: null });
  assert.equal(e.refus, 'Choisissez un fournisseur destinataire avant d\'exporter.');
  assert.ok(!fs.existsSync(path.join(e.d, 'consultation.docx')));
});

test('deux exports identiques octet pour octet', () => {
  const a = exporter('a');
  const b = exporter('b');
  for (const f of ['sous-details.docx', 'besoins.docx', 'consultation.docx']) {
    assert.ok(fs.readFileSync(path.join(a.d, f)).equals(fs.readFileSync(path.join(b.d, f))), f);
  }
});

test('sous-détails : un titre ne finit jamais une page sans son tableau', () => {
  // Every line of the 120-line quote carries a breakdown, so that page ends
  // fall on titles as often as on tables.
  const d = devisReel();
  const sd = d.sections[0].lignes[0].sousDetail;
  for (const s of d.sections) for (const l of s.lignes) l.sousDetail = sd;
  const dir = path.join(dossier, 'titres');
  fs.mkdirSync(dir);
  const fichiers = { 'doc.json': d, 'societe.json': societeAvecLogo(''), 'commande.json': COMMANDE, 'fournisseur.json': FOURNISSEUR };
  for (const [f, v] of Object.entries(fichiers)) fs.writeFileSync(path.join(dir, f), JSON.stringify(v));
  execFileSync(exemples, [...Object.keys(fichiers).map((f) => path.join(dir, f)), dir], { encoding: 'utf8' });
  const pages = pdf(dir, 'sous-details.docx').texte.split('\f').filter((p) => p.trim());
  assert.ok(pages.length > 10, `${pages.length} pages`);
  let titres = 0;
  pages.forEach((p, i) => {
    const lignes = p.split('\n');
    lignes.forEach((l, k) => {
      if (!/^\s*N° \d/.test(l)) return;
      titres += 1;
      // The title's table starts on the same page: its head follows.
      assert.ok(lignes.slice(k + 1).some((x) => x.includes('FOURNITURE')), `page ${i + 1} finit sur « ${l.trim()} »`);
    });
  });
  assert.equal(titres, 120);
});
