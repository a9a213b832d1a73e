// The user's side of the update acceptance, run by mise-a-jour.sh inside
// its private namespace under Xvfb. Each step is checked from outside the
// program: files under the temporary HOME's XDG folders, the processes and
// their windows, the requests the HTTPS front saw, the company service's
// records, and screenshots in tests/out/acceptance/.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { promisify } from 'node:util';
import { attendre, lancer } from '../support/coquille-processus.mjs';
import { demarrerService } from '../support/service-local.mjs';
import { api, creerCompte, documentDevis, ecrireDevis, CLE_JETONS, MOT_DE_PASSE } from '../browser/loader/outils.mjs';

const executer = promisify(execFile);
const T = process.env.QV_ACCEPTATION;
const N = process.env.QV_VERSION_N;
const N1 = process.env.QV_VERSION_N1;
const PORT_FRONT = Number(process.env.QV_PORT_FRONT);
const racine = process.env.QV_RACINE;
const SORTIES = path.join(racine, 'tests/out/acceptance');
const PROFIL = JSON.parse(fs.readFileSync(path.join(racine, 'deploy/local.json'), 'utf8'));
const ID_DEVIS = crypto.randomUUID();
const EMAIL = 'chef@batisud.fr';
const ADRESSE_CLIENT = '12 rue des Tuiliers, 69003 Lyon';

// Where the page draws what the user clicks, from the window's top left
// corner (a 1440×900 window): the list's first row, the client's address,
// the editor's "Fichier" menu and its "Enregistrer" entry; and a point of
// the editor's navy top bar (white above the list).
const POSITIONS = {
  barreEditeur: [700, 20],
  adresseClient: [476, 411],
  menuFichier: [285, 217],
  enregistrer: [380, 296],
};

let numero = 0;
function etape(texte) {
  numero += 1;
  console.log(`-- ${numero}. ${texte}`);
}
const ok = (texte) => console.log(`   ok : ${texte}`);

const sha = (f) => crypto.createHash('sha256').update(fs.readFileSync(f)).digest('hex');
async function capture(nom) {
  const f = path.join(SORTIES, `${nom}.png`);
  await executer('import', ['-window', 'root', f]);
  console.log(`   capture : tests/out/acceptance/${nom}.png`);
  return f;
}
const xdotool = async (...a) => (await executer('xdotool', a)).stdout.trim();
async function fenetres(pid) {
  try {
    return (await xdotool('search', '--onlyvisible', '--pid', String(pid), '--name', '^QUILVOR$')).split('\n').filter(Boolean);
  } catch { return []; }  // none yet: xdotool ends with status 1
}
async function geometrie(id) {
  const g = Object.fromEntries((await xdotool('getwindowgeometry', '--shell', id)).split('\n').map((l) => l.split('=')));
  return { x: Number(g.X), y: Number(g.Y), l: Number(g.WIDTH), h: Number(g.HEIGHT) };
}
async function cliquer(g, [x, y]) {
  await xdotool('mousemove', String(g.x + x), String(g.y + y), 'click', '1');
  await attendre(400);
}
// The number of colours in a window's image: a page drawn with text has
// hundreds, a window still blank a handful.
async function couleurs(id) {
  const { stdout } = await executer('sh', ['-c', `import -window ${id} png:- | identify -format %k -`]);
  return Number(stdout.trim());
}
async function pageDessinee(id, quoi) {
  let avant = -1;
  const fin = Date.now() + 60000;
  for (;;) {
    const n = await couleurs(id);
    if (n > 150 && n === avant) return n;
    avant = n;
    if (Date.now() > fin) throw new Error(`délai dépassé : ${quoi} (${n} couleurs)`);
    await attendre(700);
  }
}
// The colour of one point of a window, as [r, g, b] from 0 to 255.
async function couleurEn(id, [x, y]) {
  const { stdout } = await executer('sh', ['-c', `import -window ${id} -crop 1x1+${x}+${y} +repage -depth 8 txt:-`]);
  const m = /\((\d+),(\d+),(\d+)/.exec(stdout.split('\n')[1] || '');
  return m ? m.slice(1, 4).map(Number) : null;
}
const fonce = (c) => !!c && c[0] + c[1] + c[2] < 250;
// The first run of dark points down one column of a window, from y0: where
// the list's dark table head stands, whatever the rows above it measure.
async function bandeSombre(id, x, y0, hauteur) {
  const { stdout } = await executer('sh', ['-c', `import -window ${id} -crop 1x${hauteur}+${x}+${y0} +repage -depth 8 txt:-`]);
  let haut = null;
  for (const l of stdout.split('\n').slice(1)) {
    const m = /^0,(\d+):\s*\((\d+),(\d+),(\d+)/.exec(l);
    if (!m) continue;
    const y = y0 + Number(m[1]);
    const sombre = fonce(m.slice(2, 5).map(Number));
    if (sombre && haut === null) haut = y;
    if (!sombre && haut !== null) return { haut, bas: y };
  }
  return null;
}
async function attendreAsync(cond, ms, quoi) {
  const fin = Date.now() + ms;
  for (;;) {
    const v = await cond();
    if (v) return v;
    if (Date.now() > fin) throw new Error(`délai dépassé : ${quoi}`);
    await attendre(200);
  }
}
// The files of a folder, by relative path, with their digest.
function inventaire(d, base = d, r = {}) {
  if (!fs.existsSync(d)) return r;
  for (const e of fs.readdirSync(d, { withFileTypes: true })) {
    const f = path.join(d, e.name);
    if (e.isDirectory()) inventaire(f, base, r);
    else r[path.relative(base, f)] = sha(f);
  }
  return r;
}
// The keys of the page's local storage in the web view's data folder.
async function clesStockageLocal(donnees) {
  const dossier = path.join(donnees, 'EBWebView/localstorage');
  const f = fs.existsSync(dossier) && fs.readdirSync(dossier).find((n) => n.endsWith('.localstorage'));
  if (!f) return [];
  const { stdout } = await executer('python3', ['-c',
    'import sqlite3,sys\nc=sqlite3.connect("file:"+sys.argv[1]+"?mode=ro",uri=True)\nprint("\\n".join(k for (k,) in c.execute("select key from ItemTable")))',
    path.join(dossier, f)]);
  return stdout.split('\n').filter(Boolean);
}

// ---- the machine: the company service and its HTTPS front

const journalFront = [];
function demarrerFront() {
  const front = https.createServer({
    key: fs.readFileSync(path.join(T, 'serveur.key')), cert: fs.readFileSync(path.join(T, 'serveur.pem')),
  }, (req, res) => {
    const amont = http.request({
      host: '127.0.0.1', port: PROFIL.service.port, path: req.url, method: req.method,
      headers: { ...req.headers, host: `127.0.0.1:${PROFIL.service.port}` },
    }, (r) => {
      journalFront.push({ t: Date.now(), ligne: `${req.method} ${req.url} ${r.statusCode}` });
      res.writeHead(r.statusCode, r.headers);
      r.pipe(res);
    });
    amont.on('error', () => { res.statusCode = 502; res.end(); });
    req.pipe(amont);
  });
  return new Promise((r) => front.listen(PORT_FRONT, '127.0.0.1', () => r(front)));
}
const vuParLeFront = (motif, depuis = 0) => journalFront.filter((e) => e.t >= depuis && motif.test(e.ligne));

const HOME = path.join(T, 'utilisateur');
const XDG = { data: path.join(HOME, '.local/share'), config: path.join(HOME, '.config'), cache: path.join(HOME, '.cache') };
const PROGRAMME = path.join(HOME, '.local/bin/quilvor');
const ENTREE = path.join(XDG.data, 'applications/fr.velmark.quilvor.desktop');
const DONNEES = path.join(XDG.data, 'fr.velmark.quilvor');
const CACHE = path.join(DONNEES, 'cache');
const ENV = {
  PATH: process.env.PATH, DISPLAY: process.env.DISPLAY, XAUTHORITY: process.env.XAUTHORITY, LANG: 'C.UTF-8',
  HOME, USER: 'root', XDG_DATA_HOME: XDG.data, XDG_CONFIG_HOME: XDG.config, XDG_CACHE_HOME: XDG.cache,
  XDG_DOWNLOAD_DIR: path.join(HOME, 'Téléchargements'), TMPDIR: path.join(T, 'tmp'),
  DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/quilvor-acceptation',
};
const programmePublie = (v) => path.join(process.env.QV_CONSTRUCTION, `publication-${v}`, 'desktop/quilvor');

// Starts the program as the desktop entry says, and waits for its window.
async function demarrerDepuisEntree() {
  const exec = /^Exec="([^"]+)"$/m.exec(fs.readFileSync(ENTREE, 'utf8'));
  assert.ok(exec, 'ligne Exec de l’entrée');
  const s = lancer(exec[1], ENV);
  const id = await attendreAsync(async () => (await fenetres(s.p.pid))[0], 30000, 'fenêtre « QUILVOR »');
  return { s, id, g: await geometrie(id) };
}
async function fermer(p) {
  await executer('python3', [path.join(racine, 'tests/shell/outils/fermer-fenetre.py'), p.id]);
  const fin = await Promise.race([p.s.fini, attendre(20000).then(() => null)]);
  assert.ok(fin, 'le programme se ferme');
  assert.equal(fin.code, 0, p.s.erreurs.slice(-2000));
}

async function principal() {
  fs.rmSync(SORTIES, { recursive: true, force: true });
  fs.mkdirSync(SORTIES, { recursive: true });
  for (const d of [HOME, ENV.TMPDIR, ENV.XDG_DOWNLOAD_DIR]) fs.mkdirSync(d, { recursive: true });

  etape(`service local (port ${PROFIL.service.port} du profil) publiant ${T}/publications sous /releases/, derrière un frontal HTTPS`);
  const service = await demarrerService({ port: PROFIL.service.port, publications: path.join(T, 'publications') });
  const front = await demarrerFront();
  const fluxUrl = `https://127.0.0.1:${PORT_FRONT}/releases/latest.json`;
  // curl with the system's store only: the test authority is trusted inside this run.
  const flux = JSON.parse((await executer('curl', ['-fsS', fluxUrl])).stdout);
  assert.equal(flux.version, N);
  ok(`${fluxUrl} lu avec le magasin du système : version ${flux.version}`);

  try {
    etape('compte et devis de la société sur le service');
    const compte = await creerCompte(service, { email: EMAIL, nom: 'Chef', societe: 'Bâti Sud' });
    await ecrireDevis(service, compte.jetons, ID_DEVIS, documentDevis({ client: 'Client Acceptation', objet: 'Réfection toiture' }));
    ok(`${EMAIL}, société « Bâti Sud », devis ${ID_DEVIS}`);

    etape(`téléchargement et installation de la version ${N} par un nouvel utilisateur`);
    const installateur = path.join(ENV.XDG_DOWNLOAD_DIR, path.basename(flux.platforms['linux-x86_64'].url));
    await executer('curl', ['-fsS', '-o', installateur, flux.platforms['linux-x86_64'].url]);
    fs.chmodSync(installateur, 0o755);
    const inst = await executer(installateur, [], { env: ENV });
    assert.ok(fs.readFileSync(PROGRAMME).equals(fs.readFileSync(programmePublie(N))), 'programme installé = version N');
    assert.equal(fs.statSync(PROGRAMME).mode & 0o777, 0o755);
    assert.match(fs.readFileSync(ENTREE, 'utf8'), new RegExp(`^Exec="${PROGRAMME}"$`, 'm'));
    const icones = [16, 24, 32, 48, 64, 256].filter((n) => fs.existsSync(path.join(XDG.data, `icons/hicolor/${n}x${n}/apps/fr.velmark.quilvor.png`)));
    assert.equal(icones.length, 6);
    ok(`${inst.stderr.trim().split('\n').length} fichiers : ~/.local/bin/quilvor (0755, identique au programme ${N} publié), ` +
      `~/.local/share/applications/fr.velmark.quilvor.desktop (Exec="${PROGRAMME}"), icônes ${icones.join(', ')} px`);

    etape(`démarrage de ${N} depuis son entrée de bureau, écran de connexion`);
    let p = await demarrerDepuisEntree();
    await pageDessinee(p.id, 'écran de connexion');
    await capture('1-connexion');
    ok(`fenêtre ${p.g.l}×${p.g.h}, processus ${p.s.p.pid}`);

    etape('connexion (clavier : e-mail, tabulation, mot de passe, Entrée)');
    await xdotool('windowfocus', '--sync', p.id);
    await xdotool('type', '--delay', '25', EMAIL);
    await xdotool('key', 'Tab');
    await xdotool('type', '--delay', '25', MOT_DE_PASSE);
    await xdotool('key', 'Return');
    const pointeur = await attendreAsync(() => fs.existsSync(path.join(CACHE, 'session.json')) &&
      JSON.parse(fs.readFileSync(path.join(CACHE, 'session.json'), 'utf8')), 30000, 'session dans les données locales');
    const org = pointeur.orgId;
    await attendreAsync(() => fs.existsSync(path.join(CACHE, org, 'index.json')), 30000, 'liste des devis dans les données locales');
    const verif = await attendreAsync(() => vuParLeFront(/^GET \/releases\/latest\.json 200$/).length >= 2, 30000, 'vérification de mise à jour après connexion');
    assert.ok(verif);
    await pageDessinee(p.id, 'liste des devis');
    await attendre(1000);
    await capture('2-liste');
    assert.equal((await fenetres(p.s.p.pid)).length, 1, 'aucune question : la version publiée est celle qui tourne');
    ok(`session de ${pointeur.email} (société ${org}) dans ~/.local/share/fr.velmark.quilvor/cache ; la vérification de mise à jour n’offre rien (${N} publiée)`);

    etape('ouverture du devis, adresse du client saisie, Fichier › Enregistrer');
    assert.ok(!fonce(await couleurEn(p.id, POSITIONS.barreEditeur)), 'la liste est à l’écran');
    // The first row sits right under the table's dark head.
    const tete = await bandeSombre(p.id, 380, 60, 500);
    assert.ok(tete, 'tête du tableau des devis à l’écran');
    await cliquer(p.g, [380, tete.bas + 14]);
    await attendreAsync(async () => fonce(await couleurEn(p.id, POSITIONS.barreEditeur)), 60000, 'éditeur ouvert');
    await pageDessinee(p.id, 'éditeur');
    await attendre(1000);
    await cliquer(p.g, POSITIONS.adresseClient);
    await xdotool('type', '--delay', '25', ADRESSE_CLIENT);
    await cliquer(p.g, POSITIONS.menuFichier);
    await cliquer(p.g, POSITIONS.enregistrer);
    const enregistre = await attendreAsync(async () => {
      const r = await api(service, compte.jetons, 'GET', '/projets/' + ID_DEVIS);
      return r.status === 200 && r.corps?.data?.clientAdresse === ADRESSE_CLIENT && r.corps;
    }, 30000, 'devis enregistré sur le service avec l’adresse saisie');
    const copieDevis = path.join(CACHE, org, 'projets', `${ID_DEVIS}.json`);
    await attendreAsync(() => fs.existsSync(copieDevis) && fs.readFileSync(copieDevis, 'utf8').includes(ADRESSE_CLIENT), 10000, 'copie locale du devis enregistré');
    await capture('3-devis-enregistre');
    ok(`service : version ${enregistre.version}, numéro « ${enregistre.data.devisNumero} », adresse « ${enregistre.data.clientAdresse} » ; copie hors ligne à jour`);

    etape(`fermeture de ${N} (bouton de fermeture de la fenêtre)`);
    await fermer(p);
    const avant = inventaire(CACHE);
    const cles = await clesStockageLocal(DONNEES);
    assert.ok(cles.includes(CLE_JETONS), `jetons de session dans le stockage local de la page (${cles.join(', ')})`);
    assert.ok(avant[`${org}/reglages/index.json`], 'réglages de la société dans les données locales');
    const datePointeur = pointeur.date;
    ok(`statut 0 ; données locales : ${Object.keys(avant).length} fichiers (${Object.keys(avant).sort().join(', ')}) ; stockage local de la page : ${cles.length} clés dont ${CLE_JETONS}`);

    etape(`publication de ${N1} (installateur, signature et latest.json copiés dans le dossier servi)`);
    const suivante = path.join(T, 'suivante');
    for (const f of fs.readdirSync(suivante).filter((n) => n !== 'latest.json')) fs.copyFileSync(path.join(suivante, f), path.join(T, 'publications', f));
    fs.copyFileSync(path.join(suivante, 'latest.json'), path.join(T, 'publications', 'latest.json'));
    assert.equal(JSON.parse((await executer('curl', ['-fsS', fluxUrl])).stdout).version, N1);
    ok(`${fluxUrl} : version ${N1}`);

    etape(`${N} redémarrée : la session revient sans connexion et la mise à jour ${N1} est proposée`);
    const debutN = Date.now();
    p = await demarrerDepuisEntree();
    const boite = await attendreAsync(async () => (await fenetres(p.s.p.pid)).find((w) => w !== p.id), 60000, 'question de mise à jour');
    const gb = await geometrie(boite);
    await attendre(800);
    await capture('4-question');
    ok(`boîte ${gb.l}×${gb.h} au-dessus de la fenêtre (texte vu sur la capture) ; flux lu : ${vuParLeFront(/latest\.json/, debutN).length} fois`);

    etape('OK : téléchargement, vérification, installation, redémarrage');
    const debutMaj = Date.now();
    await cliquer({ x: gb.x, y: gb.y }, [Math.round(gb.l * 3 / 4), gb.h - 18]);
    const fin = await Promise.race([p.s.fini, attendre(60000).then(() => null)]);
    assert.ok(fin, `${N} se termine après avoir lancé l’installateur`);
    assert.equal(fin.code, 0, p.s.erreurs.slice(-2000));
    const telecharge = vuParLeFront(new RegExp(`^GET /releases/quilvor-${N1.replace(/\./g, '\\.')}-linux-x86_64 200$`), debutMaj);
    assert.equal(telecharge.length, 1, 'installateur téléchargé une fois par le frontal HTTPS');
    await attendreAsync(() => fs.readFileSync(PROGRAMME).equals(fs.readFileSync(programmePublie(N1))), 20000, `programme ${N1} installé`);
    assert.match(fs.readFileSync(ENTREE, 'utf8'), new RegExp(`^Exec="${PROGRAMME}"$`, 'm'));
    const nouveau = await attendreAsync(async () => {
      try { return Number((await executer('pgrep', ['-f', '-x', PROGRAMME])).stdout.trim().split('\n')[0]) || null; } catch { return null; }
    }, 30000, `${N1} démarrée par l’installateur`);
    assert.deepEqual(fs.readdirSync(ENV.TMPDIR).filter((n) => n.startsWith('quilvor-maj-')), [], 'copie de l’installateur laissée');
    const exe = fs.readlinkSync(`/proc/${nouveau}/exe`);
    assert.equal(exe, PROGRAMME, 'le processus exécute le programme installé (pas un fichier remplacé)');
    ok(`${N} sortie avec 0 ; installateur ${N1} lu par HTTPS, sa copie temporaire ôtée ; ~/.local/bin/quilvor identique au programme ${N1} publié ; processus ${nouveau} (/proc/${nouveau}/exe = ${exe})`);

    etape(`${N1} : toujours connectée, données locales intactes, plus de mise à jour offerte`);
    const idN1 = await attendreAsync(async () => (await fenetres(nouveau))[0], 30000, `fenêtre de ${N1}`);
    await attendreAsync(() => {
      const s = JSON.parse(fs.readFileSync(path.join(CACHE, 'session.json'), 'utf8'));
      return s.date !== datePointeur && s.email === EMAIL && s.orgId === org;
    }, 30000, `session lue en ligne par ${N1} avec les jetons gardés`);
    await attendreAsync(() => vuParLeFront(/^GET \/releases\/latest\.json 200$/, debutMaj).length >= 1, 30000, `vérification de mise à jour de ${N1} (après chargement de l’application)`);
    await pageDessinee(idN1, `liste des devis de ${N1}`);
    await attendre(3000);
    assert.equal((await fenetres(nouveau)).length, 1, `aucune question : ${N1} est la version publiée`);
    await capture('5-apres-mise-a-jour');
    const apres = inventaire(CACHE);
    const disparus = Object.keys(avant).filter((f) => !(f in apres));
    assert.deepEqual(disparus, [], 'fichiers des données locales disparus');
    assert.ok(fs.readFileSync(path.join(CACHE, org, 'projets', `${ID_DEVIS}.json`), 'utf8').includes(ADRESSE_CLIENT));
    assert.ok((await clesStockageLocal(DONNEES)).includes(CLE_JETONS));
    ok(`session de ${EMAIL} relue en ligne sans écran de connexion ; ${Object.keys(avant).length} fichiers locaux tous présents, le devis avec « ${ADRESSE_CLIENT} » ; jetons gardés`);

    etape(`fermeture de ${N1}`);
    await executer('python3', [path.join(racine, 'tests/shell/outils/fermer-fenetre.py'), idN1]);
    await attendreAsync(() => { try { process.kill(nouveau, 0); return false; } catch { return true; } }, 20000, `fin de ${N1}`);
    ok('fenêtre fermée, processus terminé');
  } catch (e) {
    await capture('echec').catch(() => {});
    throw e;
  } finally {
    for (const pid of (await executer('pgrep', ['-f', '-x', PROGRAMME]).catch(() => ({ stdout: '' }))).stdout.split('\n').filter(Boolean)) {
      try { process.kill(Number(pid), 'SIGKILL'); } catch { /* already gone */ }
    }
    front.close();
    await service.arreter();
  }
}

principal().then(() => process.exit(0), (e) => {
  console.error(`ÉCHEC : ${e.message}`);
  process.exit(1);
});
