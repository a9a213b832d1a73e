// A reload of the page runs it in a new web process, in the real shell
// under Xvfb: the engine's process of the page left ends, the new page keeps
// the session and local storage. With the real page against the local
// service: leaving a large quote for another quote, or quotes adding up to
// as much for the list, starts the page again in a new process, the quote
// named opened or the company's list shown, the user still signed in; a
// smaller quote is left in place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lancer, attendreQue, finDans, delai } from '../support/coquille-processus.mjs';
import { ouvertureSession, environnementEssai, ligneEssai } from '../support/coquille-session.mjs';
import { demarrerService, BINAIRE_SERVICE } from '../support/service-local.mjs';
import { creerCompte, ecrireDevis, documentDevis } from '../browser/loader/outils.mjs';
import { descendants } from '../support/processus-fils.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const APP_ID = 'fr.velmark.quilvor';
const disponible = fs.existsSync(ESSAI) && !!process.env.DISPLAY;

// The engine's page processes of program `pid` (its descendants named so).
function processusWeb(pid) {
  return descendants(pid).filter((e) => {
    try {
      return fs.readFileSync(`/proc/${e}/cmdline`, 'utf8').split('\0')[0].endsWith('/WebKitWebProcess');
    } catch { return false; /* ended meanwhile */ }
  }).sort();
}

const titre = (s) => (s.lignes.filter((l) => l.startsWith('TITRE\t')).pop() || '').slice(6);
const renouvellements = (s) => s.lignes.filter((l) => l.startsWith('PROCESSUS\trenouvele\t')).length;

test('un rechargement de la page la relance dans un nouveau processus web, stockages de session et local gardés', { skip: !disponible, timeout: delai(60000) }, async () => {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-renouvellement-'));
  fs.mkdirSync(path.join(m, 'data', APP_ID), { recursive: true });
  const env = {
    ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache`,
    QUILVOR_ESSAI_PAGE: 'essai-simple.html?action=recharger',
  };
  const s = lancer(ESSAI, env);
  try {
    await attendreQue(() => titre(s) === 'AVANT', 30000, 'page chargée une première fois', s);
    const avant = processusWeb(s.p.pid);
    assert.equal(avant.length, 1, `un processus de page : ${avant}`);
    // The page reloads itself once this file exists.
    fs.writeFileSync(path.join(m, 'data', APP_ID, 'recharger'), '');
    await attendreQue(() => titre(s).startsWith('RECHARGEE '), 30000, 'page rechargée', s);
    assert.equal(titre(s), 'RECHARGEE session local');
    await attendreQue(() => renouvellements(s) === 1, 10000, 'renouvellement annoncé', s);
    const apres = await attendreQue(() => {
      const p = processusWeb(s.p.pid);
      return p.length === 1 && p;
    }, 10000, 'un seul processus de page', s);
    assert.notEqual(apres[0], avant[0]);
    assert.ok(!fs.existsSync(`/proc/${avant[0]}`), 'l’ancien processus de page a pris fin');
  } finally {
    s.p.kill('SIGUSR1');
    if (!(await finDans(s, 10000))) s.p.kill('SIGKILL');
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});

// The page's side: at every load, "ESSAI pret" once the quote or the list
// is shown (with the signed-in user and the list's rows), then the orders
// the test writes into essai-ordre.txt ({ n, action, id }), each once across
// reloads, answered "ESSAI <n>\t<json>" when the page stays.
function scriptEssai(jetons, id) {
  return `(() => {
  ${ouvertureSession(jetons, id)}
  const dire = (genre, v) => console.log('ESSAI ' + genre + '\\t' + JSON.stringify(v));
  const ecrans = () => document.getElementById('quilvor-ecrans');
  const lignes = () => [...document.querySelectorAll('#quilvor-ecrans tr[data-id]')].map((tr) => tr.dataset.id).sort();
  const vue = () => {
    const e = ecrans();
    if (!window.QUILVOR || !e) return null;
    if (QUILVOR.courant && e.hidden) return { courant: QUILVOR.courant.id };
    if (!QUILVOR.courant && !e.hidden && lignes().length) return { liste: lignes() };
    return null;
  };
  const ordre = async () => {
    try {
      const f = window.__QUILVOR__.fs;
      return JSON.parse(await f.readTextFile('essai-ordre.txt', { baseDir: f.BaseDirectory.AppLocalData }));
    } catch { return null; }
  };
  const actions = {
    liste() { document.getElementById('btnListe').click(); },
    ouvrir(o) { QUILVOR.ui.ouvrirProjet(o.id); },
  };
  let pret = false;
  let attendu = null;
  setInterval(async () => {
    if (document.documentElement.dataset.quilvor !== 'pret') return;
    const v = vue();
    if (!pret) {
      if (!v) return;
      pret = true;
      const u = QUILVOR.session && QUILVOR.session.user;
      dire('pret', { ...v, utilisateur: u && u.email });
      return;
    }
    if (attendu) {
      // An order carried out in this page: its outcome once shown.
      if (v && JSON.stringify(v) !== attendu.avant) { dire(attendu.n, v); attendu = null; }
      return;
    }
    const o = await ordre();
    const fait = Number(sessionStorage.getItem('__essai_fait') || 0);
    if (!o || o.n <= fait || attendu) return;
    sessionStorage.setItem('__essai_fait', String(o.n));
    attendu = { n: o.n, avant: JSON.stringify(v) };
    actions[o.action](o);
  }, 100);
})();`;
}

const lignesEssai = (s, genre) => ligneEssai(s, genre).map((l) => JSON.parse(l));

// A quote whose saved text is about `lignes` × 500 characters (long
// designations: few lines, so that the engine draws it quickly). The loader
// starts the page again once the quotes left since the page started reach
// 250,000 characters: 900 lines do alone, 340 lines only twice.
function devisDeTaille(numero, lignes) {
  const texte = 'Maçonnerie de blocs béton creux de 20 cm, hourdés au mortier, y compris chaînages, ' +
    'linteaux, réservations, calfeutrements, échafaudages et nettoyage du chantier en fin de travaux. ';
  return documentDevis({ numero, client: `Client ${numero}`, objet: 'Immeuble', lignes: Array.from({ length: lignes }, (_, i) => ({
    id: crypto.randomUUID(), designation: `${i + 1}. ${texte}${texte}`, unite: 'm2', quantite: String(1 + (i % 9)), pu: '42',
  })) });
}

test('quitter de gros devis relance la page dans un nouveau processus web : session, liste et devis suivant gardés', { skip: !disponible || !fs.existsSync(BINAIRE_SERVICE), timeout: delai(300000) }, async () => {
  const service = await demarrerService({ dist });
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-renouvellement-'));
  fs.mkdirSync(path.join(m, 'data', APP_ID), { recursive: true });
  let s = null;
  try {
    const alice = await creerCompte(service, { email: 'alice@bati-sud.fr', nom: 'Alice Martin', societe: 'Bâti Sud' });
    const gros = crypto.randomUUID();
    const moyen = crypto.randomUUID();
    await ecrireDevis(service, alice.jetons, gros, devisDeTaille('2026-1', 900));
    await ecrireDevis(service, alice.jetons, moyen, devisDeTaille('2026-2', 340));
    const tous = [gros, moyen].sort();

    fs.writeFileSync(path.join(m, 'essai.js'), scriptEssai(alice.jetons, gros));
    s = lancer(ESSAI, environnementEssai(m, path.join(m, 'essai.js'), service));
    let n = 0;
    const commander = (action, args = {}) => {
      n += 1;
      fs.writeFileSync(path.join(m, 'data', APP_ID, 'essai-ordre.txt'), JSON.stringify({ n, action, ...args }));
      return n;
    };
    const pret = (k) => attendreQue(() => lignesEssai(s, 'pret')[k - 1], 120000, `page prête (${k})`, s);
    const resultat = (k, quoi) => attendreQue(() => lignesEssai(s, k)[0], 120000, quoi, s);
    const unProcessus = () => {
      const p = processusWeb(s.p.pid);
      assert.equal(p.length, 1, `un processus de page : ${p}`);
      return p[0];
    };

    assert.deepEqual(await pret(1), { courant: gros, utilisateur: 'alice@bati-sud.fr' });
    const p1 = unProcessus();

    // From the large quote to another one (as its recent-quotes menu does):
    // the page starts again in a new process, with that quote open.
    commander('ouvrir', { id: moyen });
    assert.deepEqual(await pret(2), { courant: moyen, utilisateur: 'alice@bati-sud.fr' });
    assert.equal(renouvellements(s), 1);
    const p2 = unProcessus();
    assert.notEqual(p2, p1);
    assert.ok(!fs.existsSync(`/proc/${p1}`), 'le processus du gros devis a pris fin');

    // The medium quote left once: the same page and process show the list.
    assert.deepEqual(await resultat(commander('liste'), 'liste'), { liste: tous });
    assert.deepEqual(await resultat(commander('ouvrir', { id: moyen }), 'devis moyen rouvert'), { courant: moyen });
    assert.equal(lignesEssai(s, 'pret').length, 2);
    assert.equal(renouvellements(s), 1);
    assert.equal(unProcessus(), p2);

    // Left a second time, the two add up: the list of the company in a new
    // process, the user still signed in.
    commander('liste');
    assert.deepEqual(await pret(3), { liste: tous, utilisateur: 'alice@bati-sud.fr' });
    assert.equal(renouvellements(s), 2);
    assert.notEqual(unProcessus(), p2);
    // Nothing asked of the user on the way (no backup offered, no leave warning).
    assert.deepEqual(s.lignes.filter((l) => l.startsWith('BOITE\t')), []);
  } finally {
    if (s) {
      s.p.kill('SIGUSR1');
      if (!(await finDans(s, 10000))) s.p.kill('SIGKILL');
    }
    await service.arreter();
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});
