// What a WebAssembly module costs the page's main thread as it arrives:
// `WebAssembly.compileStreaming` of each file given, in headless Chromium,
// a new browser context each time (no code cache), the files served from
// memory by a plain local server. Printed for each file: its size, the
// compilation's time by the page's clock, and the main thread's own time
// over it from a Chromium trace (the tasks between two marks around the
// call), median and each round's, with the load average. Files alternate
// in each round. For weighing a module's parts before moving code or data
// between them.
//   node benchmarks/loader/compilation.mjs [--tours N] FICHIER.wasm [FICHIER.wasm …]
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { arg, mediane } from '../service/wrk-commun.mjs';

const tours = Number(arg('--tours', 5));
const fichiers = process.argv.slice(2).filter((a, i, l) => !a.startsWith('--') && l[i - 1] !== '--tours').map((f) => path.resolve(f));
if (!fichiers.length) throw new Error('usage : node benchmarks/loader/compilation.mjs [--tours N] FICHIER.wasm …');
const contenus = fichiers.map((f) => fs.readFileSync(f));

const serveur = http.createServer((req, res) => {
  const k = Number(new URL(req.url, 'http://x').pathname.slice(1));
  if (req.url === '/') {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<!doctype html><title>compilation</title>');
  } else if (Number.isInteger(k) && contenus[k]) {
    res.writeHead(200, { 'Content-Type': 'application/wasm', 'Cache-Control': 'no-store' });
    res.end(contenus[k]);
  } else {
    res.writeHead(404);
    res.end();
  }
});
await new Promise((r) => serveur.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${serveur.address().port}/`;

const navigateur = await lancerNavigateur();
const res = fichiers.map(() => []);
const charges = [os.loadavg()[0]];
try {
  for (let t = 0; t < tours; t++) {
    for (const k of fichiers.keys()) {
      const contexte = await navigateur.newContext();
      const page = await contexte.newPage();
      await page.goto(url);
      await navigateur.startTracing(page, { categories: ['toplevel', 'blink.user_timing'] });
      const horloge = await page.evaluate(async (k) => {
        performance.mark('qv-compilation-debut');
        const t0 = performance.now();
        await WebAssembly.compileStreaming(fetch(String(k)));
        const t1 = performance.now();
        performance.mark('qv-compilation-fin');
        return t1 - t0;
      }, k);
      const evenements = JSON.parse(await navigateur.stopTracing()).traceEvents;
      const a = evenements.find((e) => e.name === 'qv-compilation-debut');
      const b = evenements.find((e) => e.name === 'qv-compilation-fin');
      const fil = evenements.filter((e) => e.ph === 'X' && e.pid === a.pid && e.tid === a.tid && e.name === 'ThreadControllerImpl::RunTask'
        && e.ts >= a.ts && e.ts <= b.ts).reduce((s, e) => s + (e.tdur ?? e.dur), 0) / 1000;
      res[k].push({ horloge, fil });
      await contexte.close();
    }
    charges.push(os.loadavg()[0]);
  }
} finally {
  await navigateur.close();
  serveur.close();
}
console.log(`compilation en continu, Chromium sans tête, ${tours} tours alternés, charge moyenne (1 min) de ` +
  `${Math.min(...charges).toFixed(1)} à ${Math.max(...charges).toFixed(1)}`);
fichiers.forEach((f, k) => {
  const r = res[k];
  console.log(`  ${f} (${contenus[k].length} octets) : horloge médiane ${mediane(r.map((x) => x.horloge)).toFixed(0)} ms, ` +
    `fil principal médiane ${mediane(r.map((x) => x.fil)).toFixed(1)} ms [${r.map((x) => x.fil.toFixed(0)).join(' ')}]`);
});
