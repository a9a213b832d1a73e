#!/usr/bin/env node
// Site needs in the page (headless Chromium): a generated quote of 5,000
// lines in 200 lots, each line with a breakdown, then, from a trace of the
// page's main thread,
//   - "↻ Recalculer" until the needs box is drawn whole (the box is drawn
//     in steps: until it no longer says it is busy; the quote unchanged,
//     a build that keeps unchanged blocks reads it and changes nothing),
//   - a keystroke in a quantity cell, then "↻ Recalculer" likewise,
//   - the page scrolled to the box's price analysis (its 5,000 rows laid
//     out as they come into view),
// each with its time and its longest task by the clock and by the thread's
// own time (what a loaded machine does not stretch), with how many took
// over 100 ms of it. Several builds alternate in one run (the page folder
// of QV_DIST, else dist/, when none is named); prints min and median of
// the rounds with the machine's load average. QV_BESOINS_TRACE=FICHIER
// keeps the last round's trace, with the timeline's events (what a long
// task did), in that file.
//   node benchmarks/needs/page.mjs [--tours N (1)] [DIST_A DIST_B ...]
import fs from 'node:fs';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import { alterner, optionsAlternance, parCle } from '../support/alternance.mjs';
import { imprimerFigures } from '../support/etapes.mjs';
import { CATEGORIES_TRACE, resumeTaches, tachesEntreMarques } from '../support/trace.mjs';

const ici = fileURLToPath(import.meta.url);
const LOTS = 200;
const LIGNES = 25;

async function mesurer() {
  const { lancerNavigateur } = await import('../../tests/support/navigateur.mjs');
  const { demarrerPageEditeur, ouvrirEditeur } = await import('../../tests/support/page-editeur.mjs');
  const serveur = await demarrerPageEditeur();
  const navigateur = await lancerNavigateur();
  try {
    const page = await ouvrirEditeur(navigateur, serveur.url);
    const infos = await page.evaluate(({ LOTS, LIGNES }) => {
      const app = window.QUILVOR_APP;
      const doc = app.serializeState();
      let id = 1000;
      const comp = (n, pu) => ({ id: 'id' + (++id), code: 'F' + (100 + n % 900), designation: 'Composant ' + (n % 900),
        unite: 'U', quantite: String(1 + n % 7) + ',25', pu, lien: '' });
      doc.sections = [];
      for (let s = 0; s < LOTS; s++) {
        const lignes = [];
        for (let l = 0; l < LIGNES; l++) {
          const n = s * LIGNES + l;
          lignes.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1}`, unite: 'm²',
            quantite: String(3 + l) + ',' + (l % 100), pu: '123.45',
            sousDetail: { fourniture: [comp(n, '12,34'), comp(n * 7 + 1, '3.5')], materiel: [comp(n * 3 + 2, '45')],
              mainOeuvre: [comp(n % 40, '38,50')], perte: '0,05', rendementMateriel: 8, rendementMo: '2,5', coef: 1.35 } });
        }
        doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: null, tvaMotif: '', blocId: null, lignes });
      }
      app.loadFromData(doc);
      app.renderAll();
      // A step: the action after a mark, then until `fait()` holds, a frame,
      // and a quiet moment; marks qv-<nom>-debut/-fin.
      window.__etape = (nom, agir, fait) => new Promise((fin) => {
        setTimeout(() => {
          performance.mark(`qv-${nom}-debut`);
          // The action in a task of its own after the mark.
          setTimeout(() => {
            const t0 = performance.now();
            agir();
            const voir = () => {
              if (!fait()) { setTimeout(voir, 5); return; }
              const duree = performance.now() - t0;
              requestAnimationFrame(() => setTimeout(() => { performance.mark(`qv-${nom}-fin`); fin(duree); }, 300));
            };
            voir();
          }, 0);
        }, 300);
      });
      const boite = document.getElementById('besoinsContainer');
      // Drawn whole: the box no longer says it is being drawn (aria-busy
      // taken off: a build that keeps unchanged blocks says so from the
      // click to the end, even within the click's task), or, for a build
      // that says so only over more than one task, it has new cards.
      new MutationObserver(() => { if (!boite.hasAttribute('aria-busy')) window.__fini = true; })
        .observe(boite, { attributes: true, attributeFilter: ['aria-busy'] });
      window.__redessiner = () => {
        window.__cartes = boite.querySelector('.bs-cartes');
        window.__fini = false;
        document.getElementById('btnBesoinsRefresh').click();
      };
      window.__redessine = () => {
        const c = boite.querySelector('.bs-cartes');
        return window.__fini || (c && c !== window.__cartes && !boite.hasAttribute('aria-busy'));
      };
      return { lignes: document.querySelectorAll('[data-role="ligne"][data-field="quantite"]').length };
    }, { LOTS, LIGNES });
    // Every lot on the page and the box drawn once before measuring.
    await page.evaluate(() => window.__etape('prepa', window.__redessiner, window.__redessine));
    const fichierTrace = process.env.QV_BESOINS_TRACE;
    await navigateur.startTracing(page, { categories: fichierTrace ? [...CATEGORIES_TRACE, 'devtools.timeline'] : CATEGORIES_TRACE });
    const durees = { recalcul: [], frappe: [] };
    for (let i = 0; i < 3; i++) {
      durees.recalcul.push(await page.evaluate((i) => window.__etape(`recalcul${i}`, window.__redessiner, window.__redessine), i));
    }
    for (let i = 0; i < 3; i++) {
      durees.frappe.push(await page.evaluate((i) => window.__etape(`frappe${i}`, () => {
        const champs = document.querySelectorAll('[data-role="ligne"][data-field="quantite"]');
        const c = champs[(i * 37) % champs.length];
        c.value = String(i % 9 + 1);
        c.dispatchEvent(new Event('input', { bubbles: true }));
        window.__redessiner();
      }, window.__redessine), i));
    }
    const analyse = await page.evaluate(() => window.__etape('analyse', () => {
      document.querySelector('#besoinsContainer .bs-analyse').scrollIntoView();
    }, () => true));
    const octets = await page.evaluate(() => document.getElementById('besoinsContainer').innerHTML.length);
    const texteTrace = String(await navigateur.stopTracing());
    if (fichierTrace) fs.writeFileSync(fichierTrace, texteTrace);
    const evenements = JSON.parse(texteTrace).traceEvents;
    const resume = (noms) => {
      const r = noms.map((n) => resumeTaches(tachesEntreMarques(evenements, `qv-${n}-debut`, `qv-${n}-fin`)));
      return { horloge: Math.max(...r.map((x) => x.tacheMaxTrace)), fil: Math.max(...r.map((x) => x.tacheMaxFil)),
        plus100: r.reduce((n, x) => n + x.taches100Fil, 0) };
    };
    const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
    const m = { lignes: infos.lignes, mio: octets / 1024 / 1024, analyse };
    for (const [cle, noms, durees_] of [['recalcul', [0, 1, 2].map((i) => `recalcul${i}`), durees.recalcul],
      ['frappe', [0, 1, 2].map((i) => `frappe${i}`), durees.frappe], ['analyse', ['analyse'], null]]) {
      const r = resume(noms);
      if (durees_) m[cle] = mediane(durees_);
      Object.assign(m, { [`${cle}TacheTrace`]: r.horloge, [`${cle}TacheFil`]: r.fil, [`${cle}Taches100Fil`]: r.plus100 });
    }
    if (page.erreurs.length) m.erreurs = page.erreurs.join('\n');
    m.charge = os.loadavg()[0];
    console.log(JSON.stringify(m));
  } finally {
    await navigateur.close();
    await serveur.fermer();
  }
}

if (process.argv[2] === '--mesurer') {
  await mesurer();
} else {
  const args = process.argv.slice(2);
  const nommes = args.filter((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1].startsWith('--')));
  if (!nommes.length && process.env.QV_DIST) args.push(process.env.QV_DIST);
  if (!args.includes('--tours')) args.push('--tours', '1');
  const { tours, dists } = optionsAlternance(args);
  const chargeAvant = os.loadavg().map((x) => x.toFixed(1)).join(' ');
  const mesures = alterner(ici, { tours, moteurs: ['chromium'], dists })[0];
  const m0 = mesures[0][0];
  console.log(`devis généré : ${m0.lignes} lignes en ${LOTS} lots, besoins ${m0.mio.toFixed(1)} Mio de balisage, ${tours} tour(s) ` +
    `alternés (charge ${chargeAvant} avant, ${os.loadavg().map((x) => x.toFixed(1)).join(' ')} après)`);
  const libelles = {};
  for (const [cle, libelle] of [['recalcul', '« ↻ Recalculer » → besoins dessinés en entier (médiane de 3)'],
    ['frappe', 'frappe dans une quantité puis « ↻ Recalculer » → dessinés'], ['analyse', 'la page amenée à l\'analyse des prix']]) {
    if (cle !== 'analyse') libelles[cle] = [libelle, 'ms'];
    libelles[`${cle}TacheTrace`] = [cle === 'analyse' ? libelle + ' : tâche la plus longue (trace)' : '  tâche la plus longue (trace)', 'ms'];
    libelles[`${cle}TacheFil`] = ['  tâche la plus longue, temps du fil', 'ms'];
    libelles[`${cle}Taches100Fil`] = ['  tâches de plus de 100 ms du fil', ''];
  }
  libelles.charge = ['charge moyenne (1 min) après le tour', ''];
  dists.forEach((d, k) => {
    console.log(d);
    imprimerFigures(parCle(mesures[k]), libelles);
    for (const r of mesures[k]) if (r.erreurs) console.log('erreurs de la page :', r.erreurs);
  });
}
