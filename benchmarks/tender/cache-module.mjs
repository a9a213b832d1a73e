#!/usr/bin/env node
// Whether headless Chromium keeps the module's optimized code from one
// visit of the editor's page to the next (its code cache of a module
// fetched with WebAssembly.compileStreaming, written as the code the page
// runs gets optimized), builds alternating. Each build gets a browser of
// its own with a profile on disk (a profile in memory, as the other
// benchmarks use, keeps no code cache) and the page served as the service
// serves it (Cache-Control: no-cache with a tag: a later visit asks again
// and gets 304). Each visit opens the page, waits for the module's second
// part, runs what the page runs once at rest (the import's code, once),
// then watches the browser's code cache for --attente ms (default 30,000);
// then the page is closed and the next visit comes. Printed per visit: how
// the two parts' files were served (200, 304), what the browser's code
// cache did for WebAssembly over the visit (hits, misses, entries
// written), and from a trace of the page: how many times the engine handed
// each part's compiled code to the browser for caching, and how many
// optimized compiles of the module's functions the engine ran (a later
// visit that starts from the cached code runs few). The import itself is
// not timed here: benchmarks/tender/page.mjs measures it, always as a first
// visit (a fresh profile in memory each round).
//   node benchmarks/tender/cache-module.mjs [--visites N] [--attente MS] [--js-flags=FLAGS] [DIST …]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import crypto from 'node:crypto';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { TYPES, ecouter } from '../../tests/support/serveur-statique.mjs';
import { prendreNombre } from '../support/alternance.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const args = process.argv.slice(2);
const visites = prendreNombre(args, '--visites', 3);
const attente = prendreNombre(args, '--attente', 30000);
const drapeaux = args.filter((a) => a.startsWith('--js-flags='));
const dists = args.filter((a) => !a.startsWith('--')).map((d) => path.resolve(d));
if (!dists.length) dists.push(path.join(racine, 'dist'));
const charge = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

// dist/ served with its policy and the test start-up of the editor's page
// (tests/support/page-editeur.mjs), each answer tagged and kept by the
// browser, asked again on each use.
function servir(dist) {
  const csp = fs.readFileSync(path.join(dist, 'csp.txt'), 'utf8').trim();
  const servis = [];
  const serveur = http.createServer((req, res) => {
    const p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let fichier;
    if (p === '/' || p === '/index.html') fichier = path.join(dist, 'index.html');
    else if (p === '/boot-essai.js') fichier = path.join(racine, 'tests/support/boot-essai.js');
    else fichier = path.join(dist, path.normalize(p));
    if (!fichier.startsWith(path.join(racine, 'tests/support')) && !fichier.startsWith(dist + path.sep)) fichier = null;
    if (!fichier || !fs.existsSync(fichier)) { res.writeHead(404); res.end(); return; }
    let corps = fs.readFileSync(fichier);
    if (p === '/' || p === '/index.html') corps = Buffer.from(String(corps).replace('./boot.js', './boot-essai.js'));
    const ext = path.extname(fichier);
    const tag = '"' + crypto.createHash('sha256').update(corps).digest('hex').slice(0, 32) + '"';
    const entetes = { 'Content-Type': TYPES[ext] || 'application/octet-stream', 'Cache-Control': 'no-cache', ETag: tag };
    if (ext === '.html') entetes['Content-Security-Policy'] = csp;
    const pas = req.headers['if-none-match'] === tag;
    if (ext === '.wasm') servis.push(`${path.basename(fichier)} ${pas ? 304 : 200}`);
    res.writeHead(pas ? 304 : 200, entetes);
    res.end(pas ? undefined : corps);
  });
  return ecouter(serveur).then((s) => ({ ...s, servis }));
}

// The browser's counts of its code cache's answers for WebAssembly, by kind.
const ISSUES = { 0: 'trouvé', 1: 'absent', 2: 'effacé', 3: 'mis à jour', 4: 'écrit' };
async function compteCache(cdp) {
  const { histograms } = await cdp.send('Browser.getHistograms', { query: 'SiteIsolatedCodeCache.WASM.Behaviour' });
  const c = {};
  for (const h of histograms) for (const b of h.buckets) c[ISSUES[b.low] || b.low] = (c[ISSUES[b.low] || b.low] || 0) + b.count;
  return c;
}
const difference = (a, b) => Object.fromEntries(Object.keys(b).map((k) => [k, b[k] - (a[k] || 0)]).filter(([, n]) => n));

async function visite(contexte, serveur) {
  const page = await contexte.newPage({ viewport: { width: 1280, height: 900 } });
  const cdp = await contexte.newCDPSession(page);
  const evenements = [];
  cdp.on('Tracing.dataCollected', (d) => {
    for (const e of d.value) {
      if (e.name === 'v8.wasm.compiledModule') evenements.push(['confié', path.basename(e.args?.url || '?')]);
      else if (e.name === 'v8.wasm.moduleCacheHit') evenements.push(['repris', path.basename(e.args?.url || '?')]);
      else if (e.name === 'wasm.TopTierCompilation') evenements.push(['optimisé', '']);
    }
  });
  const finTrace = new Promise((r) => cdp.on('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['disabled-by-default-devtools.timeline', 'v8.wasm'] }, transferMode: 'ReportEvents' });
  const avant = await compteCache(cdp);
  await page.addInitScript(() => { window.__ESSAI = { reglages: {}, recents: [], courant: null }; });
  await page.goto(serveur.url);
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 120000 });
  await page.evaluate(() => window.QUILVOR_MODULE_COMPLET);
  await page.evaluate(() => window.QUILVOR_DCE_GLUE?.echauffe);
  await new Promise((r) => setTimeout(r, attente));
  await cdp.send('Tracing.end');
  await finTrace;
  const apres = await compteCache(cdp);
  await page.close();
  const compte = (quoi) => Object.entries(evenements.filter(([q]) => q === quoi)
    .reduce((n, [, u]) => ({ ...n, [u]: (n[u] || 0) + 1 }), {})).map(([u, n]) => `${u} ×${n}`).join(', ') || '0';
  return { servis: serveur.servis.splice(0).join(', '), cache: difference(avant, apres), repris: compte('repris'),
    confies: compte('confié'), optimises: evenements.filter(([q]) => q === 'optimisé').length };
}

const etats = new Map();
console.log(`charge au départ : ${charge()}`);
for (let v = 0; v < visites; v++) {
  // One visit of each build in turn, the order reversed every other visit.
  const ordre = v % 2 ? [...dists].reverse() : dists;
  for (const dist of ordre) {
    if (!etats.has(dist)) {
      const profil = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-cache-'));
      const serveur = await servir(dist);
      const contexte = await chromium.launchPersistentContext(profil, {
        executablePath: '/usr/bin/chromium', headless: true, timeout: 120000,
        args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
          '--disable-component-update', '--disable-sync', ...drapeaux],
      });
      etats.set(dist, { profil, serveur, contexte });
    }
    const { serveur, contexte } = etats.get(dist);
    const r = await visite(contexte, serveur);
    console.log(`${path.relative(process.cwd(), dist) || '.'} visite ${v + 1} (charge ${charge()}) : servis ${r.servis}; ` +
      `cache du navigateur ${JSON.stringify(r.cache)}; code repris du cache : ${r.repris}; ` +
      `code confié au cache : ${r.confies}; compilations optimisées : ${r.optimises}`);
  }
}
for (const { profil, serveur, contexte } of etats.values()) {
  await contexte.close();
  await serveur.fermer();
  fs.rmSync(profil, { recursive: true, force: true });
}
console.log(`charge à la fin : ${charge()}`);
