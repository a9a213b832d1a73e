// Pieces shared by the benchmarks that load a server with Debian's wrk:
// nginx serving a file (the ceiling the figures are set against), one wrk
// run, the time of an fdatasync in a folder, and min / median.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ici = path.dirname(fileURLToPath(import.meta.url));

export function portLibre() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
}

// The value given after `nom` on the command line, else `defaut`.
export function arg(nom, defaut) {
  const i = process.argv.indexOf(nom);
  return i > 0 ? process.argv[i + 1] : defaut;
}

// nginx (two workers, no access log) serving `contenu` as /devis.json on a
// free loopback port, from a folder of its own removed when it stops;
// `directives`: more lines for its http block. Its `etag` is the one nginx
// sends for the file (what a conditional GET names to get its 304).
export async function demarrerNginx(contenu, directives = '') {
  const nginx = ['/usr/sbin/nginx', '/usr/bin/nginx'].find((p) => fs.existsSync(p));
  if (!nginx) throw new Error('nginx absent : bash tools/install-deps.sh');
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-nginx-'));
  const t = (n) => path.join(dossier, n);
  fs.mkdirSync(t('www'));
  fs.writeFileSync(t('www/devis.json'), contenu);
  for (const [f, m] of [[dossier, 0o755], [t('www'), 0o755], [t('www/devis.json'), 0o644]]) fs.chmodSync(f, m);
  const port = await portLibre();
  fs.writeFileSync(t('nginx.conf'), `daemon off;
worker_processes 2;
pid ${t('nginx.pid')};
error_log ${t('error.log')};
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path ${t('tmp')}; proxy_temp_path ${t('tmp')}; fastcgi_temp_path ${t('tmp')};
  uwsgi_temp_path ${t('tmp')}; scgi_temp_path ${t('tmp')};${directives ? '\n  ' + directives : ''}
  types { application/json json; }
  server { listen 127.0.0.1:${port}; root ${t('www')}; }
}
`);
  const proc = spawn(nginx, ['-e', t('error.log'), '-p', dossier, '-c', t('nginx.conf')], { stdio: 'ignore' });
  let etag = null;
  for (let i = 0; i < 50; i++) {
    try {
      const r = await fetch(`http://127.0.0.1:${port}/devis.json`);
      await r.arrayBuffer();
      if (r.ok) { etag = r.headers.get('etag'); break; }
    } catch { /* not yet */ }
    await new Promise((r) => setTimeout(r, 100));
  }
  return {
    url: `http://127.0.0.1:${port}/devis.json`,
    etag,
    arreter: async () => {
      const fin = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGQUIT');
      await fin;
      fs.rmSync(dossier, { recursive: true, force: true });
    },
  };
}

// One wrk run with as many threads as connections: requests per second,
// the answers that were not 2xx/3xx and the 99th percentile of latency.
// `script` names a Lua script of benchmarks/service/wrk/.
export function wrk(url, { connexions, duree, script, env = {} }) {
  const args = ['-t', String(connexions), '-c', String(connexions), '-d', `${duree}s`, '--latency'];
  if (script) args.push('-s', path.join(ici, 'wrk', script));
  const sortie = execFileSync('wrk', [...args, url], { encoding: 'utf8', env: { ...process.env, ...env } });
  const rps = Number(/Requests\/sec:\s+([\d.]+)/.exec(sortie)[1]);
  const refus = Number(/Non-2xx or 3xx responses: (\d+)/.exec(sortie)?.[1] ?? 0);
  const p99 = /99%\s+(\S+)/.exec(sortie)?.[1];
  return { rps, refus, p99 };
}

// Times of an fdatasync after writing 16 KiB, in ms, in the folder, sorted.
export function tempsSync(dossier) {
  const f = path.join(dossier, 'mesure-sync');
  const fd = fs.openSync(f, 'w');
  const bloc = Buffer.alloc(16384, 1);
  const temps = [];
  for (let i = 0; i < 200; i++) {
    fs.writeSync(fd, bloc, 0, bloc.length, (i % 16) * bloc.length);
    const t0 = process.hrtime.bigint();
    fs.fdatasyncSync(fd);
    temps.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  fs.closeSync(fd);
  fs.rmSync(f);
  return temps.sort((a, b) => a - b);
}

// The p-th fraction of sorted times (0.5: the median).
export const centile = (tries, p) => tries[Math.floor((tries.length - 1) * p)];

export const min = (v) => Math.min(...v);
export const mediane = (v) => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

// The loose bound on durable saves that one sync sets: as if every sync
// covered a save from each connection and no save waited for a sync under
// way; `syncMs`: the median sync, `nginx`: nginx's median req/s.
export function borneLache(connexions, syncMs, nginx) {
  const maxi = connexions / (syncMs / 1000);
  return `borne lâche des PUT durables (${connexions} connexions par fdatasync médian) : ${maxi.toFixed(0)} req/s = ` +
    `${(maxi / nginx).toFixed(2)} de nginx`;
}
