// tools/run.sh starts the service and the window of the build folder and
// the page folder that QV_BUILD and QV_DIST name, as tools/build.sh builds
// them. The script runs in a copy of the tree whose install and build steps
// are stubs and whose service and window are small recording programs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// A service that answers the health check and notes its arguments.
const SERVICE = `#!/usr/bin/env node
const fs = require('fs');
fs.writeFileSync(process.env.NOTE_SERVICE, JSON.stringify({ args: process.argv.slice(2), pid: process.pid }));
const port = Number(process.argv[process.argv.indexOf('--port') + 1]);
require('http').createServer((q, r) => r.end('{}')).listen(port, '127.0.0.1');
process.on('SIGTERM', () => process.exit(0));
`;
const FENETRE = `#!/bin/sh
echo fenetre > "$NOTE_FENETRE"
`;

// A loopback port nothing listens on now: the test files running beside
// this one hold ports of their own.
function portLibre() {
  return new Promise((ok, ko) => {
    const srv = net.createServer();
    srv.once('error', ko);
    srv.listen(0, '127.0.0.1', () => { const { port } = srv.address(); srv.close(() => ok(port)); });
  });
}

async function arbre() {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-run-'));
  fs.mkdirSync(path.join(d, 'tools'));
  fs.mkdirSync(path.join(d, 'deploy'));
  fs.copyFileSync(path.join(racine, 'tools/run.sh'), path.join(d, 'tools/run.sh'));
  for (const f of ['install-deps.sh', 'build.sh']) fs.writeFileSync(path.join(d, 'tools', f), 'exit 0\n');
  const local = JSON.parse(fs.readFileSync(path.join(racine, 'deploy/local.json'), 'utf8'));
  local.service.port = await portLibre();
  fs.writeFileSync(path.join(d, 'deploy/local.json'), JSON.stringify(local));
  const b = path.join(d, 'ailleurs/construction');
  for (const [f, texte] of [['native/service/quilvor-service', SERVICE], ['native/desktop/quilvor', FENETRE]]) {
    fs.mkdirSync(path.dirname(path.join(b, f)), { recursive: true });
    fs.writeFileSync(path.join(b, f), texte, { mode: 0o755 });
  }
  return { d, build: b, dist: path.join(d, 'ailleurs/page') };
}

function lancer(a, env) {
  const p = spawn('bash', [path.join(a.d, 'tools/run.sh')], {
    env: { ...process.env, ...env, NOTE_SERVICE: path.join(a.d, 'service.json'), NOTE_FENETRE: path.join(a.d, 'fenetre.txt') },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let sortie = '';
  const attentes = [];
  const lire = (x) => {
    sortie += x;
    for (const a of attentes.filter((a) => sortie.includes(a.texte))) { attentes.splice(attentes.indexOf(a), 1); a.ok(); }
  };
  p.stdout.on('data', lire);
  p.stderr.on('data', lire);
  const fin = new Promise((r) => p.on('exit', (code) => r(code)));
  // Once the script has printed `texte`, or has ended.
  const ecrit = (texte) => Promise.race([fin, new Promise((ok) => {
    if (sortie.includes(texte)) ok(); else attentes.push({ texte, ok });
  })]);
  return { p, fin, sortie: () => sortie, ecrit };
}

test('run.sh : le service et la fenêtre du dossier QV_BUILD, la page de QV_DIST', async () => {
  const a = await arbre();
  try {
    const env = { QV_BUILD: a.build, QV_DIST: a.dist };
    // With a display: the window of QV_BUILD opens; once it ends, so does the script.
    const avec = lancer(a, { ...env, DISPLAY: ':99', WAYLAND_DISPLAY: '' });
    assert.equal(await avec.fin, 0, avec.sortie());
    assert.equal(fs.readFileSync(path.join(a.d, 'fenetre.txt'), 'utf8').trim(), 'fenetre');
    const { args } = JSON.parse(fs.readFileSync(path.join(a.d, 'service.json'), 'utf8'));
    assert.equal(args[args.indexOf('--dist') + 1], a.dist);
    assert.equal(args.includes('--donnees'), false, 'le service garde son dossier de données par défaut');

    // Without a display: the service alone, its address printed.
    fs.rmSync(path.join(a.d, 'service.json'));
    const sans = lancer(a, { ...env, DISPLAY: '', WAYLAND_DISPLAY: '' });
    await sans.ecrit('Ouvrez la page');
    assert.match(sans.sortie(), /seul le service local est démarré/);
    assert.ok(fs.existsSync(path.join(a.d, 'service.json')));
    sans.p.kill('SIGTERM');
    await sans.fin;
  } finally {
    // The script's own exit stops its service; a failed run may have left one.
    try { process.kill(JSON.parse(fs.readFileSync(path.join(a.d, 'service.json'), 'utf8')).pid, 'SIGKILL'); } catch { /* gone */ }
    fs.rmSync(a.d, { recursive: true, force: true });
  }
});
