// The price windows through the real page, the real loader and the local
// company service: a line's breakdown loaded from a model, edited, applied
// and saved; the price picker; the price-base manager with its file and
// revision; the catalogue manager with its model file; edits seen after a
// reload and by a colleague of the same company.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import {
  nouveauContexte, ouvrirPage, creerCompte, inviterCollegue, accepterInvitation, seConnecter, api, attendre, attendreStatut } from '../loader/outils.mjs';

const CAPTURES = process.env.QV_CAPTURES || path.join(os.tmpdir(), 'quilvor-captures-prix');
fs.mkdirSync(CAPTURES, { recursive: true });

let service, navigateur, chef, colle;
before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  chef = await creerCompte(service, { email: 'chef@prix.fr', nom: 'Chef', societe: 'Prix BTP' });
  const tmp = await inviterCollegue(service, chef, { email: 'colle@prix.fr', nom: 'Colle' });
  await accepterInvitation(navigateur, service, {
    email: 'colle@prix.fr', temporaire: tmp, motDePasse: 'Colle-Secret-2024', attente: '.qe-liste', options: { fauxApp: false },
  });
  colle = { jetons: await seConnecter(service, 'colle@prix.fr', 'Colle-Secret-2024') };
});
after(async () => { await navigateur?.close(); await service?.arreter(); });

// A page of the real editor on the quote list. Boxes are answered from
// `page.reponses` (true: OK, false: Cancel, a text: typed into the prompt;
// OK with the proposed text by default) and recorded in `page.boites`.
async function pageDe(utilisateur) {
  const c = await nouveauContexte(navigateur, service, { fauxApp: false, jetons: utilisateur.jetons, viewport: { width: 1500, height: 950 } });
  const page = await ouvrirPage(c, service);
  page.reponses = [];
  page.boites = [];
  page.consoles = [];
  page.on('console', (m) => page.consoles.push(m.type() + ':' + m.text()));
  page.on('dialog', (d) => {
    if (d.type() === 'beforeunload') return d.accept();
    page.boites.push(d.message());
    const r = page.reponses.length ? page.reponses.shift() : true;
    if (r === false) return d.dismiss();
    return d.type() === 'prompt' ? d.accept(typeof r === 'string' ? r : d.defaultValue()) : d.accept();
  });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  return page;
}

async function nouveauDevis(page) {
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
}

async function reglage(page, entree) {
  await page.click('#btnReglages');
  await page.click(`#menuReglages [data-rg="${entree}"]`);
}

async function capture(page, nom) {
  await page.screenshot({ path: path.join(CAPTURES, nom + '.png') });
}

// The company settings as the service holds them, values parsed.
async function reglagesService(jetons) {
  const r = await api(service, jetons, 'GET', '/reglages');
  const lus = {};
  for (const [k, v] of Object.entries((r.corps && r.corps.items) || {})) {
    try { lus[k] = typeof v === 'string' ? JSON.parse(v) : v; } catch { lus[k] = v; }
  }
  return lus;
}
async function attendreReglages(jetons, condition, libelle) {
  const fin = Date.now() + 15000;
  for (;;) {
    const r = await reglagesService(jetons);
    if (condition(r)) return r;
    if (Date.now() > fin) throw new Error('réglages du service : ' + libelle);
    await attendre(150);
  }
}

// Chooses a file in the chooser that `declencheur` opens.
async function choisirFichier(page, declencheur, nom, contenu) {
  const [choix] = await Promise.all([page.waitForEvent('filechooser'), page.click(declencheur)]);
  const octets = Buffer.isBuffer(contenu) ? contenu : Buffer.from(contenu);
  if (octets.length < 40 * 1024 * 1024) {
    await choix.setFiles({ name: nom, mimeType: 'application/json', buffer: octets });
    return;
  }
  // Large files go through the disk.
  const chemin = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-prix-')), nom);
  fs.writeFileSync(chemin, octets);
  await choix.setFiles(chemin);
}

// The message box that choosing that file shows.
async function messageApresFichier(page, declencheur, nom, contenu) {
  page.boites.length = 0;
  await choisirFichier(page, declencheur, nom, contenu);
  for (let i = 0; i < 200 && !page.boites.length; i++) await attendre(50);
  return page.boites.pop() || '';
}

async function telecharger(page, declencheur) {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click(declencheur)]);
  return { nom: dl.suggestedFilename(), texte: fs.readFileSync(await dl.path(), 'utf8') };
}

const statut = (page, texte) => page.waitForFunction((t) => document.getElementById('saveMsg').textContent === t, texte);
const composant = (cat, i, champ) => `#sdTableZone tbody tr:nth-child(${i + 1}) [data-sd="comp"][data-cat="${cat}"][data-champ="${champ}"]`;

test('sous-détail d\'une ligne : modèle, saisie, sélecteur, appliquer, enregistrer, rouvrir', async () => {
  const page = await pageDe(chef);
  await nouveauDevis(page);
  const { sec, ligne } = await page.$eval('#sectionsContainer .section', (s) => ({
    sec: s.dataset.sec, ligne: s.querySelector('tr[data-line]').dataset.line,
  }));
  const champ = (nom) => `[data-role="ligne"][data-sec="${sec}"][data-line="${ligne}"][data-field="${nom}"]`;
  await page.fill(champ('designation'), 'Fouille du bâtiment');
  await page.fill(champ('quantite'), '10');
  await page.click(`[data-action="openSousDetail"][data-line="${ligne}"]`);
  await page.waitForSelector('#sdOverlay');
  assert.match(await page.textContent('#sdOverlay .fenetre-titre'), /^Sous-détail de prix — N° 1 — Fouille du bâtiment$/);
  assert.match(await page.textContent('#sdModele option:first-child'), /^— choisir parmi les 572 sous-détails du modèle —$/);
  // Charger without a choice.
  await page.click('#sdCharger');
  assert.equal(page.boites.pop(), 'Choisissez d\'abord un modèle dans la liste.');
  await page.selectOption('#sdModele', { label: 'FOUILLE EN PLEINE MASSE (m³)' });
  await page.click('#sdCharger');
  assert.equal(page.boites.length, 0);  // empty breakdown: no question
  assert.equal(await page.textContent('[data-sdt="prix"]'), '28,62 €');
  assert.equal(await page.inputValue(champ('pu')), '');  // loading leaves the price alone
  await page.click('#sdAppliquer');
  assert.equal(await page.inputValue(champ('pu')), '28.62');
  assert.equal(await page.$eval(champ('pu'), (e) => e.readOnly), true);
  await page.click(`[data-action="openSousDetail"][data-line="${ligne}"]`);

  // A supply typed in: its P.Total and the totals follow, the focus stays.
  await page.click('[data-sd-add="fourniture"]');
  await page.click(composant('fourniture', 0, 'quantite'));
  await page.keyboard.type('2,5');
  await page.click(composant('fourniture', 0, 'pu'));
  await page.keyboard.type('10');
  assert.equal(await page.textContent('#sdTableZone tbody tr:first-child td.sd-pt'), '25,00');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.champ), 'pu');
  assert.equal(await page.textContent('[data-sdt="fournBrut"]'), '25,00');
  assert.equal(await page.textContent('[data-sdt="prix"]'), '62,37 €');
  await page.keyboard.type('0');  // the caret stayed at the end
  assert.equal(await page.inputValue(composant('fourniture', 0, 'pu')), '100');
  await page.fill(composant('fourniture', 0, 'pu'), '10');

  // The price picker on the labour row: search, pick (the quantity stays).
  await page.click('#sdTableZone tbody tr:first-child [data-sd="pick"][data-cat="mainOeuvre"]');
  await page.waitForSelector('#ppOverlay');
  assert.equal(await page.textContent('#ppOverlay .fenetre-titre'), 'Choisir un prix — base MAIN D\'ŒUVRE');
  await page.click('#ppSearch');
  await page.keyboard.type('p00');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'ppSearch');
  assert.match(await page.textContent('#ppOverlay .fen-pied'), /^9 référence\(s\)\. Cliquez pour reprendre/);
  await capture(page, 'selecteur-prix');
  await page.click('#ppOverlay .pp-ligne:has-text("Chef d\'equipe")');
  assert.equal(await page.locator('#ppOverlay').count(), 0);
  assert.equal(await page.inputValue(composant('mainOeuvre', 0, 'quantite')), '8');

  // The breakdown saved as a catalogue article: title proposed from the line,
  // lot 3, unit m3.
  page.reponses = [true, '3', 'm3'];
  await page.click('#sdEnregistrerCatalogue');
  await statut(page, 'Article « Fouille du bâtiment » ajouté au catalogue');
  assert.equal(page.boites[0].split('\n')[0], 'Désignation du nouvel article à enregistrer dans le catalogue :');
  assert.match(await page.textContent('#sdModele option:first-child'), /^— choisir parmi les 573 sous-détails du modèle —$/);
  assert.equal(await page.textContent('#sdModele option:last-child'), 'Fouille du bâtiment (m³)');
  const cree = await page.evaluate(() => window.QUILVOR_APP.etat().catalog.at(-1));
  assert.deepEqual([cree.lot, cree.unite, cree.fiabilite, cree.fourniture[0].quantite], ['3. TERRASSEMENT', 'm³', 'estime', '2,5']);
  page.boites.length = 0;
  await capture(page, 'sous-detail-ligne');

  // Apply: the line's price shows the text with the currency's decimals.
  const prix = await page.textContent('[data-sdt="prix"]');
  assert.equal(prix, '62,37 €');
  await page.click('#sdAppliquer');
  assert.equal(await page.locator('#sdOverlay').count(), 0);
  assert.equal(await page.inputValue(champ('pu')), '62.37');
  assert.equal(await page.$eval(champ('pu'), (e) => e.readOnly), true);
  assert.equal(await page.textContent('#totalHT'), '623,70 €');

  await page.click('#btnFichier');
  await page.click('#menuFichier [data-mf="save"]');
  await attendreStatut(page, /^Devis enregistré/);
  const id = await page.evaluate(() => window.QUILVOR.courant.id);

  // Reopened by the colleague: price and breakdown kept.
  const p2 = await pageDe(colle);
  await p2.click('text=⟳ Actualiser');
  await p2.click(`tr[data-id="${id}"]`);
  await p2.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  const l2 = await p2.$eval('#sectionsContainer tr[data-line]', (tr) => tr.dataset.line);
  assert.equal(await p2.inputValue(`[data-field="pu"][data-line="${l2}"]`), '62.37');
  await p2.click(`[data-action="openSousDetail"][data-line="${l2}"]`);
  assert.equal(await p2.textContent('[data-sdt="prix"]'), '62,37 €');
  assert.equal(await p2.inputValue(composant('fourniture', 0, 'quantite')), '2,5');
  // × on the backdrop closes; Détacher leaves the price free.
  await p2.click('#sdOverlay', { position: { x: 5, y: 700 } });
  assert.equal(await p2.locator('#sdOverlay').count(), 0);
  assert.deepEqual(page.erreurs, []);
  // The colleague found the quote locked by its author: read-only (423).
  assert.deepEqual(p2.erreurs.filter((e) => !/status of 423/.test(e)), []);
  await page.context().close();
  await p2.context().close();
});

test('composants sans identifiant : chacun se supprime seul ; détacher garde le prix', async () => {
  const page = await pageDe(chef);
  await nouveauDevis(page);
  // A document whose breakdown components carry no identifier.
  await page.evaluate(() => {
    const doc = window.QUILVOR_APP.serializeState();
    doc.sections[0].lignes = [{ id: 'id9001', designation: 'Mur', unite: 'm²', quantite: '1', pu: '10.00', sousDetail: {
      fourniture: [{ designation: 'A', quantite: 1, pu: 1 }, { designation: 'B', quantite: 1, pu: 2 }, { designation: 'C', quantite: 1, pu: 3 }],
      materiel: [], mainOeuvre: [], perte: 0, rendementMateriel: 1, rendementMo: 1, coef: 1 } }];
    window.QUILVOR_APP.loadFromData(doc);
  });
  await page.click('[data-action="openSousDetail"][data-line="id9001"]');
  await page.click('#sdTableZone tbody tr:nth-child(2) [data-sd="del"][data-cat="fourniture"]');
  const restes = await page.$$eval('[data-sd="comp"][data-cat="fourniture"][data-champ="designation"]', (l) => l.map((e) => e.value));
  assert.deepEqual(restes, ['A', 'C']);
  assert.equal(await page.textContent('[data-sdt="prix"]'), '4,00 €');
  page.reponses = [true];
  await page.click('#sdDetacher');
  assert.match(page.boites.pop(), /^Détacher le sous-détail de cette ligne \?/);
  assert.equal(await page.inputValue('[data-field="pu"][data-line="id9001"]'), '10.00');
  assert.equal(await page.$eval('[data-field="pu"][data-line="id9001"]', (e) => e.readOnly), false);
  assert.deepEqual(page.erreurs, []);
  await page.context().close();
});

test('base de prix : nouvelle référence, saisie, fichier, import, révision, collègue', async () => {
  const page = await pageDe(chef);
  await nouveauDevis(page);
  await reglage(page, 'base');
  await page.waitForSelector('#gbOverlay');
  assert.equal(await page.textContent('[data-gb-onglet="fournitures"]'), 'Fournitures (230)');
  // A new supply gets F231.
  page.reponses = ['Sable lavé 0/4', 'm2', '12,5', 'GRANULATS', 'FO099 - Négoce'];
  await page.click('#gbNouvelle');
  await page.fill('#gbSearch', 'F231');
  assert.equal(await page.textContent('#gbOverlay tbody tr .gb-code'), 'F231');
  const puF231 = '#gbOverlay tbody tr [data-gb="pu"]';
  assert.equal(await page.inputValue(puF231), '12.5');
  await page.fill(puF231, '13,75');
  await capture(page, 'base-prix');
  // Closing writes the base; the service holds it.
  await page.click('#gbCloseX');
  const r = await attendreReglages(chef.jetons, (x) => x.quilvor_baseprix_v1 && x.quilvor_baseprix_v1.fournitures.some((f) => f.code === 'F231' && f.pu === 13.75), 'base');
  const f231 = r.quilvor_baseprix_v1.fournitures.find((f) => f.code === 'F231');
  assert.deepEqual(f231, { code: 'F231', designation: 'Sable lavé 0/4', categorie: 'GRANULATS', fournisseur: 'FO099 - Négoce', unite: 'm²', pu: 13.75 });

  // After a reload, and for a colleague of the same company, it is there.
  await page.reload();
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await nouveauDevis(page);
  await reglage(page, 'base');
  await page.fill('#gbSearch', 'F231');
  assert.equal(await page.inputValue(puF231), '13.75');
  await page.click('#gbCloseX');
  const p2 = await pageDe(colle);
  await nouveauDevis(p2);
  await reglage(p2, 'base');
  await p2.fill('#gbSearch', 'F231');
  assert.equal(await p2.inputValue(puF231), '13.75');
  await p2.context().close();

  // Written to a file: the name and the text of JSON.stringify(…, null, 2).
  await reglage(page, 'base');
  assert.equal(await page.inputValue('#gbSearch'), '');  // the search is emptied at each opening
  page.reponses = ['Île-de-France 2026'];
  const f = await telecharger(page, '#gbExporter');
  assert.equal(f.nom, 'BASE_PRIX__le-de-France_2026.json');
  const lu = JSON.parse(f.texte);
  assert.equal(JSON.stringify(lu, null, 2), f.texte);
  assert.deepEqual(Object.keys(lu), ['name', 'basePrix']);
  assert.equal(lu.name, 'Île-de-France 2026');
  assert.equal(lu.basePrix.fournitures.length, 231);
  await statut(page, 'Base de prix « Île-de-France 2026 » enregistrée sur votre ordinateur');

  // Refused files change nothing.
  const refus = [
    ['pas-json.json', 'ceci n\'est pas du JSON', /^Fichier illisible : ce n'est pas une base de prix QUILVOR valide\.$/],
    ['profond.json', '['.repeat(100000) + ']'.repeat(100000), /^Fichier illisible : ce n'est pas une base de prix QUILVOR valide\.$/],
    ['liste-nulle.json', JSON.stringify({ fournitures: [null], materiel: [], mainOeuvre: [] }), /L'élément n° 1 de la liste « fournitures » n'est pas un enregistrement\.$/],
    ['sans-mo.json', JSON.stringify({ fournitures: [], materiel: [] }), /^Fichier illisible/],
    ['enorme.json', Buffer.alloc(50 * 1024 * 1024, 0x20), /Le fichier dépasse 16 Mo\.$/],
  ];
  for (const [nom, contenu, message] of refus) {
    assert.match(await messageApresFichier(page, '#gbImporter', nom, contenu), message, nom);
  }
  assert.equal(await page.textContent('[data-gb-onglet="fournitures"]'), 'Fournitures (231)');

  // A bare base: units normalised, prices read, links filtered, codes that repeat.
  const base = {
    fournitures: [
      { code: 'F001', designation: 'Premier <img src=x onerror=alert(1)>', unite: 'M2', pu: '12,5', lien: 'javascript:alert(1)' },
      { code: 'F001', designation: 'Second', unite: 'U', pu: 7, lien: 'https://fournisseur.example/p/2' },
    ],
    materiel: [], mainOeuvre: [{ code: 'P001', designation: 'Compagnon', unite: 'h', pu: 30, lien: '' }],
  };
  await choisirFichier(page, '#gbImporter', 'base.json', JSON.stringify(base));
  await statut(page, 'Base de prix chargée');
  const rangs = await page.$$eval('#gbOverlay tbody tr[data-i]', (l) => l.map((tr) => ({
    code: tr.querySelector('.gb-code').textContent, u: tr.querySelector('[data-gb="unite"]').value,
    pu: tr.querySelector('[data-gb="pu"]').value, lien: tr.querySelector('.gb-fiche a') ? tr.querySelector('.gb-fiche a').href : '',
  })));
  assert.deepEqual(rangs, [
    { code: 'F001', u: 'm²', pu: '12.5', lien: '' },
    { code: 'F001', u: 'U', pu: '7', lien: 'https://fournisseur.example/p/2' },
  ]);
  assert.equal(await page.locator('#gbOverlay img').count(), 0);
  // The picker takes the row clicked, by its position: two supplies share F001.
  await page.click('#gbCloseX');
  await page.click('#sectionsContainer [data-action="openSousDetail"]');
  await page.click('[data-sd-add="fourniture"]');
  await page.click('#sdTableZone [data-sd="pick"][data-cat="fourniture"]');
  await page.click('#ppOverlay .pp-ligne:nth-child(2)');
  const choisi = (c) => page.inputValue(`#sdTableZone [data-sd="comp"][data-cat="fourniture"][data-champ="${c}"]`);
  assert.deepEqual([await choisi('designation'), await choisi('pu'), await choisi('quantite')], ['Second', '7', '1']);
  await page.click('#sdFermer');
  await reglage(page, 'base');
  // The second of two rows with the same code is edited and deleted on its own.
  await page.fill('#gbOverlay tbody tr[data-i="1"] [data-gb="pu"]', '8');
  page.reponses = [true];
  await page.click('#gbOverlay tbody tr[data-i="0"] [data-gb="suppr"]');
  const apres = await page.evaluate(() => window.QUILVOR_APP.etat().basePrix.fournitures);
  assert.deepEqual(apres.map((x) => [x.designation, x.pu]), [['Second', 8]]);

  // Revision: only http/https pages open, without access to the page.
  await page.evaluate(() => {
    window.__ouvertures = [];
    window.open = (...a) => { window.__ouvertures.push(a); return null; };
  });
  page.reponses = [true, '9,40'];
  await page.click('#gbReviser');
  assert.deepEqual(await page.evaluate(() => window.__ouvertures), [['https://fournisseur.example/p/2', '_blank', 'noopener,noreferrer']]);
  await statut(page, '1 prix mis à jour sur 1 vérifié(s) — pensez à « Enregistrer cette base sous... »');
  const revu = await page.evaluate(() => window.QUILVOR_APP.etat().basePrix.fournitures[0]);
  assert.equal(revu.pu, 9.4);
  assert.match(revu.dateReleve, /^\d{4}-\d{2}-\d{2}$/);
  await page.click('#gbCloseX');
  assert.deepEqual(page.erreurs, []);
  await page.context().close();
});

test('catalogue : recherche, édition, modèle vierge, fichier modèle, import corrigé, rechargement', async () => {
  const page = await pageDe(chef);
  await nouveauDevis(page);
  assert.equal(await page.textContent('#catalogNameBadge'), 'Modèle actif : Modèle par défaut');
  await reglage(page, 'catalogue');
  await page.waitForSelector('#cmOverlay');
  // The default 572, and the article the first test made from a line.
  assert.match(await page.textContent('#cmOverlay .cm-compte'), /^573 \/ 573 article\(s\)$/);
  await page.click('#cmSearch');
  await page.keyboard.type('fouille en pleine');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'cmSearch');
  assert.match(await page.textContent('#cmOverlay .cm-compte'), /^1 \/ 573 article\(s\)$/);
  await page.click('#cmOverlay [data-cm]');
  assert.equal(await page.inputValue('#cmTitre'), 'FOUILLE EN PLEINE MASSE');
  assert.equal(await page.textContent('#cmTableZone [data-sdt="prix"]'), '28,62 €');
  // Typing in the article's breakdown: totals in place, written 500 ms later.
  await page.fill('#cmTableZone [data-sd="param"][data-champ="coef"]', '1,5');
  assert.equal(await page.textContent('#cmTableZone [data-sdt="prix"]'), '31,80 €');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.champ), 'coef');
  // Rename with doubled spaces; the list row follows.
  await page.fill('#cmTitre', '  FOUILLE   EN PLEINE MASSE  (révisée) ');
  await page.press('#cmTitre', 'Enter');
  assert.equal(await page.inputValue('#cmTitre'), 'FOUILLE EN PLEINE MASSE (révisée)');
  await capture(page, 'catalogue');
  await page.click('#cmCloseX');
  await attendreReglages(chef.jetons, (x) => x.quilvor_catalogue_v1 &&
    x.quilvor_catalogue_v1.catalog.some((a) => a.titre === 'FOUILLE EN PLEINE MASSE (révisée)' && a.coef === '1,5'), 'catalogue');

  // Reload: the edit survived.
  await page.reload();
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await nouveauDevis(page);
  await reglage(page, 'catalogue');
  await page.fill('#cmSearch', 'révisée');
  await page.click('#cmOverlay [data-cm]');
  assert.equal(await page.textContent('#cmTableZone [data-sdt="prix"]'), '31,80 €');

  // The model written to a file.
  page.reponses = ['Chantier Montreuil'];
  const f = await telecharger(page, '#cmExporter');
  assert.equal(f.nom, 'MODELE_PRIX_Chantier_Montreuil.json');
  const lu = JSON.parse(f.texte);
  assert.equal(JSON.stringify(lu, null, 2), f.texte);
  assert.deepEqual(Object.keys(lu), ['name', 'catalog']);
  assert.equal(await page.textContent('#catalogNameBadge'), 'Modèle actif : Chantier Montreuil');

  // A file whose elements are not records: refused, nothing changed.
  assert.equal(await messageApresFichier(page, '#cmImporter', 'casse.json', JSON.stringify({ catalog: [{ titre: 'A' }, 42] })), 'Fichier illisible : ce n\'est pas un modèle de prix QUILVOR valide.\n\nL\'élément n° 2 de la liste « catalog » n\'est pas un enregistrement.');
  assert.match(await page.textContent('#cmOverlay .cm-compte'), / \/ 573 article\(s\)$/);

  // A model with an unofficial lot and the unit "M2": corrected and counted.
  const modele = { catalog: [{ titre: 'Piscine <b>coque</b>', unite: 'M2', lot: '99. PISCINES', fiabilite: 'oui', source: 'x',
    fourniture: [{ designation: 'Coque', quantite: 1, pu: 5000, code: 'F999', lien: 'javascript:alert(1)' }], materiel: [], mainOeuvre: [],
    perte: 0, rendementMateriel: 1, rendementMo: 1, coef: 1.2 }] };
  await choisirFichier(page, '#cmImporter', 'zone-nord.json', JSON.stringify(modele));
  await statut(page, 'Modèle « zone-nord » chargé et activé');
  assert.ok(page.consoles.includes('info:2 rattachement(s)/unité(s) corrigé(s) à l\'import du modèle.'), page.consoles.join('\n'));
  const art = await page.evaluate(() => window.QUILVOR_APP.etat().catalog[0]);
  assert.equal(art.lot, '5. SUPERSTRUCTURE');
  assert.equal(art.unite, 'm²');
  assert.equal(art.fiabilite, 'estime');
  assert.equal(art.source, undefined);
  assert.equal(art.fourniture[0].lien, '');
  assert.equal(await page.textContent('#catalogNameBadge'), 'Modèle actif : zone-nord');
  assert.equal(await page.locator('#cmOverlay b:has-text("coque")').count(), 0);
  assert.equal(await page.locator('#cmTableZone a').count(), 0);
  await capture(page, 'catalogue-importe');

  // A blank model; then the colleague sees it after it reached the service.
  page.reponses = [true];
  await page.click('#cmVierge');
  assert.equal(await page.textContent('#cmOverlay .cm-droite'), 'Sélectionnez un article à gauche, ou créez-en un nouveau.');
  page.reponses = ['Enduit de façade', '8', 'm2'];
  await page.click('#cmNouveau');
  await statut(page, 'Article « Enduit de façade » créé — complétez son sous-détail');
  await page.click('#cmCloseX');
  await attendreReglages(chef.jetons, (x) => x.quilvor_catalogue_v1 && x.quilvor_catalogue_v1.nom === 'Nouveau modèle (vierge)' &&
    x.quilvor_catalogue_v1.catalog.length === 1, 'catalogue vierge');
  const p2 = await pageDe(colle);
  await nouveauDevis(p2);
  await reglage(p2, 'catalogue');
  // The next start-up completes a blank model with the default lots, but the
  // company's own article is there.
  await p2.fill('#cmSearch', 'Enduit de façade');
  assert.match(await p2.textContent('#cmOverlay .cm-liste'), /Enduit de façade \(m²\)/);
  assert.deepEqual(page.erreurs, []);
  assert.deepEqual(p2.erreurs, []);
  await p2.context().close();
  await page.context().close();
});
