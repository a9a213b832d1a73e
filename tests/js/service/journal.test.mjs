// The service's log: one line per request, without codes, passwords or tokens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BINAIRE_SERVICE, IDENTIFIANTS } from '../../support/service-local.mjs';
import { client, MDP } from '../../support/client-service.mjs';

test('le journal ne contient ni code, ni mot de passe, ni jeton', async () => {
  const donnees = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-journal-'));
  const proc = spawn(BINAIRE_SERVICE, ['--port', '0', '--donnees', donnees], { stdio: ['ignore', 'pipe', 'pipe'] });
  let journal = '';
  proc.stderr.on('data', (d) => { journal += d; });
  const port = await new Promise((resolve) => {
    let sortie = '';
    proc.stdout.on('data', (d) => { sortie += d; const m = /127\.0\.0\.1:(\d+)\//.exec(sortie); if (m) resolve(Number(m[1])); });
  });
  try {
    const base = `http://127.0.0.1:${port}`;
    const courrier = path.join(donnees, 'courrier');
    const service = {
      ...IDENTIFIANTS, apiUrl: base + '/api', cognitoEndpoint: base + '/cognito',
      lireCourrier: async (email) => fs.readdirSync(courrier).sort().map((n) => fs.readFileSync(path.join(courrier, n), 'utf8'))
        .filter((t) => t.startsWith(`À : ${email}\n`)).map((t) => ({
          code: /^Code : (.*)$/m.exec(t)?.[1] ?? null, motDePasseTemporaire: /^Mot de passe temporaire : (.*)$/m.exec(t)?.[1] ?? null })),
    };
    service.dernierCode = async (email) => (await service.lireCourrier(email)).filter((m) => m.code).at(-1).code;
    const c = client(service);
    const admin = await c.societe('journal@exemple.fr', 'Journal');
    const invite = await c.collegue(admin, 'invite@exemple.fr');
    const r = await fetch(`${base}/api/projets?jeton=secret-de-requete`, { headers: { Authorization: 'Bearer ' + admin.IdToken } });
    assert.equal(r.status, 200);
    await new Promise((res) => setTimeout(res, 100));
    const secrets = [MDP, admin.IdToken, admin.RefreshToken, admin.AccessToken, invite.IdToken, 'secret-de-requete',
      await service.dernierCode('journal@exemple.fr'), (await service.lireCourrier('invite@exemple.fr'))[0].motDePasseTemporaire];
    for (const s of secrets) assert.equal(journal.includes(s), false, 'secret dans le journal');
    const lignes = journal.trim().split('\n');
    assert.ok(lignes.length >= 8);
    for (const l of lignes) assert.match(l, /^\d{4}-\d\d-\d\dT[\d:.]+Z (GET|POST|PUT|DELETE|OPTIONS) \/\S* \d{3}$/);
  } finally {
    const fin = new Promise((r) => proc.once('exit', r));
    proc.kill('SIGTERM');
    await fin;
    fs.rmSync(donnees, { recursive: true, force: true });
  }
});
