#!/usr/bin/env node
// Preparing the print of a 2,000-line client quote (100 lots of 20 lines,
// one designation in seven wrapping over several lines): the time of
// renderPrintView (the document drawn, measured, paginated and put into the
// print container) in headless Chromium and in WebKitGTK (the desktop's
// engine, through benchmarks/support/webkit.mjs), several builds alternating
// in one run (each round opens every build in turn in each engine, the
// order reversed every other round). Each opening prints the quote six
// times and keeps the median of the last five. Prints min and median of the
// rounds, the number of sheets, whether every build drew the same sheets (a
// digest of the print container's markup) in each engine, and the largest
// difference between a group's height as the build measured it and the
// group measured alone in the body of its table (one layout per group).
//   node benchmarks/print/impression.mjs [--tours N] [--moteurs chromium,webkit] DIST_A [DIST_B ...]
import { fileURLToPath } from 'node:url';
import { ouvrirEditeur } from '../support/editeur.mjs';
import { alterner, mediane, nomMoteur, optionsAlternance } from '../support/alternance.mjs';

const ici = fileURLToPath(import.meta.url);

if (process.argv[2] === '--mesurer') {
  const { page, fermer } = await ouvrirEditeur(process.argv[3]);
  try {
    const m = await page.evaluate(() => {
      const app = window.QUILVOR_APP;
      const M = window.QUILVOR_MODULE;
      const doc = JSON.parse(JSON.stringify(app.serializeState()));
      let id = 1000;
      doc.clientNom = 'M. et Mme Client';
      doc.objet = 'Rénovation complète';
      doc.sections = [];
      for (let s = 0; s < 100; s++) {
        const ls = [];
        for (let l = 0; l < 20; l++) {
          ls.push({ id: 'id' + (++id), unite: 'm²', quantite: String((l % 7) + 1.5).replace('.', ','), pu: String(10 + l),
            sousDetail: null, designation: l % 7 === 3
              ? `Ouvrage ${s + 1}.${l + 1} : fourniture et pose selon les règles de l'art, y compris toutes sujétions de mise en œuvre, nettoyage et évacuation des gravats en décharge agréée`
              : `Ouvrage ${s + 1}.${l + 1} — maçonnerie` });
        }
        doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null,
          tvaMotif: '', blocId: null, lignes: ls });
      }
      app.loadFromData(doc);
      const temps = [];
      for (let i = 0; i < 6; i++) {
        const t0 = performance.now();
        M.renderPrintView();
        temps.push(performance.now() - t0);
      }
      // Once more, recording each group's height as read in the measuring
      // box, then each group measured alone in the body of its table.
      const lus = [];
      const rect = Element.prototype.getBoundingClientRect;
      Element.prototype.getBoundingClientRect = function () {
        const r = rect.call(this);
        const boite = this.closest && this.closest('body > .pv-page');
        if (this.tagName === 'TBODY' && boite) {
          const table = this.closest('table');
          lus.push({ classe: table.className, thead: table.tHead ? table.tHead.outerHTML : '', groupe: this.innerHTML, h: r.height, largeur: boite.style.width });
        }
        return r;
      };
      try { M.renderPrintView(); } finally { Element.prototype.getBoundingClientRect = rect; }
      const seul = document.createElement('div');
      seul.className = 'pv-page';
      document.body.appendChild(seul);
      let ecart = 0;
      for (const l of lus) {
        seul.style.cssText = `position:absolute;left:-99999px;top:0;width:${l.largeur};min-height:0;padding:0;margin:0;visibility:hidden;break-after:auto;`;
        seul.innerHTML = `<table class="${l.classe}" style="width:100%">${l.thead}<tbody></tbody></table>`;
        const corps = seul.querySelector('tbody');
        corps.innerHTML = l.groupe;
        ecart = Math.max(ecart, Math.abs(corps.getBoundingClientRect().height - l.h));
      }
      seul.remove();
      const pv = document.getElementById('printView');
      const html = pv.innerHTML;
      let h = 0x811c9dc5;
      for (let i = 0; i < html.length; i++) h = Math.imul(h ^ html.charCodeAt(i), 0x01000193) >>> 0;
      const derniers = temps.slice(1).sort((a, b) => a - b);
      return { preparation: derniers[2], groupes: lus.length, ecart, feuilles: pv.querySelectorAll('.pv-page').length, empreinte: h.toString(16) + ':' + html.length };
    });
    console.log(JSON.stringify(m));
  } finally {
    await fermer();
  }
} else {
  const { tours, moteurs, dists } = optionsAlternance(process.argv.slice(2), 'chromium,webkit');
  const mesures = alterner(ici, { tours, moteurs, dists });
  moteurs.forEach((moteur, e) => {
    console.log(`impression d'un devis de 2 000 lignes dans ${nomMoteur(moteur)}, ${tours} tours alternés`);
    const empreintes = new Set();
    dists.forEach((d, k) => {
      const rondes = mesures[e][k];
      const preparation = rondes.map((m) => m.preparation);
      const unique = (cle) => [...new Set(rondes.map((m) => m[cle]))].join(', ');
      rondes.forEach((m) => empreintes.add(m.empreinte));
      console.log(d);
      console.log(`  ${'renderPrintView'.padEnd(18)} min ${Math.min(...preparation).toFixed(1)} ms  médiane ${mediane(preparation).toFixed(1)} ms` +
        `  (${unique('feuilles')} feuilles)`);
      console.log(`  ${unique('groupes')} groupes mesurés, écart max avec chacun mesuré seul ${Math.max(...rondes.map((m) => m.ecart))} px`);
    });
    console.log(empreintes.size === 1 ? '  mêmes feuilles pour toutes les versions (empreinte ' + [...empreintes][0] + ')'
      : '  FEUILLES DIFFÉRENTES : ' + mesures[e].map((r) => [...new Set(r.map((m) => m.empreinte))].join('/')).join(' ≠ '));
  });
}
