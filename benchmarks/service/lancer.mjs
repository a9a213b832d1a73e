// Starts a build of the local service (any binary, so that a benchmark can
// compare two builds) on a free port with its own data folder, and a
// company with an administrator for the figures' requests.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BINAIRE_SERVICE } from '../../tests/support/service-local.mjs';

export const CLIENT_ID = 'quilvorlocalclient00000001';
export const MDP = 'Chantier2025Ok';

export async function lancer({ binaire = BINAIRE_SERVICE, dossier, dist } = {}) {
  const donnees = dossier ?? fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-bench-'));
  const args = ['--port', '0', '--donnees', donnees, ...(dist ? ['--dist', dist] : [])];
  const p = spawn(binaire, args, { stdio: ['ignore', 'pipe', process.env.QV_JOURNAL ? 'inherit' : 'ignore'] });
  const url = await new Promise((resoudre, rejeter) => {
    let texte = '';
    p.stdout.on('data', (d) => {
      texte += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+)/.exec(texte);
      if (m) resoudre(m[1]);
    });
    p.once('exit', (code) => rejeter(new Error(`service arrêté (${code})`)));
  });
  const fin = new Promise((r) => p.once('exit', r));
  return {
    url, pid: p.pid, donnees,
    // Peak and current resident memory, in MiB.
    memoire() {
      const s = fs.readFileSync(`/proc/${p.pid}/status`, 'utf8');
      const kio = (n) => Number(new RegExp(`${n}:\\s+(\\d+)`).exec(s)[1]) / 1024;
      return { pic: kio('VmHWM'), actuelle: kio('VmRSS') };
    },
    async arreter({ garder = false } = {}) {
      p.kill('SIGTERM');
      await fin;
      if (!garder && !dossier) fs.rmSync(donnees, { recursive: true, force: true });
    },
    async tuer() {
      p.kill('SIGKILL');
      await fin;
    },
  };
}

export async function cognito(url, action, corps) {
  const r = await fetch(url + '/cognito', {
    method: 'POST',
    headers: { 'X-Amz-Target': 'AWSCognitoIdentityProviderService.' + action, 'Content-Type': 'application/x-amz-json-1.1' },
    body: JSON.stringify({ ClientId: CLIENT_ID, ...corps }),
  });
  return r.json();
}

export async function connecter(url, email) {
  const r = await cognito(url, 'InitiateAuth', { AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: MDP } });
  return r.AuthenticationResult.IdToken;
}

// An administrator of a new company; the token names the company.
export async function societe(s, email = 'bench@exemple.fr') {
  await cognito(s.url, 'SignUp', { Username: email, Password: MDP });
  const courrier = path.join(s.donnees, 'courrier');
  const texte = fs.readdirSync(courrier).map((f) => fs.readFileSync(path.join(courrier, f), 'utf8')).find((t) => t.includes(email));
  await cognito(s.url, 'ConfirmSignUp', { Username: email, ConfirmationCode: /Code : (\d+)/.exec(texte)[1] });
  let jeton = await connecter(s.url, email);
  await fetch(s.url + '/api/organisations', {
    method: 'POST', headers: { Authorization: 'Bearer ' + jeton, 'Content-Type': 'application/json' },
    body: JSON.stringify({ nom: 'Bench', pays: 'FR' }),
  });
  jeton = await connecter(s.url, email);
  return jeton;
}
