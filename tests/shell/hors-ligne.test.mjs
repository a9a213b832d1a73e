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
import { attendre, lancer, attendreQue } from './outils/processus.mjs';
import { demarrerService, BINAIRE_SERVICE, requeteCognito } from '../support/service-local.mjs';
import { creerCompte, api, ecrireDevis, documentDevis, CLE_JETONS, MOT_DE_PASSE } from '../browser/loader/outils.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const SORTIES = path.join(racine, 'tests/out/desktop');
const ORIGINE_CONSTRUITE = JSON.parse(fs.readFileSync(path.join(racine, 'deploy/local.json'), 'utf8')).origines.api;
const APP_ID = 'fr.velmark.quilvor';
const HORS_LIGNE = 'Devis enregistré hors ligne — il sera envoyé à la reconnexion';

const disponible = fs.existsSync(ESSAI) && fs.existsSync(BINAIRE_SERVICE) && !!process.env.DISPLAY;

// The service again on the same port and data folder, its clock five
// minutes ahead so that the lock taken before the stop has lapsed.
async function relancerService(service) {
  const debut = Math.floor(Date.now() / 1000) + 300;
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

// The page's side: opens the quote, then follows the orders the test writes
// into essai-ordre.txt of the local-data folder, and reports on the console.
function scriptEssai(jetons, id) {
  return `(() => {
  if (!sessionStorage.getItem('__essai')) {
    sessionStorage.setItem('__essai', '1');
    localStorage.setItem(${JSON.stringify(CLE_JETONS)}, ${JSON.stringify(JSON.stringify(jetons))});
    sessionStorage.setItem('quilvor_rouvrir_projet', ${JSON.stringify(id)});
  }
  const dire = (genre, v) => console.log('ESSAI ' + genre + '\\t' + (typeof v === 'string' ? v : JSON.stringify(v)));
  const ordre = async () => {
    try {
      const f = window.__QUILVOR__.fs;
      return (await f.readTextFile('essai-ordre.txt', { baseDir: f.BaseDirectory.AppLocalData })).trim();
    } catch { return ''; }
  };
  let fait = '';
  let abonne = false;
  setInterval(async () => {
    if (document.documentElement.dataset.quilvor !== 'pret' || !window.QUILVOR || !QUILVOR.stockage) return;
    if (!abonne) {
      abonne = true;
      QUILVOR.stockage.surEvenement((e) => dire('evenement', { type: e.type, id: e.id, copieId: e.copieId, objet: e.objet }));
    }
    const ecrans = document.getElementById('quilvor-ecrans');
    if (fait === '' && QUILVOR.courant && ecrans && ecrans.hidden) {
      fait = 'ouvert';
      dire('ouvert', QUILVOR.courant.id);
      return;
    }
    const o = await ordre();
    if (o === 'enregistrer' && fait === 'ouvert') {
      fait = o;
      const objet = document.getElementById('objet');
      objet.value = 'Cuisine refaite hors ligne';
      objet.dispatchEvent(new Event('input', { bubbles: true }));
      objet.dispatchEvent(new Event('change', { bubbles: true }));
      document.getElementById('btnFichier').click();
      document.querySelector('#menuFichier [data-mf="save"]').click();
      const t0 = Date.now();
      const attente = setInterval(() => {
        const m = document.getElementById('saveMsg').textContent;
        if (/enregistré|impossible|erreur/i.test(m) || Date.now() - t0 > 20000) {
          clearInterval(attente);
          dire('statut', m);
          dire('etat', QUILVOR.stockage.etat);
        }
      }, 100);
    } else if (o === 'synchroniser' && fait === 'enregistrer') {
      fait = o;
      document.getElementById('btnListe').click();
      const t0 = Date.now();
      const attente = setInterval(() => {
        const b = document.querySelector('#quilvor-ecrans [data-action="synchroniser"]');
        if (b && !ecrans.hidden) {
          clearInterval(attente);
          b.click();
        } else if (Date.now() - t0 > 20000) {
          clearInterval(attente);
          dire('liste', 'absente');
        }
      }, 100);
    } else if (o === 'bilan' && fait === 'synchroniser') {
      fait = o;
      dire('bilan', { etat: QUILVOR.stockage.etat, lignes: [...document.querySelectorAll('#quilvor-ecrans tr[data-id]')].map((tr) => tr.textContent) });
    }
  }, 250);
})();`;
}

const lignesEssai = (s, genre) => [...s.lignes, ...s.erreurs.split('\n')]
  .map((l) => /CONSOLE LOG ESSAI (\S+)\t(.*)$/.exec(l)).filter((m) => m && m[1] === genre).map((m) => m[2]);

test('hors ligne dans la coquille : enregistré dans la boîte d’envoi, copie de conflit à la synchronisation, rien de perdu', { skip: !disponible, timeout: 240000 }, async () => {
  const service = await demarrerService({ dist });
  let relance = null;
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-hors-ligne-'));
  let s = null;
  try {
    const alice = await creerCompte(service, { email: 'alice@bati-sud.fr', nom: 'Alice Martin', societe: 'Bâti Sud' });
    const bruno = await collegue(service, alice, 'bruno@bati-sud.fr', 'Bruno Petit');
    const id = crypto.randomUUID();
    await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2026-7', client: 'Client A', objet: 'Cuisine' }));
    const orgId = (await api(service, alice.jetons, 'GET', '/session')).corps.org.id;

    for (const d of ['data', 'config', 'cache']) fs.mkdirSync(path.join(m, d));
    fs.writeFileSync(path.join(m, 'essai.js'), scriptEssai(alice.jetons, id));
    const donnees = path.join(m, 'data', APP_ID);
    const ordre = (o) => fs.writeFileSync(path.join(donnees, 'essai-ordre.txt'), o);
    const env = {
      ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache`,
      QUILVOR_ESSAI_SCRIPT: path.join(m, 'essai.js'),
      QUILVOR_ESSAI_SERVICE: `${ORIGINE_CONSTRUITE} ${service.url.replace(/\/$/, '')}`,
    };
    s = lancer(ESSAI, env);
    await attendreQue(() => lignesEssai(s, 'ouvert')[0], 60000, 'devis ouvert dans la page', s);
    const cache = path.join(donnees, 'cache', orgId);
    assert.ok(fs.existsSync(path.join(donnees, 'cache/session.json')), 'pointeur de session écrit');
    assert.equal(JSON.parse(fs.readFileSync(path.join(cache, 'projets', id + '.json'), 'utf8')).data.objet, 'Cuisine');

    // The network goes away; the user edits and saves.
    await arreterProcessus(service.processus);
    ordre('enregistrer');
    const statut = await attendreQue(() => lignesEssai(s, 'statut')[0], 40000, 'enregistrement hors ligne', s);
    assert.equal(statut, HORS_LIGNE);
    assert.deepEqual(JSON.parse(lignesEssai(s, 'etat')[0]), { enLigne: false, synchroEnCours: false, attente: 1 });
    const entree = JSON.parse(fs.readFileSync(path.join(cache, 'attente', id + '.json'), 'utf8'));
    assert.equal(entree.data.objet, 'Cuisine refaite hors ligne');

    // The service is back; a colleague changes the same quote first.
    relance = await relancerService(service);
    const lu = await api(service, bruno.jetons, 'GET', '/projets/' + id);
    const change = await api(service, bruno.jetons, 'PUT', '/projets/' + id, { ...lu.corps.data, objet: 'Cuisine (version de Bruno)' },
      { 'If-Match': lu.corps.version });
    assert.equal(change.status, 200, JSON.stringify(change.corps));

    ordre('synchroniser');
    await attendreQue(() => lignesEssai(s, 'evenement').some((l) => JSON.parse(l).type === 'synchro'), 40000, 'synchronisation', s);
    const evts = lignesEssai(s, 'evenement').map((l) => JSON.parse(l));
    const conflit = evts.find((e) => e.type === 'conflit');
    assert.ok(conflit, JSON.stringify(evts));
    await attendre(1500); // the list redraws after the pass
    ordre('bilan');
    const bilan = JSON.parse(await attendreQue(() => lignesEssai(s, 'bilan')[0], 20000, 'bilan', s));
    assert.equal(bilan.etat.attente, 0);
    assert.equal(bilan.etat.enLigne, true);

    // The service keeps the colleague's version; the offline one is a new quote.
    const serveur = (await api(service, alice.jetons, 'GET', '/projets/' + id)).corps;
    assert.equal(serveur.data.objet, 'Cuisine (version de Bruno)');
    const copie = (await api(service, alice.jetons, 'GET', '/projets/' + conflit.copieId)).corps;
    const d = new Date();
    const jour = `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
    assert.equal(copie.data.objet, `Cuisine refaite hors ligne (copie hors ligne de Alice, ${jour})`);
    assert.equal(copie.data.devisNumero, 'BROUILLON');
    assert.equal(copie.data.clientNom, 'Client A');
    const liste = (await api(service, bruno.jetons, 'GET', '/projets')).corps.items;
    assert.equal(liste.length, 2, 'le collègue voit les deux devis');
    assert.deepEqual(fs.readdirSync(path.join(cache, 'attente')).filter((n) => n.endsWith('.json')), [], 'boîte d’envoi vide');
    assert.ok(bilan.lignes.some((l) => l.includes('copie hors ligne de Alice')), bilan.lignes.join('\n'));

    const fenetre = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(s.p.pid), '--name', '^QUILVOR'], { encoding: 'utf8' }).trim().split('\n')[0];
    fs.mkdirSync(SORTIES, { recursive: true });
    execFileSync('import', ['-window', fenetre, path.join(SORTIES, 'hors-ligne-liste.png')]);
  } finally {
    if (s) {
      s.p.kill('SIGUSR1');
      const fin = await Promise.race([s.fini, attendre(10000).then(() => null)]);
      if (!fin) s.p.kill('SIGKILL');
    }
    if (relance) await arreterProcessus(relance);
    await service.arreter();
    fs.rmSync(m, { recursive: true, force: true });
  }
});
