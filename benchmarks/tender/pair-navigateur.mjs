#!/usr/bin/env node
// The tender page benchmark's peer (correspondance_bench N --page: the
// page's import of its 2,000-line tender part by part, once in a process
// where that code never ran, "froid", and once more, "chaud") run as the
// same WebAssembly module in headless Chromium (a fresh page each round)
// and under node, alternating, the order reversed every other round. Both
// sides run the same code on the same tender, nothing drawn: what differs
// is the engine (Chromium's and node's) and how far it optimized the code
// by the time each part runs. `--js-flags=FLAGS` hands V8 flags to Chromium
// alone (`--no-liftoff`: every function compiled optimized at its first
// run, none left in baseline code). Prints min and median of each part,
// the load average before and after.
//   node benchmarks/tender/pair-navigateur.mjs [--tours N] [--lignes N] [--js-flags=FLAGS]
// (the peer is built in the build folder, QV_BUILD, default build/)
import { execFileSync } from 'node:child_process';
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { mediane, prendreNombre } from '../support/alternance.mjs';
import { programmeBanc } from '../support/programme.mjs';

const args = process.argv.slice(2);
const tours = prendreNombre(args, '--tours', 4);
const lignes = prendreNombre(args, '--lignes', 2000);
const drapeaux = args.find((a) => a.startsWith('--js-flags='));
const charge = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');

const cjs = programmeBanc('correspondance_bench', 'wasm');
const dossier = path.dirname(cjs);
const page = '<!doctype html><meta charset="utf-8"><script>var Module={arguments:'
  + JSON.stringify([String(lignes), '--page']) + ',print:(t)=>console.log(t)};</script><script src="correspondance_bench.cjs"></script>';
const types = { '.cjs': 'text/javascript', '.wasm': 'application/wasm' };
const serveur = http.createServer((req, res) => {
  const nom = path.basename(new URL(req.url, 'http://x').pathname) || 'index.html';
  if (nom === 'index.html') { res.writeHead(200, { 'Content-Type': 'text/html' }); return res.end(page); }
  if (!types[path.extname(nom)]) { res.writeHead(404); return res.end(); }
  res.writeHead(200, { 'Content-Type': types[path.extname(nom)] });
  fs.createReadStream(path.join(dossier, nom)).pipe(res);
});
await new Promise((ok) => serveur.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${serveur.address().port}/index.html`;
const navigateur = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', ...(drapeaux ? [drapeaux] : [])] });

// One run in a fresh page: the peer's line of figures.
async function dansChromium() {
  const onglet = await navigateur.newPage();
  try {
    const ligne = new Promise((ok) => onglet.on('console', (m) => { if (m.text().startsWith('{')) ok(m.text()); }));
    await onglet.goto(url);
    return JSON.parse(await Promise.race([ligne, new Promise((_, ko) => setTimeout(() => ko(new Error('délai dépassé')), 120000))]));
  } finally {
    await onglet.close();
  }
}
function sousNode() {
  const sortie = execFileSync(process.execPath, ['--no-experimental-fetch', cjs, String(lignes), '--page'],
    { env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
  return JSON.parse(String(sortie).trim().split('\n').at(-1));
}

const chargeAvant = charge();
const mesures = { chromium: [], node: [] };
try {
  for (let t = 0; t < tours; t++) {
    const cotes = t % 2 ? ['node', 'chromium'] : ['chromium', 'node'];
    for (const c of cotes) mesures[c].push(c === 'chromium' ? await dansChromium() : sousNode());
  }
} finally {
  await navigateur.close();
  serveur.close();
}
console.log(`pair du DCE de ${lignes} lignes (${mesures.node[0].articles} articles, catalogue de ${mesures.node[0].catalogue}), `
  + `${tours} tours alternés${drapeaux ? ` ; Chromium avec ${drapeaux}` : ''} ; charge ${chargeAvant} → ${charge()}`);
for (const etat of ['froid', 'chaud']) {
  for (const partie of ['lecture', 'debut', 'reprise', 'association', 'fin', 'rapport', 'total']) {
    const cellule = (c) => {
      const v = mesures[c].map((m) => m[etat][partie]);
      return `${c} min ${Math.min(...v).toFixed(1).padStart(7)} médiane ${mediane(v).toFixed(1).padStart(7)} ms`;
    };
    console.log(`  ${`${etat} : ${partie}`.padEnd(20)} ${cellule('chromium')}   ${cellule('node')}`);
  }
  const rapport = mediane(mesures.chromium.map((m) => m[etat].total)) / mediane(mesures.node.map((m) => m[etat].total));
  console.log(`  ${etat} : Chromium / node ${rapport.toFixed(2)} × (médianes des totaux)`);
}
