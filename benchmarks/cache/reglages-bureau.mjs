#!/usr/bin/env node
// A change of a large price base in the desktop page, with the offline
// cache's copy of the company settings: in the test build of the shell
// (quilvor-essai, WebKitGTK, its real file bridge) against the real local
// service, signed in, the price base of --references N references a tab
// (default 10,000, the bound; about 6 MB of JSON) handed to the settings
// store as the price-base manager hands it (QUILVOR.reglages
// .setItemJsonOctets, the writer's UTF-8 bytes as a view on the module's
// memory: here a view inside a larger buffer), then changed --changements
// K times (one reference deleted, then put back, in turn). For each change,
// from the call to a second after the cache's copy is on disk (the store's
// send acknowledged by the service and reglages/index.json written after
// that answer; the copy's time is that of the last settings file written
// since the call, whatever files a build writes): the longest task
// of the page's thread, read as the longest gap between the turns of a
// zero-delay timer chain (WebKitGTK has no Long Tasks; a gap holds the
// task and at most the timer's 4 ms clamp), how many gaps passed 50 and
// 100 ms, the call's own time, and the time from the call to the copy on
// disk. The first write of each launch (the base replacing the service's
// one) is a warm-up, left out. The longest task is also given by step:
// the gap that holds the call itself, the longest that holds the start of
// the base's send to the service, and the longest that holds the start of
// a bridge call writing a settings file (fetch calls, whoever makes them).
//
// Then --synchros S passes (default 2) of the cache's periodic
// synchronisation (its timer stopped once the page is ready, the same
// function called in its place): the first one reads back the settings
// after the last change (its answer has changed), the next ones an answer
// that has not. For each: the longest task, read the same way, and the
// pass's own time (session check, outbox, settings sent, reloaded and
// copied, quote list).
//
// Left out: the manager's own work before its write (drawing, the writer's
// text made in steps), which is the same in every build; the manager's
// reading of a base another user changed; the network's time is the local
// machine's.
//
// Several builds alternate launch by launch (each build folder holds its
// own program with its page packed in); the local service is the last
// build's, the newest, which every build's page talks to (a page takes
// up what the service says it accepts, such as gzip bodies, and an older
// page ignores it). Min and median of all changes per build; load average printed.
// Runs itself under xvfb-run when there is no display.
//   node benchmarks/cache/reglages-bureau.mjs [--tours N] [--changements K] [--synchros S] [--references N] [BUILD_A BUILD_B …]
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { grandeBasePrix } from '../support/grande-base.mjs';

const ici = fileURLToPath(import.meta.url);
const racine = path.resolve(path.dirname(ici), '../..');
if (!process.env.DISPLAY) {
  const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', process.execPath, ici, ...process.argv.slice(2)], { stdio: 'inherit' });
  process.exit(r.status ?? 1);
}

const args = process.argv.slice(2);
const option = (nom, defaut) => {
  const i = args.indexOf(nom);
  if (i < 0) return defaut;
  const v = Number(args[i + 1]);
  args.splice(i, 2);
  return v;
};
const TOURS = option('--tours', 3);
const CHANGEMENTS = option('--changements', 5);
const SYNCHROS = option('--synchros', 2);
const REFERENCES = option('--references', 10000);
const builds = (args.length ? args : [process.env.QV_BUILD || 'build']).map((b) => path.resolve(b));
// The service of the last build (read by the helpers on import).
process.env.QV_BUILD = builds[builds.length - 1];

const { demarrerService } = await import('../../tests/support/service-local.mjs');
const { creerCompte } = await import('../../tests/support/comptes-service.mjs');
const { lancer, attendreQue, finDans } = await import('../../tests/support/coquille-processus.mjs');
const { ouvertureSession, environnementEssai, ligneEssai } = await import('../../tests/support/coquille-session.mjs');

const APP_ID = 'fr.velmark.quilvor';
const CLE = 'quilvor_baseprix_v1';
const charge = () => os.loadavg().map((x) => x.toFixed(2)).join(' ');

// The price base at N references a tab, from the shipped one (as the
// managers' benchmark makes it), and the same with its first supply deleted.
function bases(references) {
  const grande = grandeBasePrix(references);
  const a = JSON.stringify(grande);
  const b = JSON.stringify({ ...grande, fournitures: grande.fournitures.slice(1) });
  return [a, b];
}

// The page's side: once signed in with the cache in place, the base
// written once (warm-up), then K changes measured; the figures written to
// the console as "ESSAI resultat".
function script(jetons) {
  return `(() => {
  ${ouvertureSession(jetons)}
  const dire = (genre, v) => console.log('ESSAI ' + genre + '\\t' + JSON.stringify(v));
  const attendre = (ms) => new Promise((r) => setTimeout(r, ms));
  const quand = async (cond, ms, quoi) => {
    const t0 = performance.now();
    while (!cond()) {
      if (performance.now() - t0 > ms) throw new Error('délai dépassé : ' + quoi);
      await attendre(50);
    }
  };
  async function mesurer() {
    await quand(() => document.documentElement.dataset.quilvor === 'pret' && window.QUILVOR && QUILVOR.stockage &&
      QUILVOR.reglages && QUILVOR.session, 180000, 'page prête');
    const st = QUILVOR.stockage;
    if (st.type !== 'bureau') throw new Error('pas de cache de bureau : ' + st.type);
    // The periodic synchronisation pass (it reloads every setting) stays
    // out of the measure.
    st.arreter();
    await quand(() => !st.etat.synchroEnCours, 120000, 'synchronisation finie');
    const f = window.__QUILVOR__.fs;
    const o = { baseDir: f.BaseDirectory.AppLocalData };
    // As the module hands them: a view on its memory, bytes on either side.
    const dansLeTas = (x) => {
      const tas = new Uint8Array(x.length + 8192);
      tas.set(x, 4096);
      return tas.subarray(4096, 4096 + x.length);
    };
    const octets = [dansLeTas(await f.readFile('base-a.json', o)), dansLeTas(await f.readFile('base-b.json', o))];
    // When each copy file was written (whichever way the cache writes it).
    const ecrits = [];
    for (const nom of ['ecrire', 'ecrireOctets', 'ajouterOctets']) {
      const avant = st.fs[nom];
      if (typeof avant !== 'function') continue;
      st.fs[nom] = async (c, x) => {
        const r = await avant.call(st.fs, c, x);
        ecrits.push({ c, t: performance.now() });
        return r;
      };
    }
    const envoyes = [];
    st.reglages.surChangement((e) => { if (e.type === 'envoye' && e.cle === ${JSON.stringify(CLE)}) envoyes.push(performance.now()); });
    // The index is written again after the answer (its versions change);
    // the other files of the copy, where a build writes them, just before
    // or after it.
    const indexApres = (t) => ecrits.some((e) => e.c.endsWith('reglages/index.json') && e.t > t);
    // The zero-delay timer chain that reads the page thread's tasks.
    // When each request to the service and each bridge write started.
    const departs = [];
    const fetchPage = window.fetch;
    window.fetch = function (u, init) {
      const adresse = String(u && u.url ? u.url : u);
      const chemin = init && init.headers && (init.headers['X-Quilvor-Chemin'] || '');
      const genre = adresse.startsWith('quilvor-ipc:') ? (decodeURIComponent(chemin || '').includes('/reglages/') ? 'pont' : '')
        : init && init.method === 'PUT' && adresse.includes('/reglages/') ? 'envoi' : '';
      if (genre) departs.push({ genre, t: performance.now() });
      return fetchPage.apply(this, arguments);
    };
    function sonder() {
      const s = { max: 0, plus50: 0, plus100: 0, actif: true, dernier: performance.now(), gaps: [] };
      const sonde = () => {
        const t = performance.now();
        const g = t - s.dernier;
        s.gaps.push([s.dernier, t]);
        if (g > s.max) s.max = g;
        if (g > 50) s.plus50++;
        if (g > 100) s.plus100++;
        s.dernier = t;
        if (s.actif) setTimeout(sonde, 0);
      };
      setTimeout(sonde, 0);
      return s;
    }
    async function changement(o8) {
      await attendre(300);
      const s = sonder();
      await attendre(200);
      const n0 = envoyes.length;
      const t0 = performance.now();
      QUILVOR.reglages.setItemJsonOctets(${JSON.stringify(CLE)}, o8);
      const appel = performance.now() - t0;
      await quand(() => envoyes.length > n0, 120000, 'envoi acquitté');
      await quand(() => indexApres(envoyes[n0]), 120000, 'copie écrite');
      await attendre(1000);
      // The last write of a settings file since the call.
      const copie = Math.max(...ecrits.filter((e) => e.t > t0 && e.c.includes('/reglages/')).map((e) => e.t)) - t0;
      s.actif = false;
      // The longest gap around each step's start (a gap holds at most one
      // task and the timer's clamp).
      const autour = (t) => s.gaps.filter(([a, b]) => a <= t && t <= b).reduce((m, [a, b]) => Math.max(m, b - a), 0);
      const parEtape = (genre) => departs.filter((d) => d.t >= t0 && d.genre === genre).reduce((m, d) => Math.max(m, autour(d.t)), 0);
      return { tacheMax: s.max, plus50: s.plus50, plus100: s.plus100, appel, copie,
        etapes: { appel: autour(t0), envoi: parEtape('envoi'), pont: parEtape('pont') } };
    }
    async function synchro() {
      await attendre(300);
      const s = sonder();
      await attendre(200);
      const t0 = performance.now();
      await st.synchroniser();
      const duree = performance.now() - t0;
      await attendre(1000);
      s.actif = false;
      return { tacheMax: s.max, plus50: s.plus50, plus100: s.plus100, duree };
    }
    await changement(octets[0]);
    const r = [];
    for (let i = 0; i < ${CHANGEMENTS}; i++) r.push(await changement(octets[(i + 1) % 2]));
    const synchros = [];
    for (let i = 0; i < ${SYNCHROS}; i++) synchros.push(await synchro());
    dire('resultat', { changements: r, synchros });
  }
  mesurer().catch((e) => dire('erreur', String(e && e.stack || e)));
})();`;
}

async function lancement(build, service, jetons, textes) {
  const essai = path.join(build, 'native/desktop/quilvor-essai');
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-banc-reglages-'));
  const donnees = path.join(m, 'data', APP_ID);
  fs.mkdirSync(donnees, { recursive: true });
  fs.writeFileSync(path.join(donnees, 'base-a.json'), textes[0]);
  fs.writeFileSync(path.join(donnees, 'base-b.json'), textes[1]);
  fs.writeFileSync(path.join(m, 'essai.js'), script(jetons));
  const s = lancer(essai, environnementEssai(m, path.join(m, 'essai.js'), service));
  try {
    const fin = await attendreQue(() => ligneEssai(s, 'resultat')[0] || ligneEssai(s, 'erreur')[0]
      || (s.fin && `{"sortie":${JSON.stringify(s.fin)}}`), 600000, 'mesure', s);
    const erreur = ligneEssai(s, 'erreur')[0];
    if (erreur || s.fin) throw new Error(`${build} : ${erreur ? JSON.parse(erreur) : fin}\n${s.erreurs.slice(-2000)}`);
    return JSON.parse(fin);
  } finally {
    s.p.kill('SIGUSR1');
    if (!(await finDans(s, 10000))) s.p.kill('SIGKILL');
    fs.rmSync(m, { recursive: true, force: true });
  }
}

const mediane = (v) => {
  const t = [...v].sort((a, b) => a - b);
  return t.length % 2 ? t[(t.length - 1) / 2] : (t[t.length / 2 - 1] + t[t.length / 2]) / 2;
};

for (const b of builds) {
  if (!fs.existsSync(path.join(b, 'native/desktop/quilvor-essai'))) {
    console.error(`programme absent : ${b}/native/desktop/quilvor-essai (tools/build.sh all)`);
    process.exit(1);
  }
}
const textes = bases(REFERENCES);
console.log(`base de prix : ${REFERENCES} références par onglet, ${(Buffer.byteLength(textes[0]) / 1e6).toFixed(2)} Mo ; ` +
  `${TOURS} tours × ${CHANGEMENTS} changements par version ; charge au départ ${charge()}`);
const service = await demarrerService({ dist: path.join(racine, 'dist') });
const resultats = new Map(builds.map((b) => [b, { changements: [], synchros: [] }]));
try {
  const chef = await creerCompte(service, { email: `chef-${crypto.randomUUID().slice(0, 8)}@mesure.fr`, nom: 'Chef', societe: 'Mesure BTP' });
  for (let t = 0; t < TOURS; t++) {
    for (const b of builds) {
      const r = await lancement(b, service, chef.jetons, textes);
      const tenu = resultats.get(b);
      tenu.changements.push(...r.changements);
      r.synchros.forEach((x, i) => (tenu.synchros[i] ||= []).push(x));
      const max = Math.max(...r.changements.map((x) => x.tacheMax));
      console.log(`tour ${t + 1} ${b} : tâche la plus longue ${max.toFixed(0)} ms par changement, ` +
        `${r.synchros.map((x) => x.tacheMax.toFixed(0)).join(' / ')} ms par synchronisation (charge ${charge()})`);
    }
  }
} finally {
  await service.arreter();
}
const f = (v) => v.toFixed(1).padStart(8);
const taches = (r) => {
  const tm = r.map((x) => x.tacheMax);
  return `${f(Math.min(...tm))} /${f(mediane(tm))} /${f(Math.max(...tm))}` +
    `${String(mediane(r.map((x) => x.plus50))).padStart(8)}${String(mediane(r.map((x) => x.plus100))).padStart(9)}`;
};
console.log('\nchangements\nversion'.padEnd(50) + '   tâche max (min / méd / max)   >50 ms  >100 ms   appel méd   copie sur disque méd');
for (const [b, { changements: r }] of resultats) {
  console.log(b.padEnd(50) + taches(r) + `${f(mediane(r.map((x) => x.appel)))} ms${f(mediane(r.map((x) => x.copie)))} ms`);
}
console.log('\ntâche la plus longue par étape (min / méd / max) : l’appel, l’envoi au service, les écritures du pont');
for (const [b, { changements: r }] of resultats) {
  const e = (k) => { const v = r.map((x) => x.etapes[k]); return `${f(Math.min(...v))} /${f(mediane(v))} /${f(Math.max(...v))}`; };
  console.log(b.padEnd(50) + ['appel', 'envoi', 'pont'].map(e).join('   '));
}
console.log('\nsynchronisations (1 : réponse changée ; suivantes : inchangée)\nversion'.padEnd(50) +
  '   tâche max (min / méd / max)   >50 ms  >100 ms   durée méd');
for (const [b, { synchros }] of resultats) {
  synchros.forEach((r, i) => console.log(`${b} #${i + 1}`.padEnd(50) + taches(r) + `${f(mediane(r.map((x) => x.duree)))} ms`));
}
console.log(`charge à la fin ${charge()}`);
