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
  // Every line the service wrote has been read once its output is closed.
  const ferme = new Promise((r) => proc.once('close', r));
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
    // A request's line is written after its answer has left: the whole log
    // is there once the service has stopped.
    proc.kill('SIGTERM');
    await ferme;
    const secrets = [MDP, admin.IdToken, admin.RefreshToken, admin.AccessToken, invite.IdToken, 'secret-de-requete',
      await service.dernierCode('journal@exemple.fr'), (await service.lireCourrier('invite@exemple.fr'))[0].motDePasseTemporaire];
    for (const s of secrets) assert.equal(journal.includes(s), false, 'secret dans le journal');
    const lignes = journal.trim().split('\n');
    assert.ok(lignes.length >= 8);
    for (const l of lignes) assert.match(l, /^\d{4}-\d\d-\d\dT[\d:.]+Z (GET|POST|PUT|DELETE|OPTIONS) \/\S* \d{3}$/);
  } finally {
    proc.kill('SIGTERM');
    await ferme;
    fs.rmSync(donnees, { recursive: true, force: true });
  }
});

// A path carries what its client chose: once decoded, a line feed there
// would start a forged line, and an escape sequence would drive the
// terminal that shows the log. Each request stays on one line of four
// fields.
test('un chemin ne peut ni ajouter de ligne au journal ni y glisser de caractère de commande', async () => {
  const donnees = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-journal-'));
  const proc = spawn(BINAIRE_SERVICE, ['--port', '0', '--donnees', donnees], { stdio: ['ignore', 'pipe', 'pipe'] });
  let journal = '';
  proc.stderr.on('data', (d) => { journal += d; });
  // Every line the service wrote has been read once its output is closed.
  const ferme = new Promise((r) => proc.once('close', r));
  const port = await new Promise((resolve) => {
    let sortie = '';
    proc.stdout.on('data', (d) => { sortie += d; const m = /127\.0\.0\.1:(\d+)\//.exec(sortie); if (m) resolve(Number(m[1])); });
  });
  const chemins = [
    ['saut de ligne', '/api/sante%0A2099-01-01T00:00:00.000Z%20DELETE%20/api/projets/x%20204', /%0A2099-01-01T00:00:00\.000Z%20DELETE%20/],
    ['retour chariot', '/api/sante%0D2099-01-01T00:00:00.000Z%20GET%20/faux%20200', /%0D2099/],
    ['séquence d\'échappement', '/a%1B%5B31mROUGE', /\/a%1B\[31mROUGE/],
    ['espace et tabulation', '/a%20200%09b', /\/a%20200%09b/],
    ['octet nul', '/a%00b', /\/a%00b/],
  ];
  try {
    for (const [, chemin] of chemins) await fetch(`http://127.0.0.1:${port}${chemin}`);
    proc.kill('SIGTERM');
    await ferme;
    const lignes = journal.trim().split('\n');
    assert.equal(lignes.length, chemins.length, journal);
    // A request's line is written once its answer has left, so two requests
    // in a row may be written in either order: each is looked for by its path.
    for (const l of lignes) {
      assert.match(l, /^\d{4}-\d\d-\d\dT[\d:.]+Z GET \S+ \d{3}$/, l);
      assert.equal(/[\x00-\x1f\x7f]/.test(l), false, l);
    }
    for (const [cas, , attendu] of chemins) {
      assert.equal(lignes.filter((l) => attendu.test(l)).length, 1, `${cas} :\n${journal}`);
    }
  } finally {
    proc.kill('SIGTERM');
    await ferme;
    fs.rmSync(donnees, { recursive: true, force: true });
  }
});
