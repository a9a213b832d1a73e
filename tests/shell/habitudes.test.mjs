// The shell as a Linux desktop program, under Xvfb: failures said to the
// user (a download that cannot be written, a page whose process stops),
// one instance per user, the session's end, small screens, the right-click
// menu, prompt boxes and mail links. Uses the test build's small page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, captureDessinee, finDans, delai } from '../support/coquille-processus.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const SORTIES = path.join(racine, 'tests/out/desktop');
const APP_ID = 'fr.velmark.quilvor';
const disponible = fs.existsSync(ESSAI) && !!process.env.DISPLAY;

// A temporary home; no session bus unless the test gives one, so that
// tests never meet each other's instance.
function maisonTemporaire(extra = {}) {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-habitudes-'));
  for (const d of ['data', 'config', 'cache', 'telechargements']) fs.mkdirSync(path.join(m, d));
  const telechargements = extra.telechargements || path.join(m, 'telechargements');
  fs.writeFileSync(path.join(m, 'config/user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${telechargements}"\n`);
  return {
    racine: m,
    env: {
      ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache`,
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/quilvor-essai', ...extra.env,
    },
    donnees: path.join(m, 'data', APP_ID),
    telechargements,
  };
}

function fenetreDe(pid) {
  const r = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '^QUILVOR$'], { encoding: 'utf8' });
  return r.stdout.trim().split('\n').filter(Boolean)[0] || null;
}

function processusWeb(pid) {
  const r = spawnSync('ps', ['--ppid', String(pid), '-o', 'pid=,comm='], { encoding: 'utf8' });
  return r.stdout.split('\n').map((l) => l.trim().split(/\s+/)).filter((x) => x[1] && x[1].startsWith('WebKitWebProces')).map((x) => Number(x[0]));
}

const boites = (s) => s.lignes.filter((l) => l.startsWith('BOITE\t')).map((l) => l.split('\t'));
const titre = (s) => (s.lignes.filter((l) => l.startsWith('TITRE\t')).pop() || '').slice(6);

async function finir(s) {
  if (s.fin) return;
  s.p.kill('SIGUSR1');
  const fin = await finDans(s, 10000);
  if (!fin) s.p.kill('SIGKILL');
}

test('un téléchargement impossible est dit dans une boîte et la ligne d’état ne dit plus qu’il a réussi', { skip: !disponible, timeout: delai(60000) }, async () => {
  // The download folder lies below a plain file: it cannot be made.
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-dl-'));
  fs.writeFileSync(path.join(base, 'fichier'), 'x');
  const m = maisonTemporaire({ telechargements: path.join(base, 'fichier/Téléchargements') });
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_PAGE: 'essai-simple.html?action=telecharger', QUILVOR_ESSAI_BOITES: 'ok' });
  try {
    await attendreQue(() => boites(s).length >= 1, 20000, 'boîte d’échec', s);
    const b = boites(s)[0];
    assert.deepEqual(b.slice(1, 5), ['alert', 'QUILVOR', 'modale', 'liee']);
    assert.equal(b[5], 'Téléchargement impossible : « devis-42.json » — le dossier des téléchargements n\'existe pas et ne peut pas être créé.');
    await attendreQue(() => titre(s).startsWith('STATUT Téléchargement impossible'), 10000, 'ligne d’état corrigée', s);
    assert.equal(titre(s), `STATUT ${b[5]}`);
    assert.deepEqual(fs.readdirSync(base), ['fichier']);
  } finally {
    await finir(s);
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
    fs.rmSync(base, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('un téléchargement qui remplit le disque : boîte, fichier partiel retiré', { skip: !disponible || process.getuid() !== 0, timeout: delai(60000) }, async () => {
  // A download folder on a 64 KiB file system, and a 2 MB file.
  const disque = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-disque-'));
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', disque]);
  const m = maisonTemporaire({ telechargements: disque });
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_PAGE: 'essai-simple.html?action=telecharger&taille=2000000', QUILVOR_ESSAI_BOITES: 'ok' });
  try {
    await attendreQue(() => boites(s).length >= 1, 30000, 'boîte d’échec', s);
    const b = boites(s)[0];
    assert.deepEqual(b.slice(1, 3), ['alert', 'QUILVOR']);
    assert.match(b[5], /^Téléchargement impossible : « devis-42\.json » — /);
    await attendreQue(() => titre(s).startsWith('STATUT Téléchargement impossible'), 10000, 'ligne d’état corrigée', s);
    await attendreQue(() => fs.readdirSync(disque).length === 0, 10000, 'fichier partiel retiré', s);
  } finally {
    await finir(s);
    spawnSync('umount', [disque]);
    fs.rmSync(disque, { recursive: true, force: true, maxRetries: 10 });
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('la page qui s’arrête est rouverte après une boîte, trois fois par minute au plus, puis une page d’erreur propose « Réessayer »', { skip: !disponible, timeout: delai(120000) }, async () => {
  const m = maisonTemporaire();
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_PAGE: 'essai-simple.html', QUILVOR_ESSAI_BOITES: 'ok,ok,ok' });
  try {
    await attendreQue(() => titre(s) === 'SIMPLE', 20000, 'page chargée', s);
    for (let i = 1; i <= 4; i++) {
      const avant = s.lignes.length;
      const web = await attendreQue(() => processusWeb(s.p.pid)[0], 10000, 'processus de la page', s);
      process.kill(web, 'SIGKILL');
      await attendreQue(() => s.lignes.slice(avant).some((l) => l.startsWith('ARRET\t')), 10000, `arrêt ${i}`, s);
      if (i <= 3) {
        // The box, then the page again.
        await attendreQue(() => s.lignes.slice(avant).some((l) => l === 'TITRE\tSIMPLE'), 15000, `réouverture ${i}`, s);
      }
    }
    const arrets = s.lignes.filter((l) => l.startsWith('ARRET\t'));
    assert.deepEqual(arrets, ['ARRET\tarret\t0', 'ARRET\tarret\t1', 'ARRET\tarret\t2', 'ARRET\tarret\t3']);
    const b = boites(s);
    assert.equal(b.length, 3, 'une boîte par réouverture, aucune pour la quatrième');
    for (const x of b) {
      assert.deepEqual(x.slice(1, 4), ['alert', 'QUILVOR', 'modale']);
      assert.match(x[5], /^La page de QUILVOR s'est arrêtée de manière inattendue\.\\n\\nElle va être rouverte\./);
    }
    await attendreQue(() => titre(s) === 'QUILVOR — page arrêtée', 10000, 'page d’erreur', s);
    const fenetre = await attendreQue(() => fenetreDe(s.p.pid), 10000, 'fenêtre', s);
    fs.mkdirSync(SORTIES, { recursive: true });
    await captureDessinee(fenetre, path.join(SORTIES, 'page-arretee.png'), 20000);
    // "Réessayer" (the focused button) reopens the page.
    execFileSync('xdotool', ['windowfocus', '--sync', fenetre]);
    execFileSync('xdotool', ['key', '--window', fenetre, 'Return']);
    await attendreQue(() => titre(s) === 'SIMPLE', 15000, 'page rouverte par Réessayer', s);
    // A fresh count: the next stop is reopened again after its box.
    const avant = s.lignes.length;
    process.kill(processusWeb(s.p.pid)[0], 'SIGKILL');
    await attendreQue(() => s.lignes.slice(avant).includes('ARRET\tarret\t0'), 10000, 'compte remis à zéro', s);
  } finally {
    await finir(s);
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('une seule instance par utilisateur : un second lancement ramène la fenêtre et se termine', { skip: !disponible, timeout: delai(60000) }, async () => {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const adresse = await new Promise((r) => bus.stdout.once('data', (d) => r(d.toString().trim())));
  const m = maisonTemporaire({ env: { DBUS_SESSION_BUS_ADDRESS: adresse } });
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_PAGE: 'essai-simple.html' });
  try {
    await attendreQue(() => s.lignes.includes('FENETRE\tprete') && titre(s) === 'SIMPLE', 20000, 'première fenêtre', s);
    const t0 = Date.now();
    const second = spawnSync(ESSAI, [], { env: { ...m.env, QUILVOR_ESSAI_PAGE: 'essai-simple.html' }, encoding: 'utf8', timeout: delai(20000) });
    assert.equal(second.status, 0, second.stderr);
    assert.ok(Date.now() - t0 < 10000);
    assert.ok(!second.stdout.includes('FENETRE\tprete'), 'le second lancement n’ouvre pas de fenêtre');
    await attendreQue(() => s.lignes.includes('FENETRE\tpremier-plan'), 5000, 'fenêtre ramenée', s);
    const fenetres = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(s.p.pid), '--name', '^QUILVOR$'], { encoding: 'utf8' }).stdout.trim().split('\n').filter(Boolean);
    assert.equal(fenetres.length, 1);
  } finally {
    await finir(s);
    bus.kill();
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('SIGTERM ferme comme le bouton de fermeture : la page est quittée, puis sortie 0', { skip: !disponible, timeout: delai(60000) }, async () => {
  const m = maisonTemporaire();
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_PAGE: 'essai-simple.html' });
  try {
    await attendreQue(() => titre(s) === 'SIMPLE', 20000, 'page chargée', s);
    const t0 = Date.now();
    s.p.kill('SIGTERM');
    const fin = await finDans(s, 15000);
    assert.ok(fin, 'le programme se termine');
    assert.equal(fin.code, 0);
    assert.equal(fin.signal, null);
    assert.ok(fin.t - t0 >= 1800, `attente des requêtes de départ (${fin.t - t0} ms)`);
  } finally {
    if (!s.fin) s.p.kill('SIGKILL');
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('sur un écran de 1280×720 la fenêtre tient dans l’écran', { skip: !disponible, timeout: delai(60000) }, () => {
  const m = maisonTemporaire();
  const script = `"${ESSAI}" & p=$!
for i in $(seq 100); do w=$(xdotool search --onlyvisible --pid $p --name '^QUILVOR$' | head -1); [ -n "$w" ] && break; sleep 0.2; done
xwininfo -id "$w"; xprop -id "$w" WM_NORMAL_HINTS; kill -USR1 $p; wait $p`;
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x720x24', 'sh', '-c', script], {
    env: { ...m.env, QUILVOR_ESSAI_PAGE: 'essai-simple.html' }, encoding: 'utf8', timeout: 50000,
  });
  const val = (nom) => Number(new RegExp(`${nom}:\\s+(-?\\d+)`).exec(r.stdout)?.[1]);
  assert.match(r.stdout, /Window id: 0x[0-9a-f]+ "QUILVOR"/, r.stdout + r.stderr);
  assert.equal(val('Width'), 1280, r.stdout + r.stderr);
  assert.equal(val('Height'), 720);
  assert.match(r.stdout, /minimum size: 1100 by 700/);
  fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
});

test('menu du clic droit, boîte de saisie titrée QUILVOR, liens « mailto: »', { skip: !disponible, timeout: delai(60000) }, async () => {
  const m = maisonTemporaire();
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_PAGE: 'essai-simple.html?action=saisie', QUILVOR_ESSAI_BOITES: 'saisie:Lot des façades,annuler' });
  try {
    await attendreQue(() => titre(s).startsWith('SAISIE '), 20000, 'saisies', s);
    assert.deepEqual(JSON.parse(titre(s).slice(7)), ['Lot des façades', null]);
    assert.deepEqual(boites(s).map((b) => b.slice(1, 6)), [
      ['prompt', 'QUILVOR', 'modale', 'liee', 'Nom du lot ?'], ['prompt', 'QUILVOR', 'modale', 'liee', 'Numéro du devis ?']]);

    const fenetre = await attendreQue(() => fenetreDe(s.p.pid), 10000, 'fenêtre', s);
    const menu = async (x, y) => {
      const avant = s.lignes.length;
      execFileSync('xdotool', ['mousemove', '--window', fenetre, String(x), String(y), 'click', '3']);
      const l = await attendreQue(() => s.lignes.slice(avant).find((x) => x.startsWith('MENU')), 5000, 'menu', s);
      execFileSync('xdotool', ['key', 'Escape']);
      await attendre(300);
      return l.split('\t').slice(1).map(Number);
    };
    // In a text field: cut, copy, paste, select all are there; nothing navigates.
    const champ = await menu(60, 95);
    for (const a of [15, 14, 16, 18]) assert.ok(champ.includes(a), `action ${a} dans ${champ}`);
    // On the page itself: back, forward, stop and reload are gone.
    const page = await menu(700, 400);
    for (const a of [10, 11, 12, 13]) {
      assert.ok(!champ.includes(a) && !page.includes(a), `action de navigation ${a}`);
    }
    // A mail link goes to the system's mail program.
    execFileSync('xdotool', ['mousemove', '--window', fenetre, '60', '175', 'click', '1']);
    await attendreQue(() => s.lignes.some((l) => l.startsWith('NAVIGATEUR\tmailto:')), 5000, 'lien mailto', s);
    assert.ok(s.lignes.includes('NAVIGATEUR\tmailto:contact@velmark.example?subject=Devis'));
    assert.match(titre(s), /^SAISIE /, 'la page reste où elle est');
  } finally {
    await finir(s);
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('la première peinture de la vraie page montre l’écran du chargeur, jamais le squelette de l’éditeur', { skip: !disponible, timeout: delai(60000) }, async () => {
  const m = maisonTemporaire();
  // At the first contentful paint: what lies in the middle of the window,
  // and whether the editor's skeleton can be seen at all.
  const script = path.join(m.racine, 'premiere.js');
  fs.writeFileSync(script, `new PerformanceObserver((l) => l.getEntries().forEach((e) => {
    if (e.name !== 'first-contentful-paint') return;
    const o = document.getElementById('quilvor-ecrans');
    const milieu = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
    document.title = 'PREMIERE ' + JSON.stringify({ ecrans: !!o && !o.hidden && getComputedStyle(o).display !== 'none',
      milieuDansEcrans: !!(milieu && o && o.contains(milieu)), editeurDessus: !!(milieu && milieu.closest('#editeur')) });
  })).observe({ type: 'paint', buffered: true });`);
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_SCRIPT: script });
  try {
    const l = await attendreQue(() => s.lignes.find((x) => x.startsWith('TITRE\tPREMIERE ')), 20000, 'première peinture', s);
    assert.deepEqual(JSON.parse(l.slice('TITRE\tPREMIERE '.length)), { ecrans: true, milieuDansEcrans: true, editeurDessus: false });
  } finally {
    await finir(s);
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});
