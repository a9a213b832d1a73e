// The real desktop shell under Xvfb: the window and the real page, the
// failed start without a display, the bridge and its refusals through the
// test page of the test build, native boxes, new windows, downloads and the
// closing sequence.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync, execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, captureDessinee, finDans, delai } from '../support/coquille-processus.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
const PROGRAMME = path.join(build, 'native/desktop/quilvor');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const SORTIES = path.join(racine, 'tests/out/desktop');
const FERMER = path.join(racine, 'tests/shell/outils/fermer-fenetre.py');
const APP_ID = 'fr.velmark.quilvor';

function maisonTemporaire() {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-coquille-'));
  for (const d of ['data', 'config', 'cache', 'telechargements']) fs.mkdirSync(path.join(m, d));
  fs.writeFileSync(path.join(m, 'config/user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${m}/telechargements"\n`);
  return {
    racine: m,
    env: { ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache` },
    donnees: path.join(m, 'data', APP_ID),
    telechargements: path.join(m, 'telechargements'),
  };
}

function fenetreDe(pid) {
  const r = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '^QUILVOR$'], { encoding: 'utf8' });
  return r.stdout.trim().split('\n').filter(Boolean)[0] || null;
}

function enfants(pid) {
  const r = spawnSync('ps', ['--ppid', String(pid), '-o', 'pid='], { encoding: 'utf8' });
  return r.stdout.split('\n').map((x) => Number(x.trim())).filter(Boolean);
}

const vivant = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };

// Closes the window as its close button does and checks the leaving
// sequence: about two seconds for keep-alive requests, exit 0, no process left.
async function fermerEtVerifier(s, fenetre) {
  const fils = enfants(s.p.pid);
  assert.ok(fils.length >= 1, 'les processus de la vue web tournent');
  const t0 = Date.now();
  execFileSync('python3', [FERMER, fenetre]);
  const fin = await finDans(s, 15000);
  assert.ok(fin, 'le programme se termine après la fermeture de la fenêtre');
  assert.equal(fin.code, 0);
  const duree = fin.t - t0;
  assert.ok(duree >= 1800, `fermeture en ${duree} ms : la fenêtre laisse environ 2 s aux requêtes en cours`);
  for (const f of fils) assert.ok(!vivant(f), `processus ${f} encore présent`);
}

const disponible = fs.existsSync(PROGRAMME) && fs.existsSync(ESSAI) && !!process.env.DISPLAY;

test('sans affichage, le lancement échoue en français sur la sortie d’erreur', { skip: !fs.existsSync(PROGRAMME) }, () => {
  const m = maisonTemporaire();
  const env = { ...m.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const r = spawnSync(PROGRAMME, [], { env, encoding: 'utf8', timeout: delai(20000) });
  assert.notEqual(r.status, 0);
  assert.match(r.stderr, /^erreur au lancement de QUILVOR: \S/);
  assert.equal(r.stdout, '');
  fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
});

test('la fenêtre « main » montre la vraie page, 1440×900 centrée, minimum 1100×700', { skip: !disponible, timeout: delai(120000) }, async () => {
  const m = maisonTemporaire();
  const s = lancer(PROGRAMME, m.env);
  try {
    const fenetre = await attendreQue(() => fenetreDe(s.p.pid), 20000, 'fenêtre QUILVOR');
    const info = execFileSync('xwininfo', ['-id', fenetre], { encoding: 'utf8' });
    const val = (nom) => Number(new RegExp(`${nom}:\\s+(-?\\d+)`).exec(info)[1]);
    assert.equal(val('Width'), 1440);
    assert.equal(val('Height'), 900);
    const ecran = execFileSync('xdotool', ['getdisplaygeometry'], { encoding: 'utf8' }).trim().split(' ').map(Number);
    assert.equal(val('Absolute upper-left X'), Math.round((ecran[0] - 1440) / 2));
    assert.equal(val('Absolute upper-left Y'), Math.round((ecran[1] - 900) / 2));
    const indices = execFileSync('xprop', ['-id', fenetre, 'WM_NORMAL_HINTS', '_NET_WM_ICON', 'WM_NAME'], { encoding: 'utf8' });
    assert.match(indices, /minimum size: 1100 by 700/);
    for (const n of [16, 32, 48, 64]) assert.ok(indices.includes(`Icon (${n} x ${n})`), `icône ${n}`);
    assert.match(indices, /WM_NAME\(\w+\) = "QUILVOR"/);
    // A picture of the page for inspection, once it is drawn.
    fs.mkdirSync(SORTIES, { recursive: true });
    const image = path.join(SORTIES, 'page-reelle.png');
    await captureDessinee(fenetre, image, 60000);
    assert.ok(fs.statSync(image).size > 5000, 'capture de la page');
    // The web view keeps its data under EBWebView of the local-data folder.
    assert.ok(fs.statSync(path.join(m.donnees, 'EBWebView')).isDirectory());
    await fermerEtVerifier(s, fenetre);
  } finally {
    if (!s.fin) s.p.kill('SIGKILL');
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('le pont de la page de test : clé, refus, fichiers, boîtes, fenêtres, téléchargements, fermeture', { skip: !disponible, timeout: delai(120000) }, async () => {
  const m = maisonTemporaire();
  // A first launch of the test build only to learn its key.
  const premier = lancer(ESSAI, m.env);
  const cle1 = await attendreQue(() => premier.lignes.find((l) => l.startsWith('CLE\t')), 20000, 'clé du premier lancement');
  await attendreQue(() => premier.lignes.includes('FENETRE\tprete'), 20000, 'première fenêtre');
  premier.p.kill('SIGUSR1');
  const fin1 = await finDans(premier, 15000);
  assert.equal(fin1 && fin1.code, 0);
  const autre = cle1.split('\t')[1];
  assert.equal(autre.length, 20);

  // The keep-alive request sent while the page is left, when the port is free.
  let recu = null;
  const serveur = http.createServer((req, res) => {
    let corps = '';
    req.on('data', (d) => { corps += d; });
    req.on('end', () => { if (req.url === '/essai-fermeture') recu = corps; res.end(); });
  });
  const ecoute = await new Promise((r) => {
    serveur.once('error', () => r(false));
    serveur.listen(8741, '127.0.0.1', () => r(true));
  });

  fs.writeFileSync(path.join(m.telechargements, 'devis.txt'), 'devis existant');
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_PAGE: `essai-pont.html?autre=${encodeURIComponent(autre)}`, QUILVOR_ESSAI_BOITES: 'ok,ok,annuler,fermer' });
  try {
    await attendreQue(() => s.lignes.some((l) => l.startsWith('TITRE\tRESULTAT') || l.startsWith('TITRE\tECHEC')), 40000, 'résultats de la page de test');
    assert.ok(s.lignes.includes('TITRE\tRESULTAT'), s.lignes.join('\n'));
    const cle2 = s.lignes.find((l) => l.startsWith('CLE\t')).split('\t')[1];
    assert.notEqual(cle2, autre, 'deux lancements, deux clés');
    const R = JSON.parse(fs.readFileSync(path.join(m.donnees, 'essai-resultat.json'), 'utf8'));
    assert.equal(R.exception, undefined, R.exception);

    // The bridge objects and the page's policy.
    assert.equal(R.interne, true);
    assert.deepEqual(R.membres, ['app', 'dialog', 'fs', 'path', 'process', 'store', 'updater']);
    assert.equal(R.origine, 'quilvor://localhost');
    assert.equal(R.politique, fs.readFileSync(path.join(dist, 'csp.txt'), 'utf8').trim());
    const scriptSrc = R.politique.split('; ').find((d) => d.startsWith('script-src ')).split(' ').slice(1);
    assert.equal(scriptSrc.filter((x) => x === "'self'").length, 1);
    assert.equal(scriptSrc[0], "'self'");
    const scripts = ['config.js', 'boot.js', 'app.js', 'auth.js', 'erreurs.js', 'stockage.js', 'stockage-cloud.js', 'cache-bureau.js', 'ecrans.js'];
    const empreintes = scripts.map((f) => {
      const texte = fs.readFileSync(path.join(dist, f)).toString('latin1').replace(/\r\n/g, '\n');
      return `'sha256-${crypto.createHash('sha256').update(Buffer.from(texte, 'latin1')).digest('base64')}'`;
    }).sort();
    assert.deepEqual(scriptSrc.filter((x) => x.startsWith("'sha256-")), empreintes);
    assert.equal(R.politiqueScript, null, 'pas de politique sur un script');
    assert.equal(R.scriptEnLigne, false, 'script en ligne refusé');

    // Files.
    assert.equal(R.troisNiveaux, true);
    assert.ok(fs.statSync(path.join(m.donnees, 'niveau1/niveau2/niveau3')).isDirectory());
    assert.equal(R.allerRetour, true);
    assert.deepEqual(R.liste, [{ name: 'accentué.json', isDirectory: false, isFile: true, isSymlink: false }]);
    assert.equal(R.existePas, false);
    for (const k of ['lireManquant', 'supprimerManquant', 'listerManquant', 'ecrireSansDossier']) assert.equal(R[k].ok, false, k);
    assert.equal(R.supprime, true);
    assert.equal(R.racineListee, true);
    for (const [k, v] of Object.entries(R.ebwebview)) {
      assert.equal(v.ok, false, `EBWebView : ${k}`);
      assert.match(v.message, /^chemin refusé/);
    }
    for (const [k, v] of Object.entries(R.horsPortee)) assert.equal(v.ok, false, k);
    assert.ok(fs.statSync(path.join(m.donnees, 'EBWebView')).isDirectory(), 'EBWebView toujours là');

    // Keys and commands.
    for (const k of ['sansCle', 'autreCle', 'cleFausse']) {
      assert.equal(R[k].statut, 401, k);
      assert.match(R[k].texte, /clé d'invocation absente ou invalide/);
    }
    assert.equal(R.sansCleRienCree, true);
    assert.match(R.inconnue.message, /« window\/close » n'est pas permise à la fenêtre « main »/);
    assert.equal(R.inconnueFs.ok, false);
    assert.match(R.store.message, /pas pris en charge/);
    assert.match(R.dialogueFichier.message, /pas prises en charge/);
    // The local profile's feed is plain http: the updater refuses it.
    assert.deepEqual(R.miseAJour, { ok: false, message: 'The configured updater endpoint must use a secure protocol like `https`.' });
    assert.equal(R.version, fs.readFileSync(path.join(racine, 'VERSION'), 'utf8').trim());

    // Boxes: modal, titled QUILVOR, over the main window; the script waited.
    const boites = s.lignes.filter((l) => l.startsWith('BOITE\t')).map((l) => l.split('\t'));
    assert.deepEqual(boites.map((b) => b.slice(1, 5)), [
      ['alert', 'QUILVOR', 'modale', 'liee'], ['confirm', 'QUILVOR', 'modale', 'liee'],
      ['confirm', 'QUILVOR', 'modale', 'liee'], ['confirm', 'QUILVOR', 'modale', 'liee']]);
    assert.equal(boites[0][5], 'Premier message\\nsur deux lignes');
    assert.deepEqual(R.confirmations, [true, false, false], 'OK, Annuler, fermeture de la boîte');
    assert.ok(R.attente >= 900, `le script a attendu les boîtes (${R.attente} ms)`);
    assert.deepEqual(R.ordre, ['après alert'], 'rien d’autre n’a tourné pendant la boîte');

    // Downloads.
    const dl = (n) => path.join(m.telechargements, n);
    await attendreQue(() => fs.existsSync(dl('devis (2).txt')) && fs.existsSync(dl('évasion.txt')) &&
      fs.readFileSync(dl('devis (2).txt'), 'utf8') === 'nouveau devis', 15000, 'téléchargements', s);
    assert.equal(fs.readFileSync(dl('devis.txt'), 'utf8'), 'devis existant');
    assert.equal(fs.readFileSync(dl('évasion.txt'), 'utf8'), 'évasion');
    assert.ok(!fs.existsSync(path.join(m.racine, 'évasion.txt')));

    // New windows, by real clicks: http/https to the system browser only.
    const fenetre = await attendreQue(() => fenetreDe(s.p.pid), 10000, 'fenêtre de test');
    // On a loaded machine a click sent through the X server may never reach
    // the page (seen on the first one, the page alive meanwhile): a click
    // the page has not told after a long wait is sent again, at most twice.
    // One merely late would be told twice, and the openings below counted twice.
    for (const [x, id] of [[140, 'lienBlank'], [440, 'ouvrirHttps'], [740, 'ouvrirFichier'], [1040, 'lienLocal']]) {
      const avant = s.lignes.length;
      const vu = () => s.lignes.slice(avant).includes(`TITRE\tCLIC ${id}`);
      for (let essai = 1; ; essai++) {
        execFileSync('xdotool', ['mousemove', '--window', fenetre, String(x), '50', 'click', '1']);
        try {
          await attendreQue(vu, 10000, `clic sur ${id}`, s);
          break;
        } catch (e) {
          if (essai === 3) throw e;
          console.log(`# clic sur ${id} non reçu, envoyé de nouveau (${essai + 1}/3)`);
        }
      }
    }
    // The two allowed openings, then two heartbeats of the page after the
    // last click: the view stayed where it was.
    await attendreQue(() => s.lignes.filter((l) => l.startsWith('NAVIGATEUR\t')).length >= 2, 10000, 'navigateur du système', s);
    const dernierClic = s.lignes.lastIndexOf('TITRE\tCLIC lienLocal');
    await attendreQue(() => s.lignes.slice(dernierClic).filter((l) => l.startsWith('TITRE\tVIVANT ')).length >= 2, 10000,
      'page vivante après les clics', s);
    const navigateur = s.lignes.filter((l) => l.startsWith('NAVIGATEUR\t')).map((l) => l.split('\t')[1]);
    assert.deepEqual(navigateur, ['http://exemple.fr/lien', 'https://exemple.fr/fournisseur?ref=1']);
    const dernier = s.lignes.filter((l) => l.startsWith('TITRE\t')).pop();
    assert.match(dernier, /^TITRE\tVIVANT quilvor:\/\/localhost\/essai-pont\.html\?/, 'la vue reste sur l’origine locale');

    await fermerEtVerifier(s, fenetre);
    if (ecoute) assert.equal(recu, 'fermeture', 'requête keep-alive envoyée en quittant la page');
  } finally {
    if (!s.fin) s.p.kill('SIGKILL');
    serveur.close();
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});
