// The program speaks French whatever the system's locale: under LANG=C
// (and LC_ALL=C) the web view's language, the default locale of dates and
// numbers, and a date field's value as the page reads it back are French.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, finDans, delai } from '../support/coquille-processus.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const disponible = fs.existsSync(ESSAI) && !!process.env.DISPLAY;

const SCRIPT = `document.addEventListener('DOMContentLoaded', () => {
  const d = new Date(2026, 11, 13, 9, 5);
  document.title = 'LANGUE ' + JSON.stringify({
    langue: navigator.language,
    langues: navigator.languages,
    locale: new Intl.DateTimeFormat().resolvedOptions().locale,
    date: d.toLocaleDateString(),
    nombre: (1234.5).toLocaleString(),
  });
});`;

test('LANG=C : la vue web est en français (langue, dates, nombres)', { skip: !disponible, timeout: delai(60000) }, async () => {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-langue-'));
  fs.writeFileSync(path.join(m, 'langue.js'), SCRIPT);
  const env = { ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache`,
    LANG: 'C', LC_ALL: 'C', LANGUAGE: '', QUILVOR_ESSAI_PAGE: 'essai-simple.html', QUILVOR_ESSAI_SCRIPT: path.join(m, 'langue.js') };
  delete env.LC_TIME;
  const s = lancer(ESSAI, env);
  try {
    const l = await attendreQue(() => s.lignes.find((x) => x.startsWith('TITRE\tLANGUE ')), 45000, 'langue de la page', s);
    const vu = JSON.parse(l.slice('TITRE\tLANGUE '.length));
    assert.equal(vu.langue, 'fr-FR');
    assert.equal(vu.langues[0], 'fr-FR');
    assert.match(vu.locale, /^fr\b/);
    assert.equal(vu.date, '13/12/2026');
    assert.equal(vu.nombre, '1\u202f234,5');
  } finally {
    s.p.kill('SIGUSR1');
    const fin = await finDans(s, 10000);
    if (!fin) s.p.kill('SIGKILL');
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});
