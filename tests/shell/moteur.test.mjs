// The web engine's settings of the shell, under Xvfb: a program of one page
// keeps no page cache (a page left is not held in memory to be shown again),
// and its page is drawn without hardware acceleration (no composited layers
// and their buffers).
// Uses the test build's small page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lancer, attendreQue, finDans, delai } from '../support/coquille-processus.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const disponible = fs.existsSync(ESSAI) && !!process.env.DISPLAY;

const titre = (s) => (s.lignes.filter((l) => l.startsWith('TITRE\t')).pop() || '').slice(6);

test('une page quittée puis retrouvée par l’historique est rechargée, jamais reprise d’un cache de pages', { skip: !disponible, timeout: delai(60000) }, async () => {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-moteur-'));
  const env = {
    ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache`,
    DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/quilvor-essai',
  };
  const s = lancer(ESSAI, { ...env, QUILVOR_ESSAI_PAGE: 'essai-simple.html?action=retour' });
  try {
    await attendreQue(() => titre(s).startsWith('RETOUR '), 30000, 'retour sur la page', s);
    assert.equal(titre(s), 'RETOUR rechargee');
  } finally {
    s.p.kill('SIGUSR1');
    if (!(await finDans(s, 10000))) s.p.kill('SIGKILL');
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});

// The engine answers the media feature of 3D transforms only when it
// composites the page with hardware acceleration.
test('la page est dessinée sans accélération matérielle : pas de calques composités', { skip: !disponible, timeout: delai(60000) }, async () => {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-moteur-'));
  const env = {
    ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache`,
    DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/quilvor-essai',
  };
  fs.writeFileSync(path.join(m, 'essai.js'), `addEventListener('load', () => setTimeout(() => {
    document.title = 'COMPOSITION ' + (matchMedia('(-webkit-transform-3d)').matches ? 'acceleree' : 'logicielle');
  }, 0));`);
  const s = lancer(ESSAI, { ...env, QUILVOR_ESSAI_PAGE: 'essai-simple.html', QUILVOR_ESSAI_SCRIPT: path.join(m, 'essai.js') });
  try {
    await attendreQue(() => titre(s).startsWith('COMPOSITION '), 30000, 'mode de dessin de la page', s);
    assert.equal(titre(s), 'COMPOSITION logicielle');
  } finally {
    s.p.kill('SIGUSR1');
    if (!(await finDans(s, 10000))) s.p.kill('SIGKILL');
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});
