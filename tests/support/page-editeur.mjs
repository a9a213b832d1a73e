// The editor's page for browser tests: dist/ served with its policy, except
// that the page's loader is replaced by a small test start-up (boot-essai.js)
// that installs a stand-in of the loader's global QUILVOR (settings facade in
// memory, user-interface operations that record their calls) and then loads
// the application script, as the real loader does after sign-in.
// `isolee` serves the page cross-origin isolated, as benchmarks want: the
// page's clock then ticks in microseconds instead of tenths of a millisecond.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DIST, TYPES, ecouter } from './serveur-statique.mjs';

const ici = path.dirname(fileURLToPath(import.meta.url));

export function demarrerPageEditeur({ isolee = false } = {}) {
  const csp = fs.readFileSync(path.join(DIST, 'csp.txt'), 'utf8').trim();
  const serveur = http.createServer((req, res) => {
    const p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let corps;
    let ext;
    if (p === '/' || p === '/index.html') {
      corps = fs.readFileSync(path.join(DIST, 'index.html'), 'utf8').replace('./boot.js', './boot-essai.js');
      ext = '.html';
    } else if (p === '/boot-essai.js') {
      corps = fs.readFileSync(path.join(ici, 'boot-essai.js'));
      ext = '.js';
    } else {
      const fichier = path.join(DIST, path.normalize(p));
      if (!fichier.startsWith(DIST + path.sep) || !fs.existsSync(fichier)) {
        res.writeHead(404);
        res.end();
        return;
      }
      corps = fs.readFileSync(fichier);
      ext = path.extname(fichier);
    }
    const entetes = { 'Content-Type': TYPES[ext] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    if (ext === '.html') entetes['Content-Security-Policy'] = csp;
    if (ext === '.html' && isolee) {
      entetes['Cross-Origin-Opener-Policy'] = 'same-origin';
      entetes['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    res.writeHead(200, entetes);
    res.end(corps);
  });
  return ecouter(serveur);
}

// Opens the editor and waits for its bridge. `reglages` seeds the settings
// facade; `recents` is what projetsRecents answers.
export async function ouvrirEditeur(navigateur, url, { reglages = {}, recents = [], courant = null, ...essai } = {}) {
  const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') erreurs.push(m.text()); });
  await page.addInitScript((essai) => { window.__ESSAI = essai; }, { ...essai, reglages, recents, courant });
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.quilvor, null, { timeout: 30000 });
  const etat = await page.evaluate(() => document.documentElement.dataset.quilvor);
  if (etat !== 'pret') throw new Error('éditeur non démarré : ' + erreurs.join('\n'));
  page.erreurs = erreurs;
  return page;
}
