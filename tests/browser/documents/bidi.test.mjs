// A right-to-left override (U+202E) typed in a user's texts (client, site,
// quote number, lot and building titles, designations, units, codes,
// instalments, company town and signatory, take-off item) turns that text
// around and nothing else: every Word file and the workbook, opened by
// LibreOffice and read back from its PDF, keep the program's own words in
// their order beside it, and so does the status line that quotes a user's
// text. The file names keep none of the marks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { devisExtreme } from '../../support/devis-extreme.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { actionsSorties } from '../../support/sorties-page.mjs';

const RLO = '\u202E';
let serveur, navigateur, dossier, page;

// The extreme quote without its two long breakdowns, every user text
// starting with an override.
function devisInverse() {
  const d = devisExtreme();
  d.sections = d.sections.filter((s) => s.id !== 's2');
  d.clientNom = RLO + 'Client Durand';
  d.adresseChantier = RLO + 'Rue Haute';
  d.devisNumero = '12/' + RLO + '0920';
  d.multiBlocs = true;
  d.blocs = [{ id: 'b1', nom: RLO + 'Tour Est' }, { id: 'b2', nom: RLO + 'Tour Ouest' }];
  d.sections[0].blocId = 'b1';
  d.sections[1].blocId = 'b2';
  d.sections[0].titre = RLO + 'Gros œuvre';
  d.sections[1].titre = RLO + 'Finitions';
  for (const s of d.sections) {
    for (const l of s.lignes) {
      l.designation = RLO + 'Mur ' + l.id;
      l.unite = RLO + 'm2';
      for (const cat of ['fourniture', 'materiel', 'mainOeuvre']) {
        for (const c of l.sousDetail?.[cat] || []) {
          c.designation = RLO + 'Bloc ' + c.id;
          c.code = c.code ? RLO + 'REF' : '';
        }
      }
    }
  }
  d.echeances = d.echeances.map((e) => ({ ...e, label: RLO + 'Acompte' }));
  d.metre.postes[0].nom = RLO + 'Murs nord';
  d.planning.attentes = { c1: 2 };
  return d;
}

const societe = JSON.stringify({ ...JSON.parse(SOCIETE), ville: RLO + 'Nimes', signataireNom: RLO + 'Jean Roux', signataireFonction: RLO + 'Gérant' });
const fournisseurs = JSON.stringify([{ id: 'id1', nom: RLO + 'Comptoir', adresse: RLO + 'Rue Basse', contact: '', email: '', telephone: '', site: '' }]);

before(async () => {
  serveur = await demarrerPageEditeur();
  navigateur = await lancerNavigateur();
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-bidi-'));
  page = await ouvrirEditeur(navigateur, serveur.url, {
    reglages: { quilvor_societe_v1: societe, quilvor_fournisseurs_v1: fournisseurs, quilvor_fournisseurs_seed_v1: '1' },
  });
  page.reponses = [];
  page.on('dialog', async (d) => {
    const r = page.reponses.shift();
    await (d.type() === 'prompt' ? d.accept(r ?? d.defaultValue()) : d.accept());
  });
  await page.evaluate((t) => { window.QUILVOR_APP.loadFromData(JSON.parse(t)); window.QUILVOR_APP.renderAll(); }, JSON.stringify(devisInverse()));
});
after(async () => {
  await navigateur?.close();
  await serveur?.fermer();
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

async function telecharger(declencher) {
  const [t] = await Promise.all([page.waitForEvent('download'), declencher()]);
  const fichier = path.join(dossier, t.suggestedFilename());
  await t.saveAs(fichier);
  return fichier;
}
const { sorties, interne, fenetre, preparerConsultation } = actionsSorties(() => page);

// The program's words that follow a user's text in some document: each
// would read backwards if the override ran on past the user's text.
const MOTS = ['Chantier', 'Lot', 'TVA', 'Devis', 'DEVIS', 'Sous-total', 'soit', 'PRIX', 'VENTE', 'Attente',
  'avant', 'Conduite', 'travaux', 'Bâtiment', 'Total', 'TOTAL', 'Désignation', 'communiquée', 'le'];
const renverse = (t) => [...t].reverse().join('');

test('fichiers Word et classeur ouverts par LibreOffice : les mots du programme gardent leur ordre à côté d’un texte inversé', async (t) => {
  const fichiers = {
    'devis-word': await telecharger(() => sorties('word')),
    classeur: await telecharger(() => sorties('excel')),
    'sous-details-word': await telecharger(() => interne('sd-word')),
    'besoins-word': await telecharger(() => interne('bs-word')),
  };
  await fenetre('#btnSituations', '#sitWord', async () => { fichiers['situation-word'] = await telecharger(() => page.click('#sitWord')); }, '#sitCloseX');
  await fenetre('#btnPlanning', '#plExporterWord', async () => { fichiers['planning-word'] = await telecharger(() => page.click('#plExporterWord')); }, '#plCloseX');
  await fenetre('#btnCommandes', '#cmdWord', async () => {
    await preparerConsultation();
    fichiers['consultation-word'] = await telecharger(() => page.click('#cmdWord'));
  }, '#cmdCloseX');
  // No mark of direction in a file's name.
  for (const f of Object.values(fichiers)) assert.doesNotMatch(path.basename(f), /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/u, f);

  execFileSync('soffice', ['--headless', `-env:UserInstallation=file://${dossier}/profil`, '--convert-to', 'pdf', '--outdir', dossier, ...Object.values(fichiers)],
    { stdio: ['ignore', 'pipe', 'pipe'], timeout: 600000 });
  // What each document must read, in this order, on one line.
  const attendus = {
    'devis-word': ['Mur a1', 'Client Durand — Chantier : Rue Haute', 'Nimes, le', 'Acompte : 30 % soit'],
    classeur: ['Client : Client Durand', 'Chantier : Rue Haute', 'Lot 1 — Gros œuvre — TVA 0 %', 'PRIX DE VENTE HT / m2'],
    'sous-details-word': ['Lot 1 — Gros œuvre — Mur a3 (m2)', 'PRIX DE VENTE HT / m2', 'Client Durand — Chantier : Rue Haute'],
    'besoins-word': ['Client Durand — Chantier : Rue Haute', 'Lot 1 — Gros œuvre'],
    'situation-word': ['Sous-total Lot 1 — Gros œuvre', 'Sous-total Tour Est'],
    'planning-word': ['Conduite des travaux : Jean Roux — Gérant', 'Chantier : Rue Haute', 'Attente avant « Mur c1 »', 'Nimes, le'],
    'consultation-word': ['Client Durand — Chantier : Rue Haute'],
  };
  for (const [nom, fichier] of Object.entries(fichiers)) {
    await t.test(nom, () => {
      const pdf = fichier.replace(/\.\w+$/, '.pdf');
      const texte = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).replace(/[\u2066-\u2069\u202A-\u202E]/g, '');
      // The user's texts are turned around, as their override asks…
      assert.match(texte, /dnaruD tneilC|etuaH euR|ervuœ sorG|tsE ruoT|ruM/, `${nom} : le texte inversé n'apparaît pas`);
      // …and the program's words beside them are not.
      const mots = new Set(texte.split(/[\s()«»:,.—/]+/));
      for (const m of MOTS) assert.ok(!mots.has(renverse(m)) || renverse(m) === m, `${nom} : « ${renverse(m)} » lu à l'envers`);
      // Blanks aside: the PDF's text leaves out some beside an isolated text.
      const lignes = texte.split('\n').map((l) => l.replace(/\s+/g, ''));
      for (const a of attendus[nom]) {
        const inverse = a.replace(/Client Durand|Rue Haute|Gros œuvre|Finitions|Tour Est|Mur \w+|m2|Nimes|Acompte|Jean Roux|Gérant/g, renverse);
        assert.ok(lignes.some((l) => l.includes(inverse.replace(/\s+/g, ''))), `${nom} : « ${inverse} » attendu\n${texte}`);
      }
    });
  }
});

test('ligne d’état : un nom de poste inversé ne retourne pas la phrase qui le cite', async () => {
  await page.click('#btnMetre');
  await page.waitForSelector('#meOverlay [data-action="meReporter"]');
  page.reponses.push('1');
  await page.click('#meOverlay [data-action="meReporter"]');
  await page.waitForFunction(() => /reporté dans/.test(document.getElementById('saveMsg').textContent));
  // Each program word of the message, drawn left to right: its first
  // letter stands left of its last one, and the words follow each other.
  const positions = await page.evaluate(() => {
    const noeud = document.getElementById('saveMsg').firstChild;
    const texte = noeud.textContent;
    const x = (i) => { const r = document.createRange(); r.setStart(noeud, i); r.setEnd(noeud, i + 1); return r.getBoundingClientRect().left; };
    return ['reporté', 'dans', 'Lot'].map((m) => { const i = texte.indexOf(m); return [m, x(i), x(i + m.length - 1)]; });
  });
  for (const [m, debut, fin] of positions) assert.ok(debut < fin, `« ${m} » lu à l'envers`);
  for (let k = 1; k < positions.length; k++) assert.ok(positions[k - 1][2] < positions[k][1], `« ${positions[k - 1][0]} » après « ${positions[k][0]} »`);
  await page.click('#meCloseX');
});
