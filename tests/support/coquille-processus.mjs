// Helpers of the shell tests: a program started with its standard output
// collected line by line, and waiting for a condition with a time limit.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';

export const attendre = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts a program; `lignes` gathers its standard output line by line,
// `erreurs` its error output, and `fini` resolves with { code, signal, t }
// (t: the time of the exit, in ms) once it has ended.
export function lancer(binaire, env, args = []) {
  const p = spawn(binaire, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const s = { p, lignes: [], erreurs: '', fin: null };
  let reste = '';
  p.stdout.on('data', (d) => {
    reste += d.toString('utf8');
    const l = reste.split('\n');
    reste = l.pop();
    s.lignes.push(...l);
  });
  p.stderr.on('data', (d) => { s.erreurs += d.toString('utf8'); });
  s.fini = new Promise((r) => p.on('exit', (code, signal) => { s.fin = { code, signal, t: Date.now() }; r(s.fin); }));
  return s;
}

// How far every bound below stretches: the bounds are what a quiet machine
// needs, and the test command runs several files side by side.
const MARGE = Number(process.env.QV_MARGE_DELAIS || 3);
export const delai = (ms) => ms * MARGE;

// The end of program `s` (its exit code and signal), or null if it is still
// running after `ms` ms (times the margin).
// Its timer goes with the answer: a pending one would keep the test file's
// process alive for the whole bound.
export function finDans(s, ms) {
  let minuterie;
  const delaiPasse = new Promise((r) => { minuterie = setTimeout(() => r(null), delai(ms)); });
  return Promise.race([s.fini, delaiPasse]).finally(() => clearTimeout(minuterie));
}

// The first true value of `cond`, polled every 100 ms for `ms` ms (times the
// margin); past that, an error naming `quoi` (with the program `s`'s last
// output lines when given).
export async function attendreQue(cond, ms, quoi, s) {
  const fin = Date.now() + ms * MARGE;
  for (;;) {
    const v = cond();
    if (v) return v;
    if (Date.now() > fin) {
      throw new Error(`délai dépassé : ${quoi}${s ? '\n' + s.lignes.slice(-30).join('\n') + '\n' + s.erreurs.slice(-2000) : ''}`);
    }
    await attendre(100);
  }
}

// Captures the X window `fenetre` into `image` (PNG) once the page is drawn
// in it: the picture holds more than a few colours (a window not yet
// painted is one flat colour), polled for `ms` ms.
export async function captureDessinee(fenetre, image, ms) {
  const couleurs = () => {
    execFileSync('import', ['-window', fenetre, image]);
    return Number(execFileSync('identify', ['-format', '%k', image], { encoding: 'utf8' }));
  };
  return attendreQue(() => couleurs() > 16, ms, `page dessinée dans la fenêtre ${fenetre}`);
}

// The processes running `programme` with the home folder `maison`: a
// program started again by another (an installer, a restart) is found among
// those of the test files running beside this one by its home.
export function processusDe(programme, maison) {
  const pids = [];
  for (const n of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(n)) continue;
    try {
      const cmd = fs.readFileSync(`/proc/${n}/cmdline`, 'utf8').split('\0')[0];
      if (cmd !== programme) continue;
      const env = fs.readFileSync(`/proc/${n}/environ`, 'utf8').split('\0');
      if (env.includes(`HOME=${maison}`)) pids.push(Number(n));
    } catch { /* ended meanwhile */ }
  }
  return pids;
}
