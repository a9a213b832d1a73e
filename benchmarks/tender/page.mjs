#!/usr/bin/env node
// Tender import in headless Chromium: a 2,000-line tender built from the
// page's own catalogue titles is opened through QUILVOR_APP.loadFromData
// (the loader's path), up to the matching report drawn; then one
// "↻ Relancer l'association automatique" up to the report drawn again.
// Prints the figures.
//   QV_DIST=build/<name>/dist node benchmarks/tender/page.mjs
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../tests/browser/editor/support/page-editeur.mjs';

const LOTS = 20;
const LIGNES = 100;
const serveur = await demarrerPageEditeur();
const navigateur = await lancerNavigateur();
try {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  page.on('dialog', (d) => d.accept());
  const mesures = await page.evaluate(({ LOTS, LIGNES }) => {
    const app = window.QUILVOR_APP;
    const catalogue = app.etat().catalog;
    const ajouts = ['', ' y compris sujétions', ' selon plans', ' en façade nord', ' (variante)'];
    const unites = ['m²', 'ml', 'U', 'm3', 'forfait', ''];
    let n = 0;
    const lots = [];
    for (let i = 0; i < LOTS; i++) {
      const articles = [];
      for (let j = 0; j < LIGNES; j++, n++) {
        const a = catalogue[(n * 7) % catalogue.length];
        articles.push({ ref: `${i + 1}.${j + 1}`, designation: a.titre + ajouts[n % 5],
          unite: n % 3 ? a.unite : unites[n % 6], quantite: 1 + (n % 40) });
      }
      lots.push({ numero: String(i + 1), titre: catalogue[(i * 29) % catalogue.length].lot, articles });
    }
    const doc = { format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'Banc d\'essai' }, concepteur: { nom: 'Atelier' }, lots };
    const t0 = performance.now();
    try { app.loadFromData(doc); } catch (e) { if (!e.dceImporte) throw e; }
    const importe = performance.now() - t0;
    const lignes = document.querySelectorAll('#pdOverlay select.rd-choix').length;
    const t1 = performance.now();
    document.getElementById('rdRelancer').click();
    const relance = performance.now() - t1;
    return { catalogue: catalogue.length, lignes, importe, relance };
  }, { LOTS, LIGNES });
  const ms = (x) => x.toFixed(0) + ' ms';
  console.log(`catalogue : ${mesures.catalogue} articles, DCE : ${LOTS * LIGNES} lignes, rapport : ${mesures.lignes} lignes`);
  console.log(`import (association, éditeur redessiné, rapport affiché) : ${ms(mesures.importe)}`);
  console.log(`↻ Relancer (association, lots et totaux, rapport redessiné) : ${ms(mesures.relance)}`);
  if (page.erreurs.length) console.log('erreurs de la page :', page.erreurs.join('\n'));
} finally {
  await navigateur.close();
  await serveur.fermer();
}
