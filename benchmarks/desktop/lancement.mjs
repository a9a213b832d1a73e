#!/usr/bin/env node
// Start-up of the desktop shell: time from launch to the first contentful
// paint of index.html, and resident memory of the process tree (program +
// web view processes) 3 s after that paint, beside a bare WebKitGTK window
// loading the same page the same way (quilvor://localhost/index.html, the
// page's files and policy; the loader runs in both). The two alternate, run
// after run; prints the minimum and the median of each, and their ratios.
//
// usage: node benchmarks/desktop/lancement.mjs [runs]   (default 5)
// Runs itself under xvfb-run when there is no display. Reads QV_BUILD and
// QV_DIST like the build (default build/ and dist/). The shell measured is
// the test build quilvor-essai (same code as the program; it alone can
// report the paint).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { programmeBanc } from '../support/programme.mjs';
import { descendants } from '../../tests/support/processus-fils.mjs';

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
const nue = programmeBanc('vue-nue');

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
  // The web and network processes outlive the program a little, and may
  // still write to its cache folder (the GL driver's shader cache): the
  // folder goes once they have all ended.
  const arbre = [p.pid, ...descendants(p.pid)];
  p.kill(signal);
  const limite = Date.now() + 10000;
  while (arbre.some((q) => fs.existsSync(`/proc/${q}`)) && Date.now() < limite) await attendre(50);
  fs.rmSync(maison, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  if (fcp === null) throw new Error(`pas de première peinture pour ${path.basename(binaire)}`);
  return { fcp, rss };
}

const mediane = (l) => { const s = [...l].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const resultats = { coquille: [], nue: [] };
for (let i = 0; i < N; i++) {
  resultats.coquille.push(await mesurer(essai, [], { QUILVOR_ESSAI_MESURE: '1' }, 'SIGUSR1'));
  resultats.nue.push(await mesurer(nue, [dist], {}, 'SIGTERM'));
}
const minimum = (l) => Math.min(...l);
const ligne = (nom, l) => {
  const f = l.map((x) => x.fcp), r = l.map((x) => x.rss);
  const x = { fm: minimum(f), f: mediane(f), rm: minimum(r), r: mediane(r) };
  const mio = (v) => (v / 1048576).toFixed(1);
  console.log(`${nom.padEnd(40)} ${x.fm.toFixed(0).padStart(7)} ${x.f.toFixed(0).padStart(7)} ms ${mio(x.rm).padStart(8)} ${mio(x.r).padStart(8)} Mio`);
  return x;
};
console.log(`lancement → première peinture, mémoire résidente 3 s après (${N} lancements alternés)`);
console.log(`${''.padEnd(40)} ${'min'.padStart(7)} ${'médiane'.padStart(7)}    ${'min'.padStart(8)} ${'médiane'.padStart(8)}`);
const a = ligne('QUILVOR (page intégrée)', resultats.coquille);
const b = ligne('WebKitGTK nu (même page, même schéma)', resultats.nue);
const q = (u, v) => (u / v).toFixed(2);
console.log(`${'rapport QUILVOR / nu'.padEnd(40)} ${q(a.fm, b.fm).padStart(7)} ${q(a.f, b.f).padStart(7)}    ${q(a.rm, b.rm).padStart(8)} ${q(a.r, b.r).padStart(8)}`);
