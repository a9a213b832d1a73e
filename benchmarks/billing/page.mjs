#!/usr/bin/env node
// The situations window in headless Chromium (or WebKitGTK) with as many
// progress entries as a quote may hold (120,000): 60 situations on a quote
// of 2,000 lines (80 lots) by default, --lignes N and --situations M for
// others (lots of 25 lines; 600 lines over 200 situations is the bound's
// other end); several builds alternating in one run. Measured on the page:
//   - "Situations" clicked → the window on screen (the frame after it is drawn),
//   - the tab of the last situation clicked → its figures on screen,
//   - one progress typed in a line (its change event) → the new net on screen,
//   - the table scrolled to its end → its last line on screen,
//   - the longest task of each step (what a click waits for at most): by
//     Long Tasks, and in Chromium from a trace of the page's main thread,
//     by the clock and by the thread's own time (what a loaded machine does
//     not stretch), with how many tasks took over 100 ms of it.
// Prints min and median of the rounds with the machine's load average.
// With QV_FAC_TRACE=FILE, the trace also takes the timeline and the
// script profiler (what each task spends in style, layout, paint, script;
// they slow the page, so its figures are not those of a plain run) and is
// written to FILE (each build and round overwrites it).
//   node benchmarks/billing/page.mjs [--tours N] [--lignes N] [--situations M] [--moteurs chromium,webkit] [DIST_A DIST_B ...]
import fs from 'node:fs';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import { alterner, nomMoteur, optionsAlternance, parCle, prendreNombre } from '../support/alternance.mjs';
import { figuresDesEtapes, imprimerFigures, installerEtapes, libellesEtapes } from '../support/etapes.mjs';
import { CATEGORIES_TRACE } from '../support/trace.mjs';

const ici = fileURLToPath(import.meta.url);
const LIGNES = 25;
const CATEGORIES_DETAIL = ['devtools.timeline', 'v8.execute', 'disabled-by-default-v8.cpu_profiler',
  'disabled-by-default-devtools.timeline'];

async function mesurer(moteur) {
  const LOTS = Math.ceil(Number(process.env.QV_SIT_LIGNES || 2000) / LIGNES);
  const SITUATIONS = Number(process.env.QV_SIT_SITUATIONS || 60);
  const { lancerNavigateur } = await import('../../tests/support/navigateur.mjs');
  const { lancerWebKit } = await import('../support/webkit.mjs');
  const { demarrerPageEditeur } = await import('../../tests/support/page-editeur.mjs');
  const { devisSituations } = await import('../../tests/support/devis-situations.mjs');
  const { SOCIETE } = await import('../../tests/support/devis-imprime.mjs');
  const serveur = await demarrerPageEditeur();
  const navigateur = moteur === 'webkit' ? await lancerWebKit() : await lancerNavigateur();
  try {
    const page = await navigateur.newPage({ viewport: { width: 1440, height: 900 } });
    const trace = moteur !== 'webkit' && typeof navigateur.startTracing === 'function';
    await page.addInitScript((r) => { window.__ESSAI = { reglages: r, recents: [], courant: null }; }, { quilvor_societe_v1: SOCIETE });
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    await page.evaluate(() => { if (window.QUILVOR_MODULE_COMPLET) window.QUILVOR_MODULE_COMPLET.then(() => { window.__partieArrivee = true; }); });
    await page.waitForFunction(() => !window.QUILVOR_MODULE_COMPLET || window.__partieArrivee === true, null, { timeout: 60000 });
    await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
      devisSituations({ lots: LOTS, lignesParLot: LIGNES, situations: SITUATIONS }));
    const fichierTrace = process.env.QV_FAC_TRACE;
    const categories = fichierTrace ? [...CATEGORIES_TRACE, ...CATEGORIES_DETAIL] : CATEGORIES_TRACE;
    if (trace) await navigateur.startTracing(page, { categories });
    await installerEtapes(page);
    const ouverture = await page.evaluate(() => window.__etape('ouverture', () => document.getElementById('btnSituations').click(),
      () => document.getElementById('sitNet')));
    const onglet = await page.evaluate((n) => window.__etape('onglet', () => document.querySelector(`[data-sit-onglet="sit${n}"]`).click(),
      () => new RegExp(`n°${n}$`).test(document.getElementById('sitEnregistrer')?.textContent ?? '')), SITUATIONS);
    const saisie = await page.evaluate(() => {
      const avant = document.querySelector('#sitNet td:last-child').textContent;
      return window.__etape('saisie', () => {
        const champ = document.querySelector('[data-sit-val="l0_0"]');
        champ.value = '99';
        champ.dispatchEvent(new Event('change', { bubbles: true }));
      }, () => document.querySelector('#sitNet td:last-child')?.textContent !== avant);
    });
    const fin = await page.evaluate((derniere) => window.__etape('fin', () => {
      const w = document.getElementById('sitTableWrap');
      w.scrollTop = w.scrollHeight;
    }, () => document.querySelector(`[data-sit-ligne="${derniere}"]`)), `l${LOTS - 1}_${LIGNES - 1}`);
    const m = {
      ouverture: ouverture.duree, ouvertureTache: ouverture.tacheMax, onglet: onglet.duree, ongletTache: onglet.tacheMax,
      saisie: saisie.duree, saisieTache: saisie.tacheMax, fin: fin.duree, finTache: fin.tacheMax,
    };
    if (trace) {
      const texteTrace = await navigateur.stopTracing();
      if (fichierTrace) fs.writeFileSync(fichierTrace, texteTrace);
      const evenements = JSON.parse(texteTrace).traceEvents;
      Object.assign(m, figuresDesEtapes(evenements, ['ouverture', 'onglet', 'saisie', 'fin']));
    }
    m.charge = os.loadavg()[0];
    console.log(JSON.stringify(m));
  } finally {
    await navigateur.close();
    await serveur.fermer();
  }
}

if (process.argv[2] === '--mesurer') {
  await mesurer(process.argv[3]);
} else {
  const args = process.argv.slice(2);
  const lignes = prendreNombre(args, '--lignes', 2000);
  const situations = prendreNombre(args, '--situations', 60);
  const { tours, moteurs, dists } = optionsAlternance(args, 'chromium');
  const charge = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');
  const chargeAvant = charge();
  const mesures = alterner(ici, { tours, moteurs, dists,
    env: { QV_SIT_LIGNES: String(lignes), QV_SIT_SITUATIONS: String(situations) } });
  const libelles = libellesEtapes([['ouverture', '« Situations » → fenêtre affichée'],
    ['onglet', `onglet n°${situations} → ses chiffres affichés`], ['saisie', 'une saisie → nouveau net affiché'],
    ['fin', 'tableau défilé → dernière ligne affichée']]);
  moteurs.forEach((moteur, e) => {
    console.log(`${Math.ceil(lignes / LIGNES) * LIGNES} lignes, ${situations} situations dans ${nomMoteur(moteur)}, ${tours} tours alternés ` +
      `(charge ${chargeAvant} avant, ${charge()} après)`);
    dists.forEach((d, k) => {
      console.log(d);
      imprimerFigures(parCle(mesures[e][k]), libelles);
    });
  });
}
