// Printing the client quote in Chromium: a 120-line quote in 4 lots printed
// to PDF, read back with poppler (sheet count, "Page k / N" at the foot of
// every sheet, no sheet ending on a lot band, figures equal to the screen's
// to the cent), a landscape quote, and the print started from the web view
// itself (before-print and after-print handling).
// The test builds a small module from the WebAssembly libraries and lays it
// out in the real page (its style sheet and print container).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lancerNavigateur, surveiller } from '../../support/navigateur.mjs';
import { DIST, ecouter, envoyerFichier } from '../../support/serveur-statique.mjs';
import { compilerModuleEssai } from '../../support/module-essai.mjs';
import { SOCIETE, devis120, lirePdf, lignesNonVides } from '../../support/devis-imprime.mjs';

const ici = path.dirname(fileURLToPath(import.meta.url));
const racine = path.resolve(ici, '../../..');
let dossier, serveur, adresse, navigateur;
let reglages = new Map();

before(async () => {
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-essai-impression-'));
  compilerModuleEssai(path.join(ici, 'essai_impression.cpp'), ['print', 'saving', 'prices', 'company', 'ui', 'model'], path.join(dossier, 'module.js'));
  fs.writeFileSync(path.join(dossier, 'essai.js'),
    fs.readFileSync(path.join(dossier, 'module.js'), 'utf8') + '\n' +
    fs.readFileSync(path.join(racine, 'src/ui/glue-ui.js'), 'utf8') + '\n' +
    fs.readFileSync(path.join(racine, 'src/company/glue-societe.js'), 'utf8') + '\n' +
    fs.readFileSync(path.join(racine, 'src/print/glue-impression.js'), 'utf8') +
    // As the loader does when the editor opens: its screen goes.
    "\ndocument.getElementById('quilvor-ecrans').hidden = true;" +
    "\ndocument.documentElement.classList.remove('qe-ecrans-ouverts');" +
    '\nEssaiModule().then((M) => { window.QUILVOR_MODULE = M; M.demarrer(); window.pret = true; })' +
    '.catch((e) => { window.pret = String(e); });\n');
  fs.writeFileSync(path.join(dossier, 'reglages.js'), `(() => {
    const x = new XMLHttpRequest();
    x.open('GET', '/reglages', false);
    x.send();
    const m = new Map(JSON.parse(x.responseText));
    window.QUILVOR = { reglages: { getItem: (k) => (m.has(k) ? m.get(k) : null), setItem: (k, v) => { m.set(k, String(v)); }, removeItem: (k) => m.delete(k) } };
  })();`);
  // The real page: its style sheet, its editor and its print container.
  const page = fs.readFileSync(path.join(DIST, 'index.html'), 'utf8')
    .replace('<script src="./config.js"></script>', '<script src="./reglages.js"></script>')
    .replace('<script type="module" src="./boot.js"></script>', '<script src="./essai.js"></script>');
  fs.writeFileSync(path.join(dossier, 'index.html'), page);
  serveur = http.createServer((req, res) => {
    const u = new URL(req.url, 'http://x');
    if (u.pathname === '/reglages') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify([...reglages]));
      return;
    }
    const nom = path.basename(u.pathname.slice(1) || 'index.html');
    envoyerFichier(res, [path.join(dossier, nom), path.join(DIST, nom)].find((x) => fs.existsSync(x)));
  });
  adresse = (await ecouter(serveur)).url;
  navigateur = await lancerNavigateur();
});
after(async () => {
  await navigateur?.close();
  await new Promise((r) => (serveur ? serveur.close(r) : r()));
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

async function ouvrir(seed) {
  reglages = new Map(seed);
  const page = await navigateur.newPage();
  const journal = surveiller(page);
  page.boites = [];
  page.on('dialog', async (d) => { page.boites.push(d.message()); await d.accept(); });
  await page.goto(adresse);
  await page.waitForFunction(() => window.pret !== undefined, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.pret), true, journal.erreurs.join('\n'));
  page.journal = journal;
  return page;
}

async function charger(page, doc) {
  assert.equal(await page.evaluate((t) => window.QUILVOR_MODULE.charger(t), JSON.stringify(doc)), 'ok');
}

// Prints with the quote's button; the web view's print command is replaced
// by a recorder, then the page is printed to PDF in that state.
async function imprimerEnPdf(page, fichier) {
  await page.evaluate(() => {
    window.__impressions = [];
    window.print = () => { window.__impressions.push({ titre: document.title, pages: document.querySelectorAll('#printView .pv-page').length }); };
    window.QUILVOR_MODULE.imprimerDevisClient();
  });
  await page.waitForFunction(() => window.__impressions.length === 1);
  const imp = await page.evaluate(() => window.__impressions[0]);
  // What ends each page box: its last table row before the footer.
  const fins = await page.$$eval('#printView .pv-page', (pages) => pages.map((p) => {
    const rows = p.querySelectorAll('table.pv-presta tbody tr');
    const der = rows[rows.length - 1];
    return der ? der.querySelector('td').className : '';
  }));
  await page.pdf({ path: fichier, preferCSSPageSize: true, printBackground: true });
  return { ...imp, fins };
}


test('un devis de 120 lignes en 4 lots : une feuille A4 par page, numérotée, sans bandeau de lot en bas', async () => {
  const page = await ouvrir([['quilvor_societe_v1', SOCIETE]]);
  await charger(page, devis120());
  const fichier = path.join(dossier, 'devis.pdf');
  const imp = await imprimerEnPdf(page, fichier);
  assert.equal(imp.titre, 'DEVIS_BATI-SUD_03-092026');
  assert.ok(imp.pages >= 4, `pages : ${imp.pages}`);
  const pdf = lirePdf(fichier);
  assert.equal(pdf.nb, imp.pages);
  assert.ok(Math.abs(pdf.largeur - 595.28) < 1 && Math.abs(pdf.hauteur - 841.89) < 1, `${pdf.largeur} x ${pdf.hauteur}`);
  for (const [k, texte] of pdf.pages.entries()) {
    const lignes = lignesNonVides(texte);
    assert.equal(lignes[lignes.length - 1], `Page ${k + 1} / ${pdf.nb}`, `feuille ${k + 1}`);
    // Before the footer's two company lines: never a lot band.
    const avantPied = lignes[lignes.length - 4] || '';
    assert.doesNotMatch(avantPied, /^Lot \d+ — /, `feuille ${k + 1} finit sur un bandeau`);
  }
  for (const fin of imp.fins) assert.ok(!/pv-lot|pv-bloc/.test(fin), imp.fins.join(','));
  // Later pages carry the compact header only.
  assert.match(pdf.pages[0], /ÉMETTEUR/);
  assert.doesNotMatch(pdf.pages[1], /ÉMETTEUR/);
  assert.match(pdf.pages[1], /DEVIS N° 03\/092026/);

  // The figures of the PDF are the screen's, to the cent.
  const ecran = JSON.parse(await page.evaluate(() => window.QUILVOR_MODULE.totaux()));
  const tout = pdf.pages.join('\n').replace(/\u202f/g, ' ');
  const montant = (libelle) => new RegExp(libelle + '\\s+(-\\s)?([\\d  ]+,\\d{2}) €').exec(tout)?.[2].replace(/\s/g, ' ');
  const norm = (m) => m.replace(/[\u202f ]/g, ' ');
  assert.equal(montant('Total HT'), norm(ecran.totalHT));
  assert.equal(montant('Remise commerciale \\(5,00 %\\)'), norm(ecran.remise));
  assert.equal(montant('Total HT après remise'), norm(ecran.totalHTApresRemise));
  assert.equal(montant('Total TTC'), norm(ecran.totalTTC));
  assert.equal(montant('TVA \\(0 %\\)'), norm(ecran.tva[0]));
  assert.equal(montant('TVA \\(10 %\\)'), norm(ecran.tva[1]));
  assert.equal(montant('TVA \\(20 %\\)'), norm(ecran.tva[2]));
  assert.match(tout, /Autoliquidation|article 283|TVA non applicable/i);
  const echeances = [...tout.matchAll(/% soit ([\d  ]+,\d{2}) € HT/g)].map((m) => m[1].replace(/\s/g, ' '));
  assert.deepEqual(echeances, ecran.echeances.map(norm));
  assert.deepEqual(page.journal.erreurs, []);
  await page.close();
});

test('un client et un objet de 10 000 caractères : coupés sur le papier, une feuille par page', async () => {
  const page = await ouvrir([['quilvor_societe_v1', SOCIETE]]);
  const doc = devis120();
  doc.clientNom = 'Client '.repeat(1500);
  doc.objet = 'Objet des travaux '.repeat(560);
  doc.adresseChantier = 'x'.repeat(10000);
  doc.clientAdresse = Array.from({ length: 40 }, (_, i) => `ligne ${i + 1}`).join('\n');
  await charger(page, doc);
  const fichier = path.join(dossier, 'en-tete-long.pdf');
  const imp = await imprimerEnPdf(page, fichier);
  const pdf = lirePdf(fichier);
  assert.equal(pdf.nb, imp.pages);
  for (const [k, texte] of pdf.pages.entries()) {
    const lignes = lignesNonVides(texte);
    assert.equal(lignes[lignes.length - 1], `Page ${k + 1} / ${pdf.nb}`, `feuille ${k + 1}`);
  }
  assert.match(pdf.pages[0], /…/);
  assert.doesNotMatch(pdf.pages[0], /ligne 7\b/);
  assert.deepEqual(page.journal.erreurs, []);
  await page.close();
});

test('un devis réglé en paysage se mesure et s\'imprime en paysage', async () => {
  const page = await ouvrir([['quilvor_societe_v1', SOCIETE], ['quilvor_impression_v1', JSON.stringify({ devis: 'paysage' })]]);
  await charger(page, devis120());
  const fichier = path.join(dossier, 'paysage.pdf');
  const imp = await imprimerEnPdf(page, fichier);
  // What the desktop shell reads for its page setup.
  assert.equal(await page.evaluate(() => document.documentElement.dataset.impressionOrientation), 'paysage');
  const pdf = lirePdf(fichier);
  assert.equal(pdf.nb, imp.pages);
  assert.ok(pdf.largeur > pdf.hauteur, `${pdf.largeur} x ${pdf.hauteur}`);
  for (const [k, texte] of pdf.pages.entries()) {
    const lignes = lignesNonVides(texte);
    assert.equal(lignes[lignes.length - 1], `Page ${k + 1} / ${pdf.nb}`);
  }
  await page.close();
});

test('impression lancée par la vue web : le devis, son titre, puis le titre rendu', async () => {
  const page = await ouvrir([['quilvor_societe_v1', SOCIETE]]);
  const doc = devis120();
  doc.devisNumero = '';
  await charger(page, doc);
  await page.evaluate(() => { document.title = 'QUILVOR ENTREPRISE'; document.getElementById('printView').innerHTML = ''; });
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.equal(await page.title(), 'DEVIS_BATI-SUD_brouillon');
  assert.ok(await page.$$eval('#printView .pv-page', (l) => l.length) >= 4);
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  assert.equal(await page.title(), 'QUILVOR ENTREPRISE');

  // After a print by button without an after-print event, the next key
  // press restores the title.
  await page.evaluate(() => { window.print = () => {}; window.QUILVOR_MODULE.imprimerDevisClient(); });
  await page.waitForFunction(() => document.title === 'DEVIS_BATI-SUD_brouillon');
  await page.keyboard.press('Shift');
  assert.equal(await page.title(), 'QUILVOR ENTREPRISE');

  // A start that fails restores the page and tells why.
  await page.evaluate(() => { window.print = () => { throw new Error('imprimante absente'); }; window.QUILVOR_MODULE.imprimerDevisClient(); });
  await page.waitForFunction(() => document.title === 'QUILVOR ENTREPRISE');
  await page.waitForFunction(() => true);
  await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(page.boites, ["L'impression n'a pas pu être lancée : imprimante absente\n\nUtilisez Ctrl+P (Cmd+P sur Mac)."]);
  await page.close();
});

test('sans entreprise : le bouton refuse, la vue web imprime un avis', async () => {
  const page = await ouvrir([]);
  await charger(page, devis120());
  await page.evaluate(() => { document.title = 'QUILVOR ENTREPRISE'; window.print = () => { window.__imprime = true; }; window.QUILVOR_MODULE.imprimerDevisClient(); });
  // The common checks before a client document stop it and say why.
  assert.equal(page.boites.length, 1);
  assert.match(page.boites[0], /^Renseignez d'abord votre entreprise/);
  assert.equal(await page.evaluate(() => window.__imprime), undefined);
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.equal(await page.title(), 'QUILVOR ENTREPRISE');
  assert.match(await page.textContent('#printView'), /Renseignez votre entreprise \(Réglages ▸ Mon entreprise\) :elle figure en tête de chaque devis\./);
  await page.close();
});

test('vue web, données économiques refusées : la liste des problèmes, puis l\'avis « Devis incomplet »', async () => {
  const page = await ouvrir([['quilvor_societe_v1', SOCIETE]]);
  const doc = devis120();
  doc.sections[1].lignes[4].quantite = '12abc';
  await charger(page, doc);
  await page.evaluate(() => { document.title = 'QUILVOR ENTREPRISE'; });
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.equal(page.boites.length, 1);
  assert.match(page.boites[0], /Lot 2, ligne 5 : quantité invalide/);
  assert.equal(await page.$$eval('#printView .pv-page', (l) => l.length), 1);
  assert.match(await page.textContent('#printView'), /^Devis incomplet : corrigez les données signalées, puis relancez l'impression\.$/);
  assert.equal(await page.title(), 'QUILVOR ENTREPRISE');
  await page.close();
});

// Each group measures what it measures alone in the body of its table, one
// layout per group (the page's measuring lays them all out at once), in a
// table of fixed layout and in one whose column widths follow the cells'
// content, also when a group's markup leaves its body.
test('mesure des groupes : la hauteur de chacun seul dans le corps de son tableau', async () => {
  const page = await ouvrir([['quilvor_societe_v1', SOCIETE]]);
  const thead = '<thead><tr><th style="width:30px">N°</th><th>Désignation</th><th style="width:40px">U</th><th style="width:70px">Total HT</th></tr></thead>';
  const ligne = (n, des) => `<tr><td class="pv-num">${n}</td><td class="pv-des">${des}</td><td class="pv-c">m²</td><td class="pv-n">1 234,56 €</td></tr>`;
  const groupes = [
    ligne(1, 'Court'),
    ligne(2, 'Fourniture et pose selon les règles de l\'art, y compris toutes sujétions de mise en œuvre, nettoyage et évacuation des gravats en décharge agréée. '.repeat(3)),
    '<tr class="pv-lot"><td colspan="4">LOT 2 — MENUISERIES</td></tr>' + ligne(3, 'Avec son bandeau'),
    '',
    '<tr class="pv-tot"><td colspan="3">Total HT</td><td class="pv-n">9 999,99 €</td></tr><tr class="pv-ttc"><td colspan="3">Total TTC</td><td class="pv-n">11 999,99 €</td></tr>',
  ];
  const evade = ligne(4, 'a') + '</tbody></table><p>hors du tableau</p><table><tbody>' + ligne(5, 'b');
  // Without fixed layout, the header's long word widens its column.
  const theadLarge = '<thead><tr><th>N°</th><th>Désignation</th><th>Unité-de-mesure-des-ouvrages-exécutés</th><th>Total HT</th></tr></thead>';
  const cas = [['pv-table pv-presta', thead, groupes], ['pv-table pv-presta', thead, [...groupes, evade]],
    ['pv-parties', theadLarge, groupes], ['pv-parties', theadLarge, [...groupes, evade]]];
  for (const [classe, thead, liste] of cas) {
    const r = await page.evaluate(({ classe, thead, liste }) => {
      const mesure = JSON.parse(window.QUILVOR_MODULE.mesurerGroupes(classe, thead, JSON.stringify(liste)));
      const boite = document.createElement('div');
      boite.className = 'pv-page';
      boite.style.cssText = 'position:absolute;left:-99999px;top:0;width:170mm;min-height:0;padding:0;margin:0;visibility:hidden;break-after:auto;';
      boite.innerHTML = `<table class="${classe}" style="width:100%">${thead}<tbody></tbody></table>`;
      document.body.appendChild(boite);
      const seul = [boite.querySelector('thead').getBoundingClientRect().height];
      const corps = boite.querySelector('tbody');
      for (const g of liste) {
        corps.innerHTML = g;
        seul.push(corps.getBoundingClientRect().height);
      }
      boite.remove();
      return { mesure, seul, boites: document.querySelectorAll('body > .pv-page').length };
    }, { classe, thead, liste });
    assert.deepEqual(r.mesure, r.seul);
    assert.ok(r.seul[2] > 2 * r.seul[1] && r.seul[4] === 0, r.seul.join(' '));
    assert.equal(r.boites, 0, 'la boîte de mesure est retirée');
  }
  assert.deepEqual(page.journal.erreurs, []);
  await page.close();
});
