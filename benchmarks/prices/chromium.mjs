// Runs the WebAssembly build of the start-up benchmark in headless Chromium
// (Debian's /usr/bin/chromium through playwright-core) and prints its lines.
//   node benchmarks/prices/chromium.mjs <folder holding demarrage_bench.cjs/.wasm>
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

const dossier = path.resolve(process.argv[2] || 'build/bench-prices');
const types = { '.cjs': 'text/javascript', '.wasm': 'application/wasm', '.html': 'text/html' };
const page = '<!doctype html><meta charset="utf-8"><script>var Module={print:(t)=>console.log(t)};</script><script src="demarrage_bench.cjs"></script>';
const serveur = http.createServer((req, res) => {
  const nom = path.basename(new URL(req.url, 'http://x').pathname) || 'index.html';
  if (nom === 'index.html') { res.writeHead(200, { 'Content-Type': types['.html'] }); return res.end(page); }
  const p = path.join(dossier, nom);
  if (!fs.existsSync(p)) { res.writeHead(404); return res.end(); }
  res.writeHead(200, { 'Content-Type': types[path.extname(nom)] || 'application/octet-stream' });
  fs.createReadStream(p).pipe(res);
});
await new Promise((ok) => serveur.listen(0, '127.0.0.1', ok));
const navigateur = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const onglet = await navigateur.newPage();
  const fini = new Promise((ok) => onglet.on('console', (m) => {
    if (m.type() !== 'log' || m.text() === '__fin__') return;
    console.log(m.text());
    if (m.text().includes('total au démarrage')) ok();
  }));
  const debut = Date.now();
  await onglet.goto(`http://127.0.0.1:${serveur.address().port}/index.html`);
  await Promise.race([fini, new Promise((_, ko) => setTimeout(() => ko(new Error('délai dépassé')), 60000))]);
  console.log(`  (page chargée et mesures faites en ${Date.now() - debut} ms)`);
} finally {
  await navigateur.close();
  serveur.close();
}
