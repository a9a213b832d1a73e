// Which functions of the page's module the engine's optimizing compiler
// compiles on each visit of the start-up, by name: the first visit, then a
// reload as soon as the rows are in and a second one likewise (as
// benchmarks/loader/demarrage.mjs reloads); and, on a visit of its own, the
// first visit then a reload once the page is at rest (the editor ready, the
// tender import's warm-up over, the page's thread idle once). The engine
// counts how much each function of a module has run, over every instance of
// it in the renderer (a reload's instance takes the page left's compiled
// module, and its counts), and optimizes a function once its count is
// spent, on its own threads: which visit crosses a function's count depends
// on what the visits before it ran. Read from the engine's own lines
// (--trace-wasm-compilation-times, Chromium's output): a function is
// printed when its compilation ends, so it is given to the visit during
// which it ended ("before the rows" when before that visit's rows), with
// the time the engine gives it (by the clock, on its thread). Names from
// the split's symbol maps of the build that made the page folder (the
// function's index, told apart between app.wasm and app.deferred.wasm by
// its body's size in each). Prints counts and names, no ratio; the
// machine's load average beside.
//   node benchmarks/loader/optimisation-demarrage.mjs [--tours N] [--dist D] [--binaire B] [--symboles DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { BINAIRE_SERVICE } from '../../tests/support/service-local.mjs';
import { ouvrirConnecte } from '../support/page-service.mjs';
import { arg } from '../service/wrk-commun.mjs';
import { servirPagesEtPlanchers } from './plancher.mjs';
import { guetterLignes, attendreRepos } from './visite.mjs';

const racine = path.resolve(import.meta.dirname, '../..');
const tours = Number(arg('--tours', 3));
const dist = path.resolve(arg('--dist', path.join(racine, 'dist')));
const binaire = arg('--binaire', BINAIRE_SERVICE);
const symboles = path.resolve(arg('--symboles', path.join(racine, 'build/wasm/src/page/decoupe')));

// A module's functions: index (imports counted, as the engine numbers them)
// → body size, from its code section.
function taillesDesCorps(fichier) {
  const b = fs.readFileSync(fichier);
  let p = 8;
  const leb = () => {
    let r = 0, s = 0, x;
    do { x = b[p++]; r += (x & 0x7f) * 2 ** s; s += 7; } while (x & 0x80);
    return r;
  };
  const nom = () => { const n = leb(); p += n; };
  let importees = 0;
  const tailles = new Map();
  while (p < b.length) {
    const id = b[p++];
    const taille = leb();
    const fin = p + taille;
    if (id === 2) {
      for (let n = leb(), i = 0; i < n; i++) {
        nom();
        nom();
        const sorte = b[p++];
        if (sorte === 0) { leb(); importees++; } else if (sorte === 1) { p++; if (b[p++] & 1) { leb(); leb(); } else leb(); }
        else if (sorte === 2) { if (b[p++] & 1) { leb(); leb(); } else leb(); } else if (sorte === 3) p += 2; else if (sorte === 4) { p++; leb(); }
      }
    } else if (id === 10) {
      for (let n = leb(), i = 0; i < n; i++) {
        const corps = leb();
        tailles.set(importees + i, corps);
        p += corps;
      }
    }
    p = fin;
  }
  return tailles;
}

function lireSymboles(fichier) {
  const noms = new Map();
  if (!fs.existsSync(fichier)) return noms;
  for (const ligne of fs.readFileSync(fichier, 'utf8').split('\n')) {
    const m = /^(\d+):(.*)$/.exec(ligne);
    if (m) noms.set(Number(m[1]), m[2].replace(/\\([0-9a-f]{2})/g, (x, h) => String.fromCharCode(parseInt(h, 16))));
  }
  return noms;
}

const parties = ['app.wasm', 'app.deferred.wasm'].map((f) => ({ f, tailles: taillesDesCorps(path.join(dist, f)),
  noms: lireSymboles(path.join(symboles, f + '.symbols')) }));
function nommer(index, corps) {
  const p = parties.find((x) => x.tailles.get(index) === corps);
  if (!p) return `#${index} (module inconnu)`;
  const nom = p.noms.get(index) ?? `#${index}`;
  return `${p.f === 'app.wasm' ? '' : 'seconde partie : '}${nom.length > 90 ? nom.slice(0, 87) + '…' : nom}`;
}

// The engine's lines, from Chromium's output, as they come.
const compilations = [];
const serveurNavigateur = await chromium.launchServer({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--js-flags=--trace-wasm-compilation-times'],
});
let reste = '';
serveurNavigateur.process().stdout.on('data', (morceau) => {
  const lignes = (reste + morceau).split('\n');
  reste = lignes.pop();
  for (const l of lignes) {
    const m = /Compiled function 0x[0-9a-f]+#(\d+) using TurboFan, took (\d+) μs.*?bodysize (\d+)/.exec(l);
    if (m) compilations.push({ t: performance.now(), index: Number(m[1]), us: Number(m[2]), corps: Number(m[3]) });
  }
});
const navigateur = await chromium.connect(serveurNavigateur.wsEndpoint());

// One chain of visits in a context of its own: the marks of each visit
// (navigation, rows) by this process's clock.
async function chaine(service, auRepos) {
  const { contexte, page } = await ouvrirConnecte(navigateur, service);
  try {
    const prochainesLignes = await guetterLignes(page);
    const visites = [];
    for (const etape of auRepos ? ['goto', 'reload'] : ['goto', 'reload', 'reload']) {
      if (auRepos && etape === 'reload') {
        await attendreRepos(page);
      }
      const arrivee = prochainesLignes();
      const v = { debut: performance.now() };
      visites.push(v);
      await (etape === 'goto' ? page.goto(service.url, { waitUntil: 'commit' }) : page.reload({ waitUntil: 'commit' }));
      await arrivee;
      v.lignes = performance.now();
    }
    // The last visit's compilations, ended within a second after its rows.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    visites.forEach((v, i) => { v.fin = visites[i + 1]?.debut ?? performance.now(); });
    return visites;
  } finally {
    await contexte.close();
  }
}

const LIBELLES = { immediat: ['1re visite', 'rechargement dès les lignes', 'second rechargement'],
  repos: ['1re visite', 'rechargement au repos'] };
const charges = [os.loadavg()[0]];
const resultats = { immediat: [], repos: [] };
try {
  const { services, arreter } = await servirPagesEtPlanchers([dist], [binaire]);
  try {
    await chaine(services[0], false);
    for (let t = 0; t < tours; t++) {
      for (const sorte of ['immediat', 'repos']) {
        const visites = await chaine(services[0], sorte === 'repos');
        resultats[sorte].push(visites.map((v) => {
          const dans = compilations.filter((c) => c.t >= v.debut && c.t < v.fin);
          return { lignes: v.lignes - v.debut, avant: dans.filter((c) => c.t < v.lignes), apres: dans.filter((c) => c.t >= v.lignes) };
        }));
      }
      charges.push(os.loadavg()[0]);
    }
  } finally {
    await arreter();
  }
} finally {
  await navigateur.close();
  await serveurNavigateur.close();
}

const ms = (us) => (us / 1000).toFixed(0);
console.log(`compilations optimisantes du module par visite, Chromium sans tête, ${tours} tours, ` +
  `charge moyenne (1 min) de ${Math.min(...charges).toFixed(1)} à ${Math.max(...charges).toFixed(1)}`);
console.log(dist);
for (const sorte of ['immediat', 'repos']) {
  resultats[sorte].forEach((visites, t) => {
    visites.forEach((v, i) => {
      const somme = (l) => ms(l.reduce((a, c) => a + c.us, 0));
      console.log(`  tour ${t + 1} ${LIBELLES[sorte][i].padEnd(28)} lignes ${v.lignes.toFixed(0).padStart(5)} ms; ` +
        `avant les lignes ${v.avant.length} fonctions (${somme(v.avant)} ms), après ${v.apres.length} (${somme(v.apres)} ms)`);
      for (const c of v.avant) console.log(`      avant les lignes : ${nommer(c.index, c.corps)} (${ms(c.us)} ms)`);
    });
  });
}
