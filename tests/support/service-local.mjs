// Starts the local company service (service/quilvor-service) for a test:
// on a free loopback port, with a fresh temporary data folder, and stops it.
//
//   import { demarrerService } from '../../support/service-local.mjs';
//   const s = await demarrerService({ dist, horloge, port });
//   ... s.url, s.apiUrl, s.cognitoEndpoint ...
//   await s.arreter();
//
// Options (all optional):
//   dist     the built page folder to serve (default: QV_DIST, else dist/);
//            the API works without it.
//   horloge  turns on the test clock: true starts it at the real time, a
//            number (ms since the epoch), a Date or an ISO text starts it
//            there. Without it the service uses the real clock and
//            avancerHorloge is absent.
//   port     a fixed port (default: any free port).
//   journal  true: the service's log lines go to this process's stderr.
//   donnees  an existing data folder to start on (e.g. a database left by
//            an earlier run); it is kept when the service stops.
//
// Resolves to:
//   url              "http://127.0.0.1:<port>/"  (the page)
//   apiUrl           "http://127.0.0.1:<port>/api"  (company service)
//   cognitoEndpoint  "http://127.0.0.1:<port>/cognito"  (identity provider)
//   region, userPoolId, clientId   the identity provider's identifiers
//   config           a QUILVOR_CONFIG record pointing at this service
//   dossierDonnees   the temporary data folder (SQLite file, mail sink)
//   lireCourrier(email)  async: the messages sent to that address, oldest
//                    first, each { fichier, destinataire, objet, texte,
//                    code, motDePasseTemporaire } (code and temporary
//                    password null when the message has none)
//   dernierCode(email)   async: the code of the latest message that has one
//   avancerHorloge(secondes)  async, only with `horloge`: moves the
//                    service's clock forward (locks, codes, tokens)
//   arreter()        async: stops the service and deletes the data folder
//                    (unless it was given as `donnees`)
//
// The binary is QV_BUILD (default build) + /native/service/quilvor-service.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { clientHttpCourt } from './connexions-client.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export const BINAIRE_SERVICE = path.resolve(racine, process.env.QV_BUILD || 'build',
  'native/service/quilvor-service');

export const IDENTIFIANTS = {
  region: 'eu-west-3',
  userPoolId: 'eu-west-3_LOCAL0001',
  clientId: 'quilvorlocalclient00000001',
};

function lireMessage(fichier) {
  const texte = fs.readFileSync(fichier, 'utf8');
  const ligne = (prefixe) => {
    const l = texte.split('\n').find((x) => x.startsWith(prefixe));
    return l === undefined ? null : l.slice(prefixe.length).trim();
  };
  return {
    fichier,
    destinataire: ligne('À : '),
    objet: ligne('Objet : '),
    texte,
    code: ligne('Code : '),
    motDePasseTemporaire: ligne('Mot de passe temporaire : '),
  };
}

export async function demarrerService(options = {}) {
  const { horloge, port = 0, journal = false } = options;
  await clientHttpCourt();
  const dist = path.resolve(racine, options.dist || process.env.QV_DIST || 'dist');
  if (!fs.existsSync(BINAIRE_SERVICE)) {
    throw new Error(`service local absent (${BINAIRE_SERVICE}) : construisez-le d'abord`);
  }
  const dossierDonnees = options.donnees ?? fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-service-'));
  const args = ['--port', String(port), '--dist', dist, '--donnees', dossierDonnees];
  if (options.publications) args.push('--publications', options.publications);
  if (horloge !== undefined && horloge !== false) {
    args.push('--horloge-test');
    if (horloge !== true) {
      const debut = horloge instanceof Date ? horloge.getTime()
        : typeof horloge === 'number' ? horloge : Date.parse(horloge);
      if (!Number.isFinite(debut)) throw new Error('horloge : date illisible');
      args.push('--horloge-debut', String(Math.floor(debut / 1000)));
    }
  }
  const proc = spawn(BINAIRE_SERVICE, args, { stdio: ['ignore', 'pipe', journal ? 'inherit' : 'ignore'] });
  let sortie = '';
  const portReel = await new Promise((resolve, reject) => {
    const minuterie = setTimeout(() => reject(new Error('le service local ne démarre pas (10 s)')), 10000);
    proc.on('error', (e) => { clearTimeout(minuterie); reject(e); });
    proc.on('exit', (code) => { clearTimeout(minuterie); reject(new Error(`le service local s'est arrêté (code ${code}) : ${sortie}`)); });
    proc.stdout.on('data', (d) => {
      sortie += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(sortie);
      if (m) { clearTimeout(minuterie); resolve(Number(m[1])); }
    });
  });
  proc.removeAllListeners('exit');
  proc.stdout.resume();
  const url = `http://127.0.0.1:${portReel}/`;
  const apiUrl = `http://127.0.0.1:${portReel}/api`;
  const cognitoEndpoint = `http://127.0.0.1:${portReel}/cognito`;
  const dossierCourrier = path.join(dossierDonnees, 'courrier');

  const lireCourrier = async (email) => {
    if (!fs.existsSync(dossierCourrier)) return [];
    const cible = String(email).trim().toLowerCase();
    return fs.readdirSync(dossierCourrier).filter((n) => n.endsWith('.txt')).sort()
      .map((n) => lireMessage(path.join(dossierCourrier, n)))
      .filter((m) => m.destinataire === cible);
  };
  const service = {
    url, apiUrl, cognitoEndpoint, dossierDonnees, port: portReel, ...IDENTIFIANTS,
    config: {
      mode: 'cloud', apiUrl, version: '1.1.9',
      cognito: { ...IDENTIFIANTS, endpoint: cognitoEndpoint },
    },
    processus: proc,
    lireCourrier,
    async dernierCode(email) {
      const avecCode = (await lireCourrier(email)).filter((m) => m.code);
      return avecCode.length ? avecCode[avecCode.length - 1].code : null;
    },
    async arreter() {
      if (proc.exitCode === null && proc.signalCode === null) {
        const fin = new Promise((r) => proc.once('exit', r));
        proc.kill('SIGTERM');
        await fin;
      }
      if (!options.donnees) fs.rmSync(dossierDonnees, { recursive: true, force: true });
    },
  };
  if (horloge !== undefined && horloge !== false) {
    service.avancerHorloge = async (secondes) => {
      const r = await fetch(url + '_test/horloge', {
        method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ avancer: secondes }),
      });
      if (!r.ok) throw new Error(`avancerHorloge : ${r.status}`);
      return r.json();
    };
  }
  return service;
}

// A raw call to the identity provider's JSON API of a started service
// (`action`: InitiateAuth, SignUp…; the client identifier is added).
export function requeteCognito(service, action, corps) {
  return fetch(service.cognitoEndpoint, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/x-amz-json-1.1',
      'X-Amz-Target': 'AWSCognitoIdentityProviderService.' + action,
    },
    body: JSON.stringify({ ClientId: service.clientId, ...corps }),
  });
}
