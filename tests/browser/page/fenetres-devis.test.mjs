// Every window belongs to the quote it was opened on. Stored quotes with the
// same lot and line identifiers (A, and B's content under several
// identities); each window opened on A, then the open quote changes by each
// way a user has: the bar's "← Mes devis", Fichier ▸ Mes devis, Fichier ▸
// récents, Fichier ▸ Ouvrir (a .json quote), the list's import, a tender
// import, the restore of an automatic backup, the opening of a quote of
// another country (the page reloads), a colleague's newer version taken
// after a save's conflict, and the lock taken back. The window is closed,
// nothing is left inert, and the new quote's stored document and version
// are untouched byte for byte. While a window is open the page behind,
// the loader's bar included, is out of reach: a path that starts there
// begins by closing the window; the loads the loader makes on its own (a
// save or a lock request still on its way when the window opened) close the
// window themselves, and the conflict dialog raised above a window keeps
// the keyboard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { journalStatuts } from '../../support/attente.mjs';
import {
  nouveauContexte, ouvrirPage, creerCompte, api, ecrireDevis, inviterCollegue, accepterInvitation, seConnecter,
} from '../loader/outils.mjs';

let service, navigateur, chef, collegue, page, statuts;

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
// A's texts: none may be seen once the open quote is another.
const MARQUES_A = ['Mur A', 'Parpaing A', 'Murs A', 'Client A', 'Chantier A', 'Opération A', 'Enduit A'];
// A tender whose articles bear B's texts.
const DCE_B = {
  format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'Opération B' }, concepteur: { nom: 'Atelier' },
  lots: [{ numero: '1', titre: 'Maçonnerie', articles: [
    { ref: '1.1', designation: 'Mur B', unite: 'm²', quantite: 2 },
    { ref: '1.2', designation: 'Enduit B', unite: 'm²', quantite: 3 },
  ] }],
};

const ID = {
  A: crypto.randomUUID(),
  B: crypto.randomUUID(),
  // B's content in a quote that a colleague saves over, one whose lock a
  // colleague holds, one with an automatic backup on this computer, one
  // made for Belgium.
  conflit: crypto.randomUUID(),
  reprise: crypto.randomUUID(),
  sauvegarde: crypto.randomUUID(),
  belge: crypto.randomUUID(),
};

before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  chef = await creerCompte(service, { email: 'fenetres@essai.fr', nom: 'Chef', societe: 'Bâti Sud' });
  const tmp = await inviterCollegue(service, chef, { email: 'collegue@essai.fr', nom: 'Collègue' });
  await accepterInvitation(navigateur, service, {
    email: 'collegue@essai.fr', temporaire: tmp, motDePasse: 'Collegue-Secret-2026', attente: 'text=Bâti Sud',
  });
  collegue = { jetons: await seConnecter(service, 'collegue@essai.fr', 'Collegue-Secret-2026') };
  await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  await ecrireDevis(service, chef.jetons, ID.A, A);
  await ecrireDevis(service, chef.jetons, ID.B, B);
  await ecrireDevis(service, chef.jetons, ID.conflit, A);
  await ecrireDevis(service, chef.jetons, ID.reprise, A);
  await ecrireDevis(service, chef.jetons, ID.sauvegarde, B);
  await ecrireDevis(service, chef.jetons, ID.belge, { ...B, pays: 'BE' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 } });
  page = await ouvrirPage(contexte, service);
  statuts = await journalStatuts(page);
  page.boites = [];
  // Every box is answered OK, but the offer to restore a backup, which
  // only the restore path takes.
  page.restaurer = false;
  page.on('dialog', (d) => {
    if (d.type() === 'beforeunload') return d.accept();
    page.boites.push(d.message());
    if (d.message().startsWith('Une version non enregistrée') && !page.restaurer) return d.dismiss();
    return d.accept();
  });
  await pret();
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
});
after(async () => { await navigateur?.close(); await service?.arreter(); });

// The page is up (again, after a reload).
async function pret() {
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
}

const lire = async (id) => {
  const r = await api(service, chef.jetons, 'GET', '/projets/' + id);
  return { texte: JSON.stringify(r.corps.data) + ' @' + r.corps.version, etag: r.etag, data: r.corps.data };
};
const stocke = async (id) => (await lire(id)).texte;
// Someone else writes the quote at the service.
async function ecrirePar(qui, id, doc) {
  const lu = await lire(id);
  const r = await api(service, qui.jetons, 'PUT', '/projets/' + id, doc, { 'If-Match': lu.etag });
  assert.ok(r.status < 300, 'écriture : ' + r.status + ' ' + JSON.stringify(r.corps));
}

const courant = () => page.evaluate(() => (window.QUILVOR && QUILVOR.courant ? QUILVOR.courant.id : null));
const editeurVisible = (id) => page.waitForFunction((x) => window.QUILVOR && QUILVOR.courant && QUILVOR.courant.id === x &&
  document.getElementById('quilvor-ecrans').hidden && document.documentElement.dataset.quilvor === 'pret', id, { timeout: 60000 });

async function versListe() {
  await page.click('#quilvor-barre >> text=← Mes devis');
  await page.waitForSelector('.qe-liste');
}

async function depuisListe(id) {
  await page.click('text=⟳ Actualiser');
  await page.click(`tr[data-id="${id}"]`);
}

// The open quote is of another country than A: opening A reloads the page.
let paysChange = false;

// Opens a stored quote from the list (again when it is open: the open
// quote may have been replaced by a tender).
async function ouvrir(id) {
  if (!(await page.locator('.qe-liste').isVisible())) await versListe();
  if (paysChange) {
    await Promise.all([page.waitForEvent('load', { timeout: 60000 }), depuisListe(id)]);
    paysChange = false;
    await pret();
  } else {
    await depuisListe(id);
  }
  await editeurVisible(id);
}

async function menu(bouton, attribut, valeur) {
  await page.click('#' + bouton);
  await page.click(`[${attribut}="${valeur}"]`);
}

const sousDetail = () => page.click('#sectionsContainer [data-action="openSousDetail"] >> nth=0');

// Each window as a user opens it on the open quote, and what shows it.
// `lie`: it shows the quote's own data (its lines, take-off, stages...).
const FENETRES = [
  { nom: 'sous-détail de ligne', voile: '#sdOverlay', ouvrir: sousDetail, lie: true },
  { nom: 'sélecteur de prix', voile: '#ppOverlay', ouvrir: async () => { await sousDetail(); await page.click('#sdTableZone [data-sd="pick"][data-cat="fourniture"]'); } },
  { nom: 'base de prix', voile: '#gbOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'base') },
  { nom: 'catalogue', voile: '#cmOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'catalogue') },
  { nom: 'fournisseurs', voile: '#fourOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'fournisseurs') },
  { nom: 'entreprise', voile: '#socOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'societe') },
  { nom: 'orientation', voile: '#orOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'orientation') },
  { nom: 'mise en page', voile: '#mepOverlay', ouvrir: () => menu('btnReglages', 'data-rg', 'miseenpage') },
  { nom: 'métré', voile: '#meOverlay', ouvrir: () => page.click('#btnMetre'), lie: true },
  { nom: 'planning', voile: '#plOverlay', ouvrir: () => page.click('#btnPlanning'), lie: true },
  { nom: 'situations', voile: '#sitOverlay', ouvrir: () => page.click('#btnSituations'), lie: true },
  { nom: 'consultation fournisseurs', voile: '#cmdOverlay', ouvrir: () => page.click('#btnCommandes'), lie: true },
  { nom: 'documents internes', voile: '#diOverlay', ouvrir: () => menu('btnSorties', 'data-ms', 'interne') },
  // A panel beside the quote, not a modal window: the page stays live.
  { nom: 'rapport du DCE', voile: '#pdOverlay', ouvrir: () => menu('btnFichier', 'data-mf', 'dcerapport'), lie: true, panneau: true },
];
// The windows every path is tried with: the quote's own windows, the
// breakdown window and its price picker first.
const REPRESENTATIVES = FENETRES.filter((f) => f.lie || f.nom === 'sélecteur de prix');

// What the open windows and boxes show, their fields' values included.
const texteFenetres = () => page.evaluate((hotes) => hotes.map((h) => {
  const e = document.getElementById(h);
  if (!e || !e.firstElementChild) return '';
  const valeurs = Array.from(e.querySelectorAll('input, textarea, select')).map((c) => c.value);
  return e.innerText + ' ' + valeurs.join(' ');
}).join(' '), HOTES);

const hotesOuverts = () => page.evaluate((hotes) => hotes.filter((h) => {
  const e = document.getElementById(h);
  return e && e.firstElementChild;
}), HOTES);

// The user closes the open windows, Escape after Escape (the price picker
// first, then the breakdown window under it); the tender report by its
// close button.
const MODALES = HOTES.filter((h) => h !== 'produitContainer');
async function fermerAuClavier() {
  if (await page.locator('#pdCloseX').count()) {
    await page.click('#pdCloseX');
    await page.waitForSelector('#pdOverlay', { state: 'detached' });
  }
  const ouvertes = () => page.evaluate((hotes) => hotes.filter((h) => {
    const e = document.getElementById(h);
    return e && e.firstElementChild;
  }).length, MODALES);
  for (let n = await ouvertes(); n > 0; n--) {
    await page.keyboard.press('Escape');
    await page.waitForFunction(([hotes, m]) => hotes.filter((h) => {
      const e = document.getElementById(h);
      return e && e.firstElementChild;
    }).length < m, [MODALES, n]);
  }
}

// While a modal window is open, `selecteur` (in the bar or the editor) is
// behind it: inert, and under the veil for the pointer.
async function horsDAtteinte(fenetre, selecteur) {
  if (fenetre.panneau) return;
  const vu = await page.evaluate((s) => {
    const e = document.querySelector(s);
    const r = e.getBoundingClientRect();
    const dessus = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    return { inerte: !!e.closest('[inert]'), dessus: dessus === e || e.contains(dessus) };
  }, selecteur);
  assert.deepEqual(vu, { inerte: true, dessus: false }, fenetre.nom + ' : ' + selecteur + ' atteignable derrière la fenêtre');
}

// A request of the page held until `lacher()`: a slow network.
async function retenir(methode, fin) {
  let lacher, arrivee, partie;
  const lache = new Promise((r) => { lacher = r; });
  const arrivee_ = new Promise((r) => { arrivee = r; });
  const partie_ = new Promise((r) => { partie = r; });
  const motif = (u) => u.pathname.endsWith(fin);
  const gestion = async (route) => {
    if (route.request().method() !== methode) return route.fallback();
    arrivee();
    await lache;
    await route.continue();
    partie();
  };
  await page.route(motif, gestion);
  return {
    arrivee: arrivee_,
    lacher: async () => {
      lacher();
      await partie_;
      await page.unroute(motif, gestion);
    },
  };
}

// The open quote is at the version the service holds now.
async function aLaVersionStockee(id) {
  const version = (await api(service, chef.jetons, 'GET', '/projets/' + id)).corps.version;
  await page.waitForFunction(([x, v]) => QUILVOR.courant && QUILVOR.courant.id === x && QUILVOR.courant.version === v, [id, version]);
}

const toast = (texte) => page.waitForSelector(`.qe-toast:has-text(${JSON.stringify(texte)})`);

// The paths from a window open on A to another quote. `avant` (optional)
// runs before the window opens; `changer(fenetre)` goes to the other quote
// and answers what the check needs: `id`, the stored quote now open (its
// document must stay as it is), `enregistre` (false: the open quote differs
// from its stored document, as a restored backup or a tender does).
// `toutes`: tried with every window, else with the representatives.
const CHEMINS = [
  {
    nom: 'barre « ← Mes devis » puis B', toutes: true,
    changer: async (f) => {
      await horsDAtteinte(f, '#quilvor-barre [data-action="liste"]');
      await fermerAuClavier();
      await versListe();
      await depuisListe(ID.B);
      await editeurVisible(ID.B);
      return { id: ID.B };
    },
  },
  {
    nom: 'Fichier ▸ Mes devis puis B',
    changer: async (f) => {
      await horsDAtteinte(f, '#btnFichier');
      await fermerAuClavier();
      await menu('btnFichier', 'data-mf', 'liste');
      await page.waitForSelector('.qe-liste');
      await depuisListe(ID.B);
      await editeurVisible(ID.B);
      return { id: ID.B };
    },
  },
  {
    nom: 'Fichier ▸ devis récent B',
    // B saved again as it is: the latest of the company's quotes.
    avant: () => ecrirePar(chef, ID.B, B),
    changer: async (f) => {
      await horsDAtteinte(f, '#btnFichier');
      await fermerAuClavier();
      await page.click('#btnFichier');
      await page.click(`#menuFichier [data-mf="recent"][data-id="${ID.B}"]`);
      await editeurVisible(ID.B);
      return { id: ID.B };
    },
  },
  {
    nom: 'Fichier ▸ Ouvrir (fichier .json)',
    changer: async (f) => {
      await horsDAtteinte(f, '#btnFichier');
      await fermerAuClavier();
      const [choix] = await Promise.all([page.waitForEvent('filechooser'), menu('btnFichier', 'data-mf', 'open')]);
      const avant = await courant();
      await choix.setFiles({ name: 'devis-b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(B)) });
      await page.waitForFunction((x) => window.QUILVOR.courant && QUILVOR.courant.id !== x &&
        document.getElementById('quilvor-ecrans').hidden, avant);
      const id = await courant();
      await editeurVisible(id);
      return { id };
    },
  },
  {
    nom: 'import depuis la liste puis ouverture',
    changer: async (f) => {
      await horsDAtteinte(f, '#quilvor-barre [data-action="liste"]');
      await fermerAuClavier();
      await versListe();
      const connus = await page.evaluate(() => Array.from(document.querySelectorAll('tr[data-id]'), (t) => t.dataset.id));
      await page.setInputFiles('[data-role="fichier"]', { name: 'devis-b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(B)) });
      const id = await page.waitForFunction((c) => {
        const t = Array.from(document.querySelectorAll('tr[data-id]')).find((x) => !c.includes(x.dataset.id));
        return t ? t.dataset.id : null;
      }, connus).then((h) => h.jsonValue());
      await page.click(`tr[data-id="${id}"]`);
      await editeurVisible(id);
      return { id };
    },
  },
  {
    nom: 'import d\'un DCE (Fichier ▸ DCE)',
    changer: async (f) => {
      await horsDAtteinte(f, '#btnFichier');
      await fermerAuClavier();
      const [choix] = await Promise.all([page.waitForEvent('filechooser'), menu('btnFichier', 'data-mf', 'dceimport')]);
      await choix.setFiles({ name: 'operation-b.quilvor', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(DCE_B)) });
      await page.waitForFunction(() => /^DCE importé/.test(document.getElementById('saveMsg').textContent));
      // The tender replaces what the open quote shows; nothing is stored.
      return { id: null, enregistre: false, rapport: true };
    },
  },
  {
    nom: 'restauration de la sauvegarde automatique',
    avant: async () => {
      // A backup of the quote kept on this computer: it was changed, then
      // left without saving.
      if (page.sauvegardeFaite) return;
      await ouvrir(ID.sauvegarde);
      await page.fill('#objet', 'Chantier B (sauvegardé)');
      await page.evaluate(() => window.dispatchEvent(new Event('blur')));
      await versListe();
      page.sauvegardeFaite = true;
    },
    changer: async (f) => {
      await horsDAtteinte(f, '#quilvor-barre [data-action="liste"]');
      await fermerAuClavier();
      await versListe();
      page.restaurer = true;
      try {
        await depuisListe(ID.sauvegarde);
        await editeurVisible(ID.sauvegarde);
        await page.waitForFunction(() => document.getElementById('objet').value === 'Chantier B (sauvegardé)');
      } finally {
        page.restaurer = false;
      }
      return { id: ID.sauvegarde, enregistre: false };
    },
  },
  {
    nom: 'ouverture d\'un devis belge : rechargement après changement de pays',
    changer: async (f) => {
      await horsDAtteinte(f, '#quilvor-barre [data-action="liste"]');
      await fermerAuClavier();
      await versListe();
      await Promise.all([page.waitForEvent('load', { timeout: 60000 }), depuisListe(ID.belge)]);
      paysChange = true;
      await pret();
      await editeurVisible(ID.belge);
      assert.equal(await page.evaluate(() => JSON.parse(QUILVOR_APP.serializeStateTexte()).pays), 'BE');
      return { id: ID.belge };
    },
  },
  {
    // A save sent before the window opened meets a colleague's version:
    // the conflict dialog comes above the window, the keyboard goes to it
    // and stays there; the server's version replaces A.
    nom: 'version d\'un collègue reprise après un conflit', toutes: true, id: ID.conflit,
    avant: async () => {
      if (await courant() === ID.conflit) await versListe();
      await ecrirePar(chef, ID.conflit, A);
      await ouvrir(ID.conflit);
      await page.fill('#objet', 'Chantier A modifié');
      // Saved meanwhile elsewhere (the same user on another computer).
      await ecrirePar(chef, ID.conflit, B);
      const envoi = await retenir('PUT', '/projets/' + ID.conflit);
      await menu('btnFichier', 'data-mf', 'save');
      await envoi.arrivee;
      return envoi;
    },
    changer: async (f, envoi) => {
      await envoi.lacher();
      await page.waitForSelector('#quilvor-dialogue:not([hidden]) [data-choix="serveur"]');
      const dialogue = () => page.evaluate(() => {
        const d = document.getElementById('quilvor-dialogue');
        return d.contains(document.activeElement) && !d.closest('[inert]');
      });
      await page.waitForFunction(() => document.getElementById('quilvor-dialogue').contains(document.activeElement));
      if (!f.panneau) {
        assert.equal(await page.evaluate(() => !!document.querySelector('.modal-overlay').closest('[inert]')), true,
          f.nom + ' : fenêtre inerte sous le dialogue');
      }
      for (const touche of ['Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Escape']) {
        await page.keyboard.press(touche);
        assert.equal(await dialogue(), true, f.nom + ' : ' + touche + ' sort du dialogue');
      }
      // Chosen with the keyboard.
      for (let i = 0; i < 8 && await page.evaluate(() => document.activeElement.dataset.choix) !== 'serveur'; i++) {
        await page.keyboard.press('Tab');
      }
      assert.equal(await page.evaluate(() => document.activeElement.dataset.choix), 'serveur', f.nom + ' : « Prendre la version du serveur » atteint au clavier');
      const marque = await statuts.marque();
      await page.keyboard.press('Enter');
      await statuts.attendre('Version du serveur rechargée — vos modifications ont été abandonnées', marque);
      await aLaVersionStockee(ID.conflit);
      return { id: ID.conflit };
    },
  },
  {
    // The lock held by a colleague: the quote opens read-only; the lock
    // asked again is on its way when the window opens; the colleague has
    // saved and left meanwhile: the newer version replaces A.
    nom: 'verrou repris, version plus récente rechargée', id: ID.reprise,
    avant: async () => {
      // Left, its lock given back.
      if (await courant() === ID.reprise) await versListe();
      await ecrirePar(chef, ID.reprise, A);
      const r = await api(service, collegue.jetons, 'POST', '/projets/' + ID.reprise + '/verrou');
      assert.ok(r.status < 300, 'verrou du collègue : ' + r.status);
      await ouvrir(ID.reprise);
      await page.waitForSelector('#quilvor-bandeau-action');
      const demande = await retenir('POST', '/projets/' + ID.reprise + '/verrou');
      await page.click('#quilvor-bandeau-action');
      await demande.arrivee;
      return demande;
    },
    changer: async (f, demande) => {
      await ecrirePar(collegue, ID.reprise, B);
      await api(service, collegue.jetons, 'DELETE', '/projets/' + ID.reprise + '/verrou');
      await demande.lacher();
      await aLaVersionStockee(ID.reprise);
      await toast('Vous pouvez de nouveau enregistrer ce devis : la version enregistrée entre-temps a été rechargée.');
      return { id: ID.reprise };
    },
  },
];

// After the change: no window left, nothing inert, the open quote is B's
// content, the stored documents untouched; a window of the quote's own data
// opened again shows none of A's texts, and still nothing is written.
async function verifier(fenetre, chemin, issue, stockes) {
  const libelle = chemin.nom + ' / ' + fenetre.nom;
  assert.deepEqual(await hotesOuverts(), issue.rapport ? ['produitContainer'] : [], libelle + ' : fenêtres encore ouvertes');
  // The editor is given back in a task after the frame that shows the last
  // window closed: waited for, then whatever is still inert is named.
  await page.waitForFunction(() => !document.querySelector('[inert]'), null, { timeout: 30000 }).catch(() => {});
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('[inert]'), (e) => e.id)), [], libelle + ' : page inerte');
  const etat = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.equal(etat.sections[0].lignes[0].designation, 'Mur B', libelle);
  if (issue.enregistre !== false) {
    assert.equal(etat.sections[0].lignes[0].pu, '41.50', libelle);
    assert.equal(await page.evaluate(() => window.QUILVOR_APP.snapshot() === window.QUILVOR_APP.serializeStateTexte()), true, libelle + ' : devis ouvert modifié');
  }
  if (issue.id) stockes[issue.id] = stockes[issue.id] || await stocke(issue.id);
  for (const [id, texte] of Object.entries(stockes)) assert.equal(await stocke(id), texte, libelle + ' : ' + id + ' modifié au serveur');
  if (fenetre.lie && !fenetre.panneau && !issue.rapport) {
    await fenetre.ouvrir();
    await page.waitForSelector(fenetre.voile);
    const vu = await texteFenetres();
    for (const m of MARQUES_A) assert.ok(!vu.includes(m), `${libelle} : « ${m} » dans la fenêtre rouverte`);
    await fermerAuClavier();
  }
  for (const [id, texte] of Object.entries(stockes)) assert.equal(await stocke(id), texte, libelle + ' : ' + id + ' modifié au serveur');
}

for (const chemin of CHEMINS) {
  test('fenêtres ouvertes sur A, puis ' + chemin.nom, async () => {
    for (const f of chemin.toutes ? FENETRES : REPRESENTATIVES) {
      // What is stored before: B's copies must stay as they are.
      let retenu = null;
      if (chemin.avant) retenu = await chemin.avant();
      const stockes = {};
      for (const id of [ID.B, ID.sauvegarde, ID.belge]) stockes[id] = await stocke(id);
      if (!chemin.id) await ouvrir(ID.A);
      await f.ouvrir();
      await page.waitForSelector(f.voile);
      const issue = await chemin.changer(f, retenu);
      await verifier(f, chemin, issue, stockes);
    }
    assert.deepEqual(page.erreurs.filter((e) => !/412|423/.test(e)), []);
  });
}

// While a window is open the bar's "← Mes devis" is under the window's veil:
// a click there is a click on the veil, never on the bar, and the quote is
// not left.
test('un clic sur « ← Mes devis » derrière une fenêtre ne quitte pas le devis', async () => {
  await ouvrir(ID.A);
  await sousDetail();
  await page.waitForSelector('#sdOverlay');
  const boites = page.boites.length;
  const r = await page.locator('#quilvor-barre [data-action="liste"]').boundingBox();
  await page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
  await page.waitForSelector('#sdOverlay', { state: 'detached' });
  assert.equal(await courant(), ID.A);
  assert.equal(await page.locator('.qe-liste').isVisible(), false);
  assert.equal(page.boites.length, boites, 'aucune question de départ');
  assert.equal(await page.evaluate(() => document.getElementById('quilvor-barre').inert), false);
});

test('une fenêtre dessinée pour le devis précédent se ferme sans agir', async () => {
  await ouvrir(ID.A);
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
  await fermerAuClavier();
  await ouvrir(ID.B);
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
