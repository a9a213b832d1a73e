// The company dialog and the layout dialogs in Chromium, over a small
// stand-in for the company service's settings: the profile filled in and
// found again after a reload, the change of country with its reload, the
// logo and configuration file checks, and the two layout dialogs.
// The test builds a small module from the WebAssembly libraries.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendreQue } from '../../support/attente.mjs';
import { lancerNavigateur, surveiller } from '../../support/navigateur.mjs';
import { ecouter, envoyerFichier } from '../../support/serveur-statique.mjs';
import { compilerModuleEssai } from '../../support/module-essai.mjs';

const ici = path.dirname(fileURLToPath(import.meta.url));
const racine = path.resolve(ici, '../../..');
let dossier, serveur, adresse, navigateur;
// The service's settings, by key, and the writes it received.
const service = { reglages: new Map(), ecritures: [] };

const PAGE = `<!doctype html><meta charset="utf-8"><title>QUILVOR ENTREPRISE</title><link rel="icon" href="data:,">
<style>.modal-overlay{position:fixed;inset:0;background:rgba(0,0,0,.4);display:flex;align-items:center;justify-content:center}
.modal-box{background:#fff;padding:12px;max-height:95vh;overflow:auto}</style>
<div id="societeRappel"></div><div id="paysBadge"></div><span id="saveMsg"></span><span id="autosaveInfo"></span>
<datalist id="tvaTauxCourants"></datalist>
<div id="societeContainer"></div><div id="orientationContainer"></div><div id="miseEnPageContainer"></div>
<script src="reglages.js"></script><script src="essai.js"></script>`;
// The settings facade: read once from the service at start, writes sent
// to it; vider() waits for the sends.
const REGLAGES = `(() => {
  const x = new XMLHttpRequest();
  x.open('GET', '/reglages', false);
  x.send();
  const m = new Map(JSON.parse(x.responseText));
  const envois = [];
  window.QUILVOR = {
    reglages: {
      getItem: (k) => (m.has(k) ? m.get(k) : null),
      setItem: (k, v) => { m.set(k, String(v)); envois.push(fetch('/reglages/' + encodeURIComponent(k), { method: 'PUT', body: String(v) })); },
      removeItem: (k) => m.delete(k),
    },
    stockage: { reglages: { vider: async () => { await Promise.all(envois); } } },
  };
})();`;

before(async () => {
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-essai-societe-'));
  compilerModuleEssai(path.join(ici, 'essai_societe.cpp'), ['company', 'print', 'ui', 'model'], path.join(dossier, 'module.js'));
  fs.writeFileSync(path.join(dossier, 'essai.js'),
    fs.readFileSync(path.join(dossier, 'module.js'), 'utf8') + '\n' +
    fs.readFileSync(path.join(racine, 'src/ui/glue-ui.js'), 'utf8') + '\n' +
    fs.readFileSync(path.join(racine, 'src/company/glue-societe.js'), 'utf8') +
    '\nEssaiModule().then((M) => { window.QUILVOR_MODULE = M; window.M = M; M.demarrer(); QUILVOR_UI_GLUE.brancherEvenements(M); window.pret = true; });\n');
  fs.writeFileSync(path.join(dossier, 'reglages.js'), REGLAGES);
  fs.writeFileSync(path.join(dossier, 'index.html'), PAGE);
  serveur = http.createServer((req, res) => {
    const u = new URL(req.url, 'http://x');
    if (u.pathname === '/reglages') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify([...service.reglages]));
      return;
    }
    if (u.pathname.startsWith('/reglages/') && req.method === 'PUT') {
      let corps = '';
      req.setEncoding('utf8');
      req.on('data', (c) => { corps += c; });
      req.on('end', () => {
        const cle = decodeURIComponent(u.pathname.slice('/reglages/'.length));
        service.reglages.set(cle, corps);
        service.ecritures.push(cle);
        res.writeHead(204);
        res.end();
      });
      return;
    }
    envoyerFichier(res, path.join(dossier, path.basename(u.pathname.slice(1) || 'index.html')));
  });
  adresse = (await ecouter(serveur)).url;
  navigateur = await lancerNavigateur();
});
after(async () => {
  await navigateur?.close();
  await new Promise((r) => (serveur ? serveur.close(r) : r()));
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

async function ouvrir(reglages = []) {
  service.reglages = new Map(reglages);
  service.ecritures = [];
  const page = await navigateur.newPage({ acceptDownloads: true });
  const journal = surveiller(page);
  const boites = [];
  // Message boxes: recorded, and answered by the next planned answer (OK by default).
  page.reponses = [];
  page.on('dialog', async (d) => {
    boites.push(d.message());
    if (d.type() === 'confirm' && page.reponses.length && !page.reponses.shift()) await d.dismiss();
    else await d.accept();
  });
  await page.goto(adresse);
  await page.waitForFunction(() => window.pret);
  return { page, journal, boites };
}

const attendreEcriture = (cle) => new Promise((resolve, reject) => {
  const fin = Date.now() + 5000;
  const tour = () => {
    if (service.ecritures.includes(cle)) resolve();
    else if (Date.now() > fin) reject(new Error('pas d\'écriture de ' + cle));
    else setTimeout(tour, 20);
  };
  tour();
});

test('le dialogue rempli et enregistré se retrouve, depuis le service, après rechargement', async () => {
  const { page, journal, boites } = await ouvrir();
  assert.equal(await page.textContent('#societeRappel'), '⚠ Renseignez votre entreprise');
  await page.evaluate(() => M.ouvrirFicheSociete());
  assert.equal(await page.textContent('#socOverlay b'), '🏢 Mon entreprise');
  assert.match(await page.textContent('#soc_paysInfo'), /^TVA par défaut 10 % · base fournisseurs du pays$/);
  // A name of blanks is refused and the dialog stays.
  await page.fill('#soc_nom', '   ');
  await page.click('#socSave');
  assert.deepEqual(boites, ['Le nom commercial est obligatoire : il identifie votre entreprise sur les devis.']);
  assert.equal(await page.locator('#socOverlay').count(), 1);

  const long = 'N'.repeat(300);  // the dialog keeps a long name whole
  await page.fill('#soc_nom', long);
  await page.fill('#soc_raisonSociale', ' DUPONT BTP SARL ');
  await page.fill('#soc_siren', '123 456 789');
  await page.fill('#soc_adresse', '3 rue Haute, Lyon');
  await page.fill('#soc_email', 'contact@dupont.fr');
  await page.fill('#soc_ville', 'Lyon');
  await page.fill('#soc_mentions', '  Assurance décennale n° 42  ');
  await page.click('#socSave');
  assert.equal(await page.textContent('#saveMsg'), 'Informations de l\'entreprise enregistrées');
  assert.equal(await page.locator('#socOverlay').count(), 0);
  assert.equal(await page.textContent('#societeRappel'), '');
  await attendreEcriture('quilvor_societe_v1');
  const stocke = JSON.parse(service.reglages.get('quilvor_societe_v1'));
  assert.equal(stocke.nom, long);
  assert.equal(stocke.raisonSociale, 'DUPONT BTP SARL');
  assert.equal(stocke.mentions, '  Assurance décennale n° 42  ');

  await page.reload();
  await page.waitForFunction(() => window.pret);
  assert.equal(JSON.parse(await page.evaluate(() => M.societe())).nom, long);
  assert.equal(await page.evaluate(() => M.pied()), 'DUPONT BTP SARL  Siren 123 456 789  3 rue Haute, Lyon|Email : contact@dupont.fr');
  await page.evaluate(() => M.ouvrirFicheSociete());
  assert.equal(await page.inputValue('#soc_raisonSociale'), 'DUPONT BTP SARL');
  assert.equal(await page.inputValue('#soc_mentions'), '  Assurance décennale n° 42  ');
  // Closing by the overlay neither reads nor stores.
  await page.fill('#soc_ville', 'Autre');
  await page.mouse.click(5, 5);
  assert.equal(await page.locator('#socOverlay').count(), 0);
  assert.equal(JSON.parse(await page.evaluate(() => M.societe())).ville, 'Lyon');
  assert.deepEqual(journal.erreurs, []);
  await page.close();
});

test('passer l\'entreprise en Belgique recharge la page sous ce pays', async () => {
  const { page, journal, boites } = await ouvrir([['quilvor_societe_v1', JSON.stringify({ nom: 'Bâti Sud' })]]);
  await page.evaluate(() => M.ouvrirFicheSociete());
  await page.fill('#soc_ville', 'Liège');
  // Cancel: the list goes back to France, nothing is written.
  page.reponses.push(false);
  await page.selectOption('#soc_pays', 'BE');
  assert.equal(await page.inputValue('#soc_pays'), 'FR');
  assert.equal(boites.length, 1);
  assert.equal(boites[0], 'Passer QUILVOR sur : Belgique ?\n\nLa devise (€), les taux de TVA, la base de prix, le catalogue de '
    + 'sous-détails et le répertoire de fournisseurs de ce pays seront chargés.\nLe devis en cours reste enregistré sous '
    + 'France et vous le retrouverez en revenant sur ce pays.');
  assert.equal(service.reglages.has('quilvor_pays_v1'), false);

  await Promise.all([page.waitForEvent('load'), page.selectOption('#soc_pays', 'BE')]);
  await page.waitForFunction(() => window.pret);
  assert.equal(service.reglages.get('quilvor_pays_v1'), 'BE');
  assert.equal(JSON.parse(service.reglages.get('quilvor_societe_v1')).ville, 'Liège');
  assert.equal(await page.title(), 'QUILVOR ENTREPRISE — Belgique (EUR)');
  assert.equal(await page.evaluate(() => M.cles()), 'quilvor_baseprix_v1_BE|quilvor_catalogue_v1_BE');
  await page.evaluate(() => M.ouvrirFicheSociete());
  assert.equal(await page.inputValue('#soc_pays'), 'BE');
  assert.match(await page.textContent('#soc_paysNote'), /^Prix de base Belgique : estimation à vérifier et valider selon/);
  const liens = await page.$$eval('#soc_paysNote a', (as) => as.map((a) => [a.textContent, a.rel, a.target]));
  assert.ok(liens.length > 0);
  assert.deepEqual(liens[0], ['[1]', 'noopener noreferrer', '_blank']);
  assert.deepEqual(journal.erreurs, []);
  await page.close();
});

const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');

test('logo : taille et type contrôlés ; configuration exportée puis importée', async () => {
  const { page, journal, boites } = await ouvrir([['quilvor_societe_v1', JSON.stringify({ nom: 'Bâti Sud' })]]);
  await page.evaluate(() => M.ouvrirFicheSociete());
  assert.equal(await page.textContent('#soc_logoVide'), 'Aucun logo — le nom de l\'entreprise sera imprimé');
  await page.setInputFiles('#soc_logoFichier', { name: 'gros.png', mimeType: 'image/png', buffer: Buffer.alloc(409601) });
  assert.deepEqual(boites, ['Image trop lourde (400 Ko maximum).\nRéduisez-la avant de l\'importer.']);
  await page.setInputFiles('#soc_logoFichier', { name: 'page.html', mimeType: 'text/html', buffer: Buffer.from('<svg onload=alert(1)>') });
  await attendreQue(() => boites.length > 1, 10000, 'le refus du fichier');
  assert.equal(boites[1], 'Format d\'image non pris en charge : choisissez une image PNG, JPEG, GIF, WebP ou SVG.');
  assert.equal(JSON.parse(await page.evaluate(() => M.societe())).logo, '');

  await page.fill('#soc_telephone', '01 02 03');
  await page.setInputFiles('#soc_logoFichier', { name: 'logo.png', mimeType: 'image/png', buffer: png });
  await page.waitForSelector('#soc_logoApercu');
  const profil = JSON.parse(await page.evaluate(() => M.societe()));
  assert.equal(profil.logo, 'data:image/png;base64,' + png.toString('base64'));
  assert.equal(profil.telephone, '01 02 03');  // the fields were read first
  await page.evaluate(() => M.attendreImagesPretes(document.getElementById('societeContainer')));
  assert.equal(await page.$eval('#soc_logoApercu', (i) => i.naturalWidth), 1);

  const [telechargement] = await Promise.all([page.waitForEvent('download'), page.click('#socExport')]);
  assert.equal(telechargement.suggestedFilename(), 'CONFIG_ENTREPRISE_B_ti_Sud.json');
  const texte = fs.readFileSync(await telechargement.path(), 'utf8');
  assert.equal(texte, JSON.stringify(profil, null, 2));
  assert.equal(await page.textContent('#saveMsg'), 'Configuration exportée');

  await page.click('#socLogoReset');
  assert.equal(await page.locator('#soc_logoApercu').count(), 0);
  assert.equal(await page.locator('#socLogoReset').count(), 0);

  // The dialog's import: no question; an unreadable file refused.
  const avantRefus = boites.length;
  await page.setInputFiles('#soc_configFichier', { name: 'x.json', mimeType: 'application/json', buffer: Buffer.from('{pas du json') });
  await attendreQue(() => boites.length > avantRefus, 10000, 'le refus de la configuration');
  assert.equal(boites.at(-1), 'Fichier illisible : ce n\'est pas une configuration d\'entreprise valide.');
  const n = boites.length;
  await page.setInputFiles('#soc_configFichier', { name: 'CONFIG.json', mimeType: 'application/json', buffer: Buffer.from(texte) });
  await page.waitForSelector('#soc_logoApercu');
  assert.equal(boites.length, n);
  assert.equal(await page.textContent('#saveMsg'), 'Configuration importée');
  assert.equal(JSON.parse(await page.evaluate(() => M.societe())).logo, profil.logo);
  assert.deepEqual(journal.erreurs, []);
  await page.close();
});

test('import par le menu : question sur l\'entreprise nommée, refus motivé, compte rendu', async () => {
  const { page, journal, boites } = await ouvrir([['quilvor_societe_v1', JSON.stringify({ nom: 'Ancienne' })]]);
  // A file chosen, then its last box or question waited for.
  const choisir = async (contenu, dernier) => {
    const n = boites.length;
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.evaluate(() => M.demanderImportConfig())]);
    await chooser.setFiles({ name: 'c.json', mimeType: 'application/json', buffer: Buffer.from(contenu) });
    await attendreQue(() => boites.length > n && boites.at(-1) === dernier, 10000, dernier);
  };
  await choisir('pas du json', 'Fichier illisible : ce n\'est pas une configuration QUILVOR.');
  assert.deepEqual(boites, ['Fichier illisible : ce n\'est pas une configuration QUILVOR.']);
  page.reponses.push(false);
  await choisir(JSON.stringify({ nom: 'Nouvelle' }), 'Remplacer la configuration actuelle « Ancienne »\npar celle contenue dans ce fichier ?');
  assert.equal(boites[1], 'Remplacer la configuration actuelle « Ancienne »\npar celle contenue dans ce fichier ?');
  assert.equal(JSON.parse(await page.evaluate(() => M.societe())).nom, 'Ancienne');
  await choisir(JSON.stringify({ type: 'QUILVOR_CONFIG', societe: [{ nom: 'Liste' }] }), 'Import refusé.\n\nConfiguration sans nom commercial : l\'entreprise ne peut pas être identifiée.');
  assert.equal(boites.at(-1), 'Import refusé.\n\nConfiguration sans nom commercial : l\'entreprise ne peut pas être identifiée.');
  await choisir(JSON.stringify({ type: 'QUILVOR_CONFIG', societe: { nom: 'Nouvelle', adresse: { rue: '1 rue Haute' } } }), 'Import refusé.\n\nChamp « adresse » illisible : un texte est attendu.');
  assert.equal(boites.at(-1), 'Import refusé.\n\nChamp « adresse » illisible : un texte est attendu.');
  assert.equal(JSON.parse(await page.evaluate(() => M.societe())).nom, 'Ancienne');
  await choisir(JSON.stringify({ type: 'QUILVOR_CONFIG', societe: { nom: 'Nouvelle', logo: 'https://exemple.fr/l.png', extra: { a: 1 } } }), 'Configuration importée.\n\nEntreprise : Nouvelle\nAucun logo dans le fichier : le nom sera imprimé.');
  assert.equal(boites.at(-1), 'Configuration importée.\n\nEntreprise : Nouvelle\nAucun logo dans le fichier : le nom sera imprimé.');
  assert.equal(await page.textContent('#saveMsg'), 'Configuration de l\'entreprise importée');
  await attendreEcriture('quilvor_societe_v1');
  const stocke = JSON.parse(service.reglages.get('quilvor_societe_v1'));
  assert.equal(stocke.nom, 'Nouvelle');
  assert.equal(stocke.logo, '');
  assert.equal('extra' in stocke, false);
  assert.deepEqual(journal.erreurs, []);
  await page.close();
});

test('mise en page et orientation : valeurs bornées, variables du document, règle d\'impression', async () => {
  const { page, journal } = await ouvrir([['quilvor_mise_en_page_v1', JSON.stringify({ margeBas: 60, couleur: 'c0272d' })],
    ['quilvor_impression_v1', JSON.stringify({ planning: 'Paysage', devis: 'paysage' })]]);
  const variable = (nom) => page.evaluate((n) => document.documentElement.style.getPropertyValue(n), nom);
  assert.equal(await variable('--doc-navy'), '#C0272D');
  assert.equal(await variable('--doc-logo-h'), '15mm');

  await page.evaluate(() => M.ouvrirMiseEnPage());
  assert.equal(await page.inputValue('[data-mep="margeBas"]'), '12');
  await page.fill('[data-mep="margeHaut"]', '60');
  await page.press('[data-mep="margeHaut"]', 'Tab');
  await page.fill('[data-mep="margeBas"]', '5');
  await page.press('[data-mep="margeBas"]', 'Tab');
  // A refused value gives way to the stored one in the dialog.
  assert.equal(await page.inputValue('[data-mep="margeHaut"]'), '14');
  assert.equal(await page.inputValue('[data-mep="margeBas"]'), '5');
  await page.fill('#mepLogo', '41');
  await page.press('#mepLogo', 'Tab');
  assert.equal(await page.inputValue('#mepLogo'), '15');
  await page.fill('[data-mep="margeGauche"]', '');
  await page.press('[data-mep="margeGauche"]', 'Tab');
  assert.equal(await page.inputValue('[data-mep="margeGauche"]'), '20');
  await page.fill('#mepCouleurHex', 'zz');
  let m = JSON.parse(await page.evaluate(() => M.miseEnPage()));
  assert.equal(m.margeHaut, 14);
  assert.equal(m.margeBas, 5);
  assert.equal(m.couleur, 'C0272D');
  await page.fill('#mepCouleurHex', '1f3864');
  assert.equal(await page.inputValue('#mepCouleur'), '#1f3864');
  assert.equal(await variable('--doc-navysubsub'), '#E2E5EB');
  await page.uncheck('#mepPiedCoord');
  await attendreEcriture('quilvor_mise_en_page_v1');
  m = JSON.parse(await page.evaluate(() => M.miseEnPage()));
  assert.equal(m.piedCoordonnees, false);
  assert.equal(JSON.parse(service.reglages.get('quilvor_mise_en_page_v1')).piedCoordonnees, false);
  await page.click('#mepClose');
  assert.equal(await page.locator('#mepOverlay').count(), 0);

  await page.evaluate(() => M.appliquerOrientation('devis'));
  let regle = await page.textContent('#regleOrientation');
  assert.match(regle, /size: A4 landscape/);
  assert.match(regle, /padding: 14mm 20mm 5mm 20mm/);
  assert.match(regle, /\.pv-pied \{ left: 20mm; right: 20mm; bottom: 2mm; \}/);

  await page.evaluate(() => M.ouvrirOrientation());
  assert.equal(await page.isChecked('input[name="or-planning"][value="paysage"]'), true);
  await page.check('input[name="or-devis"][value="portrait"]');
  assert.equal(JSON.parse(await page.evaluate(() => M.impression())).devis, 'portrait');
  await page.check('input[name="or-planning"][value="portrait"]');
  await page.click('#orReset');
  const imp = JSON.parse(await page.evaluate(() => M.impression()));
  assert.equal(imp.planning, 'paysage');
  assert.equal(imp.devis, 'portrait');
  assert.equal(await page.isChecked('input[name="or-planning"][value="paysage"]'), true);
  await page.evaluate(() => M.appliquerOrientation('devis'));
  regle = await page.textContent('#regleOrientation');
  assert.match(regle, /size: A4 portrait/);
  assert.equal(await page.locator('style#regleOrientation').count(), 1);
  await page.click('#orCloseX');
  assert.equal(await page.locator('#orOverlay').count(), 0);
  assert.deepEqual(journal.erreurs, []);
  await page.close();
});
