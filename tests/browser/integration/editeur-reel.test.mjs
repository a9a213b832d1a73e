// The real page and module against the local company service: sign in,
// start a quote, fill "Mon entreprise" and find the profile again after a
// reload, add an article from the library with its breakdown and price,
// keep a layout margin across a reload, then switch the company to Belgium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api, attendre } from '../loader/outils.mjs';

let service, navigateur;
before(async () => { service = await demarrerService(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await service?.arreter(); });

// The company settings as the service holds them, values parsed.
async function reglagesService(jetons) {
  const r = await api(service, jetons, 'GET', '/reglages');
  const items = (r.corps && r.corps.items) || {};
  const lus = {};
  for (const [k, v] of Object.entries(items)) {
    try { lus[k] = typeof v === 'string' ? JSON.parse(v) : v; } catch { lus[k] = v; }
  }
  return lus;
}

// Waits until the service's settings satisfy `condition` (the page sends
// each setting 500 ms after its last change).
async function attendreReglages(jetons, condition, libelle) {
  const fin = Date.now() + 10000;
  for (;;) {
    const r = await reglagesService(jetons);
    if (condition(r)) return r;
    if (Date.now() > fin) throw new Error('réglages du service : ' + libelle + ' — ' + Object.keys(r).join(', '));
    await attendre(100);
  }
}

async function editeurPret(page) {
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
}

async function nouveauDevis(page) {
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
}

async function reglage(page, entree) {
  await page.click('#btnReglages');
  await page.click(`#menuReglages [data-rg="${entree}"]`);
}

test('éditeur réel : entreprise, bibliothèque, mise en page, passage en Belgique', async () => {
  const chef = await creerCompte(service, { email: 'chef@integration.fr', nom: 'Chef', societe: 'Intégration BTP' });
  const contexte = await nouveauContexte(navigateur, service, {
    jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 },
  });
  const page = await ouvrirPage(contexte, service);
  const boites = [];
  page.on('dialog', (d) => {
    boites.push(d.type() + ':' + d.message());
    // The new quote typed before a reload was never saved: the list offers
    // its backup at the next start; declined here, so that a blank quote is
    // started as before.
    if (/^Une version non enregistrée de ce devis a été retrouvée/.test(d.message())) d.dismiss();
    else d.accept();
  });
  await editeurPret(page);
  await nouveauDevis(page);

  // The header's reminder opens "Mon entreprise": the dialog filled and saved.
  assert.equal(await page.textContent('#societeRappel'), '⚠ Renseignez votre entreprise');
  await page.click('#societeRappel [data-action="ouvrirSociete"]');
  assert.equal(await page.textContent('#socOverlay b'), '🏢 Mon entreprise');
  await page.fill('#soc_nom', 'Bâti Sud');
  await page.fill('#soc_raisonSociale', 'BATI SUD SARL');
  await page.fill('#soc_siren', '123 456 789');
  await page.fill('#soc_ville', 'Lyon');
  await page.click('#socSave');
  assert.equal(await page.textContent('#saveMsg'), 'Informations de l\'entreprise enregistrées');
  assert.equal(await page.locator('#socOverlay').count(), 0);
  assert.equal(await page.textContent('#societeRappel'), '');
  await attendreReglages(chef.jetons, (r) => r.quilvor_societe_v1 && r.quilvor_societe_v1.nom === 'Bâti Sud', 'profil');
  await page.click('#btnReglages');
  assert.equal(await page.textContent('#menuReglages [data-rg="societe"]'), '🏢\u00a0Mon entreprise — Bâti Sud');
  await page.keyboard.press('Escape');

  // The library of the first lot is fed by the catalogue: an article comes
  // in with its breakdown and its price.
  await page.click('#sectionsContainer .section >> nth=0 >> [data-action="toggleLibrary"]');
  const article = page.locator('#sectionsContainer .lib-item[data-action="insertSousDetailArticle"]').first();
  await article.waitFor();
  const titre = await article.getAttribute('data-titre');
  await article.click();
  const ligne = await page.evaluate((t) => {
    const s = window.QUILVOR_APP.etat().sections[0];
    return s.lignes.find((l) => l.designation === t);
  }, titre);
  assert.ok(ligne, 'ligne insérée : ' + titre);
  assert.match(ligne.pu, /^\d+\.\d{2}$/);
  assert.ok(Number(ligne.pu) > 0);
  assert.ok(ligne.sousDetail && Array.isArray(ligne.sousDetail.fourniture), 'sous-détail copié');
  const quantite = page.locator(`#sectionsContainer [data-role="ligne"][data-field="quantite"][data-line="${ligne.id}"]`);
  await quantite.fill('2');
  const attendu = (Number(ligne.pu) * 2).toFixed(2).replace('.', ',');
  const total = await page.textContent(`#sectionsContainer [data-role="lignetotal"][data-line="${ligne.id}"]`);
  assert.equal(total.replace(/\u202f/g, ''), attendu);

  // Réglages → "Mise en page": a margin changed.
  await reglage(page, 'miseenpage');
  await page.fill('[data-mep="margeHaut"]', '25');
  await page.press('[data-mep="margeHaut"]', 'Tab');
  await page.click('#mepClose');
  assert.equal(await page.locator('#mepOverlay').count(), 0);
  await attendreReglages(chef.jetons, (r) => r.quilvor_mise_en_page_v1 && r.quilvor_mise_en_page_v1.margeHaut === 25, 'marge');

  // After a reload, the profile and the margin come back from the service.
  await page.reload();
  await editeurPret(page);
  await nouveauDevis(page);
  assert.equal(await page.textContent('#societeRappel'), '');
  await reglage(page, 'societe');
  assert.equal(await page.textContent('#socOverlay b'), '🏢 Mon entreprise');
  assert.equal(await page.inputValue('#soc_nom'), 'Bâti Sud');
  assert.equal(await page.inputValue('#soc_raisonSociale'), 'BATI SUD SARL');
  assert.equal(await page.inputValue('#soc_ville'), 'Lyon');
  await page.click('#socCloseX');
  await reglage(page, 'miseenpage');
  assert.equal(await page.inputValue('[data-mep="margeHaut"]'), '25');
  await page.click('#mepClose');
  await reglage(page, 'orientation');
  assert.equal(await page.textContent('#orOverlay b'), '🖨 Orientation des documents');
  await page.click('#orCloseX');
  assert.equal(await page.locator('#orOverlay').count(), 0);

  // Réglages → "Importer une configuration...": the file chosen replaces
  // the profile after the question.
  const [choix] = await Promise.all([page.waitForEvent('filechooser'), reglage(page, 'importconfig')]);
  boites.length = 0;
  await choix.setFiles({ name: 'CONFIG.json', mimeType: 'application/json',
    buffer: Buffer.from(JSON.stringify({ nom: 'Bâti Sud', ville: 'Villeurbanne' })) });
  await page.waitForFunction(() => document.getElementById('saveMsg').textContent === 'Configuration de l\'entreprise importée');
  assert.match(boites[0], /^confirm:Remplacer la configuration actuelle « Bâti Sud »/);
  await attendreReglages(chef.jetons, (x) => x.quilvor_societe_v1 && x.quilvor_societe_v1.ville === 'Villeurbanne', 'import');

  // Belgium: the company's Belgian base lacks its equipment; its Belgian
  // catalogue holds one article only.
  let r = await api(service, chef.jetons, 'PUT', '/reglages/quilvor_baseprix_v1_BE',
    { valeur: JSON.stringify({ fournitures: [], materiel: [], mainOeuvre: [{ code: 'P001', designation: 'Conducteur', unite: 'H', pu: 70 }] }) });
  assert.ok(r.status < 300, 'base belge : ' + r.status);
  const seul = await page.evaluate(() => window.QUILVOR_APP.etat().catalog[0]);
  r = await api(service, chef.jetons, 'PUT', '/reglages/quilvor_catalogue_v1_BE',
    { valeur: JSON.stringify({ nom: 'Modèle belge', catalog: [seul] }) });
  assert.ok(r.status < 300, 'catalogue belge : ' + r.status);
  await page.reload();
  await editeurPret(page);
  await nouveauDevis(page);
  const idAvant = await page.evaluate(() => window.QUILVOR.courant.id);
  boites.length = 0;
  await reglage(page, 'societe');
  await Promise.all([page.waitForEvent('load', { timeout: 30000 }), page.selectOption('#soc_pays', 'BE')]);
  assert.match(boites[0], /^confirm:Passer QUILVOR sur : Belgique \?/);
  await editeurPret(page);
  // The quote open during the change starts again once the editor is in
  // (it comes with the module's second part, after the bridge).
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x, idAvant);
  assert.equal(await page.title(), 'QUILVOR ENTREPRISE — Belgique (EUR)');
  const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  // The company's own price stays; the defaults brought in by the merges
  // carry the prices converted for Belgium.
  assert.equal(etat.basePrix.mainOeuvre.find((m) => m.code === 'P001').pu, 70);
  assert.ok(etat.basePrix.materiel.length > 0);
  assert.equal(etat.catalogName, 'Modèle belge');
  assert.ok(etat.catalog.length > 1);
  assert.equal(await page.textContent('#catalogNameBadge'), 'Modèle actif : Modèle belge');
  const belges = await attendreReglages(chef.jetons,
    (x) => x.quilvor_pays_v1 === 'BE' && x.quilvor_baseprix_v1_BE && x.quilvor_baseprix_v1_BE.materiel.length > 0 &&
      x.quilvor_catalogue_v1_BE && x.quilvor_catalogue_v1_BE.catalog.length === etat.catalog.length, 'clés belges');
  const cles = Object.keys(belges).filter((k) => /^quilvor_(baseprix|catalogue)_v1/.test(k)).sort();
  assert.deepEqual(cles, ['quilvor_baseprix_v1_BE', 'quilvor_catalogue_v1_BE']);
  assert.ok(belges.quilvor_baseprix_v1_BE.fournitures.every((f) => /^Estimation Belgique/.test(f.source)));
  assert.equal(belges.quilvor_baseprix_v1_BE.mainOeuvre.find((m) => m.code === 'P002') !== undefined, true);
  // The quote open during the change had never been saved: it starts again
  // as a new quote under its identity (its backup would be offered).
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x, idAvant);
  assert.deepEqual(await page.evaluate(() => window.QUILVOR.courant), { id: idAvant, version: null, verrouPris: false });
  // The badge of the country opens the dialog on the new country.
  await page.click('#paysBadgeLien');
  assert.equal(await page.inputValue('#soc_pays'), 'BE');
  assert.ok(!page.url().includes('#'), 'le lien du badge ne suit pas son adresse');
  await page.click('#socCloseX');
  // Nothing asked the service for that quote: no failed request at all.
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});
