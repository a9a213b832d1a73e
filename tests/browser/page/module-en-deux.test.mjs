// The page's module in two parts: app.wasm holds what the start-up and the
// quote list run, the second part (app.deferred.wasm: the editor, the
// screens opened on demand and the tender import) is fetched once the list
// is on screen. What needs the editor waits for it, then runs once — on the
// bare editor page and through the real loader after sign-in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerService } from '../../support/service-local.mjs';
import { demarrerPageEditeur } from '../../support/page-editeur.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, ecrireDevis, documentDevis } from '../loader/outils.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// The second part's requests held until `liberer()`; `refus` first answers
// with that many failures (503).
async function retenirSecondePartie(contexte, { refus = 0 } = {}) {
  let liberer, demander;
  const libre = new Promise((r) => { liberer = r; });
  // Settled at the first request (made by a worker, it may come after the
  // page is up).
  const demandee = new Promise((r) => { demander = r; });
  const demandes = [];
  await contexte.route('**/app.deferred.wasm', async (route) => {
    demandes.push(Date.now());
    demander();
    await libre;
    if (demandes.length <= refus) await route.fulfill({ status: 503, body: 'indisponible' });
    else await route.continue();
  });
  return { liberer, demandes, demandee };
}

// The editor's page opened while the second part is held: its bridge is
// up (what the quote list needs), the editor is not.
async function editeurRetenu(options, reglages = {}) {
  const contexte = await navigateur.newContext();
  const retenue = await retenirSecondePartie(contexte, options);
  const page = await contexte.newPage({ viewport: { width: 1280, height: 900 } });
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') erreurs.push(m.text()); });
  page.erreurs = erreurs;
  await page.addInitScript((r) => { window.__ESSAI = { reglages: r, recents: [], courant: null }; }, reglages);
  await page.goto(serveur.url);
  await page.waitForFunction(() => document.documentElement.dataset.passerelle === 'pret', null, { timeout: 30000 });
  return { contexte, page, ...retenue };
}

const editeurPret = (page) => page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 30000 });

test('avant la seconde partie : la liste est servie, l\'éditeur n\'est pas dans la partie de démarrage et un devis confié attend', async () => {
  const { contexte, page, liberer, demandes, demandee } = await editeurRetenu();
  await demandee;
  assert.equal(demandes.length, 1);
  // What the quote list asks of the module answers from app.wasm alone.
  const liste = await page.evaluate(() => ({
    statuts: window.QUILVOR_APP.statuts().length,
    devise: window.QUILVOR_APP.devise(),
    montant: window.QUILVOR_APP_LISTE.montant(1234.5),
    sauvegardes: window.QUILVOR_APP_LISTE.sauvegardesHorsListe([]),
  }));
  assert.ok(liste.statuts > 0);
  assert.deepEqual(liste.devise, { sym: '€', dec: 2 });
  assert.match(liste.montant.replace(/[\u202f\u00a0]/g, ' '), /^1 234,50/);
  assert.deepEqual(liste.sauvegardes, []);
  // The editor's exports lie in the second part: reached before it is in,
  // each fails (app.wasm holds none of them), and the bridge's members that
  // answer a value say so instead of answering wrong.
  const appels = await page.evaluate(() => {
    const M = window.QUILVOR_MODULE;
    const essayer = (f) => { try { f(); return 'répondu'; } catch (e) { return String(e && e.message); } };
    return {
      etatTexte: essayer(() => M.etatTexte()),
      serializeStateTexte: essayer(() => M.serializeStateTexte()),
      nomFichierDevis: essayer(() => M.nomFichierDevis()),
      devisHasContent: essayer(() => M.devisHasContent()),
      etat: essayer(() => window.QUILVOR_APP.etat()),
      verifierDevis: essayer(() => window.QUILVOR_APP_LISTE.verifierDevis({ sections: [] })),
    };
  });
  for (const nom of ['etatTexte', 'serializeStateTexte', 'nomFichierDevis', 'devisHasContent']) {
    assert.match(appels[nom], /seconde partie du module \(app\.deferred\.wasm\) pas encore arrivée/, nom);
  }
  for (const nom of ['etat', 'verifierDevis']) assert.match(appels[nom], /éditeur pas encore prêt/, nom);

  // A quote handed to the bridge meanwhile opens once the part is in.
  const promesse = await page.evaluate(() => {
    window.__issue = 'en attente';
    const doc = { sections: [{ id: 's1', numero: 1, titre: 'Lot 1', tvaRate: null, tvaMotif: '', blocId: null,
      lignes: [{ id: 'l1', designation: 'Enduit', unite: 'm²', quantite: '2', pu: '10', sousDetail: null }] }] };
    const r = window.QUILVOR_APP.loadFromData(doc);
    Promise.resolve(r).then(() => { window.__issue = 'ouvert'; }, (e) => { window.__issue = 'erreur : ' + e; });
    return r instanceof Promise;
  });
  assert.equal(promesse, true);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  assert.equal(await page.evaluate(() => window.__issue), 'en attente');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.quilvor), undefined);

  liberer();
  await editeurPret(page);
  await page.waitForFunction(() => window.__issue !== 'en attente', null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.__issue), 'ouvert');
  const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.deepEqual(etat.sections.map((l) => l.lignes.map((x) => x.designation)), [['Enduit']]);
  await page.waitForFunction(() => document.querySelectorAll('#sectionsContainer [data-role="ligne"][data-field="quantite"]').length === 1);
  await page.fill('[data-role="ligne"][data-field="quantite"]', '3');
  assert.match((await page.textContent('#totalHT')).replace(/[\u202f\u00a0]/g, ' '), /^30,00 €$/);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

// The supplies of the shipped price base, by their codes.
const FOURNITURES_LIVREES = JSON.parse(fs.readFileSync(new URL('../../../data/prix/base-prix.json', import.meta.url), 'utf8'))
  .fournitures.map((f) => f.code);

// The shipped price base and catalogue come with the second part (its
// instantiation writes them into the module's memory): the editor that
// starts once the part arrives, late, prices from them.
test('base de prix et catalogue livrés arrivés avec la seconde partie : l\'éditeur les lit, une ligne se chiffre', async () => {
  const { contexte, page, liberer, demandee } = await editeurRetenu();
  await demandee;
  await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  assert.equal(await page.evaluate(() => document.documentElement.dataset.quilvor), undefined);
  liberer();
  await editeurPret(page);
  const base = await page.evaluate(() => window.QUILVOR_APP.etat().basePrix);
  assert.deepEqual(base.fournitures.map((f) => f.code).filter((c) => FOURNITURES_LIVREES.includes(c)), FOURNITURES_LIVREES);
  assert.deepEqual((({ code, pu }) => ({ code, pu }))(base.fournitures[0]), { code: 'F001', pu: 9.9 });
  // A line priced from a breakdown of the shipped catalogue, over the
  // shipped base's prices.
  await page.evaluate(() => window.QUILVOR_APP.loadFromData({ sections: [{ id: 's1', numero: 1, titre: 'Lot 1', tvaRate: null,
    tvaMotif: '', blocId: null, lignes: [{ id: 'l1', designation: 'Fouille', unite: 'm³', quantite: '10', pu: '', sousDetail: null }] }] }));
  await page.click('[data-action="openSousDetail"][data-line="l1"]');
  await page.waitForSelector('#sdOverlay');
  assert.match(await page.textContent('#sdModele option:first-child'), /^— choisir parmi les 572 sous-détails du modèle —$/);
  await page.selectOption('#sdModele', { label: 'FOUILLE EN PLEINE MASSE (m³)' });
  await page.click('#sdCharger');
  assert.equal(await page.textContent('[data-sdt="prix"]'), '28,62 €');
  await page.click('#sdAppliquer');
  assert.equal(await page.inputValue('[data-role="ligne"][data-line="l1"][data-field="pu"]'), '28.62');
  assert.match((await page.textContent('#totalHT')).replace(/[\u202f\u00a0]/g, ' '), /^286,20 €$/);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('seconde partie refusée une fois : demandée de nouveau, l\'éditeur démarre', async () => {
  const { contexte, page, liberer, demandes } = await editeurRetenu({ refus: 1 });
  liberer();
  await editeurPret(page);
  await page.click('#btnReglages');
  await page.click('[data-rg="orientation"]');
  await page.waitForFunction(() => document.getElementById('orientationContainer').innerHTML.trim() !== '', null, { timeout: 30000 });
  assert.equal(demandes.length, 2);
  await contexte.close();
});

// A small tender exchange file: 2 lots, 3 articles.
function tender() {
  return {
    format: 'quilvor-dce/1', genereLe: '2026-01-02T03:04:05.000Z', produit: 'CONCEPTEUR', version: '1.0', pays: 'FR',
    devise: { code: 'EUR', sym: '€', dec: 2 }, avecPrix: false,
    operation: { numero: 'OP-7', intitule: 'Maison Durand', adresse: '2 rue Basse', phase: 'Finalisé', date: '2026-01-02' },
    maitreOuvrage: { nom: 'Mme Durand', adresse: 'Lyon' }, concepteur: { nom: 'Atelier Nord' }, tvaRate: 20,
    lots: [
      { numero: '6', titre: 'MAÇONNERIE', articles: [
        { ref: '6.1', designation: 'Mur en blocs béton de 20', unite: 'm²', quantite: 12 },
        { ref: '6.2', designation: 'Enduit ciment', unite: 'm²', quantite: 30 }] },
      { numero: '7', titre: 'PEINTURE', articles: [{ ref: '7.1', designation: 'Peinture plafonds', unite: 'm²', quantite: 40 }] },
    ],
    ccap: {},
  };
}

const lignesDe = (etat) => etat.sections.flatMap((l) => l.lignes).map((l) => l.designation);

// The confirmations asked, each accepted.
function accepterDialogues(page) {
  const boites = [];
  page.on('dialog', async (d) => { boites.push(d.message()); await d.accept(); });
  return boites;
}

test('avant la seconde partie : un DCE confié à la passerelle attend, puis s\'importe une fois', async () => {
  const { contexte, page, liberer } = await editeurRetenu();
  const boites = accepterDialogues(page);

  // The loader's load of a tender: a promise, and nothing changes meanwhile.
  const promesse = await page.evaluate((doc) => {
    window.__issue = 'en attente';
    const r = window.QUILVOR_APP.loadFromData(doc);
    Promise.resolve(r).then(() => { window.__issue = 'ouvert'; },
      (e) => { window.__issue = e && e.dceImporte ? 'dceImporte' : 'erreur : ' + e; });
    return r instanceof Promise;
  }, tender());
  assert.equal(promesse, true);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
  assert.equal(await page.evaluate(() => window.__issue), 'en attente');
  assert.deepEqual(boites, []);

  liberer();
  await page.waitForFunction(() => window.__issue !== 'en attente', null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.__issue), 'dceImporte');
  assert.equal(boites.length, 1);
  assert.match(boites[0], /^Créer un devis à partir du DCE de \u2068Atelier Nord\u2069/);
  const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.deepEqual(lignesDe(etat), ['Mur en blocs béton de 20', 'Enduit ciment', 'Peinture plafonds']);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('par le chargeur après connexion : un DCE ouvert de la liste avant la seconde partie s\'importe à son arrivée', async () => {
  const service = await demarrerService();
  try {
    const chef = await creerCompte(service, { email: 'decoupe@essai.fr', nom: 'Chef', societe: 'Découpe BTP' });
    const id = crypto.randomUUID();
    await ecrireDevis(service, chef.jetons, id, tender());
    const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
    const { liberer } = await retenirSecondePartie(contexte);
    const page = await ouvrirPage(contexte, service);
    const boites = accepterDialogues(page);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    await page.waitForSelector(`tr[data-id="${id}"]`, { timeout: 60000 });
    await page.click(`tr[data-id="${id}"]`);
    // The opening waits behind the loader's progress.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.equal(await page.evaluate(() => document.getElementById('quilvor-ecrans').hidden), false);
    assert.deepEqual(boites, []);
    liberer();
    await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x &&
      document.getElementById('quilvor-ecrans').hidden, id, { timeout: 30000 });
    await page.waitForSelector('#pdOverlay', { timeout: 30000 });
    assert.equal(boites.length, 1, boites.join('\n---\n'));
    assert.equal((await page.evaluate(() => window.QUILVOR_APP.etat())).dceSource.operation, 'Maison Durand');
    assert.equal(await page.locator('.qe-toast-erreur').count(), 0);
    assert.deepEqual(page.erreurs, []);
    await contexte.close();
  } finally {
    await service.arreter();
  }
});

// Through the loader: what the user does on the quote list before the
// editor has arrived happens once it is in, once.
for (const [cas, agir, attendu] of [
  ['un devis cliqué', (page, id) => page.click(`tr[data-id="${id}"]`),
    async (page, id) => {
      const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
      assert.equal(etat.clientNom, 'Mme Roux');
      assert.deepEqual(lignesDe(etat), ['Chape']);
      assert.equal(await page.evaluate(() => window.QUILVOR.courant.id), id);
      // The company's base, begun from the shipped one that came with the part.
      assert.deepEqual(etat.basePrix.fournitures.map((f) => f.code).filter((c) => FOURNITURES_LIVREES.includes(c)), FOURNITURES_LIVREES);
      assert.equal(etat.basePrix.fournitures.find((f) => f.code === 'F001').pu, 9.9);
    }],
  ['« Nouveau devis »', (page) => page.click('[data-action="nouveau"]'),
    async (page, id) => {
      const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
      // The blank quote's empty lines.
      assert.equal(etat.clientNom, '');
      assert.ok(lignesDe(etat).every((d) => d === ''), lignesDe(etat).join(' | '));
      assert.notEqual(await page.evaluate(() => window.QUILVOR.courant.id), id);
    }],
]) {
  test(`par le chargeur après connexion : ${cas} dans la liste avant la seconde partie s'ouvre à son arrivée`, async () => {
    const service = await demarrerService();
    try {
      const chef = await creerCompte(service, { email: 'liste@essai.fr', nom: 'Chef', societe: 'Liste BTP' });
      const id = crypto.randomUUID();
      await ecrireDevis(service, chef.jetons, id, documentDevis({ client: 'Mme Roux',
        lignes: [{ id: 'l1', designation: 'Chape', unite: 'm²', quantite: '4', pu: '25', sousDetail: null }] }));
      const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
      const { liberer, demandes } = await retenirSecondePartie(contexte);
      const page = await ouvrirPage(contexte, service);
      await page.waitForSelector(`tr[data-id="${id}"]`, { timeout: 60000 });
      await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
      await agir(page, id);
      // The loader's progress shows meanwhile; the part is asked once.
      await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
      assert.equal(await page.evaluate(() => document.getElementById('quilvor-ecrans').hidden), false);
      assert.equal(await page.evaluate(() => window.QUILVOR.courant), null);
      liberer();
      await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden,
        null, { timeout: 30000 });
      await attendu(page, id);
      assert.equal(demandes.length, 1);
      assert.equal(await page.locator('.qe-toast-erreur').count(), 0);
      assert.deepEqual(page.erreurs, []);
      await contexte.close();
    } finally {
      await service.arreter();
    }
  });
}

// Through the loader: the editor's code is asked for as soon as the list's
// answer is in, before its rows are drawn, and fetched and compiled by a
// worker: none of its bytes reach the page's thread (the page's own
// resource timings hold no entry for it). The worker stays once the part
// is in: the engine keeps the part's optimized code for the next visits
// only through the context that compiled it. An engine without workers
// fetches it on the page. Either way a quote clicked then opens.
for (const [cas, sansTache, entreesDeLaPage] of [
  ['par une tâche de fond', false, 0],
  ['sur la page, sans tâche de fond', true, 1],
]) {
  test(`par le chargeur après connexion : la seconde partie demandée dès la réponse de la liste, ${cas}`, async () => {
    const service = await demarrerService();
    try {
      const chef = await creerCompte(service, { email: 'tache@essai.fr', nom: 'Chef', societe: 'Tâche BTP' });
      const id = crypto.randomUUID();
      await ecrireDevis(service, chef.jetons, id, documentDevis({ client: 'Mme Roux',
        lignes: [{ id: 'l1', designation: 'Chape', unite: 'm²', quantite: '4', pu: '25', sousDetail: null }] }));
      const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
      // Each request of the part by the page (a worker made for it, or its
      // own fetch): whether the list's rows were drawn then.
      await contexte.addInitScript((sans) => {
        window.__demandesSuite = [];
        const lignes = () => !!document.querySelector('.qe-liste tr.qe-ligne');
        const TacheOrigine = window.Worker;
        if (sans) delete window.Worker;
        else {
          window.Worker = class extends TacheOrigine {
            constructor(...a) { window.__demandesSuite.push({ quoi: 'tâche', lignes: lignes() }); super(...a); }
          };
        }
        const fetchOrigine = window.fetch;
        window.fetch = (adresse, ...a) => {
          if (String(adresse && adresse.url ? adresse.url : adresse).endsWith('/app.deferred.wasm')) window.__demandesSuite.push({ quoi: 'page', lignes: lignes() });
          return fetchOrigine(adresse, ...a);
        };
      }, sansTache);
      const page = await ouvrirPage(contexte, service);
      await page.waitForSelector(`tr[data-id="${id}"]`, { timeout: 60000 });
      await page.waitForFunction(() => window.QUILVOR_MODULE_COMPLET, null, { timeout: 60000 });
      await page.evaluate(() => window.QUILVOR_MODULE_COMPLET);
      assert.deepEqual(await page.evaluate(() => window.__demandesSuite), [{ quoi: sansTache ? 'page' : 'tâche', lignes: false }]);
      assert.equal(await page.evaluate(() => performance.getEntriesByType('resource')
        .filter((e) => e.name.endsWith('/app.deferred.wasm')).length), entreesDeLaPage);
      await page.click(`tr[data-id="${id}"]`);
      await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden,
        null, { timeout: 30000 });
      assert.deepEqual(lignesDe(await page.evaluate(() => window.QUILVOR_APP.etat())), ['Chape']);
      assert.deepEqual(page.workers().map((t) => new URL(t.url()).pathname.split('/').pop()), sansTache ? [] : ['app.js']);
      assert.deepEqual(page.erreurs, []);
      await contexte.close();
    } finally {
      await service.arreter();
    }
  });
}
