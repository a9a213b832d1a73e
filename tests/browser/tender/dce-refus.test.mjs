// Tender files that cannot make a sound quote, through "Ouvrir un DCE" in
// the real page: a format version this program does not read is refused
// with the version named and no question; a file above 16 MB is refused
// unread; quantities the quote could not keep are cleared and listed above
// the report, each with its line; the tender's texts are isolated in the
// report's head.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api } from '../loader/outils.mjs';

let service, navigateur, dossier;
before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-essai-dce-refus-'));
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

async function editeur(email) {
  const chef = await creerCompte(service, { email, nom: 'Chef', societe: 'DCE BTP' });
  await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  const contexte = await nouveauContexte(navigateur, service, {
    jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 },
  });
  const page = await ouvrirPage(contexte, service);
  // Every box is answered OK and noted; a test awaits the next one.
  page.boites = [];
  let attente = [];
  page.prochaineBoite = () => new Promise((r) => attente.push(r));
  page.on('dialog', async (d) => {
    const texte = d.type() + ':' + d.message();
    page.boites.push(texte);
    await d.accept();
    const a = attente;
    attente = [];
    for (const r of a) r(texte);
  });
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  return { page, contexte };
}

const etat = (page) => page.evaluate(() => window.QUILVOR_APP.etat());

// The file is written on disk: a large one goes to the browser by its path.
async function choisirDCE(page, nom, contenu) {
  const chemin = path.join(dossier, nom);
  fs.writeFileSync(chemin, contenu);
  const [choix] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnDCEImport')]);
  await choix.setFiles(chemin);
}

function tender(articles, entete = {}) {
  return {
    format: 'quilvor-dce/1', produit: 'CONCEPTEUR', pays: 'FR',
    operation: { intitule: 'Maison Martin', phase: 'Finalisé' }, concepteur: { nom: 'Atelier Sud' },
    lots: [{ numero: '3', titre: 'TERRASSEMENTS', articles }],
    ...entete,
  };
}

test('DCE refusés sans question : version inconnue, fichier de plus de 16 Mo ; le devis ouvert reste', async () => {
  const { page, contexte } = await editeur('dce-refus@essai.fr');
  await page.fill('#objet', 'Devis en cours');
  const avant = await etat(page);
  const cas = [
    ['v2.quilvor', JSON.stringify({ ...tender([{ ref: '3.1', designation: 'Fouilles', quantite: 2 }]), format: 'quilvor-dce/2' }),
      'alert:Import du DCE impossible : ce DCE est au format « \u2068quilvor-dce/2\u2069 », que cette version de QUILVOR ne lit pas (elle lit le format quilvor-dce/1).'],
    ['vide.quilvor', JSON.stringify({ produit: 'CONCEPTEUR', schemaVersion: 5, sections: [] }),
      'alert:Import du DCE impossible : ce DCE ne contient aucun lot : il n\'y a rien à reprendre dans un devis.'],
    ['gros.quilvor', JSON.stringify(tender([{ ref: '3.1', designation: 'x'.repeat(17 * 1024 * 1024), quantite: 1 }])),
      'alert:Import du DCE impossible : le fichier dépasse 16 Mo : le devis qui en serait tiré ne pourrait pas être enregistré.'],
  ];
  for (const [nom, contenu, message] of cas) {
    page.boites.length = 0;
    const boite = page.prochaineBoite();
    await choisirDCE(page, nom, contenu);
    assert.equal(await boite, message, nom);
    assert.deepEqual(page.boites, [message], nom);
  }
  const apres = await etat(page);
  assert.equal(apres.objet, 'Devis en cours');
  assert.deepEqual(apres.sections, avant.sections);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('quantités refusées à l\'import : vidées et nommées au-dessus du rapport ; textes du DCE isolés', async () => {
  const { page, contexte } = await editeur('dce-quantites@essai.fr');
  const articles = [
    { ref: '3.1', designation: 'Fouilles en rigole', unite: 'm3', quantite: -3 },
    { ref: '3.2', designation: 'Remblai compacté', unite: 'm3', quantite: 1e308 },
    { ref: '3.3', designation: 'Évacuation', unite: 'm3', quantite: 1e21 },
    { ref: '3.4', designation: 'Blocs', unite: 'U', quantite: '0x10' },
    { ref: '3.5', designation: 'Enduit', unite: 'm²', quantite: 12.5 },
  ];
  const boite = page.prochaineBoite();
  await choisirDCE(page, 'quantites.quilvor', JSON.stringify(tender(articles, {
    operation: { intitule: 'Maison \u202Eévol', phase: 'Finalisé' },
  })));
  assert.match(await boite, /^confirm:Créer un devis à partir du DCE de \u2068Atelier Sud\u2069\n« \u2068Maison \u202Eévol\u2069 »/);
  await page.waitForSelector('#pdOverlay .rd-remarques');
  const s = await etat(page);
  assert.deepEqual(s.sections[0].lignes.map((l) => l.quantite), ['', '', '', '', '12.5']);
  const remarques = await page.$$eval('#pdOverlay .rd-remarques li', (l) => l.map((x) => x.textContent));
  assert.deepEqual(remarques, [
    'Lot 1, ligne 1 (réf. \u20683.1\u2069) : quantité « \u2068-3\u2069 » refusée, laissée vide.',
    'Lot 1, ligne 2 (réf. \u20683.2\u2069) : quantité « \u20681e+308\u2069 » refusée, laissée vide.',
    'Lot 1, ligne 3 (réf. \u20683.3\u2069) : quantité « \u20681e+21\u2069 » refusée, laissée vide.',
    'Lot 1, ligne 4 (réf. \u20683.4\u2069) : quantité « \u20680x10\u2069 » refusée, laissée vide.',
  ]);
  assert.equal(await page.textContent('#pdOverlay .rd-remarques b'), 'À vérifier : 4 quantité(s) du DCE refusée(s) à l\'import');
  // The operation's title, with its right-to-left override, sits in its own
  // isolate: the sentence after it keeps its order.
  assert.equal(await page.textContent('#pdOverlay .rd-tete b bdi'), 'Maison \u202Eévol');
  // Nothing the exports would refuse: the quote's checks pass.
  assert.equal(await page.evaluate(() => document.querySelectorAll('#sectionsContainer .saisie-invalide').length), 0);
  // Closed, the report shows no remark when opened again.
  await page.click('#rdFermer');
  await page.click('#btnFichier');
  await page.click('#menuFichier [data-mf="dcerapport"]');
  await page.waitForSelector('#pdOverlay');
  assert.equal(await page.locator('#pdOverlay .rd-remarques').count(), 0);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});
