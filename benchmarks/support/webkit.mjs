// Pages in WebKitGTK for benchmarks, the way they are driven in Chromium
// with playwright-core: the same page served by the same local service (or
// the desktop scheme quilvor://), timed by JavaScript run in the page.
//
//   import { lancerWebKit } from '../support/webkit.mjs';
//   const navigateur = await lancerWebKit();           // { dossier } serves quilvor://,
//                                                      // { coquille: true } takes the shell's engine settings
//   const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
//   await page.addInitScript((x) => { window.__ESSAI = x; }, { reglages: {} });  // before goto
//   await page.goto(serveur.url);                      // resolves when the load finishes
//   await page.recharger();                            // location.reload(), awaited the same way
//   await page.waitForFunction(() => window.pret, null, { timeout: 60000 });
//   const m = await page.evaluate(async (n) => { ...; return { t }; }, 5000);
//   await page.screenshot({ path: '/tmp/x.png' });     // visible part, PNG
//   await page.keyboard.press('7');                    // a key typed ('Backspace', 'Enter'... or GDK names)
//   const n = await page.chercher('texte');            // find in page (first match selected, shown): matches
//   const erreurs = await page.erreurs();              // uncaught errors, rejections, console.error
//   await page.close();
//   const octets = navigateur.memoireResidente();      // resident memory of the program + web processes
//   await navigateur.close();
//
// evaluate(f, arg) runs f(arg) in the page and awaits it when it returns a
// promise; f is a function (its source is sent, so it sees nothing of node's
// scope) or a string expression; arg and the result travel as JSON (what
// JSON.stringify drops is lost; a thrown error rejects with its message and
// stack). A string given to addInitScript is run as it is.
//
// Underneath: benchmarks/support/webkit-page.cpp, a GTK 3 + WebKitGTK 4.1
// program (a target of the native build, brought up to date on first use),
// run under xvfb-run when there is no
// display, obeying commands on its standard input (see its header). Pages
// share one ephemeral web context.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { programmeBanc } from './programme.mjs';

export function construireProgramme() {
  return programmeBanc('webkit-page');
}

const b64 = (s) => Buffer.from(s, 'utf8').toString('base64');

// Collects uncaught errors, unhandled rejections and console.error in the
// page, for page.erreurs().
const JOURNAL = `(() => {
  const j = window.__qvJournalWebKit = [];
  addEventListener('error', (e) => j.push(String(e.error && e.error.stack || e.message)));
  addEventListener('unhandledrejection', (e) => j.push('promesse rejetée : ' + String(e.reason && e.reason.stack || e.reason)));
  const erreur = console.error.bind(console);
  console.error = (...a) => { j.push(a.map(String).join(' ')); erreur(...a); };
})();`;

function appelable(f) {
  return typeof f === 'function' ? `(${f.toString()})` : `(async () => (${f}))`;
}

export async function lancerWebKit({ dossier, coquille = false } = {}) {
  const programme = construireProgramme();
  const args = [...(coquille ? ['--coquille'] : []), ...(dossier ? [path.resolve(dossier)] : [])];
  const enfant = process.env.DISPLAY
    ? spawn(programme, args, { stdio: ['pipe', 'pipe', 'inherit'] })
    : spawn('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', programme, ...args], { stdio: ['pipe', 'pipe', 'inherit'] });
  const attentes = new Map();
  let suivant = 1;
  let pid = 0;
  let fini = false;
  let pret;
  const demarre = new Promise((resolve, reject) => { pret = { resolve, reject }; });
  readline.createInterface({ input: enfant.stdout }).on('line', (ligne) => {
    const m = /^(\d+) (ok|err|pret) ?(.*)$/.exec(ligne);
    if (!m) return;  // anything else the libraries print
    const id = Number(m[1]);
    if (m[2] === 'pret') { pid = Number(m[3]); pret.resolve(); return; }
    const a = attentes.get(id);
    if (!a) return;
    attentes.delete(id);
    if (m[2] === 'ok') a.resolve(m[3]);
    else a.reject(new Error(Buffer.from(m[3], 'base64').toString('utf8')));
  });
  enfant.on('exit', (code) => {
    fini = true;
    const e = new Error(`webkit-page terminé (code ${code})`);
    pret.reject(e);
    for (const a of attentes.values()) a.reject(e);
    attentes.clear();
  });
  await demarre;

  const commande = (verbe, page, arg = '') => {
    if (fini) return Promise.reject(new Error('webkit-page terminé'));
    const id = suivant++;
    return new Promise((resolve, reject) => {
      attentes.set(id, { resolve, reject });
      enfant.stdin.write(`${id} ${verbe} ${page} ${b64(arg)}\n`);
    });
  };
  let pages = 0;

  return {
    get pid() { return pid; },
    async newPage({ viewport = { width: 1280, height: 900 } } = {}) {
      const n = ++pages;
      await commande('page', n, `${viewport.width} ${viewport.height}`);
      await commande('script', n, JOURNAL);
      // Runs the function whose source is given (no eval in the page: its
      // policy may forbid it).
      const appeler = async (fonction, arg) => {
        const corps = `try { const v = await ${fonction}(${JSON.stringify(arg) ?? 'undefined'});
          return JSON.stringify({ v }); } catch (e) { return JSON.stringify({ e: e && e.stack ? String(e) + '\\n' + e.stack : String(e) }); }`;
        const r = JSON.parse(await commande('appel', n, corps));
        if ('e' in r) throw new Error(r.e);
        return r.v;
      };
      const page = {
        addInitScript(f, arg) {
          return commande('script', n, typeof f === 'function' ? `(${f.toString()})(${JSON.stringify(arg)});` : f);
        },
        async goto(url, { timeout = 60000 } = {}) {
          let minuterie;
          const limite = new Promise((_, reject) => {
            minuterie = setTimeout(() => reject(new Error(`goto ${url} : plus de ${timeout} ms`)), timeout);
          });
          try { await Promise.race([commande('aller', n, url), limite]); } finally { clearTimeout(minuterie); }
        },
        // The page reloaded as its location.reload() does (with the shell's
        // settings, in a new web process); resolves when the load finishes.
        async recharger({ timeout = 60000 } = {}) {
          let minuterie;
          const limite = new Promise((_, reject) => {
            minuterie = setTimeout(() => reject(new Error(`recharger : plus de ${timeout} ms`)), timeout);
          });
          try { await Promise.race([commande('recharger', n), limite]); } finally { clearTimeout(minuterie); }
        },
        async evaluate(f, arg) {
          return appeler(appelable(f), arg);
        },
        // Polls the predicate in the page (every animation frame) until it
        // returns something truthy, which it answers.
        waitForFunction(f, arg, { timeout = 30000 } = {}) {
          return appeler(`(async (arg) => {
            const f = ${appelable(f)};
            const fin = performance.now() + ${Number(timeout)};
            for (;;) {
              const v = await f(arg);
              if (v) return v;
              if (performance.now() > fin) throw new Error('waitForFunction : plus de ${Number(timeout)} ms');
              await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
            }
          })`, arg);
        },
        screenshot({ path: chemin }) { return commande('capture', n, path.resolve(chemin)); },
        // Find in page, as the view's find bar does: the number of matches.
        async chercher(texte) { return Number(await commande('chercher', n, texte)); },
        // Keys by playwright's names for the few that differ from GDK's.
        keyboard: {
          press(nom) {
            const gdk = { Backspace: 'BackSpace', Enter: 'Return', ArrowLeft: 'Left', ArrowRight: 'Right', ' ': 'space' };
            return commande('touche', n, gdk[nom] ?? nom);
          },
        },
        erreurs() { return page.evaluate(() => window.__qvJournalWebKit || []); },
        close() { return commande('fermer', n); },
      };
      return page;
    },
    // Resident memory in bytes of the program and its child processes (the
    // web and network processes).
    memoireResidente() {
      const kio = (p) => {
        try { return Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'))[1]); } catch { return 0; }
      };
      const enfants = (p) => {
        try { return fs.readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number); } catch { return []; }
      };
      const tous = [];
      const file = [pid];
      while (file.length) { const p = file.pop(); tous.push(p); file.push(...enfants(p)); }
      return tous.reduce((s, p) => s + kio(p), 0) * 1024;
    },
    async close() {
      if (fini) return;
      const fin = new Promise((r) => enfant.on('exit', r));
      enfant.stdin.end();
      const minuterie = setTimeout(() => enfant.kill('SIGTERM'), 10000);
      await fin;
      clearTimeout(minuterie);
    },
  };
}
