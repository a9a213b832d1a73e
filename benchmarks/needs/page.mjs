#!/usr/bin/env node
// Site needs in the page (headless Chromium): a generated quote of 5,000
// lines in 200 lots, each line with a breakdown, then, from a trace of the
// page's main thread,
//   - "↻ Recalculer" until the needs box is drawn whole (the box is drawn
//     in steps: until it no longer says it is busy),
//   - a keystroke in a quantity cell, then "↻ Recalculer" likewise,
//   - the page scrolled to the box's price analysis (its 5,000 rows laid
//     out as they come into view),
// each with its time and its longest task by the clock and by the thread's
// own time (what a loaded machine does not stretch). Prints the figures.
//   QV_DIST=build/<name>/dist node benchmarks/needs/page.mjs
import os from 'node:os';
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../tests/support/page-editeur.mjs';
import { CATEGORIES_TRACE, resumeTaches, tachesEntreMarques } from '../support/trace.mjs';

const LOTS = 200;
const LIGNES = 25;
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
    window.__redessiner = () => { window.__cartes = boite.querySelector('.bs-cartes'); document.getElementById('btnBesoinsRefresh').click(); };
    window.__redessine = () => { const c = boite.querySelector('.bs-cartes'); return c && c !== window.__cartes && !boite.hasAttribute('aria-busy'); };
    return { lignes: document.querySelectorAll('[data-role="ligne"][data-field="quantite"]').length };
  }, { LOTS, LIGNES });
  // Every lot on the page and the box drawn once before measuring.
  await page.evaluate(() => window.__etape('prepa', window.__redessiner, window.__redessine));
  await navigateur.startTracing(page, { categories: CATEGORIES_TRACE });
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
  const evenements = JSON.parse(await navigateur.stopTracing()).traceEvents;
  const resume = (noms) => {
    const r = noms.map((n) => resumeTaches(tachesEntreMarques(evenements, `qv-${n}-debut`, `qv-${n}-fin`)));
    return { horloge: Math.max(...r.map((x) => x.tacheMaxTrace)), fil: Math.max(...r.map((x) => x.tacheMaxFil)),
      plus100: r.reduce((n, x) => n + x.taches100Fil, 0) };
  };
  const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
  const ms = (x) => x.toFixed(0) + ' ms';
  const ligne = (libelle, duree, r) => console.log(`${libelle.padEnd(58)} ${duree === null ? '' : 'médiane ' + ms(duree) + ', '}` +
    `tâche la plus longue ${ms(r.horloge)} (horloge) ${ms(r.fil)} (temps du fil), ${r.plus100} tâche(s) > 100 ms du fil`);
  console.log(`devis généré : ${infos.lignes} lignes en ${LOTS} lots, besoins ${(octets / 1024 / 1024).toFixed(1)} Mio de balisage ` +
    `(charge ${os.loadavg().map((x) => x.toFixed(1)).join(' ')})`);
  ligne('« ↻ Recalculer » → besoins dessinés en entier', mediane(durees.recalcul), resume([0, 1, 2].map((i) => `recalcul${i}`)));
  ligne('frappe dans une quantité puis « ↻ Recalculer » → dessinés', mediane(durees.frappe), resume([0, 1, 2].map((i) => `frappe${i}`)));
  ligne('la page amenée à l\'analyse des prix', null, resume(['analyse']));
  if (page.erreurs.length) console.log('erreurs de la page :', page.erreurs.join('\n'));
} finally {
  await navigateur.close();
  await serveur.fermer();
}
