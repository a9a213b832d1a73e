// The updater end to end under Xvfb: the test build reads a release feed
// from a local HTTPS server whose test certificate authority it trusts
// through its test setting (verification stays on), checks the installer's
// minisign signature (keys and signatures made here with minisign), and
// either refuses with the updater's message, nothing written or started,
// or installs the release into a temporary HOME and ends with status 0.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, finDans, delai, processusDe } from '../support/coquille-processus.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const PROGRAMME = path.join(build, 'native/desktop/quilvor');
const CODE = path.join(build, 'native/desktop/quilvor-installateur');
const outils = (c) => spawnSync('sh', ['-c', `command -v ${c}`]).status === 0;
const disponible = fs.existsSync(ESSAI) && fs.existsSync(CODE) && !!process.env.DISPLAY && outils('minisign') && outils('openssl');

function preparer() {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-maj-essai-'));
  const sh = (c) => execFileSync('sh', ['-c', c], { cwd: d, stdio: 'pipe' });
  // A test authority and the server's certificate for 127.0.0.1.
  sh('openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Autorite essai QUILVOR" -keyout ac.key -out ac.pem');
  sh('openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout serveur.key -out serveur.csr');
  fs.writeFileSync(path.join(d, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1,DNS:localhost\n');
  sh('openssl x509 -req -in serveur.csr -CA ac.pem -CAkey ac.key -CAcreateserial -days 2 -extfile ext.cnf -out serveur.pem');
  for (const k of ['bonne', 'autre']) sh(`minisign -G -W -p ${k}.pub -s ${k}.key`);
  // The installer: the installer's code carrying the program.
  execFileSync(process.execPath, [path.join(racine, 'tools/installateur.mjs'), CODE, PROGRAMME,
    path.join(racine, 'desktop/assets/fr.velmark.quilvor.desktop'), path.join(build, 'native/desktop/icones'), path.join(d, 'installateur')]);
  const signer = (fichier, cle, commentaire = 'QUILVOR 1.1.10 linux-x86_64') => {
    sh(`rm -f ${fichier}.minisig && minisign -S -s ${cle}.key -t "${commentaire}" -m ${fichier}`);
    return fs.readFileSync(path.join(d, `${fichier}.minisig`)).toString('base64');
  };
  fs.writeFileSync(path.join(d, 'autre-fichier'), 'un autre fichier');
  return {
    d, signer,
    cle: fs.readFileSync(path.join(d, 'bonne.pub')).toString('base64'),
    installateur: fs.readFileSync(path.join(d, 'installateur')),
  };
}

// A server whose answers to the feed are taken in order from `flux`
// (functions of the request and the answer); /releases/installateur serves
// `installateur()`.
async function serveur(p, flux, installateur) {
  const s = https.createServer({ key: fs.readFileSync(path.join(p.d, 'serveur.key')), cert: fs.readFileSync(path.join(p.d, 'serveur.pem')) }, (req, res) => {
    if (req.url === '/releases/latest.json') return (flux.shift() || ((q, r) => { r.statusCode = 404; r.end(); }))(req, res);
    if (req.url.startsWith('/releases/installateur')) return installateur(req, res);
    res.statusCode = 404;
    res.end();
  });
  await new Promise((r) => s.listen(0, '127.0.0.1', r));
  s.base = `https://127.0.0.1:${s.address().port}/releases`;
  return s;
}

const json = (objet) => (req, res) => { res.setHeader('Content-Type', 'application/json'); res.end(typeof objet === 'string' ? objet : JSON.stringify(objet)); };
const feed = (base, version, signature, nom = 'installateur') => ({
  version, notes: 'Corrections', pub_date: '2026-12-01T10:00:00Z',
  platforms: { 'linux-x86_64': { url: `${base}/${nom}`, signature } },
});

function maison() {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-maj-maison-'));
  for (const d of ['data', 'config', 'cache']) fs.mkdirSync(path.join(m, d));
  return { racine: m, env: { ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache`, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/quilvor-essai' } };
}

const issues = (s) => {
  const l = s.lignes.filter((x) => x.startsWith('TITRE\tMAJ ')).pop();
  return l ? JSON.parse(l.slice('TITRE\tMAJ '.length)) : null;
};

test('mises à jour refusées : flux illisible, version non sémantique, redirection http, téléchargement tronqué, signature d’un autre fichier, autre clé, ancienne version signée rejouée, version non plus récente', { skip: !disponible, timeout: delai(120000) }, async () => {
  const p = preparer();
  const sigBonne = p.signer('installateur', 'bonne');
  const sigAutreCle = p.signer('installateur', 'autre');
  const sigAutreFichier = p.signer('autre-fichier', 'bonne');
  // A genuine signature of release 1.1.8, announced as 1.1.10.
  const sigAncienne = p.signer('installateur', 'bonne', 'QUILVOR 1.1.8 linux-x86_64');
  let base;
  const flux = [
    json('<html>pas du JSON</html>'),
    json({ version: '1.2', platforms: {} }),
    (req, res) => { res.statusCode = 302; res.setHeader('Location', 'http://127.0.0.1:9/releases/latest.json'); res.end(); },
    (req, res) => json(feed(base, '1.1.10', sigBonne, 'installateur-tronque'))(req, res),
    (req, res) => json(feed(base, '1.1.10', sigAutreFichier))(req, res),
    (req, res) => json(feed(base, '1.1.10', sigAutreCle))(req, res),
    (req, res) => json(feed(base, '1.1.10', sigAncienne))(req, res),
    (req, res) => json(feed(base, '1.1.9', sigBonne))(req, res),
  ];
  const srv = await serveur(p, flux, (req, res) => {
    if (req.url.endsWith('-tronque')) {
      // Announces the whole installer, sends half of it, then cuts.
      res.writeHead(200, { 'Content-Length': p.installateur.length });
      res.write(p.installateur.subarray(0, p.installateur.length >> 1));
      setTimeout(() => res.socket.destroy(), 50);
      return;
    }
    res.end(p.installateur);
  });
  base = srv.base;
  const m = maison();
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_PAGE: `essai-simple.html?action=maj&n=${flux.length}`,
    QUILVOR_ESSAI_MAJ_FLUX: `${base}/latest.json`, QUILVOR_ESSAI_MAJ_CLE: p.cle, QUILVOR_ESSAI_MAJ_AUTORITE: path.join(p.d, 'ac.pem') });
  try {
    const r = await attendreQue(() => issues(s), 60000, 'vérifications', s);
    assert.equal(r.length, 8);
    const illisible = 'Could not fetch a valid release JSON from the remote';
    assert.deepEqual(r[0], { verification: illisible });
    assert.deepEqual(r[1], { verification: illisible });
    assert.deepEqual(r[2], { verification: illisible });
    assert.equal(r[3].version, '1.1.10');
    assert.equal(r[3].echec, "l'installateur n'a pas pu être téléchargé (connexion interrompue avant la fin)");
    assert.deepEqual(r[4], { version: '1.1.10', echec: 'The signature verification failed' });
    assert.deepEqual(r[5], { version: '1.1.10', echec: 'The signature was created with a different key than the one provided' });
    assert.deepEqual(r[6], { version: '1.1.10', echec: 'The signature\'s trusted comment does not name the announced version and platform' });
    assert.deepEqual(r[7], { maj: null });
    assert.equal(s.fin, null, 'le programme tourne toujours');
    assert.ok(!fs.existsSync(path.join(m.racine, '.local')), 'rien d’installé');
    const temporaires = fs.readdirSync(os.tmpdir()).filter((n) => n.startsWith('quilvor-maj-') && !n.startsWith('quilvor-maj-essai-') && !n.startsWith('quilvor-maj-maison-'));
    for (const t of temporaires) assert.ok(fs.statSync(path.join(os.tmpdir(), t)).mtimeMs < Date.now() - 120000, `dossier d’installation ${t} créé pour un refus`);
  } finally {
    s.p.kill('SIGUSR1');
    await finDans(s, 10000);
    if (!s.fin) s.p.kill('SIGKILL');
    srv.close();
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
    fs.rmSync(p.d, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('une version 1.1.10 signée de la bonne clé est installée pour l’utilisateur, démarre, le programme sort avec 0 et l’installateur ne laisse pas de copie', { skip: !disponible, timeout: delai(120000) }, async () => {
  const p = preparer();
  const sig = p.signer('installateur', 'bonne');
  let base;
  const srv = await serveur(p, [(req, res) => json(feed(base, '1.1.10', sig))(req, res)], (req, res) => res.end(p.installateur));
  base = srv.base;
  const m = maison();
  const temporaire = path.join(m.racine, 'tmp');
  fs.mkdirSync(temporaire);
  const s = lancer(ESSAI, { ...m.env, TMPDIR: temporaire, QUILVOR_ESSAI_PAGE: 'essai-simple.html?action=maj&n=1',
    QUILVOR_ESSAI_MAJ_FLUX: `${base}/latest.json`, QUILVOR_ESSAI_MAJ_CLE: p.cle, QUILVOR_ESSAI_MAJ_AUTORITE: path.join(p.d, 'ac.pem') });
  const installe = path.join(m.racine, '.local/bin/quilvor');
  let nouveau = null;
  try {
    const fin = await finDans(s, 60000);
    assert.ok(fin, 'le programme se termine après avoir lancé l’installateur');
    assert.equal(fin.code, 0, s.erreurs);
    assert.equal(issues(s), null, 'la page n’a reçu aucune réponse');
    // The installer has put the program, its entry and its icons in place…
    await attendreQue(() => fs.existsSync(path.join(m.racine, 'data/icons/hicolor/256x256/apps/fr.velmark.quilvor.png')), 15000, 'fichiers installés');
    assert.ok(fs.readFileSync(installe).equals(fs.readFileSync(PROGRAMME)));
    assert.equal(fs.statSync(installe).mode & 0o777, 0o755);
    const entree = fs.readFileSync(path.join(m.racine, 'data/applications/fr.velmark.quilvor.desktop'), 'utf8');
    assert.match(entree, new RegExp(`^Exec="${installe.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}"$`, 'm'));
    // …and started the new version once the old one had ended.
    nouveau = await attendreQue(() => {
      return processusDe(installe, m.racine)[0];
    }, 20000, 'nouvelle version démarrée');
    const fenetre = await attendreQue(() => spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(nouveau), '--name', '^QUILVOR$'], { encoding: 'utf8' }).stdout.trim(), 20000, 'fenêtre de la nouvelle version');
    assert.ok(fenetre);
    // The installer removed its copy and the updater's private folder.
    assert.deepEqual(fs.readdirSync(temporaire).filter((n) => n.startsWith('quilvor-maj-')), []);
  } finally {
    if (!s.fin) s.p.kill('SIGKILL');
    if (nouveau) {
      try { process.kill(nouveau, 'SIGTERM'); } catch { /* already gone */ }
      const vivant = () => { try { process.kill(nouveau, 0); return true; } catch { return false; } };
      await attendreQue(() => !vivant(), 10000, 'nouvelle version arrêtée').catch(() => process.kill(nouveau, 'SIGKILL'));
    }
    srv.close();
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
    fs.rmSync(p.d, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('installation qui échoue : le programme en place redémarre et dit pourquoi dans une boîte, la copie temporaire est ôtée', { skip: !disponible, timeout: delai(120000) }, async () => {
  const p = preparer();
  const sig = p.signer('installateur', 'bonne');
  let base;
  const srv = await serveur(p, [(req, res) => json(feed(base, '1.1.10', sig))(req, res)], (req, res) => res.end(p.installateur));
  base = srv.base;
  const m = maison();
  const temporaire = path.join(m.racine, 'tmp');
  fs.mkdirSync(temporaire);
  // The program's place is taken by a folder: the installer cannot put the
  // new version there.
  const installe = path.join(m.racine, '.local/bin/quilvor');
  fs.mkdirSync(path.join(installe, 'occupe'), { recursive: true });
  const journal = path.join(m.racine, 'data', 'fr.velmark.quilvor', 'logs', 'mise-a-jour.log');
  const s = lancer(ESSAI, { ...m.env, TMPDIR: temporaire, QUILVOR_ESSAI_BOITES: 'ok', QUILVOR_ESSAI_PAGE: 'essai-simple.html?action=maj&n=1',
    QUILVOR_ESSAI_MAJ_FLUX: `${base}/latest.json`, QUILVOR_ESSAI_MAJ_CLE: p.cle, QUILVOR_ESSAI_MAJ_AUTORITE: path.join(p.d, 'ac.pem') });
  let relance = null;
  try {
    const fin = await finDans(s, 60000);
    assert.ok(fin, 'le programme se termine après avoir lancé l’installateur');
    assert.equal(fin.code, 0, s.erreurs);
    // The old program (this test build) is started again and shows the
    // installer's reason in a native box; its output joins the installer's
    // in the updates' journal.
    const lire = () => (fs.existsSync(journal) ? fs.readFileSync(journal, 'utf8') : '');
    const boite = await attendreQue(() => lire().split('\n').find((l) => l.startsWith('BOITE\t')), 45000, `boîte de l’échec\n${lire()}`);
    const [, genre, titre, modale, liee, texte] = boite.split('\t');
    assert.deepEqual([genre, titre, modale, liee], ['alert', 'QUILVOR', 'modale', 'liee']);
    assert.match(texte, /^La mise à jour de QUILVOR n'a pas pu être installée : .*\.local\/bin\/quilvor : un dossier porte déjà ce nom\./);
    assert.match(lire(), /installation de QUILVOR impossible : .*\.local\/bin\/quilvor : un dossier porte déjà ce nom/);
    relance = await attendreQue(() => {
      return processusDe(ESSAI, m.racine).find((x) => x !== s.p.pid);
    }, 10000, 'programme redémarré');
    // Nothing of the update is left in the temporary folder.
    assert.deepEqual(fs.readdirSync(temporaire).filter((n) => n.startsWith('quilvor-maj-')), []);
    assert.ok(fs.statSync(installe).isDirectory(), 'rien n’a remplacé ce qui était en place');
  } finally {
    if (!s.fin) s.p.kill('SIGKILL');
    if (relance) {
      try { process.kill(relance, 'SIGTERM'); } catch { /* already gone */ }
      await attendreQue(() => { try { process.kill(relance, 0); return false; } catch { return true; } }, 10000, 'fin du programme redémarré').catch(() => {
        try { process.kill(relance, 'SIGKILL'); } catch { /* gone */ }
      });
    }
    srv.close();
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
    fs.rmSync(p.d, { recursive: true, force: true, maxRetries: 10 });
  }
});
