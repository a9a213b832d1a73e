#!/usr/bin/env node
// The page's module in headless Chromium and in WebKitGTK (the desktop's
// engine, through benchmarks/support/webkit.mjs), several builds alternating
// in one run (each round opens every build in turn in each engine, the order
// reversed every other round): start-up (page opened → editor ready), a
// keystroke in a quantity cell of a 2,000-line quote until the totals are
// updated (mean of 100 keystrokes), loading and serialising a 5,000-line
// quote, and when the module's second part was in. Prints min and median of
// the rounds, and each build's module size: app.wasm (what the start-up
// fetches) raw and brotli at its best quality, and the second part
// app.deferred.wasm (fetched once the page is ready) where the build has
// one.
//   node benchmarks/editor/module.mjs [--tours N] [--moteurs chromium,webkit] DIST_A [DIST_B ...]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { ouvrirEditeur } from '../support/editeur.mjs';
import { alterner, mediane, nomMoteur, optionsAlternance, parCle } from '../support/alternance.mjs';

const ici = fileURLToPath(import.meta.url);

if (process.argv[2] === '--mesurer') {
  const { page, fermer } = await ouvrirEditeur(process.argv[3], () => {
    new MutationObserver(() => {
      if (document.documentElement.dataset.quilvor === 'pret') window.__pret ??= performance.now();
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-quilvor'] });
  });
  try {
    // The module's second part (app.deferred.wasm, fetched once the page is
    // ready), where the build has one: the figures below are taken once it
    // is in, and the moment it was is a figure too.
    const complet = await page.evaluate(async () => {
      if (!window.QUILVOR_MODULE_COMPLET) return null;
      await window.QUILVOR_MODULE_COMPLET;
      return performance.now();
    });
    const m = await page.evaluate(() => {
      const app = window.QUILVOR_APP;
      const base = app.serializeState();
      const devis = (lots, lignes) => {
        const doc = structuredClone(base);
        let id = 1000;
        doc.sections = [];
        for (let s = 0; s < lots; s++) {
          const ls = [];
          for (let l = 0; l < lignes; l++) {
            ls.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1} — maçonnerie`, unite: 'm²',
              quantite: String((l % 7) + 1.5).replace('.', ','), pu: String(10 + l), sousDetail: null });
          }
          doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null,
            tvaMotif: '', blocId: null, lignes: ls });
        }
        return doc;
      };
      const mediane = (t) => t.sort((a, b) => a - b)[Math.floor(t.length / 2)];
      const temps = (f) => { const t0 = performance.now(); f(); return performance.now() - t0; };
      const grand = devis(250, 20);
      const chargements = [], ecritures = [];
      for (let i = 0; i < 5; i++) {
        chargements.push(temps(() => app.loadFromData(grand)));
        ecritures.push(temps(() => app.serializeState()));
      }
      app.loadFromData(devis(100, 20));
      // Every lot on the page (a load draws its first screen at once and the
      // other lots in the following tasks).
      app.renderAll();
      const champs = document.querySelectorAll('[data-role="ligne"][data-field="quantite"]');
      const frappes = [];
      for (let i = 0; i < 100; i++) {
        const c = champs[(i * 37) % champs.length];
        c.value = String(i % 9 + 1);
        frappes.push(temps(() => c.dispatchEvent(new Event('input', { bubbles: true }))));
      }
      // The mean of the hundred: WebKitGTK's clock counts whole milliseconds.
      return { demarrage: window.__pret, frappe: frappes.reduce((a, b) => a + b, 0) / frappes.length, chargement: mediane(chargements), ecriture: mediane(ecritures) };
    });
    console.log(JSON.stringify({ ...m, complet }));
  } finally {
    await fermer();
  }
} else {
  const { tours, moteurs, dists } = optionsAlternance(process.argv.slice(2), 'chromium,webkit');
  const mesures = alterner(ici, { tours, moteurs, dists });
  const libelles = { demarrage: 'démarrage (page ouverte → éditeur prêt)',
    complet: 'seconde partie installée (page ouverte →)', frappe: 'frappe → totaux, 2 000 lignes (moy.)',
    chargement: 'loadFromData, 5 000 lignes', ecriture: 'serializeState, 5 000 lignes' };
  const brotli = (octets) => zlib.brotliCompressSync(octets, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: octets.length } }).length;
  console.log('taille du module (octets, brut / brotli -q 11)');
  for (const d of dists) {
    console.log(d);
    for (const f of ['app.wasm', 'app.deferred.wasm']) {
      const fichier = path.join(d, f);
      if (!fs.existsSync(fichier)) continue;
      const octets = fs.readFileSync(fichier);
      console.log(`  ${f.padEnd(42)} ${octets.length} / ${brotli(octets)}`);
    }
  }
  moteurs.forEach((moteur, e) => {
    console.log(`module de la page dans ${nomMoteur(moteur)}, ${tours} tours alternés`);
    dists.forEach((d, k) => {
      console.log(d);
      for (const [cle, v] of Object.entries(parCle(mesures[e][k]))) {
        console.log(`  ${libelles[cle].padEnd(42)} min ${Math.min(...v).toFixed(1)} ms  médiane ${mediane(v).toFixed(1)} ms`);
      }
    });
  });
}
