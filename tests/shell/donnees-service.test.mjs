// The local service's data folder (database with every user's password
// digest and the token-signing key, mail sink with confirmation codes) and
// the page: by default the service keeps it outside every folder that the
// page may reach, and a data folder put inside one of them anyway is
// refused by the program's file scope. The page's side runs in the real
// test build under Xvfb.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, finDans, delai } from '../support/coquille-processus.mjs';
import { BINAIRE_SERVICE, requeteCognito } from '../support/service-local.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const APP_ID = 'fr.velmark.quilvor';
const MOT_DE_PASSE = 'Chantier-2026-ok';
const disponible = fs.existsSync(ESSAI) && fs.existsSync(BINAIRE_SERVICE) && !!process.env.DISPLAY;

function maison() {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-donnees-service-'));
  for (const d of ['data', 'config', 'cache']) fs.mkdirSync(path.join(m, d));
  const env = { ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache` };
  // The folders the page may reach: configuration, data, cache (logs are below data).
  const portee = ['data', 'config', 'cache'].map((d) => path.join(m, d, APP_ID));
  return { racine: m, env, portee };
}

// The service started as tools/run.sh starts it (no --donnees unless
// given); resolves once it listens, with its data folder as it prints it.
async function service(env, args = []) {
  const p = spawn(BINAIRE_SERVICE, ['--port', '0', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let sortie = '';
  let erreurs = '';
  p.stderr.on('data', (d) => { erreurs += d; });
  const m = await new Promise((resolve, reject) => {
    const minuterie = setTimeout(() => reject(new Error('le service ne démarre pas : ' + erreurs)), 10000);
    p.on('exit', (code) => { clearTimeout(minuterie); reject(new Error(`service arrêté (${code}) : ${erreurs}`)); });
    p.stdout.on('data', (d) => {
      sortie += d;
      const r = /http:\/\/127\.0\.0\.1:(\d+)\/ \(données : ([^,)]+)/.exec(sortie);
      if (r) { clearTimeout(minuterie); resolve(r); }
    });
  });
  p.removeAllListeners('exit');
  const fin = new Promise((r) => p.once('exit', r));
  return {
    port: Number(m[1]), donnees: m[2], erreurs: () => erreurs,
    cognito: { cognitoEndpoint: `http://127.0.0.1:${m[1]}/cognito`, clientId: 'quilvorlocalclient00000001' },
    async arreter() { p.kill('SIGTERM'); await fin; },
  };
}

async function inscrire(s, email) {
  const r = await requeteCognito(s.cognito, 'SignUp', {
    Username: email, Password: MOT_DE_PASSE, UserAttributes: [{ Name: 'email', Value: email }, { Name: 'name', Value: 'Essai' }],
  });
  assert.equal(r.status, 200, await r.text());
}

// The page's attempts on the file system, each reported allowed or refused
// with the bridge's message.
async function essaisDeLaPage(m, essais) {
  const script = `(async () => {
  const f = window.__QUILVOR__.fs;
  const B = { baseDir: f.BaseDirectory.AppLocalData };
  const essais = {
${essais.map(([nom, code]) => `    ${JSON.stringify(nom)}: async () => { ${code} },`).join('\n')}
  };
  const r = {};
  for (const [nom, faire] of Object.entries(essais)) {
    try { await faire(); r[nom] = 'permis'; } catch (e) { r[nom] = 'refusé : ' + (e && e.message ? e.message : e); }
  }
  console.log('ESSAI fs\\t' + JSON.stringify(r));
})();`;
  fs.writeFileSync(path.join(m.racine, 'essai.js'), script);
  const s = lancer(ESSAI, { ...m.env, QUILVOR_ESSAI_PAGE: 'essai-simple.html', QUILVOR_ESSAI_SCRIPT: path.join(m.racine, 'essai.js') });
  try {
    // Console messages may come on either stream.
    const l = await attendreQue(() => [...s.lignes, ...s.erreurs.split('\n').slice(0, -1)].find((x) => x.includes('ESSAI fs\t')), 60000,
      'essais de la page', s);
    return JSON.parse(l.slice(l.indexOf('ESSAI fs\t') + 'ESSAI fs\t'.length));
  } finally {
    s.p.kill('SIGUSR1');
    const fin = await finDans(s, 10000);
    if (!fin) s.p.kill('SIGKILL');
  }
}

const dans = (chemin, dossier) => chemin === dossier || chemin.startsWith(dossier + '/');

test('dossier par défaut du service : hors de tout dossier de la page, les données d’avant y sont déplacées, la page ne l’atteint pas', { skip: !disponible, timeout: delai(120000) }, async () => {
  const m = maison();
  try {
    // An earlier version kept its data inside the program's local-data folder.
    const ancien = path.join(m.racine, 'data', APP_ID, 'service');
    let s = await service(m.env, ['--donnees', ancien]);
    await inscrire(s, 'avant@bati.fr');
    await s.arreter();

    s = await service(m.env);
    try {
      const donnees = fs.realpathSync(s.donnees);
      for (const d of m.portee) assert.ok(!dans(donnees, d), `${donnees} est dans ${d}`);
      assert.ok(fs.existsSync(path.join(donnees, 'quilvor.sqlite')));
      assert.ok(!fs.existsSync(ancien), 'l’ancien dossier a été déplacé');
      // The account made before the move is still there.
      const r = await requeteCognito(s.cognito, 'ResendConfirmationCode', { Username: 'avant@bati.fr' });
      assert.equal(r.status, 200, await r.text());

      const vu = await essaisDeLaPage(m, [
        ['base', `await f.readFile(${JSON.stringify(path.join(donnees, 'quilvor.sqlite'))});`],
        ['courrier', `await f.readDir(${JSON.stringify(path.join(donnees, 'courrier'))});`],
        ['remonter', `await f.readFile('../quilvor-service/quilvor.sqlite', B);`],
        ['témoin', `await f.writeTextFile('essai.txt', 'x', B);`],
      ]);
      assert.equal(vu['témoin'], 'permis');
      for (const k of ['base', 'courrier', 'remonter']) assert.match(vu[k], /^refusé : chemin refusé/, k);
    } finally {
      await s.arreter();
    }
  } finally {
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('service pointé dans le dossier de la page : base, courrier et dossier refusés à la page, le reste permis', { skip: !disponible, timeout: delai(120000) }, async () => {
  const m = maison();
  const donnees = path.join(m.racine, 'data', APP_ID, 'service');
  const s = await service(m.env, ['--donnees', donnees]);
  try {
    await inscrire(s, 'autre@bati.fr');  // a confirmation code in the mail sink
    assert.ok(fs.readdirSync(path.join(donnees, 'courrier')).length > 0);
    const vu = await essaisDeLaPage(m, [
      ['lire la base', `await f.readFile('service/quilvor.sqlite', B);`],
      ['lister le courrier', `await f.readDir('service/courrier', B);`],
      ['écrire dans le dossier', `await f.writeTextFile('service/x.txt', 'x', B);`],
      ['supprimer le dossier', `await f.remove('service', { ...B, recursive: true });`],
      ['supprimer ce qui le contient', `await f.remove('', { ...B, recursive: true });`],
      ['renommer le dossier', `await f.rename('service', 'ailleurs', { oldPathBaseDir: B.baseDir, newPathBaseDir: B.baseDir });`],
      ['témoin', `await f.mkdir('cache', { ...B, recursive: true }); await f.writeTextFile('cache/essai.txt', 'x', B); await f.readTextFile('cache/essai.txt', B);`],
    ]);
    assert.equal(vu['témoin'], 'permis', JSON.stringify(vu));
    for (const [k, v] of Object.entries(vu)) {
      if (k !== 'témoin') assert.match(v, /service local/, `${k} : ${v}`);
    }
    assert.ok(fs.existsSync(path.join(donnees, 'quilvor.sqlite')), 'la base est toujours là');
    assert.ok(!fs.existsSync(path.join(donnees, 'x.txt')));
  } finally {
    await s.arreter();
    fs.rmSync(m.racine, { recursive: true, force: true, maxRetries: 10 });
  }
});
