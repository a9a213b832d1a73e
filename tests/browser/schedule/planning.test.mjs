// The works schedule through the real page (real loader, real module, local
// company service), in the Paris time zone so that the site crosses the
// change to summer time of 29 March 2026: a three-lot quote with
// breakdowns, the start date and crews set in the window, the refusals of
// bad input, the printed schedule read back from its PDF (bars in the right
// weeks, found on the rendered sheet), the Word file read back by
// python-docx, a quantity of 1e9 held by the chart's bounds, then a
// situation's view and the updated schedule.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { ouvrirPage, creerCompte, api, CLE_JETONS } from '../loader/outils.mjs';
import { lirePdf } from '../../support/devis-imprime.mjs';

let service, navigateur, dossier;
before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-planning-'));
  if (process.env.QV_GARDER) console.log('dossier : ' + dossier);
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
  if (dossier && !process.env.QV_GARDER) fs.rmSync(dossier, { recursive: true, force: true });
});

const SOCIETE = {
  nom: 'Bâti Sud', raisonSociale: 'Bâti Sud SARL', siren: '123456789', adresse: '1 rue du Port, 30000 Nîmes',
  email: 'contact@batisud.test', telephone: '04 66 00 00 00', siteWeb: '', tva: 'FR12123456789', ville: 'Nîmes',
  signataireFonction: 'Conducteur de travaux', signataireNom: 'A. Martin', logo: '', mentions: '',
};

// A line with one labour component of `heures` per unit (none: no breakdown).
function ligne(id, designation, unite, quantite, heures) {
  const sousDetail = heures === undefined ? null : {
    fourniture: [], materiel: [], perte: 0, rendementMateriel: 1, rendementMo: 1, coef: 1.35,
    mainOeuvre: [{ id: id + 'mo', designation: 'Compagnon', unite: 'h', quantite: String(heures), pu: '40' }],
  };
  return { id, designation, unite, quantite, pu: '100.00', sousDetail };
}

// Three lots: 70 h, 56 h, 28 h, 42 h of labour and a cleaning without breakdown.
function devis(extra = {}) {
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: '05/092026', dateDevis: '2026-03-02',
    statut: 'accepte', clientNom: 'M. Durand', clientAdresse: '4 place de la Mairie\n30000 Nîmes', objet: 'Extension',
    adresseChantier: '8 chemin des Vignes', remise: '', tvaRate: '10', tvaMotif: '', rgBase: 'TTC', echeances: [],
    multiBlocs: false, blocs: [], blocNumerotation: 'continue', situations: [], commandes: [], metre: { postes: [] },
    sections: [
      { id: 's1', numero: 1, titre: 'Gros œuvre', tvaRate: null, tvaMotif: '', blocId: null,
        lignes: [ligne('fond', 'Fondations', 'm3', '10', 7), ligne('elev', 'Élévation des murs', 'm2', '20', 2.8)] },
      { id: 's2', numero: 2, titre: 'Menuiseries', tvaRate: null, tvaMotif: '', blocId: null,
        lignes: [ligne('fen', 'Pose des fenêtres', 'u', '4', 7)] },
      { id: 's3', numero: 3, titre: 'Peinture', tvaRate: null, tvaMotif: '', blocId: null,
        lignes: [ligne('pein', 'Peinture des murs', 'm2', '100', 0.42), ligne('net', 'Nettoyage de fin de chantier', 'ft', '1')] },
    ],
    planning: { dateDebut: '2026-03-20', dateEtablissement: '2026-03-05', heuresJour: 7, effectif: 3,
      effectifs: {}, durees: {}, attentes: {}, chevauchements: {} },
    planningActualise: null,
    ...extra,
  };
}

async function contexteParis(jetons) {
  const contexte = await navigateur.newContext({ viewport: { width: 1500, height: 950 }, timezoneId: 'Europe/Paris', acceptDownloads: true });
  const config = `window.QUILVOR_CONFIG = ${JSON.stringify(service.config)};\n`;
  await contexte.route(/\/config\.js$/, (r) => r.fulfill({ contentType: 'text/javascript', body: config }));
  await contexte.addInitScript(([cle, valeur]) => { localStorage.setItem(cle, valeur); }, [CLE_JETONS, JSON.stringify(jetons)]);
  return contexte;
}

async function ouvrirDevis(page, doc) {
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, doc);
}

const cartes = (page) => page.$$eval('#plCorps [data-pl-cartes] > div', (l) => l.map((c) => c.innerText.replace(/\s+/g, ' ').trim()));

// Changes a field as a user does: typed, then left.
async function saisir(page, selecteur, texte) {
  await page.fill(selecteur, texte);
  await page.press(selecteur, 'Tab');
}

// Prints with the window's button: the web view's print is replaced by a
// recorder, then the page is printed to PDF in that state.
async function imprimerEnPdf(page, fichier) {
  await page.evaluate(() => {
    window.__impressions = [];
    window.print = () => { window.__impressions.push({ titre: document.title, pages: document.querySelectorAll('#printView .pv-page').length }); };
  });
  await page.click('#plImprimer');
  await page.waitForFunction(() => window.__impressions.length === 1, null, { timeout: 20000 });
  const imp = await page.evaluate(() => window.__impressions[0]);
  await page.pdf({ path: fichier, preferCSSPageSize: true, printBackground: true });
  return imp;
}

// The words of a PDF sheet with their boxes (points), and the sheet rendered
// at 72 dpi (one pixel a point) as RGB rows.
function lireFeuille(fichier, k) {
  const html = execFileSync('pdftotext', ['-bbox', '-f', String(k), '-l', String(k), fichier, '-'], { encoding: 'utf8' });
  const mots = [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
    .map((m) => ({ x0: +m[1], y0: +m[2], x1: +m[3], y1: +m[4], t: m[5] }));
  const base = path.join(dossier, 'feuille' + k);
  execFileSync('pdftoppm', ['-r', '72', '-f', String(k), '-l', String(k), '-singlefile', fichier, base]);
  const ppm = fs.readFileSync(base + '.ppm');
  const entete = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(ppm.toString('latin1', 0, 40));
  const [largeur, hauteur] = [+entete[1], +entete[2]];
  const pixels = ppm.subarray(entete[0].length);
  const px = (x, y) => { const i = (y * largeur + x) * 3; return [pixels[i], pixels[i + 1], pixels[i + 2]]; };
  return { mots, largeur, hauteur, px };
}

// The longest run of task colour (1F3864) on the rows of a word's box, right
// of `xMin`: [left, right] in points.
function barreDe(feuille, mot, xMin) {
  let meilleur = null;
  for (let y = Math.floor(mot.y0) - 2; y <= Math.ceil(mot.y1) + 2; y++) {
    let debut = null;
    for (let x = Math.ceil(xMin); x <= feuille.largeur; x++) {
      const [r, g, b] = x < feuille.largeur ? feuille.px(x, y) : [255, 255, 255];
      const navy = Math.abs(r - 0x1F) < 20 && Math.abs(g - 0x38) < 20 && Math.abs(b - 0x64) < 20;
      if (navy && debut === null) debut = x;
      if (!navy && debut !== null) {
        if (!meilleur || x - debut > meilleur[1] - meilleur[0]) meilleur = [debut, x];
        debut = null;
      }
    }
  }
  return meilleur;
}

test('planning : fenêtre, refus, impression, Word, quantité absurde, situation et planning mis à jour', async () => {
  const chef = await creerCompte(service, { email: 'chef@planning.fr', nom: 'Chef', societe: 'Bâti Sud' });
  const r = await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: JSON.stringify(SOCIETE) });
  assert.ok(r.status < 300, 'profil : ' + r.status);
  const contexte = await contexteParis(chef.jetons);
  const page = await ouvrirPage(contexte, service);
  const boites = [];
  page.on('dialog', (d) => { boites.push(d.message()); d.accept(); });
  await ouvrirDevis(page, devis());

  // The editor's button opens the real window on the initial schedule.
  await page.click('#btnPlanning');
  await page.waitForSelector('#plOverlay');
  assert.equal(await page.textContent('#plOverlay b'), '📅 Planning de réalisation des travaux');
  assert.deepEqual(await page.$$eval('[data-pl-onglet]', (l) => l.map((b) => b.textContent)),
    ['📋 Planning initial', '🔄 Créer un planning mis à jour']);

  // The start set to Saturday 7 March and the default crew to 2: Fondations
  // 70 h = 5 days (9–13), Élévation 4 days (16–19), a delivery wait of 2
  // days, Pose des fenêtres 2 days (24–25), Peinture 3 days across the
  // change of time (26, 27, 30), Nettoyage imposed 1 day (31).
  await saisir(page, '#plEffectif', '2');
  await page.fill('#plDate', '2026-03-07');
  await page.dispatchEvent('#plDate', 'change');
  await saisir(page, '[data-att="fen"]', '2');
  await saisir(page, '[data-duree="net"]', '1');
  let c = await cartes(page);
  assert.deepEqual(c, ['DÉBUT 09/03/2026', 'FIN PRÉVISIONNELLE 31/03/2026', 'DURÉE 17 jours ouvrés (4 sem.)', 'MAIN D\'ŒUVRE 196,00 h']);
  const dates = await page.$$eval('#plTable tbody tr', (l) => l.map((tr) => [...tr.cells].map((td) => td.innerText.trim())));
  const tache = (nom) => dates.find((cellules) => cellules[0] === nom);
  assert.deepEqual(tache('Peinture des murs').slice(7, 9), ['26/03/2026', '30/03/2026']);
  assert.deepEqual(tache('Pose des fenêtres').slice(7, 9), ['24/03/2026', '25/03/2026']);
  assert.match(await page.textContent('#plCorps'), /1 durée imposée · 1 délai d'attente — rétablir le calcul automatique/);
  await page.screenshot({ path: path.join(dossier, 'fenetre.png') });

  // Refusals: the message, the field shows the stored text again, nothing moves.
  for (const [champ, texte, libelle] of [['[data-duree="net"]', 'deux', 'Durée de la tâche'], ['[data-att="fen"]', '3651', 'Délai d\'attente'],
    ['[data-chevau="elev"]', '-1', 'Chevauchement']]) {
    boites.length = 0;
    await saisir(page, champ, texte);
    assert.deepEqual(boites, [libelle + ' : saisissez un nombre de jours (ex. 3 ou 2,5).']);
  }
  assert.equal(await page.inputValue('[data-duree="net"]'), '1');
  assert.equal(await page.inputValue('[data-att="fen"]'), '2');
  assert.equal(await page.inputValue('[data-chevau="elev"]'), '');
  // A crew of 0 or "deux" is kept as typed and counts 2.
  for (const effectif of ['0', 'deux']) {
    await saisir(page, '#plEffectif', effectif);
    c = await cartes(page);
    assert.equal(c[1], 'FIN PRÉVISIONNELLE 31/03/2026', effectif);
  }
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().planning.effectif), 'deux');
  await saisir(page, '#plEffectif', '2');

  // Printed schedule: landscape sheets, the parties, the key dates, and each
  // task's bar in the weeks of its dates on the rendered sheet.
  const pdfPlanning = path.join(dossier, 'planning.pdf');
  const imp = await imprimerEnPdf(page, pdfPlanning);
  assert.equal(imp.titre, 'PLANNING_05-092026');
  const pdf = lirePdf(pdfPlanning);
  assert.equal(pdf.nb, imp.pages);
  assert.ok(pdf.largeur > pdf.hauteur, `${pdf.largeur} x ${pdf.hauteur}`);
  const texte = pdf.pages.join('\n');
  for (const attendu of ['PLANNING DE RÉALISATION', 'DÉMARRAGE', '09/03/2026', 'FIN PRÉVISIONNELLE', '31/03/2026', '17 jours ouvrés',
    'Conduite des travaux : A. Martin — Conducteur de travaux', 'Attente avant « Pose des fenêtres »', 'Nîmes, le 05/03/2026']) {
    assert.ok(texte.includes(attendu), attendu);
  }
  assert.match(pdf.pages[pdf.nb - 1], /Page \d+ \/ \d+/);
  const feuille = lireFeuille(pdfPlanning, 1);
  const semaines = ['09/03', '16/03', '23/03', '30/03'].map((t) => feuille.mots.find((m) => m.t === t));
  assert.ok(semaines.every(Boolean), 'étiquettes des semaines : ' + feuille.mots.map((m) => m.t).join(' '));
  const largeurSemaine = (semaines[3].x0 - semaines[0].x0) / 3;
  const trait0 = semaines[0].x0 - 2;  // the label sits 2 px right of its line
  const semaineDe = (x) => Math.floor((x - trait0) / largeurSemaine);
  // A bar covers its task's first to last working day: Peinture, Thursday
  // 26/03 to Monday 30/03, reaches into the week of 30/03.
  const attendues = { 'Fondations': [0, 0], 'Élévation': [1, 1], 'Pose': [2, 2], 'Peinture': [2, 3], 'Nettoyage': [3, 3] };
  for (const [mot, [debut, fin]] of Object.entries(attendues)) {
    // The task's row: the word's row that holds a task bar (not the lot's
    // or the wait's).
    const barre = feuille.mots.filter((x) => x.t === mot).map((m) => barreDe(feuille, m, trait0 - 5)).find(Boolean);
    assert.ok(barre, 'barre de ' + mot);
    assert.deepEqual([semaineDe(barre[0] + 1), semaineDe(barre[1] - 1)], [debut, fin], `${mot} : ${barre}`);
  }
  execFileSync('pdftoppm', ['-png', '-r', '60', pdfPlanning, path.join(dossier, 'planning')]);

  // Word: the download, read back by python-docx.
  const [telechargement] = await Promise.all([page.waitForEvent('download'), page.click('#plExporterWord')]);
  assert.equal(telechargement.suggestedFilename(), 'PLANNING_BATI-SUD_05-092026.docx');
  const docx = path.join(dossier, 'planning.docx');
  await telechargement.saveAs(docx);
  const lu = execFileSync('/usr/bin/python3', ['-c', `
import docx, sys
d = docx.Document(sys.argv[1])
t = d.tables[2]
print(len(t.columns))
print(t.rows[0].cells[5].text)
print([p.text for p in d.paragraphs if p.text.startswith('PLANNING')][0])
`, docx], { encoding: 'utf8' });
  assert.equal(lu, '9\n09/03\nPLANNING DE RÉALISATION\n');

  // A quantity of 1e9: the window opens, the printed chart draws at most its
  // bound of week lines, the Word chart at most 14 columns.
  await page.click('#plCloseX');
  const absurde = devis();
  absurde.sections[0].lignes[0].quantite = '1000000000';
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, absurde);
  await page.click('#btnPlanning');
  await page.waitForSelector('#plOverlay');
  assert.ok((await page.$$('#plOverlay *')).length < 600);
  await page.evaluate(() => { window.__impressions = []; });
  await page.click('#plImprimer');
  await page.waitForFunction(() => window.__impressions.length === 1, null, { timeout: 20000 });
  const traits = await page.$eval('#printView thead tr:nth-child(2) th:last-child > div', (e) => e.querySelectorAll(':scope > div').length);
  assert.ok(traits > 0 && traits <= 104, 'traits : ' + traits);
  const [t2] = await Promise.all([page.waitForEvent('download'), page.click('#plExporterWord')]);
  const docx2 = path.join(dossier, 'absurde.docx');
  await t2.saveAs(docx2);
  const lu2 = execFileSync('/usr/bin/python3', ['-c', `
import docx, sys
d = docx.Document(sys.argv[1])
print(len(d.tables[2].columns))
print(any('Chaque colonne du diagramme représente' in p.text for p in d.paragraphs))
`, docx2], { encoding: 'utf8' });
  assert.equal(lu2, '19\nTrue\n');
  await page.click('#plCloseX');

  // A start date that does not exist (31 February): the schedule starts
  // from today, the window opens.
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
    devis({ planning: { ...devis().planning, dateDebut: '2026-02-31' } }));
  // Today's first working day, read before and after: a day may end in between.
  const aujourdhui = () => page.evaluate(() => {
    const d = new Date();
    while (d.getDay() === 0 || d.getDay() === 6) d.setDate(d.getDate() + 1);
    return String(d.getDate()).padStart(2, '0') + '/' + String(d.getMonth() + 1).padStart(2, '0') + '/' + d.getFullYear();
  });
  const avant = await aujourdhui();
  await page.click('#btnPlanning');
  await page.waitForSelector('#plOverlay');
  c = await cartes(page);
  const apres = await aujourdhui();
  assert.ok([avant, apres].map((j) => 'DÉBUT ' + j).includes(c[0]), `${c[0]} : attendu ${avant} ou ${apres}`);
  await page.click('#plCloseX');

  // A saved situation on 18 March: Fondations done, Élévation at 50 %.
  const situation = { id: 'sit1', numero: 1, date: '2026-03-18', rgPct: '5', solde: false, avancement: {
    fond: { mode: 'pct', base: 'cumul', valeur: '100' }, elev: { mode: 'pct', base: 'cumul', valeur: '50' } } };
  const avecSituation = devis({ situations: [situation] });
  avecSituation.planning = { ...devis().planning, dateDebut: '2026-03-07', effectif: '2', durees: { net: '1' }, attentes: { fen: '2' } };
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, avecSituation);
  await page.click('#btnPlanning');
  await page.click('[data-pl-onglet="sit:sit1"]');
  c = await cartes(page);
  // Planned on 18 March: Fondations 100 %, Élévation 2 of 4 days = 50 %.
  // Weights 1000, 2000, 400, 10000 and 100: 2000 of 13500 planned and done.
  assert.equal(c[0], 'AVANCEMENT RÉEL 14,81 %');
  assert.equal(c[1], 'AVANCEMENT ATTENDU 14,81 %');
  assert.match(await page.textContent('#plCorps'), /Le chantier suit le planning initial, sans écart significatif à cette date\./);
  await page.screenshot({ path: path.join(dossier, 'situation.png') });
  await page.click('[data-pl-onglet="maj"]');
  assert.match(await page.textContent('#plCorps'), /d'après l'avancement constaté dans la situation n°1/);
  await page.click('#plMajCreer');
  const maj = await page.evaluate(() => window.QUILVOR_APP.etat().planningActualise);
  assert.deepEqual(maj.tachesExclues, ['fond']);
  assert.equal(maj.durees.elev, '2');
  assert.equal(maj.baseSituationNumero, 1);
  assert.equal(await page.textContent('[data-pl-onglet="maj"]'), '🔄 Planning mis à jour');
  assert.equal(await page.textContent('#plImprimer'), '🖨 Imprimer le planning mis à jour');
  await page.screenshot({ path: path.join(dossier, 'maj.png') });
  const impMaj = await imprimerEnPdf(page, path.join(dossier, 'maj.pdf'));
  assert.equal(impMaj.titre, 'PLANNING_MAJ_05-092026');
  const pdfMaj = lirePdf(path.join(dossier, 'maj.pdf'));
  assert.match(pdfMaj.pages[0], /PLANNING DE RÉALISATION — MIS À JOUR/);
  assert.doesNotMatch(pdfMaj.pages.join('\n'), /Fondations/);
  // The initial schedule is untouched; deleting the update asks first.
  assert.equal(await page.evaluate(() => Object.keys(window.QUILVOR_APP.etat().planning.durees).join()), 'net');
  boites.length = 0;
  await page.click('#plMajSupprimer');
  assert.match(boites[0], /^Supprimer le planning mis à jour \?/);
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().planningActualise), null);
  // A quote loaded while the window is open closes it (a window belongs to
  // the quote it was opened on); opened again, it shows the new quote on its
  // initial schedule.
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); }, devis());
  assert.equal(await page.locator('#plOverlay').count(), 0);
  await page.click('#btnPlanning');
  await page.waitForSelector('#plOverlay');
  assert.equal(await page.inputValue('#plDate'), '2026-03-20');
  assert.deepEqual(await page.$$eval('[data-pl-onglet]', (l) => l.map((b) => b.textContent)),
    ['📋 Planning initial', '🔄 Créer un planning mis à jour']);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});
