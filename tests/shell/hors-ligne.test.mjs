// Offline work in the real shell under Xvfb, against the real local
// service: a signed-in user opens a quote, the service stops, the quote is
// edited and saved into the outbox; a colleague changes the same quote once
// the service is back; the synchronisation keeps the colleague's version and
// turns the offline one into a new quote. Nothing is lost.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, finDans, delai } from '../support/coquille-processus.mjs';
import { ouvertureSession, environnementEssai, ligneEssai } from '../support/coquille-session.mjs';
import { demarrerService, BINAIRE_SERVICE, requeteCognito } from '../support/service-local.mjs';
import { creerCompte, api, ecrireDevis, documentDevis, MOT_DE_PASSE } from '../browser/loader/outils.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const SORTIES = path.join(racine, 'tests/out/desktop');
const APP_ID = 'fr.velmark.quilvor';
const HORS_LIGNE = 'Devis enregistré hors ligne — il sera envoyé à la reconnexion';

const disponible = fs.existsSync(ESSAI) && fs.existsSync(BINAIRE_SERVICE) && !!process.env.DISPLAY;

// The service again on the same port and data folder, by default its
// clock five minutes ahead so that the lock taken before the stop has lapsed.
async function relancerService(service, debut = Math.floor(Date.now() / 1000) + 300) {
  const p = spawn(BINAIRE_SERVICE, ['--port', String(service.port), '--dist', dist, '--donnees', service.dossierDonnees,
    '--horloge-test', '--horloge-debut', String(debut)], { stdio: ['ignore', 'pipe', 'ignore'] });
  let sortie = '';
  await new Promise((resolve, reject) => {
    const m = setTimeout(() => reject(new Error('le service ne redémarre pas : ' + sortie)), 10000);
    p.on('exit', (code) => { clearTimeout(m); reject(new Error(`service arrêté (${code}) : ${sortie}`)); });
    p.stdout.on('data', (d) => {
      sortie += d;
      if (sortie.includes(`127.0.0.1:${service.port}/`)) { clearTimeout(m); resolve(); }
    });
  });
  p.removeAllListeners('exit');
  p.stdout.resume();
  return p;
}

const arreterProcessus = async (p) => {
  if (p.exitCode !== null || p.signalCode !== null) return;
  const fin = new Promise((r) => p.once('exit', r));
  p.kill('SIGKILL');
  await fin;
};

// A colleague who took up the invitation (temporary password, then their own).
async function collegue(service, admin, email, nom) {
  const r = await api(service, admin.jetons, 'POST', '/equipe/invitations', { email, nom, role: 'membre' });
  assert.ok(r.status < 300, JSON.stringify(r.corps));
  const temporaire = (await service.lireCourrier(email)).at(-1).motDePasseTemporaire;
  const defi = await (await requeteCognito(service, 'InitiateAuth', {
    AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: temporaire },
  })).json();
  const fin = await (await requeteCognito(service, 'RespondToAuthChallenge', {
    ChallengeName: 'NEW_PASSWORD_REQUIRED', Session: defi.Session,
    ChallengeResponses: { USERNAME: email, NEW_PASSWORD: MOT_DE_PASSE },
  })).json();
  return { email, jetons: { idToken: fin.AuthenticationResult.IdToken } };
}

// The page's side: reopens the quote given (if any), then carries out the
// orders the test writes into essai-ordre.txt of the local-data folder
// ({n, action, ...}), each once, and answers "ESSAI <n>\t<json>" on the console.
function scriptEssai(jetons, id) {
  return `(() => {
  ${ouvertureSession(jetons, id)}
  const dire = (genre, v) => console.log('ESSAI ' + genre + '\\t' + JSON.stringify(v));
  const ecrans = () => document.getElementById('quilvor-ecrans');
  const lignes = () => [...document.querySelectorAll('#quilvor-ecrans tr[data-id]')].map((tr) => ({ id: tr.dataset.id, texte: tr.textContent }));
  const quand = (cond, ms) => new Promise((resolve) => {
    const t0 = Date.now();
    const m = setInterval(() => {
      const v = cond();
      if (v || Date.now() - t0 > ms) { clearInterval(m); resolve(v); }
    }, 100);
  });
  const ordre = async () => {
    try {
      const f = window.__QUILVOR__.fs;
      return JSON.parse(await f.readTextFile('essai-ordre.txt', { baseDir: f.BaseDirectory.AppLocalData }));
    } catch { return null; }
  };
  const evenements = [];
  const actions = {
    async editer(o) {
      const objet = document.getElementById('objet');
      objet.value = o.objet;
      objet.dispatchEvent(new Event('input', { bubbles: true }));
      objet.dispatchEvent(new Event('change', { bubbles: true }));
      const msg = document.getElementById('saveMsg');
      msg.textContent = '';
      // The status line also tells of settings waiting for the service (the
      // quote's automatic backup is one, written as the field changes): the
      // save's outcome is the first other message it shows.
      const vus = [];
      const obs = new MutationObserver(() => { if (msg.textContent) vus.push(msg.textContent); });
      obs.observe(msg, { childList: true, characterData: true, subtree: true });
      const reglages = (t) => t.startsWith('Réglages en attente');
      document.getElementById('btnFichier').click();
      document.querySelector('#menuFichier [data-mf="save"]').click();
      await quand(() => vus.some((t) => !reglages(t)), 20000);
      obs.disconnect();
      return { statut: vus.find((t) => !reglages(t)) || msg.textContent, etat: { ...QUILVOR.stockage.etat } };
    },
    async liste() {
      document.getElementById('btnListe').click();
      await quand(() => !ecrans().hidden && document.querySelector('#quilvor-ecrans [data-action="synchroniser"]'), 20000);
      await new Promise((r) => setTimeout(r, 500));
      return { lignes: lignes(), etat: { ...QUILVOR.stockage.etat } };
    },
    async lignes() {
      await quand(() => lignes().length > 0, 10000);
      return {
        lignes: lignes(), etat: { ...QUILVOR.stockage.etat },
        bandeau: !!document.querySelector('#quilvor-ecrans .qe-bandeau-liste'),
      };
    },
    async ouvrir(o) {
      document.querySelector('#quilvor-ecrans tr[data-id="' + o.id + '"]').click();
      await quand(() => QUILVOR.courant && QUILVOR.courant.id === o.id && ecrans().hidden, 20000);
      return { courant: QUILVOR.courant && QUILVOR.courant.id, objet: document.getElementById('objet').value };
    },
    // A setting given as the writer's bytes (read from a file of the
    // local-data folder), sent or left waiting, and the copy made.
    async reglage(o) {
      const f = window.__QUILVOR__.fs;
      QUILVOR.reglages.setItemJsonOctets(o.cle, await f.readFile(o.fichier, { baseDir: f.BaseDirectory.AppLocalData }));
      await QUILVOR.stockage.reglages.vider();
      return { attente: QUILVOR.stockage.reglages.enAttente(), etat: { ...QUILVOR.stockage.etat } };
    },
    async lireReglage(o) {
      return { texte: QUILVOR.reglages.getItem(o.cle), attente: QUILVOR.stockage.reglages.enAttente() };
    },
    async synchroniser() {
      const avant = evenements.length;
      document.querySelector('#quilvor-ecrans [data-action="synchroniser"]').click();
      await quand(() => evenements.slice(avant).some((e) => e.type === 'synchro'), 30000);
      await new Promise((r) => setTimeout(r, 1500)); // the list redraws after the pass
      return {
        evenements: evenements.slice(avant), lignes: lignes(), etat: { ...QUILVOR.stockage.etat },
        bandeau: !!document.querySelector('#quilvor-ecrans .qe-bandeau-liste'),
      };
    },
  };
  let fait = 0;
  let pret = false;
  let occupe = false;
  setInterval(async () => {
    if (!pret) {
      // Signed out: the sign-in screen, with what it says.
      const e = ecrans();
      if (e && !e.hidden && document.querySelector('#quilvor-ecrans input[name="motDePasse"]')) {
        pret = true;
        dire('pret', { connexion: e.textContent });
        return;
      }
    }
    if (occupe || document.documentElement.dataset.quilvor !== 'pret' || !window.QUILVOR || !QUILVOR.stockage) return;
    if (!pret) {
      const e = ecrans();
      const devisOuvert = QUILVOR.courant && e && e.hidden;
      const listeVisible = e && !e.hidden && document.querySelector('#quilvor-ecrans [data-action="synchroniser"]');
      if (!devisOuvert && !listeVisible) return;
      pret = true;
      QUILVOR.stockage.surEvenement((ev) => evenements.push({ type: ev.type, id: ev.id, copieId: ev.copieId, objet: ev.objet }));
      dire('pret', { courant: devisOuvert ? QUILVOR.courant.id : null, lignes: lignes(), etat: { ...QUILVOR.stockage.etat } });
      return;
    }
    const o = await ordre();
    if (!o || o.n <= fait) return;
    fait = o.n;
    occupe = true;
    try {
      dire(o.n, await actions[o.action](o));
    } catch (e) {
      dire(o.n, { exception: String(e) });
    } finally {
      occupe = false;
    }
  }, 250);
})();`;
}

const lignesEssai = (s, genre) => ligneEssai(s, genre).map((l) => JSON.parse(l));

// One program run of the test build over the home folder `m`.
function programme(m, service, jetons, id) {
  fs.writeFileSync(path.join(m, 'essai.js'), scriptEssai(jetons, id));
  const s = lancer(ESSAI, environnementEssai(m, path.join(m, 'essai.js'), service));
  let n = 0;
  s.pret = () => attendreQue(() => lignesEssai(s, 'pret')[0], 60000, 'page prête', s);
  s.commander = async (action, args = {}) => {
    n += 1;
    fs.writeFileSync(path.join(m, 'data', APP_ID, 'essai-ordre.txt'), JSON.stringify({ n, action, ...args }));
    const r = await attendreQue(() => lignesEssai(s, n)[0], 60000, `ordre ${action}`, s);
    assert.equal(r.exception, undefined, `${action} : ${r.exception}`);
    return r;
  };
  s.fermer = async () => {
    s.p.kill('SIGUSR1');
    const fin = await finDans(s, 10000);
    if (!fin) s.p.kill('SIGKILL');
  };
  return s;
}

function maison() {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-hors-ligne-'));
  for (const d of ['data', 'config', 'cache']) fs.mkdirSync(path.join(m, d));
  fs.mkdirSync(path.join(m, 'data', APP_ID));
  return m;
}

function capture(s, nom) {
  const fenetre = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(s.p.pid), '--name', '^QUILVOR'], { encoding: 'utf8' }).trim().split('\n')[0];
  fs.mkdirSync(SORTIES, { recursive: true });
  execFileSync('import', ['-window', fenetre, path.join(SORTIES, nom)]);
}

const aujourdhui = () => {
  const d = new Date();
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
};

test('hors ligne dans la coquille : enregistré dans la boîte d’envoi, copie de conflit à la synchronisation, rien de perdu', { skip: !disponible, timeout: delai(240000) }, async () => {
  const service = await demarrerService({ dist });
  let relance = null;
  const m = maison();
  let s = null;
  try {
    const alice = await creerCompte(service, { email: 'alice@bati-sud.fr', nom: 'Alice Martin', societe: 'Bâti Sud' });
    const bruno = await collegue(service, alice, 'bruno@bati-sud.fr', 'Bruno Petit');
    const id = crypto.randomUUID();
    await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2026-7', client: 'Client A', objet: 'Cuisine' }));
    const orgId = (await api(service, alice.jetons, 'GET', '/session')).corps.org.id;
    const donnees = path.join(m, 'data', APP_ID);
    const cache = path.join(donnees, 'cache', orgId);

    s = programme(m, service, alice.jetons, id);
    assert.equal((await s.pret()).courant, id);
    assert.ok(fs.existsSync(path.join(donnees, 'cache/session.json')), 'pointeur de session écrit');
    assert.equal(JSON.parse(fs.readFileSync(path.join(cache, 'projets', id + '.json'), 'utf8')).data.objet, 'Cuisine');

    // The network goes away; the user edits and saves.
    await arreterProcessus(service.processus);
    const ed = await s.commander('editer', { objet: 'Cuisine refaite hors ligne' });
    assert.equal(ed.statut, HORS_LIGNE);
    assert.deepEqual(ed.etat, { enLigne: false, synchroEnCours: false, attente: 1 });
    const entree = JSON.parse(fs.readFileSync(path.join(cache, 'attente', id + '.json'), 'utf8'));
    assert.equal(entree.data.objet, 'Cuisine refaite hors ligne');

    // The service is back; a colleague changes the same quote first.
    relance = await relancerService(service);
    const lu = await api(service, bruno.jetons, 'GET', '/projets/' + id);
    const change = await api(service, bruno.jetons, 'PUT', '/projets/' + id, { ...lu.corps.data, objet: 'Cuisine (version de Bruno)' },
      { 'If-Match': lu.corps.version });
    assert.equal(change.status, 200, JSON.stringify(change.corps));

    await s.commander('liste');
    // The copy's title carries the day of the pass: read before and after it,
    // as a day may end in between.
    const jours = [aujourdhui()];
    const sync = await s.commander('synchroniser');
    jours.push(aujourdhui());
    const conflit = sync.evenements.find((e) => e.type === 'conflit');
    assert.ok(conflit, JSON.stringify(sync.evenements));
    assert.deepEqual(sync.etat, { enLigne: true, synchroEnCours: false, attente: 0 });

    // The service keeps the colleague's version; the offline one is a new quote.
    const serveur = (await api(service, alice.jetons, 'GET', '/projets/' + id)).corps;
    assert.equal(serveur.data.objet, 'Cuisine (version de Bruno)');
    const copie = (await api(service, alice.jetons, 'GET', '/projets/' + conflit.copieId)).corps;
    assert.ok(jours.map((j) => `Cuisine refaite hors ligne (copie hors ligne de Alice, ${j})`).includes(copie.data.objet), copie.data.objet);
    assert.equal(copie.data.devisNumero, 'BROUILLON');
    assert.equal(copie.data.clientNom, 'Client A');
    const liste = (await api(service, bruno.jetons, 'GET', '/projets')).corps.items;
    assert.equal(liste.length, 2, 'le collègue voit les deux devis');
    assert.deepEqual(fs.readdirSync(path.join(cache, 'attente')).filter((n) => n.endsWith('.json')), [], 'boîte d’envoi vide');
    assert.ok(sync.lignes.some((l) => l.texte.includes('copie hors ligne de Alice')), JSON.stringify(sync.lignes));
    capture(s, 'hors-ligne-conflit.png');
  } finally {
    if (s) await s.fermer();
    if (relance) await arreterProcessus(relance);
    await service.arreter();
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('deux devis modifiés hors ligne, programme fermé et rouvert sans service : la session tient, les deux arrivent au service', { skip: !disponible, timeout: delai(300000) }, async () => {
  const service = await demarrerService({ dist });
  let relance = null;
  const m = maison();
  let s = null;
  try {
    const alice = await creerCompte(service, { email: 'alice@bati-sud.fr', nom: 'Alice Martin', societe: 'Bâti Sud' });
    const bruno = await collegue(service, alice, 'bruno@bati-sud.fr', 'Bruno Petit');
    const q1 = crypto.randomUUID();
    const q2 = crypto.randomUUID();
    await ecrireDevis(service, alice.jetons, q1, documentDevis({ numero: '2026-1', client: 'Client A', objet: 'Cuisine' }));
    await ecrireDevis(service, alice.jetons, q2, documentDevis({ numero: '2026-2', client: 'Client B', objet: 'Toiture' }));
    const orgId = (await api(service, alice.jetons, 'GET', '/session')).corps.org.id;
    const cache = path.join(m, 'data', APP_ID, 'cache', orgId);

    s = programme(m, service, alice.jetons, null);
    assert.equal((await s.pret()).courant, null);
    await s.commander('synchroniser'); // copies of both quotes on this computer
    for (const q of [q1, q2]) assert.ok(fs.existsSync(path.join(cache, 'projets', q + '.json')), q);

    await s.commander('ouvrir', { id: q1 });
    await arreterProcessus(service.processus);
    assert.equal((await s.commander('editer', { objet: 'Cuisine (hors ligne)' })).statut, HORS_LIGNE);
    await s.commander('liste');
    assert.equal((await s.commander('ouvrir', { id: q2 })).objet, 'Toiture');
    const ed = await s.commander('editer', { objet: 'Toiture (hors ligne)' });
    assert.deepEqual([ed.statut, ed.etat.attente], [HORS_LIGNE, 2]);
    await s.fermer();

    // Started again, still without the service: the stored session holds.
    s = programme(m, service, alice.jetons, null);
    const pret = await s.pret();
    assert.equal(pret.etat.enLigne, false);
    assert.equal(pret.etat.attente, 2);
    const horsLigne = await s.commander('lignes');
    assert.equal(horsLigne.bandeau, true, 'la liste dit qu\'elle travaille sur la copie locale');
    const textes = horsLigne.lignes.map((l) => l.texte).join('\n');
    assert.match(textes, /Cuisine \(hors ligne\)/);
    assert.match(textes, /Toiture \(hors ligne\)/);
    capture(s, 'hors-ligne-relance.png');

    relance = await relancerService(service);
    const sync = await s.commander('synchroniser');
    assert.deepEqual(sync.evenements.filter((e) => e.type === 'pousse').map((e) => e.id).sort(), [q1, q2].sort());
    assert.deepEqual(sync.etat, { enLigne: true, synchroEnCours: false, attente: 0 });
    // The list is drawn again after the synchronisation's answer: its banner goes then.
    let bandeau = sync.bandeau;
    for (const fin = Date.now() + delai(10000); bandeau && Date.now() < fin;) bandeau = (await s.commander('lignes')).bandeau;
    assert.equal(bandeau, false, 'le bandeau « Hors ligne » disparaît une fois synchronisé');
    // A colleague sees both.
    const vus = (await api(service, bruno.jetons, 'GET', '/projets')).corps.items;
    assert.deepEqual(vus.map((e) => e.objet).sort(), ['Cuisine (hors ligne)', 'Toiture (hors ligne)']);
    capture(s, 'hors-ligne-synchronise.png');
  } finally {
    if (s) await s.fermer();
    if (relance) await arreterProcessus(relance);
    await service.arreter();
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});

// A large setting's JSON text as a writer makes it (its own spacing,
// escapes, accents), above the size the cache sets apart, and large enough
// (over 400 KB) to be handed to the shell in pieces.
function grandReglage(marque) {
  const lignes = Array.from({ length: 5000 }, (_, i) => `{"code": "F${i}", "designation":"Béton \\u00e9 ${marque} — n° ${i}", "pu" : ${i}.50}`);
  return ' {"fournitures": [' + lignes.join(', ') + '] }';
}

test('grand réglage dans la coquille : son propre fichier, écrit tel quel, en attente hors ligne, relu au redémarrage sans service, envoyé au retour', { skip: !disponible, timeout: delai(300000) }, async () => {
  const service = await demarrerService({ dist });
  let relance = null;
  const m = maison();
  let s = null;
  const CLE = 'quilvor_essai_grand';
  try {
    const alice = await creerCompte(service, { email: 'alice@bati-sud.fr', nom: 'Alice Martin', societe: 'Bâti Sud' });
    const orgId = (await api(service, alice.jetons, 'GET', '/session')).corps.org.id;
    const donnees = path.join(m, 'data', APP_ID);
    const reglages = path.join(donnees, 'cache', orgId, 'reglages');
    const textes = [grandReglage('EN-LIGNE'), grandReglage('HORS-LIGNE')];
    assert.ok(Buffer.byteLength(textes[0]) > 262144, 'plus d’un morceau');
    textes.forEach((t, i) => fs.writeFileSync(path.join(donnees, `essai-reglage-${i}.json`), t));
    // The copy on disk: the index, and the value set apart as its file's text.
    const copie = () => {
      try {
        const index = JSON.parse(fs.readFileSync(path.join(reglages, 'index.json'), 'utf8'));
        const id = index.separes && index.separes[CLE];
        const valeurs = fs.readdirSync(path.join(reglages, 'valeurs'));
        return { index, valeurs, texte: id ? fs.readFileSync(path.join(reglages, 'valeurs', id + '.json'), 'utf8') : null };
      } catch {
        return null;
      }
    };
    const copieFaite = (texte, enAttente) => attendreQue(() => {
      const c = copie();
      return c && c.texte === texte && c.valeurs.length === 1 && c.index.separesEnAttente.includes(CLE) === enAttente && c;
    }, 30000, 'copie du réglage', s);

    s = programme(m, service, alice.jetons, null);
    await s.pret();
    // The page writes settings of its own meanwhile: only this key is looked at.
    assert.equal((await s.commander('reglage', { cle: CLE, fichier: 'essai-reglage-0.json' })).attente.includes(CLE), false);
    const enLigne = await copieFaite(textes[0], false);
    assert.equal(JSON.stringify(enLigne.index.items).includes('EN-LIGNE'), false, 'pas dans l’index');
    // Sent compressed, through the web view's preflight: the service holds it.
    assert.deepEqual((await api(service, alice.jetons, 'GET', '/reglages')).corps.items[CLE], JSON.parse(textes[0]));

    await arreterProcessus(service.processus);
    const horsLigne = await s.commander('reglage', { cle: CLE, fichier: 'essai-reglage-1.json' });
    assert.ok(horsLigne.attente.includes(CLE), JSON.stringify(horsLigne.attente));
    await copieFaite(textes[1], true);
    await s.fermer();

    // Started again without the service: the copy is read back as written.
    s = programme(m, service, alice.jetons, null);
    assert.equal((await s.pret()).etat.enLigne, false);
    const relu = await s.commander('lireReglage', { cle: CLE });
    assert.equal(relu.texte, textes[1]);
    assert.ok(relu.attente.includes(CLE), JSON.stringify(relu.attente));

    relance = await relancerService(service);
    await s.commander('synchroniser');
    const serveur = (await api(service, alice.jetons, 'GET', '/reglages')).corps;
    assert.deepEqual(serveur.items[CLE], JSON.parse(textes[1]));
    await copieFaite(textes[1], false);
  } finally {
    if (s) await s.fermer();
    if (relance) await arreterProcessus(relance);
    await service.arreter();
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('jeton expiré, fournisseur d’identité injoignable : la session hors ligne tient ; refusée par le fournisseur : déconnecté, le cache reste', { skip: !disponible, timeout: delai(300000) }, async () => {
  // The service's clock two hours behind: every token it issues has expired
  // for the program, whose clock is the real one.
  const debut = Date.now() - 2 * 3600 * 1000;
  const service = await demarrerService({ dist, horloge: debut });
  let relance = null;
  const m = maison();
  let s = null;
  try {
    const alice = await creerCompte(service, { email: 'alice@bati-sud.fr', nom: 'Alice Martin', societe: 'Bâti Sud' });
    const id = crypto.randomUUID();
    await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2026-4', client: 'Client A', objet: 'Véranda' }));
    const orgId = (await api(service, alice.jetons, 'GET', '/session')).corps.org.id;
    const cache = path.join(m, 'data', APP_ID, 'cache', orgId);

    s = programme(m, service, alice.jetons, null);
    assert.equal((await s.pret()).connexion, undefined);
    await s.commander('synchroniser');
    assert.ok(fs.existsSync(path.join(cache, 'projets', id + '.json')));
    await s.fermer();

    // No connection at all: the token's refresh cannot reach the provider.
    await arreterProcessus(service.processus);
    s = programme(m, service, alice.jetons, null);
    const pret = await s.pret();
    assert.equal(pret.connexion, undefined, `déconnecté hors ligne : ${pret.connexion}`);
    assert.equal(pret.etat.enLigne, false);
    assert.match((await s.commander('lignes')).lignes.map((l) => l.texte).join('\n'), /Véranda/);
    assert.equal((await s.commander('ouvrir', { id })).objet, 'Véranda');
    await s.fermer();

    // The provider answers again, 31 days later: the refresh token has
    // lapsed, the answer refuses the session, the user signs in again.
    relance = await relancerService(service, Math.floor(debut / 1000) + 31 * 86400);
    s = programme(m, service, alice.jetons, null);
    const refuse = await s.pret();
    assert.match(refuse.connexion || '', /Votre session a expiré : reconnectez-vous\./);
    assert.ok(fs.existsSync(path.join(cache, 'projets', id + '.json')), 'les copies du cache restent');
  } finally {
    if (s) await s.fermer();
    if (relance) await arreterProcessus(relance);
    await service.arreter();
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});
