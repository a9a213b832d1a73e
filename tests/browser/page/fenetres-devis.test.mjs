// Every window belongs to the quote it was opened on: two stored quotes with
// the same lot and line identifiers, each window opened on A, then the open
// quote changes (the bar's "← Mes devis" then B from the list, or a load
// through the bridge as the loader makes for a colleague's newer version, a
// take-over or a restore): the window is closed, the page behind answers
// again, and B's stored document is untouched byte for byte. The editor's
// own menus are out of reach while a window is open.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api, ecrireDevis } from '../loader/outils.mjs';

let service, navigateur, chef, page;

const HOTES = ['modalContainer', 'catalogManagerContainer', 'prixPickerContainer', 'basePrixManagerContainer',
  'metreContainer', 'planningContainer', 'situationsContainer', 'commandesContainer', 'fournisseursManagerContainer',
  'societeContainer', 'orientationContainer', 'miseEnPageContainer', 'docInterneChoixContainer', 'produitContainer'];

// One quote; A and B differ only by their texts and figures.
function devis(lettre, pu, quantite) {
  const sd = (designation, q, p) => ({
    fourniture: [{ id: 'id701', designation, unite: 'm²', quantite: q, pu: p }],
    materiel: [{ id: 'id702', designation: 'Bétonnière', unite: 'h', quantite: '0,5', pu: '12' }],
    mainOeuvre: [{ id: 'id703', designation: 'Maçon', unite: 'h', quantite: '1', pu: '38' }],
    perte: 0.05, rendementMateriel: 1, rendementMo: 1, coef: 1.3,
  });
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: 'D-' + lettre, dateDevis: '2026-03-02',
    statut: 'accepte', clientNom: 'Client ' + lettre, clientAdresse: '1 rue ' + lettre, objet: 'Chantier ' + lettre,
    adresseChantier: 'Lieu ' + lettre,
    sections: [{ id: 'id38', numero: 1, titre: 'Maçonnerie', tvaRate: '', tvaMotif: '', blocId: '', lignes: [
      { id: 'id102', designation: 'Mur ' + lettre, unite: 'm²', quantite, pu, sousDetail: sd('Parpaing ' + lettre, '10', pu) },
      { id: 'id103', designation: 'Enduit ' + lettre, unite: 'm²', quantite: '3', pu: '11.00' },
    ] }],
    echeances: [{ id: 'id201', label: 'À la commande', pct: '100' }],
    metre: { postes: [{ id: 'id301', nom: 'Murs ' + lettre, type: 'murs', lignes: [{ id: 'id302', designation: '', L: '4', l: '', h: '2,5', nb: '1', deduction: '' }] }] },
    dceSource: { format: 'quilvor-dce/1', operation: { intitule: 'Opération ' + lettre }, concepteur: { nom: 'Atelier' } },
  };
}

const A = devis('A', '28.62', '7');
const B = devis('B', '41.50', '2');
const ID_A = crypto.randomUUID();
const ID_B = crypto.randomUUID();

before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  chef = await creerCompte(service, { email: 'fenetres@essai.fr', nom: 'Chef', societe: 'Bâti Sud' });
  await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  await ecrireDevis(service, chef.jetons, ID_A, A);
  await ecrireDevis(service, chef.jetons, ID_B, B);
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 } });
  page = await ouvrirPage(contexte, service);
  page.boites = [];
  page.on('dialog', (d) => {
    if (d.type() === 'beforeunload') return d.accept();
    page.boites.push(d.message());
    return d.accept();
  });
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
});
after(async () => { await navigateur?.close(); await service?.arreter(); });

const stocke = async (id) => {
  const r = await api(service, chef.jetons, 'GET', '/projets/' + id);
  return JSON.stringify(r.corps.data) + ' @' + r.corps.version;
};

async function versListe() {
  await page.click('#quilvor-barre >> text=← Mes devis');
  await page.waitForSelector('.qe-liste');
}

async function ouvrir(id) {
  if (!(await page.locator('.qe-liste').isVisible())) await versListe();
  await page.click('text=⟳ Actualiser');
  await page.click(`tr[data-id="${id}"]`);
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x &&
    document.getElementById('quilvor-ecrans').hidden, id);
}

async function menu(bouton, attribut, valeur) {
  await page.click('#' + bouton);
  await page.click(`[${attribut}="${valeur}"]`);
}

const sousDetail = () => page.click('[data-action="openSousDetail"][data-line="id102"]');

// Each window as a user opens it on the open quote, and what shows it.
const FENETRES = [
  { nom: 'sous-détail de ligne', voile: '#sdOverlay', ouvrir: sousDetail },
  { nom: 'sélecteur de prix', voile: '#ppOverlay', ouvrir: async () => { await sousDetail(); await page.click('#sdTableZone [data-sd="pick"][data-cat="fourniture"]'); } },
  { nom: 'base de prix', voile: '#gbOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'base') },
  { nom: 'catalogue', voile: '#cmOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'catalogue') },
  { nom: 'fournisseurs', voile: '#fourOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'fournisseurs') },
  { nom: 'entreprise', voile: '#socOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'societe') },
  { nom: 'orientation', voile: '#orOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'orientation') },
  { nom: 'mise en page', voile: '#mepOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'miseenpage') },
  { nom: 'métré', voile: '#meOverlay', ouvrir: () => page.click('#btnMetre') },
  { nom: 'planning', voile: '#plOverlay', ouvrir: () => page.click('#btnPlanning') },
  { nom: 'situations', voile: '#sitOverlay', ouvrir: () => page.click('#btnSituations') },
  { nom: 'consultation fournisseurs', voile: '#cmdOverlay', ouvrir: () => page.click('#btnCommandes') },
  { nom: 'documents internes', voile: '#diOverlay', ouvrir: () => menu('btnSorties', 'data-ms', 'interne') },
  { nom: 'rapport du DCE', voile: '#pdOverlay', ouvrir: () => menu('btnFichier', 'data-mf', 'dcerapport') },
];

// After the change: no window left, nothing inert, B untouched.
async function verifierFerme(fenetre, libelle, avantB) {
  assert.equal(await page.locator(fenetre.voile).count(), 0, libelle + ' : fenêtre encore ouverte');
  const restes = await page.evaluate((hotes) => hotes.filter((h) => {
    const e = document.getElementById(h);
    return e && e.firstElementChild;
  }), HOTES);
  assert.deepEqual(restes, [], libelle + ' : hôtes non vidés');
  assert.equal(await page.evaluate(() => document.getElementById('editeur').inert), false, libelle + ' : page inerte');
  if (avantB) assert.equal(await stocke(ID_B), avantB, libelle + ' : B modifié au serveur');
}

test('chaque fenêtre ouverte sur A se ferme quand B s\'ouvre par la liste ; B reste intact', async () => {
  const avantB = await stocke(ID_B);
  for (const f of FENETRES) {
    await ouvrir(ID_A);
    await f.ouvrir();
    await page.waitForSelector(f.voile);
    await ouvrir(ID_B);
    await verifierFerme(f, f.nom, avantB);
    const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
    assert.equal(etat.sections[0].lignes[0].designation, 'Mur B', f.nom);
    assert.equal(etat.sections[0].lignes[0].pu, '41.50', f.nom);
    // The quote B on screen is what B's document holds.
    assert.equal(await page.evaluate(() => window.QUILVOR_APP.snapshot() === window.QUILVOR_APP.serializeStateTexte()), true, f.nom);
  }
});

// The other ways the open quote changes while a window is open: the
// loader's bar, and the loads the loader makes over an open quote (a
// colleague's newer version, a take-over, a restore) through the bridge. The
// editor's own menus (Fichier ▸ Nouveau, Ouvrir, DCE, Mes devis) are behind
// the window, out of reach until it closes.
const CHEMINS = [
  { nom: '← Mes devis puis B', changer: () => ouvrir(ID_B) },
  { nom: 'chargement par la passerelle (version d\'un collègue, reprise, restauration)', changer: async () => {
    await page.evaluate((doc) => window.QUILVOR_APP.loadFromData(doc), B);
  } },
];

test('sous-détail et sélecteur de prix : fermés par chaque changement de devis', async () => {
  const avantB = await stocke(ID_B);
  for (const c of CHEMINS) {
    for (const f of FENETRES.slice(0, 2)) {
      await ouvrir(ID_A);
      await f.ouvrir();
      await page.waitForSelector(f.voile);
      assert.equal(await page.evaluate(() => !!document.getElementById('btnFichier').closest('[inert]')), true, 'menus hors d\'atteinte');
      await c.changer();
      await verifierFerme(f, c.nom + ' / ' + f.nom, avantB);
    }
  }
});

test('une fenêtre dessinée pour le devis précédent se ferme sans agir', async () => {
  await ouvrir(ID_A);
  await sousDetail();
  await page.waitForSelector('#sdOverlay');
  // Its first event takes the quote it is open on.
  await page.click('#sdOverlay [data-sd="comp"][data-cat="fourniture"][data-champ="quantite"]');
  const fenetreA = await page.evaluate(() => {
    const h = document.getElementById('modalContainer');
    const designation = h.querySelector('#sdOverlay [data-sd="comp"][data-cat="fourniture"][data-champ="designation"]').value;
    return { html: h.innerHTML, marque: h.dataset.devis, designation };
  });
  assert.ok(fenetreA.marque);
  await ouvrir(ID_B);
  // The same line's window on B, then A's window drawn over it with A's
  // stamp, as a redraw of a window kept across quotes would.
  await sousDetail();
  await page.waitForSelector('#sdOverlay');
  const avant = await page.evaluate(() => window.QUILVOR_APP.serializeStateTexte());
  // Drawn and typed into in one task, so that no redraw of B's own window
  // (a deferred one left by the earlier switches) comes in between.
  const designation = await page.evaluate((f) => {
    const hote = document.getElementById('modalContainer');
    hote.innerHTML = f.html;
    hote.dataset.devis = f.marque;
    const champ = (c) => hote.querySelector(`#sdOverlay [data-sd="comp"][data-cat="fourniture"][data-champ="${c}"]`);
    const lue = champ('designation').value;
    const q = champ('quantite');
    q.focus();
    q.value = '99';
    q.dispatchEvent(new Event('input', { bubbles: true }));
    return lue;
  }, fenetreA);
  assert.equal(designation, fenetreA.designation);
  await page.waitForFunction(() => !document.getElementById('sdOverlay'));
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.serializeStateTexte()), avant);
});
