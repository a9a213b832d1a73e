#!/usr/bin/env node
// Start-up of the desktop shell: time from launch to the first contentful
// paint of index.html, and resident memory of the process tree (program +
// web view processes) 3 s after that paint, beside a bare WebKitGTK window
// loading the same page from a file. Prints medians and the ratios.
//
// usage: node benchmarks/desktop/lancement.mjs [runs]   (default 5)
// Runs itself under xvfb-run when there is no display. Reads QV_BUILD and
// QV_DIST like the build (default build/ and dist/). The shell measured is
// the test build quilvor-essai (same code as the program; it alone can
// report the paint).
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ici = fileURLToPath(import.meta.url);
const racine = path.resolve(path.dirname(ici), '../..');
if (!process.env.DISPLAY) {
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', process.execPath, ici, ...process.argv.slice(2)], { stdio: 'inherit' });
  process.exit(r.status ?? 1);
}
const N = Number(process.argv[2] || 5);
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
const essai = path.join(build, 'native/desktop/quilvor-essai');
if (!fs.existsSync(essai)) { console.error(`programme absent : ${essai} (tools/build.sh all)`); process.exit(1); }
const nue = path.join(build, 'bench/vue-nue');
fs.mkdirSync(path.dirname(nue), { recursive: true });
const source = path.join(racine, 'benchmarks/desktop/vue-nue.cpp');
const sources = [source, path.join(racine, 'desktop/shell/script_mesure.h')];
if (!fs.existsSync(nue) || sources.some((f) => fs.statSync(nue).mtimeMs < fs.statSync(f).mtimeMs)) {
  const drapeaux = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('g++', ['-O2', '-std=c++20', source, '-o', nue, ...drapeaux], { stdio: 'inherit' });
}

const attendre = (ms) => new Promise((r) => setTimeout(r, ms));

function rssArbre(pid) {
  const kio = (p) => {
    try { return Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'))[1]); } catch { return 0; }
  };
  const fils = spawnSync('ps', ['--ppid', String(pid), '-o', 'pid='], { encoding: 'utf8' }).stdout
    .split('\n').map((x) => Number(x.trim())).filter(Boolean);
  return [pid, ...fils].reduce((s, p) => s + kio(p), 0) * 1024;
}

async function mesurer(binaire, args, env, signal) {
  const maison = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-banc-'));
  const t0 = Date.now();
  const p = spawn(binaire, args, {
    env: { ...process.env, ...env, XDG_DATA_HOME: `${maison}/data`, XDG_CACHE_HOME: `${maison}/cache`, XDG_CONFIG_HOME: `${maison}/config` },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let sortie = '';
  p.stdout.on('data', (d) => { sortie += d; });
  const fin = Date.now() + 30000;
  let fcp = null;
  while (!fcp && Date.now() < fin) {
    const m = /FCP (\d+(?:\.\d+)?)/.exec(sortie);
    if (m) fcp = Number(m[1]) - t0;
    else await attendre(20);
  }
  await attendre(3000);
  const rss = rssArbre(p.pid);
  p.kill(signal);
  await new Promise((r) => { p.on('exit', r); setTimeout(r, 8000); });
  fs.rmSync(maison, { recursive: true, force: true });
  if (fcp === null) throw new Error(`pas de première peinture pour ${path.basename(binaire)}`);
  return { fcp, rss };
}

const mediane = (l) => { const s = [...l].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const resultats = { coquille: [], nue: [] };
for (let i = 0; i < N; i++) {
  resultats.coquille.push(await mesurer(essai, [], { QUILVOR_ESSAI_MESURE: '1' }, 'SIGUSR1'));
  resultats.nue.push(await mesurer(nue, [path.join(dist, 'index.html')], {}, 'SIGTERM'));
}
const ligne = (nom, l) => {
  const f = mediane(l.map((x) => x.fcp)), r = mediane(l.map((x) => x.rss));
  console.log(`${nom.padEnd(34)} ${f.toFixed(0).padStart(8)} ms ${(r / 1048576).toFixed(1).padStart(10)} Mio`);
  return { f, r };
};
console.log(`lancement → première peinture (médiane de ${N}), mémoire résidente 3 s après`);
console.log(`${''.padEnd(34)} ${'peinture'.padStart(11)} ${'mémoire'.padStart(14)}`);
const a = ligne('QUILVOR (page intégrée)', resultats.coquille);
const b = ligne('WebKitGTK nu (page en fichier)', resultats.nue);
console.log(`${'rapport QUILVOR / nu'.padEnd(34)} ${(a.f / b.f).toFixed(2).padStart(11)} ${(a.r / b.r).toFixed(2).padStart(14)}`);
