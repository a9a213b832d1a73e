#!/usr/bin/env node
// Memory of the page's engine with 20,000-line quotes (1,000 lots of 20
// lines): WebKitGTK (the desktop engine, driven by
// benchmarks/support/webkit.mjs) beside headless Chromium, on the editor
// page, several builds of the page alternating in one run.
//
// Each round opens the editor (no quote), then a 20,000-line quote A, then
// ten times in turn quote B, A, B… (two texts of the same shape and
// different words), each opening as the loader does it: the quote left
// (its backup written, its windows closed), the new one read from its text,
// its saved state taken, then waited for until every lot is in the page and
// five frames have gone by. Prints, for the engine's processes together:
//   - resident memory with the editor ready, after the first quote, after
//     the tenth reopening, the growth over the ten, as a share of the first
//     quote's resident and of the first quote's own cost (after − ready):
//     RSS (a page shared by several processes counted in each), PSS (a
//     page shared by n processes counted 1/n in each: the engine's share
//     depends on what else runs on the machine, a library mapped by other
//     programs counting less), and the distinct pages (every physical page
//     the engine's processes map counted once, wherever else it is mapped:
//     the measure that compares two engines alike, whatever runs beside
//     them; read as root), with its private anonymous part;
//   - the peak of the same (RSS sampled every 100 ms from the start to the
//     end; PSS and distinct pages, slow to read, only at the points above);
//   - what the memory is made of, by kind (files mapped, anonymous, shared
//     buffers...: repartition.mjs), first quote and last opening;
//   - the DOM's nodes (all kinds) and elements once a quote is drawn;
//   - the load average at the start and the end of the run.
// Engines: chromium (every process of the browser: its main process,
// renderer, GPU/utility processes), webkit (webkit-page's own process, its
// web process and network process, as WebKit's defaults set them),
// coquille (the same program with the desktop shell's engine settings,
// desktop/shell/contexte_web.h: the cache model, the page drawn without
// hardware acceleration, and its way of leaving a
// large quote: where the desktop loader starts the page again, once the
// saved texts of the quotes left since the page started reach
// TAILLE_RECOMMENCER of src/loader/boot.js, the page is reloaded before the
// next opening, which the shell runs in a new
// web process, desktop/shell/nouveau_processus.h; the time of that reload
// to the editor ready is printed apart).
// Left out: the display server (Xvfb) that WebKitGTK draws to (headless
// Chromium shows no window: its drawing stays in its own processes); the local
// service and the loader (the page is the editor's test page served from
// node, the quote's text made in the page: two 2.3 MB strings are in every
// figure); the offline cache and local storage of the desktop program;
// memory the engine has freed but not returned to the system counts as
// resident until it does.
// --plancher: the engine's floor: the reopenings replaced by the first
// quote's lots (its markup as drawn) set again by innerHTML into a plain
// element outside the editor, so that what grows without the module and the
// page's observers shows.
// --lots N: quotes of N lots of 20 lines instead of 1,000 (a shorter run:
// on a loaded machine WebKitGTK may take minutes to draw 20,000 lines).
//   node benchmarks/desktop/memoire.mjs [--tours N] [--moteurs chromium,webkit,coquille] [--ouvertures 10] [--lots 1000] [--plancher] [DIST ...]
import fs from 'node:fs';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import { alterner, mediane, optionsAlternance, parCle } from '../support/alternance.mjs';
import { descendants } from '../../tests/support/processus-fils.mjs';
import { pagesDistinctes, repartitionDe } from './repartition.mjs';

const ici = fileURLToPath(import.meta.url);
const iLots = process.argv.indexOf('--lots');
if (iLots > 1) process.env.QV_LOTS = process.argv[iLots + 1];
const LOTS = Number(process.env.QV_LOTS || 1000);
const LIGNES = 20;
// The desktop loader's size of a quote left that starts the page again.
const TAILLE_RECOMMENCER = Number(/const TAILLE_RECOMMENCER = (\d+);/
  .exec(fs.readFileSync(new URL('../../src/loader/boot.js', import.meta.url), 'utf8'))[1]);

// Resident and proportional memory (bytes) of a process tree.
function lireKio(pid, fichier, cle) {
  try {
    const m = new RegExp(`^${cle}:\\s+(\\d+)`, 'm').exec(fs.readFileSync(`/proc/${pid}/${fichier}`, 'utf8'));
    return m ? Number(m[1]) : 0;
  } catch { return 0; }
}
const nom = (p) => { try { return fs.readFileSync(`/proc/${p}/comm`, 'utf8').trim(); } catch { return ''; } };
// The engine's processes: the measuring process's descendants, without the
// display server and the shells that start it.
function processusMoteur() {
  return descendants(process.pid).filter((p) => !['Xvfb', 'xvfb-run', 'sh', 'bash', 'xauth'].includes(nom(p)));
}
// PSS walks every page of the process (slow on a large one, and it holds
// the process's memory map meanwhile): read at the measuring points only,
// the peak sampled on the resident figure.
function memoire({ avecPss = true } = {}) {
  const ps = processusMoteur();
  let rss = 0, pss = 0;
  const parNom = {};
  for (const p of ps) {
    const r = lireKio(p, 'status', 'VmRSS');
    rss += r;
    if (avecPss) pss += lireKio(p, 'smaps_rollup', 'Pss');
    parNom[nom(p)] = (parNom[nom(p)] || 0) + r * 1024;
  }
  // At the measuring points, the pages of the processes each counted once,
  // and what the memory is made of (repartition.mjs).
  const uniques = avecPss ? pagesDistinctes(ps) : null;
  return { rss: rss * 1024, pss: pss * 1024, uniques: uniques ? uniques.total : 0, uniquesAnonymes: uniques ? uniques.anonymes : 0,
    processus: ps.length, parNom, genres: avecPss ? repartitionDe(ps) : null };
}

async function mesurer(moteur) {
  const { ouvrirEditeur } = await import('../support/editeur.mjs');
  const ouvertures = Number(process.env.QV_OUVERTURES || 10);
  const charge = [os.loadavg()[0]];
  const pics = { rss: 0, pss: 0, uniques: 0 };
  const echantillonner = (avecPss = true) => {
    const m = memoire({ avecPss });
    pics.rss = Math.max(pics.rss, m.rss);
    if (avecPss) {
      pics.pss = Math.max(pics.pss, m.pss);
      pics.uniques = Math.max(pics.uniques, m.uniques);
    }
    return m;
  };
  const minuterie = setInterval(() => echantillonner(false), 100);
  const { page, fermer } = await ouvrirEditeur(moteur === 'coquille' ? 'webkit-coquille' : moteur);
  try {
    // Two quotes of the same shape, their texts kept in the page.
    const preparer = () => page.evaluate(({ LOTS, LIGNES }) => {
      const base = window.QUILVOR_APP.serializeState();
      const textes = ['Ouvrage', 'Article'].map((mot, k) => {
        const doc = structuredClone(base);
        let id = 1000 + k * 100000;
        doc.sections = [];
        for (let s = 0; s < LOTS; s++) {
          const lignes = [];
          for (let l = 0; l < LIGNES; l++) {
            lignes.push({ id: 'id' + (++id), designation: `${mot} ${s + 1}.${l + 1} — maçonnerie`, unite: 'm²',
              quantite: String((l % 7) + 1.5 + k).replace('.', ','), pu: String(10 + l + k), sousDetail: null });
          }
          doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: `Lot ${s + 1} ${mot}`, tvaRate: s % 2 ? '20' : null,
            tvaMotif: '', blocId: null, lignes });
        }
        return JSON.stringify(doc);
      });
      window.__qvTextes = textes;
      return textes[0].length;
    }, { LOTS, LIGNES });
    const taille = await preparer();
    // The shell's way (coquille): once the quotes left reach the desktop
    // loader's threshold, the page reloaded (in a new web process) and made
    // ready again before the next opening.
    const relances = [];
    let quitte = 0;
    const relancerSiLourd = async () => {
      if (moteur !== 'coquille') return;
      quitte += await page.evaluate(() => String(window.QUILVOR_APP.snapshot() || '').length);
      if (quitte < TAILLE_RECOMMENCER) return;
      quitte = 0;
      const t0 = Date.now();
      await page.evaluate(() => {
        const app = window.QUILVOR_APP;
        if (app.devisHasContent()) app.autosave();
        app.fermerFenetres();
      });
      await page.recharger();
      await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 120000 });
      await preparer();
      relances.push(Date.now() - t0);
    };
    // The editor ready, the texts made, a few frames gone.
    await page.evaluate(async () => {
      for (let i = 0; i < 10; i++) await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    });
    const pret = echantillonner();
    const ouvrir = (k) => page.evaluate(async ({ k, LOTS }) => {
      const app = window.QUILVOR_APP;
      const t0 = performance.now();
      // The quote left as the loader leaves it, the next one opened.
      if (app.devisHasContent()) app.autosave();
      app.fermerFenetres();
      app.loadFromText(window.__qvTextes[k]);
      app.snapshotEnregistre(app.serializeStateTexte());
      const conteneur = document.getElementById('sectionsContainer');
      await new Promise((ok) => {
        const image = () => (conteneur.getElementsByClassName('section').length >= LOTS ? ok() : requestAnimationFrame(image));
        requestAnimationFrame(image);
      });
      const duree = performance.now() - t0;
      for (let i = 0; i < 5; i++) await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
      let noeuds = 0;
      const w = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
      while (w.nextNode()) noeuds++;
      return { noeuds, elements: document.getElementsByTagName('*').length, duree };
    }, { k, LOTS });
    // The engine's floor (--plancher): the first quote's lots as the module
    // drew them, set by innerHTML into a plain element outside the editor,
    // in place of the same markup, at every reopening; no module, no
    // observer of the page.
    const plancher = process.env.QV_PLANCHER === '1';
    const poser = () => page.evaluate(async () => {
      let c = document.getElementById('banc-plancher');
      if (!c) {
        window.__qvBalisage = document.getElementById('sectionsContainer').innerHTML;
        document.getElementById('sectionsContainer').replaceChildren();
        c = document.createElement('div');
        c.id = 'banc-plancher';
        document.body.prepend(c);
      }
      const t0 = performance.now();
      c.replaceChildren();
      c.innerHTML = window.__qvBalisage;
      for (let i = 0; i < 5; i++) await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
      let noeuds = 0;
      const w = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
      while (w.nextNode()) noeuds++;
      return { noeuds, elements: document.getElementsByTagName('*').length, duree: performance.now() - t0 };
    });
    const mio = (x) => (x / 1048576).toFixed(0);
    const premier = await ouvrir(0);
    const apresPremier = echantillonner();
    console.error(`${moteur} : premier devis en ${premier.duree.toFixed(0)} ms, RSS ${mio(apresPremier.rss)} Mio, PSS ${mio(apresPremier.pss)} Mio, pages distinctes ${mio(apresPremier.uniques)} Mio`);
    const suite = [];
    for (let i = 1; i <= ouvertures; i++) {
      if (!plancher) await relancerSiLourd();
      const o = plancher ? await poser() : await ouvrir(i % 2);
      suite.push({ ...o, ...echantillonner() });
      console.error(`${moteur} : réouverture ${i} en ${o.duree.toFixed(0)} ms, RSS ${mio(suite.at(-1).rss)} Mio, PSS ${mio(suite.at(-1).pss)} Mio, pages distinctes ${mio(suite.at(-1).uniques)} Mio`);
    }
    const dernier = suite.at(-1);
    charge.push(os.loadavg()[0]);
    const r = {
      octetsTexte: taille,
      pretRss: pret.rss, pretPss: pret.pss, pretUniques: pret.uniques,
      premierRss: apresPremier.rss, premierPss: apresPremier.pss, premierUniques: apresPremier.uniques,
      dernierRss: dernier.rss, dernierPss: dernier.pss, dernierUniques: dernier.uniques,
      croissanceRss: dernier.rss - apresPremier.rss, croissancePss: dernier.pss - apresPremier.pss,
      croissanceUniques: dernier.uniques - apresPremier.uniques,
      picRss: pics.rss, picPss: pics.pss, picUniques: pics.uniques,
      // Private anonymous memory (the engine's heaps, the page's objects)
      // among the distinct pages, first quote and last opening.
      premierAnonymes: apresPremier.uniquesAnonymes, dernierAnonymes: dernier.uniquesAnonymes,
      noeuds: premier.noeuds, elements: premier.elements, noeudsDernier: dernier.noeuds,
      ouverturePremiere: premier.duree, ouvertureMediane: mediane(suite.map((o) => o.duree)),
      processus: apresPremier.processus,
      relances: relances.length, relanceMediane: relances.length ? mediane(relances) : 0,
      chargeDebut: charge[0], chargeFin: charge[1],
      // Resident after each reopening, for the curve.
      suiteRss: suite.map((o) => o.rss),
      // Resident by process name, first quote and tenth reopening.
      parNomPremier: apresPremier.parNom, parNomDernier: dernier.parNom,
      // By kind of memory (KiB), first quote and last opening.
      genresPremier: apresPremier.genres, genresDernier: dernier.genres,
    };
    console.log(JSON.stringify(r));
  } finally {
    clearInterval(minuterie);
    await fermer();
  }
}

if (process.argv[2] === '--mesurer') {
  await mesurer(process.argv[3]);
} else {
  const args = process.argv.slice(2);
  const i = args.indexOf('--ouvertures');
  const ouvertures = i >= 0 ? args.splice(i, 2)[1] : '10';
  const j = args.indexOf('--lots');
  if (j >= 0) args.splice(j, 2);
  const k = args.indexOf('--plancher');
  const plancher = k >= 0;
  if (plancher) args.splice(k, 1);
  const { tours, moteurs, dists } = optionsAlternance(args, 'chromium,webkit,coquille');
  const mesures = alterner(ici, { tours, moteurs, dists, env: { QV_OUVERTURES: ouvertures, QV_LOTS: String(LOTS), QV_PLANCHER: plancher ? '1' : '0' } });
  const mio = (x) => (x / 1048576).toFixed(0);
  const noms = { chromium: 'Chromium', webkit: 'WebKitGTK (réglages par défaut)', coquille: 'WebKitGTK (réglages de la coquille)' };
  console.log(plancher
    ? `plancher du moteur : les lots d'un devis de ${LOTS * LIGNES} lignes, puis ${ouvertures} fois le même balisage posé par innerHTML dans un élément simple, ${tours} tour(s)`
    : `mémoire d'un devis de ${LOTS * LIGNES} lignes, puis ${ouvertures} ouvertures alternées de deux tels devis, ${tours} tour(s)`);
  const picsChromium = {};
  moteurs.forEach((moteur, e) => {
    dists.forEach((d, k) => {
      const v = parCle(mesures[e][k]);
      const m = (cle) => mediane(v[cle]);
      if (moteur === 'chromium') picsChromium[d] = { rss: m('picRss'), pss: m('picPss'), uniques: m('picUniques') };
      console.log(`${noms[moteur] ?? moteur} — ${d} (${m('processus')} processus ; charge ${m('chargeDebut').toFixed(1)} → ${m('chargeFin').toFixed(1)})`);
      const ligne = (libelle, rss, pss, uniques, suite = '') => console.log(`  ${libelle.padEnd(44)} RSS ${mio(rss).padStart(6)} Mio   PSS ${mio(pss).padStart(6)} Mio   pages distinctes ${mio(uniques).padStart(6)} Mio${suite}`);
      ligne('éditeur prêt, sans devis', m('pretRss'), m('pretPss'), m('pretUniques'));
      ligne('après le premier devis', m('premierRss'), m('premierPss'), m('premierUniques'));
      ligne(`après la ${ouvertures}e réouverture`, m('dernierRss'), m('dernierPss'), m('dernierUniques'));
      const pc = (x, y) => `${((100 * x) / y).toFixed(0)} %`;
      ligne(`croissance sur ${ouvertures} réouvertures`, m('croissanceRss'), m('croissancePss'), m('croissanceUniques'),
        `   (RSS : ${pc(m('croissanceRss'), m('premierRss'))} du premier devis résident, ` +
        `${pc(m('croissanceRss'), m('premierRss') - m('pretRss'))} de son coût propre ; ` +
        `pages distinctes : ${pc(m('croissanceUniques'), m('premierUniques'))})`);
      ligne('pic (PSS, pages distinctes : aux points)', m('picRss'), m('picPss'), m('picUniques'));
      console.log(`  dont anonymes privées (tas du moteur, objets de la page) : premier devis ${mio(m('premierAnonymes'))} Mio, ` +
        `dernière réouverture ${mio(m('dernierAnonymes'))} Mio`);
      console.log(`  nœuds du DOM, devis dessiné : ${m('noeuds')} (dont ${m('elements')} éléments) ; après la dernière ouverture ${m('noeudsDernier')}`);
      console.log(`  ouverture jusqu'au dernier lot : première ${m('ouverturePremiere').toFixed(0)} ms, médiane des suivantes ${m('ouvertureMediane').toFixed(0)} ms`);
      if (m('relances')) console.log(`  page relancée dans un nouveau processus avant ${m('relances')} ouvertures : jusqu'à l'éditeur prêt, médiane ${m('relanceMediane').toFixed(0)} ms`);
      console.log(`  RSS après chaque réouverture (Mio) : ${mesures[e][k].map((r) => r.suiteRss.map(mio).join(' ')).join(' | ')}`);
      const parNom = (cle) => Object.entries(mesures[e][k].at(-1)[cle]).map(([n, o]) => `${n} ${mio(o)}`).join(', ');
      console.log(`  RSS par processus (Mio, dernier tour) : premier devis ${parNom('parNomPremier')} ; dernière réouverture ${parNom('parNomDernier')}`);
      const genres = (cle) => Object.entries(mesures[e][k].at(-1)[cle] || {}).filter(([, v]) => v.rss >= 1024)
        .map(([g, v]) => `${g} ${mio(v.rss * 1024)}/${mio(v.pss * 1024)}/${mio(v.prive * 1024)}`).join(', ');
      console.log(`  par genre, RSS/PSS/privé (Mio, dernier tour ; repartition.mjs) : premier devis ${genres('genresPremier')} ; ` +
        `dernière réouverture ${genres('genresDernier')}`);
    });
  });
  // The peak beside Chromium's, build by build.
  moteurs.forEach((moteur, e) => {
    if (moteur === 'chromium') return;
    dists.forEach((d, k) => {
      const c = picsChromium[d];
      if (!c) return;
      const v = parCle(mesures[e][k]);
      console.log(`pic ${noms[moteur] ?? moteur} / pic Chromium — ${d} : RSS ${(mediane(v.picRss) / c.rss).toFixed(2)} ×, ` +
        `PSS ${(mediane(v.picPss) / c.pss).toFixed(2)} ×, pages distinctes ` +
        (c.uniques ? `${(mediane(v.picUniques) / c.uniques).toFixed(2)} ×` : 'non lues (cadres de pages réservés à root)'));
    });
  });
}
