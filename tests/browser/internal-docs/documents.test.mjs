// The Word internal documents and a supplier price request through the real
// page and the local company service: a 2-building site opened from the
// list, its breakdowns and site needs downloaded from Sorties ▸ internal
// documents, a price request refused without supplier then exported to Word
// and printed through the measured pagination; every file opened by
// LibreOffice (or the PDF reader) shows the quantities of the screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { lirePdf, lignesNonVides, SOCIETE } from '../../support/devis-imprime.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api, ecrireDevis } from '../loader/outils.mjs';
import { devisChantier } from '../needs/devis-besoins.mjs';

let service, navigateur, chef, dossier;
before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  chef = await creerCompte(service, { email: 'chef@interne.fr', nom: 'Chef', societe: 'Bâti Sud' });
  const r = await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  assert.ok(r.status < 300, 'profil : ' + r.status);
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-interne-nav-'));
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

const captures = () => process.env.QV_CAPTURES || dossier;
const sansEspaces = (t) => t.replace(/[\u202f\u00a0]/g, ' ');

async function pageEditeur() {
  const contexte = await nouveauContexte(navigateur, service, { fauxApp: false, jetons: chef.jetons, viewport: { width: 1440, height: 900 } });
  const page = await ouvrirPage(contexte, service);
  page.boites = [];
  page.on('dialog', (d) => {
    if (d.type() === 'beforeunload') return d.accept();
    page.boites.push(d.message());
    return d.accept();
  });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  return page;
}

// The document as LibreOffice lays it out: its text and its orientation.
function lireDocx(fichier) {
  const sortie = path.join(dossier, 'pdf');
  execFileSync('soffice', ['--headless', `-env:UserInstallation=file://${dossier}/profil`, '--convert-to', 'pdf', '--outdir', sortie, fichier],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const pdf = path.join(sortie, path.basename(fichier).replace(/\.docx$/, '.pdf'));
  const lu = lirePdf(pdf);
  execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '60', '-png', '-singlefile', pdf, path.join(captures(), path.basename(fichier, '.docx'))]);
  return { ...lu, texte: sansEspaces(lu.pages.join('\n')) };
}

async function telecharger(page, action) {
  const [t] = await Promise.all([page.waitForEvent('download'), action()]);
  const fichier = path.join(dossier, t.suggestedFilename());
  await t.saveAs(fichier);
  return fichier;
}

async function choixInterne(page, di) {
  await page.click('#btnSorties');
  await page.click('#menuSorties [data-ms="interne"]');
  await page.click(`[data-di="${di}"]`);
}

const ligneCommande = (page, designation) => page.locator('#cmdTableWrap tbody tr', { hasText: designation });

test('sous-détails, besoins et consultation en Word et consultation imprimée : quantités de l’écran', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, chef.jetons, id, devisChantier());
  const page = await pageEditeur();
  await page.click('text=⟳ Actualiser');
  await page.click(`tr[data-id="${id}"]`);
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x &&
    !document.getElementById('quilvor-ecrans').offsetParent, id);
  // The needs box follows the opened quote a moment later (as after any
  // change of its lots).
  await page.waitForFunction(() => document.getElementById('besoinsContainer').textContent.includes('Mortier bâtard'));
  const boite = sansEspaces(await page.locator('#besoinsContainer').textContent());
  assert.match(boite, /Mortier bâtard\s*21,00 sac/);
  assert.match(boite, /Parpaing 20x20x50\s*420,00 u/);

  // Breakdowns: landscape, no band, the sale price of the breakdown.
  const sdFichier = await telecharger(page, () => choixInterne(page, 'sd-word'));
  assert.equal(path.basename(sdFichier), 'INTERNE_SOUS-DETAILS_BATI-SUD_25-092026.docx');
  const sd = lireDocx(sdFichier);
  assert.ok(sd.largeur > sd.hauteur);
  assert.doesNotMatch(sd.texte, /NE PAS COMMUNIQUER/);
  assert.match(sd.texte, /N° 1 — Bâtiment A — Lot 1 — Gros œuvre — Mur en parpaings \(m²\)/);
  assert.match(sd.texte, /Document interne, usage strictement professionnel/);

  // Site needs: the band, the screen's quantities.
  const bsFichier = await telecharger(page, () => choixInterne(page, 'bs-word'));
  assert.equal(path.basename(bsFichier), 'INTERNE_BESOINS_BATI-SUD_25-092026.docx');
  const bs = lireDocx(bsFichier);
  assert.ok(bs.largeur > bs.hauteur);
  assert.equal(bs.texte.split('DOCUMENT INTERNE — NE PAS COMMUNIQUER AU CLIENT').length - 1, 1);
  assert.match(bs.texte, /Mortier bâtard\s+sac\s+21,00\s+25,00\s+—\s+46,00/);
  assert.match(bs.texte, /Parpaing 20x20x50\s+u\s+420,00\s+—\s+—\s+420,00/);
  assert.match(bs.texte, /Bâtiment A/);

  // The price request: refused without a supplier, then exported and printed.
  await page.click('#btnCommandes');
  await page.waitForSelector('#cmdOverlay');
  for (const [designation, quantite] of [['Mortier bâtard', '12,5'], ['Parpaing', '1,23456']]) {
    await ligneCommande(page, designation).locator('[data-cmd-inclus]').check();
    await ligneCommande(page, designation).locator('[data-cmd-qte]').fill(quantite);
    await ligneCommande(page, designation).locator('[data-cmd-qte]').press('Tab');
  }
  let telechargements = 0;
  page.on('download', () => { telechargements += 1; });
  await page.evaluate(() => {
    window.__impressions = [];
    window.print = () => { window.__impressions.push({ titre: document.title, pages: document.querySelectorAll('#printView .pv-page').length }); };
  });
  await page.click('#cmdWord');
  assert.equal(page.boites.pop(), 'Choisissez un fournisseur destinataire avant d\'exporter.');
  await page.click('#cmdPdf');
  assert.equal(page.boites.pop(), 'Choisissez un fournisseur destinataire avant de générer la consultation.');
  await page.waitForTimeout(300);
  assert.equal(telechargements, 0);
  assert.equal(await page.evaluate(() => window.__impressions.length), 0);

  const fournisseur = await page.evaluate(() => {
    const o = [...document.querySelectorAll('#cmdFournisseur option')].find((x) => x.value && !x.value.startsWith('bp:'));
    return { valeur: o.value, nom: window.QUILVOR_APP.etat().fournisseurs.find((f) => f.id === o.value).nom };
  });
  await page.selectOption('#cmdFournisseur', fournisseur.valeur);
  const cFichier = await telecharger(page, () => page.click('#cmdWord'));
  assert.equal(path.basename(cFichier), 'CONSULTATION_N01_BATI-SUD_25-092026.docx');
  const c = lireDocx(cFichier);
  assert.ok(c.largeur < c.hauteur);
  assert.doesNotMatch(c.texte, /NE PAS COMMUNIQUER|Document interne/);
  assert.ok(c.texte.includes(fournisseur.nom));
  assert.match(c.texte, /Mortier bâtard\s+sac\s+12\.5\s*\n/);
  assert.match(c.texte, /Parpaing 20x20x50\s+u\s+1\.235\s*\n/);

  await page.click('#cmdPdf');
  await page.waitForFunction(() => window.__impressions.length === 1);
  const imp = await page.evaluate(() => window.__impressions[0]);
  assert.equal(imp.titre, 'CONSULTATION_N01_BATI-SUD_25-092026');
  const imprime = path.join(dossier, 'consultation.pdf');
  await page.pdf({ path: imprime, preferCSSPageSize: true, printBackground: true });
  const pdf = lirePdf(imprime);
  assert.equal(pdf.nb, imp.pages);
  assert.ok(pdf.largeur < pdf.hauteur, `${pdf.largeur} x ${pdf.hauteur}`);
  const texte = sansEspaces(pdf.pages.join('\n'));
  assert.match(texte, /CONSULTATION DE PRIX N° 1/);
  assert.match(texte, /FOURNISSEUR CONSULTÉ/);
  // The split per building under the designation, the price cells empty.
  // Where the split wraps depends on the font's widths: the unit and the
  // quantity sit on its first or second line, alone on their row.
  assert.match(texte, /Mortier bâtard\s*\n(?:\s*dont Bâtiment A : 21, Bâtiment B :)?\s+sac\s+12\.5\s*\n/);
  assert.match(texte, /dont Bâtiment A : 21, Bâtiment B :\s+(?:sac\s+12\.5\s*\n\s*)?25\n/);
  assert.match(texte, /Parpaing 20x20x50\s+u\s+1\.235\s*\n/);
  assert.equal(lignesNonVides(pdf.pages[pdf.nb - 1]).at(-1), `Page ${pdf.nb} / ${pdf.nb}`);
  execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '60', '-png', '-singlefile', imprime, path.join(captures(), 'consultation-imprimee')]);
  assert.deepEqual(page.erreurs, []);
  await page.context().close();
});
