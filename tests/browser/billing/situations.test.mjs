// Progress billing through the real page and the local company service: on
// an accepted quote, three monthly situations are drawn up in the window
// (a lot's progress corrected downwards, a month entry, the last one
// final), each is printed to PDF and exported to Word; the net to pay is
// the same on screen, on paper and in the Word file (read back by
// LibreOffice), and the whole quote is billed exactly once. The situations
// travel with the quote saved to the service.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { devis120, lirePdf } from '../../support/devis-imprime.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api, attendreStatut } from '../loader/outils.mjs';
import { journalStatuts } from '../../support/attente.mjs';

let service, navigateur, dossier;
before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-situations-'));
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
  if (dossier && !process.env.QV_GARDER) fs.rmSync(dossier, { recursive: true, force: true });
});

const SOCIETE = {
  nom: 'Bâti Sud', raisonSociale: 'Bâti Sud SARL', siren: '123456789', adresse: '1 rue du Port, 30000 Nîmes',
  email: 'contact@batisud.test', telephone: '04 66 00 00 00', siteWeb: '', tva: '', ville: 'Nîmes',
  signataireFonction: 'Gérant', signataireNom: 'A. Martin', logo: '', mentions: '',
};

// Two lots at 20 % and 10 %, a 5 % discount: 1 500,00 + 1 000,00 before
// discount, 2 375,00 after.
const DEVIS = {
  schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: '07/092026', dateDevis: '2026-01-05',
  statut: 'accepte', clientNom: 'M. et Mme Client', clientAdresse: '4 place de la Mairie\n30000 Nîmes',
  objet: 'Rénovation', adresseChantier: '8 chemin des Vignes', remise: '5', tvaRate: '20', tvaMotif: '', rgBase: 'TTC',
  sections: [
    { id: 'A', numero: 1, titre: 'Gros œuvre', tvaRate: '', tvaMotif: '', blocId: null, lignes: [
      { id: 'l1', designation: 'Voile béton', unite: 'm3', quantite: '10', pu: '100.00', sousDetail: null },
      { id: 'l2', designation: 'Installation de chantier', unite: 'ens', quantite: '1', pu: '500.00', sousDetail: null },
    ] },
    { id: 'B', numero: 2, titre: 'Peinture', tvaRate: '10', tvaMotif: '', blocId: null, lignes: [
      { id: 'p1', designation: 'Peinture des murs', unite: 'm2', quantite: '50', pu: '20.00', sousDetail: null },
    ] },
  ],
  echeances: [], multiBlocs: false, blocs: [], blocNumerotation: 'continue', situations: [], commandes: [],
  produit: 'ENTREPRISE', planning: {}, planningActualise: null, metre: { postes: [] }, cctp: {}, ccap: {},
  numerotationDCE: false, dceSource: null, metreIA: [],
};

const normer = (t) => t.replace(/[\u202f\u00a0]/g, ' ');
const valeurLigne = (id) => `#situationsContainer [data-sit-val="${id}"]`;

async function editeurPret(page) {
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
}

// Types a value and leaves the field by clicking the next control.
async function saisir(page, selecteur, valeur) {
  await page.fill(selecteur, valeur);
  await page.press(selecteur, 'Tab');
  // The redraw that the change scheduled has run.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 10)));
}

// The window redraws once the field's change event is over: waits for it.
async function attendreTexte(page, selecteur, attendu) {
  try {
    await page.waitForFunction(([s, t]) => {
      const e = document.querySelector(s);
      return e && e.textContent.replace(/[\u202f\u00a0]/g, ' ') === t;
    }, [selecteur, attendu], { timeout: 30000 });
  } catch {
    assert.equal(normer(await page.textContent(selecteur)), attendu, selecteur);
  }
}

async function netEcran(page) {
  return normer(await page.textContent('#sitNet td:last-child'));
}

async function imprimerSituation(page, fichier) {
  await page.evaluate(() => {
    window.__impressions = [];
    window.print = () => { window.__impressions.push({ titre: document.title, pages: document.querySelectorAll('#printView .pv-page').length }); };
  });
  await page.click('#sitImprimer');
  await page.waitForFunction(() => window.__impressions.length === 1);
  const imp = await page.evaluate(() => window.__impressions[0]);
  await page.pdf({ path: fichier, preferCSSPageSize: true, printBackground: true });
  return imp;
}

async function exporterWord(page, fichier) {
  const [telechargement] = await Promise.all([page.waitForEvent('download'), page.click('#sitWord')]);
  await telechargement.saveAs(fichier);
  return telechargement.suggestedFilename();
}

function texteWord(fichier) {
  const profil = path.join(dossier, 'profil-lo');
  execFileSync('soffice', [`-env:UserInstallation=file://${profil}`, '--headless', '--convert-to', 'txt:Text',
    '--outdir', dossier, fichier], { stdio: 'pipe', timeout: 600000 });
  return normer(fs.readFileSync(fichier.replace(/\.docx$/, '.txt'), 'utf8'));
}

test('trois situations mensuelles, une baisse corrigée, la dernière de solde : écran, PDF et Word d\'accord', async () => {
  const chef = await creerCompte(service, { email: 'chef@situations.fr', nom: 'Chef', societe: 'Bâti Sud' });
  const r = await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: JSON.stringify(SOCIETE) });
  assert.ok(r.status < 300, 'profil : ' + r.status);
  const contexte = await nouveauContexte(navigateur, service, {
    jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 },
  });
  const page = await ouvrirPage(contexte, service);
  const boites = [];
  let refuser = false;
  page.on('dialog', (d) => { boites.push(d.type() + ':' + d.message()); if (refuser) d.dismiss(); else d.accept(); });
  await editeurPret(page);
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  // A quote that is only sent: the window asks first; Cancel opens nothing.
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
    { ...DEVIS, statut: 'envoye' });
  refuser = true;
  await page.click('#btnSituations');
  refuser = false;
  assert.equal(boites.length, 1);
  assert.match(boites[0], /^confirm:Les situations d'avancement mensuelles concernent normalement les devis marqués « Accepté »\.\n\nCe devis a le statut « Envoyé »\./);
  assert.equal(await page.locator('#sitOverlay').count(), 0);
  boites.length = 0;
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, DEVIS);

  // The editor's button opens the window on draft n°1 (accepted quote: no question).
  await page.click('#btnSituations');
  await page.waitForSelector('#sitOverlay');
  assert.deepEqual(boites, []);
  assert.match(await page.textContent('#sitEnregistrer'), /^Enregistrer la situation n°1$/);
  assert.match(await page.textContent('#sitOverlay'), /Brouillon — pas encore enregistrée/);

  // Situation 1: 5 m3, 30 % of the lump sum, 10 m2; "Enregistrer" clicked
  // right after typing the last value keeps it.
  await page.fill('#sitDate', '2026-01-31');
  await saisir(page, valeurLigne('l1'), '5');
  await saisir(page, valeurLigne('l2'), '30');
  await page.fill(valeurLigne('p1'), '10');
  await page.click('#sitEnregistrer');
  await page.waitForFunction(() => document.getElementById('saveMsg').textContent.startsWith('Situation n°1 enregistrée'));
  let etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.equal(etat.situations.length, 1);
  assert.equal(etat.situations[0].avancement.p1.valeur, '10');
  assert.equal(etat.situations[0].date, '2026-01-31');
  assert.match(await page.textContent('#sitEnregistrer'), /^Mettre à jour la situation n°1$/);

  // Bad input: a retention above 100 % is refused and nothing is saved.
  await saisir(page, '#sitRg', '120');
  boites.length = 0;
  await page.click('#sitEnregistrer');
  assert.deepEqual(boites, ['alert:La retenue de garantie doit être un pourcentage compris entre 0 et 100.']);
  assert.equal((await page.evaluate(() => window.QUILVOR_APP.etat())).situations[0].rgPct, '5');
  await saisir(page, '#sitRg', '5');

  // Situation 2: the wall corrected downwards (4,5), 60 % of the lump sum,
  // the paint typed as this month's 15 m2.
  await page.click('#sitNouvelle');
  await page.fill('#sitDate', '2026-02-28');
  await saisir(page, valeurLigne('l1'), '4,5');
  await saisir(page, valeurLigne('l2'), '60');
  await page.click('[data-sit-base="p1"]');
  assert.equal(await page.inputValue(valeurLigne('p1')), '0');
  await saisir(page, valeurLigne('p1'), '15');
  await attendreTexte(page, '[data-sit-ligne="p1"] td:nth-child(7)', '25,00');
  // Text in a percentage counts nothing, and a progress above 100 % is flagged.
  await saisir(page, valeurLigne('l2'), 'soixante');
  await attendreTexte(page, '[data-sit-ligne="l2"] td:nth-child(9)', '0,00 %');
  await saisir(page, valeurLigne('l2'), '160');
  await attendreTexte(page, '[data-sit-ligne="l2"] td:nth-child(9) b[title="Dépasse la quantité du devis"]', '160,00 %');
  await saisir(page, valeurLigne('l2'), '60');
  await page.click('#sitEnregistrer');
  await page.waitForFunction(() => document.getElementById('saveMsg').textContent.startsWith('Situation n°2 enregistrée'));
  // The fallen lot bills nothing back: Gros œuvre 650 then 750 (100 more).
  assert.match(normer(await page.textContent('#sitOverlay')), /Déduction situation n°1 précédente− 850,00 €/);

  await page.screenshot({ path: path.join(dossier, 'fenetre-situation-2.png') });

  // Situation 3, final: every line at 100 %.
  await page.click('#sitNouvelle');
  await page.fill('#sitDate', '2026-03-31');
  boites.length = 0;
  await page.check('#sitSolde');
  assert.match(boites[0], /^confirm:Marquer cette situation comme SITUATION DE SOLDE \(finale\) \?\n\nChacune des 3 lignes/);
  await page.waitForFunction(() => document.querySelector('[data-sit-val="l1"]').value === '100');
  await page.click('#sitEnregistrer');
  await page.waitForFunction(() => document.getElementById('saveMsg').textContent.startsWith('Situation n°3 enregistrée'));
  assert.equal(await page.textContent('#sitEnregistrer'), 'Mettre à jour la situation de solde n°3');

  // Each situation: its net on screen, printed and in Word.
  const attendus = [
    { n: 1, titre: 'SITUATION DE TRAVAUX N° 1', pdf: 'SITUATION_N1_07-092026', docx: 'SITUATION_N1_BATI-SUD_07-092026.docx' },
    { n: 2, titre: 'SITUATION DE TRAVAUX N° 2', pdf: 'SITUATION_N2_07-092026', docx: 'SITUATION_N2_BATI-SUD_07-092026.docx' },
    { n: 3, titre: 'SITUATION DE SOLDE N° 3', pdf: 'SITUATION_SOLDE_N3_07-092026', docx: 'SITUATION_SOLDE_N3_BATI-SUD_07-092026.docx' },
  ];
  etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  let totalFacture = 0;
  for (const a of attendus) {
    await page.click(`[data-sit-onglet="${etat.situations[a.n - 1].id}"]`);
    await page.waitForFunction((n) => document.getElementById('sitEnregistrer').textContent.endsWith('n°' + n), a.n);
    const net = await netEcran(page);
    const ht = normer(await page.textContent(`#sitOverlay tr:has-text("TOTAL H.T. (situation n°${a.n})") td:last-child`));
    totalFacture += Number(ht.replace(/[ €]/g, '').replace(',', '.'));

    const pdf = path.join(dossier, a.pdf + '.pdf');
    const imp = await imprimerSituation(page, pdf);
    assert.equal(imp.titre, a.pdf);
    const lu = lirePdf(pdf);
    assert.ok(lu.largeur > lu.hauteur, `paysage : ${lu.largeur} x ${lu.hauteur}`);
    const textePdf = normer(lu.pages.join('\n'));
    assert.match(textePdf, new RegExp(a.titre));
    const netPdf = new RegExp('NET À PAYER — ' + a.titre + '\\s+([\\d ]+,\\d{2} €)').exec(textePdf);
    assert.ok(netPdf, textePdf);
    assert.equal(netPdf[1], net);
    assert.doesNotMatch(textePdf, new RegExp(`N° ${a.n}\\s+N° ${a.n}`));
    execFileSync('pdftoppm', ['-png', '-r', '60', pdf, path.join(dossier, a.pdf)]);

    const docx = path.join(dossier, a.docx);
    assert.equal(await exporterWord(page, docx), a.docx);
    const texte = texteWord(docx);
    assert.match(texte, new RegExp(a.titre));
    assert.match(texte, new RegExp('NET À PAYER\\s+' + net));
    // The same situation exported twice gives the same bytes.
    if (a.n === 3) {
      const encore = path.join(dossier, 'encore.docx');
      await exporterWord(page, encore);
      assert.ok(fs.readFileSync(encore).equals(fs.readFileSync(docx)), 'deux exports identiques');
    }
  }
  // The whole quote billed exactly once: 2 375,00 after discount.
  assert.equal(Math.round(totalFacture * 100), 237500);

  // A fourth situation saved by mistake, then deleted after the question.
  await page.click('#sitNouvelle');
  await page.fill('#sitDate', '2026-04-30');
  await page.click('#sitEnregistrer');
  await page.waitForFunction(() => document.getElementById('saveMsg').textContent.startsWith('Situation n°4 enregistrée'));
  boites.length = 0;
  // The deletion follows the question's answer, which the click does not
  // wait for.
  const statuts = await journalStatuts(page);
  const marque = await statuts.marque();
  await page.click('#sitSupprimer');
  await statuts.attendre('Situation supprimée — pensez à « Enregistrer » le fichier.', marque);
  assert.deepEqual(boites, ['confirm:Supprimer la situation n°4 ?']);
  assert.equal(await page.textContent('#sitEnregistrer'), 'Mettre à jour la situation de solde n°3');
  assert.equal(await page.locator('[data-sit-onglet]').count(), 3);

  // Saving the quote sends its situations to the company service.
  await page.click('#sitCloseX');
  assert.equal(await page.locator('#sitOverlay').count(), 0);
  await page.click('#btnFichier');
  await page.click('#menuFichier [data-mf="save"]');
  await attendreStatut(page, /^Devis enregistré/);
  const id = await page.evaluate(() => window.QUILVOR.courant.id);
  const lu = await api(service, chef.jetons, 'GET', '/projets/' + id);
  const doc = lu.corps.data || lu.corps;
  assert.deepEqual(doc.situations.map((s) => [s.numero, s.solde, s.date]),
    [[1, false, '2026-01-31'], [2, false, '2026-02-28'], [3, true, '2026-03-31']]);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('une situation de solde de 120 lignes : feuilles A4 paysage numérotées, bloc des totaux jamais coupé', async () => {
  const chef = await creerCompte(service, { email: 'chef@longue.fr', nom: 'Chef', societe: 'Bâti Sud' });
  await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: JSON.stringify(SOCIETE) });
  const contexte = await nouveauContexte(navigateur, service, {
    jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 },
  });
  const page = await ouvrirPage(contexte, service);
  const boites = [];
  page.on('dialog', (d) => { boites.push(d.type() + ':' + d.message()); d.accept(); });
  await editeurPret(page);
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devis120());
  await page.click('#btnSituations');
  // A draft quote: the status question, answered OK.
  assert.match(boites[0], /Ce devis a le statut « Brouillon »/);
  await page.check('#sitSolde');
  await page.waitForFunction(() => document.getElementById('sitEnregistrer').textContent.includes('de solde'));
  const net = await netEcran(page);
  const pdf = path.join(dossier, 'solde-120.pdf');
  const imp = await imprimerSituation(page, pdf);
  assert.equal(imp.titre, 'SITUATION_SOLDE_N1_03-092026');
  const lu = lirePdf(pdf);
  assert.ok(lu.nb >= 3 && lu.nb === imp.pages, `feuilles : ${lu.nb} / ${imp.pages}`);
  assert.ok(Math.abs(lu.largeur - 841.89) < 1 && Math.abs(lu.hauteur - 595.28) < 1, `${lu.largeur} x ${lu.hauteur}`);
  for (const [k, t] of lu.pages.entries()) {
    const lignes = t.split('\n').map((x) => x.trim()).filter(Boolean);
    assert.equal(lignes[lignes.length - 1], `Page ${k + 1} / ${lu.nb}`);
    assert.match(t, /SITUATION DE SOLDE N° 1/);
  }
  // The totals block stands whole on the last sheet.
  const derniere = normer(lu.pages[lu.nb - 1]);
  for (const libelle of ['Sous-total cumulé HT', 'Déduction situation précédente', 'TOTAL H.T.', 'TOTAL TTC',
    'Retenue de garantie', 'NET À PAYER — SITUATION DE SOLDE N° 1']) {
    assert.ok(derniere.includes(libelle), libelle);
  }
  assert.match(derniere, new RegExp('NET À PAYER — SITUATION DE SOLDE N° 1\\s+' + net));
  execFileSync('pdftoppm', ['-png', '-r', '50', pdf, path.join(dossier, 'solde-120')]);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

// Situations are saved with their quote, within the 16 MB a save may carry:
// a quote holds at most 120,000 progress entries (lines × situations), so
// that every quote the page opens can be saved. At the bound (2,000 lines
// over 60 situations) the quote opens and is saved; beyond it, it is refused
// at opening and a new situation is refused, each saying the bound; a quote
// beyond the line bound is refused at opening too.
test('saisies d\'avancement : à la limite le devis s\'enregistre, au-delà il est refusé avec la limite dite', async () => {
  const { devisSituations } = await import('../../support/devis-situations.mjs');
  const chef = await creerCompte(service, { email: 'chef@limite.fr', nom: 'Chef', societe: 'Bâti Sud' });
  await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: JSON.stringify(SOCIETE) });
  const contexte = await nouveauContexte(navigateur, service, {
    jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 },
  });
  const page = await ouvrirPage(contexte, service);
  const boites = [];
  page.on('dialog', (d) => { boites.push(d.type() + ':' + d.message()); d.accept(); });
  await editeurPret(page);
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);

  const refus = [
    [{ lots: 20, lignesParLot: 100, situations: 200 },
      'Ce devis compte 400 000 saisies d\'avancement (lignes × situations) : 120 000 au plus (les situations sont '
      + 'enregistrées avec le devis, et un enregistrement ne peut dépasser 16 Mo).'],
    [{ lots: 20, lignesParLot: 100, situations: 61 },
      'Ce devis compte 122 000 saisies d\'avancement (lignes × situations) : 120 000 au plus (les situations sont '
      + 'enregistrées avec le devis, et un enregistrement ne peut dépasser 16 Mo).'],
    [{ lots: 50, lignesParLot: 2000, situations: 0 },
      'Ce devis compte 100 000 lignes : 20 000 au plus (au-delà, la page ne répondrait plus en l\'affichant).'],
  ];
  for (const [forme, message] of refus) {
    const lu = await page.evaluate((d) => {
      try { window.QUILVOR_APP.loadFromData(d); return null; } catch (e) { return e.message; }
    }, devisSituations(forme));
    assert.equal(lu?.replace(/[\u202f\u00a0]/g, ' '), message);
  }

  // At the bound: opened, saved by the company service.
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
    devisSituations({ lots: 20, lignesParLot: 100, situations: 60 }));
  const octets = await page.evaluate(() => new TextEncoder().encode(window.QUILVOR_APP.serializeStateTexte()).length);
  assert.ok(octets < 16 * 1024 * 1024 - 64 * 1024, String(octets));
  await page.click('#btnFichier');
  await page.click('#menuFichier [data-mf="save"]');
  await attendreStatut(page, /^Devis enregistré/, 120000);
  const id = await page.evaluate(() => window.QUILVOR.courant.id);
  const enregistre = await api(service, chef.jetons, 'GET', '/projets/' + id);
  assert.equal((enregistre.corps.data || enregistre.corps).situations.length, 60);

  // A 61st situation would go beyond: refused, the bound said.
  boites.length = 0;
  await page.click('#btnSituations');
  await page.waitForSelector('#sitOverlay #sitNet', { timeout: 60000 });
  assert.equal(await page.textContent('#sitEnregistrer'), 'Enregistrer la situation n°61');
  const alerte = page.waitForEvent('dialog');
  await page.click('#sitEnregistrer');
  await alerte;
  assert.deepEqual(boites.map((b) => b.replace(/[\u202f\u00a0]/g, ' ')), [
    'alert:Situation non enregistrée : ce devis compterait 122 000 saisies d\'avancement (lignes × situations) : '
    + '120 000 au plus (les situations sont enregistrées avec le devis, et un enregistrement ne peut dépasser 16 Mo).']);
  assert.equal((await page.evaluate(() => window.QUILVOR_APP.etat().situations.length)), 60);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});
