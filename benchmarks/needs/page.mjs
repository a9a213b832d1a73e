#!/usr/bin/env node
// Site needs in the page (headless Chromium): a generated quote of 5,000
// lines in 200 lots, each line with a breakdown, then
//   - a keystroke in a quantity cell, then "↻ Recalculer" until the needs
//     box is redrawn (the box never redraws on a keystroke),
//   - the box's redraw alone,
//   - a whole renderAll, which redraws the box at once.
// Prints the figures.
//   QV_DIST=build/<name>/dist node benchmarks/needs/page.mjs
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../tests/support/page-editeur.mjs';

const LOTS = 200;
const LIGNES = 25;
const serveur = await demarrerPageEditeur();
const navigateur = await lancerNavigateur();
try {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const mesures = await page.evaluate(async ({ LOTS, LIGNES }) => {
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
    // Every lot on the page (a load draws its first screen at once and the
    // other lots in the following tasks).
    app.renderAll();
    const boite = document.getElementById('besoinsContainer');
    const mediane = (t) => t.sort((a, b) => a - b)[Math.floor(t.length / 2)];
    const champs = document.querySelectorAll('[data-role="ligne"][data-field="quantite"]');
    const frappes = [];
    for (let i = 0; i < 7; i++) {
      const c = champs[(i * 37) % champs.length];
      c.value = String(i % 9 + 1);
      const t0 = performance.now();
      c.dispatchEvent(new Event('input', { bubbles: true }));
      document.getElementById('btnBesoinsRefresh').click();
      boite.getBoundingClientRect();
      frappes.push(performance.now() - t0);
    }
    const seuls = [];
    for (let i = 0; i < 5; i++) {
      const t0 = performance.now();
      document.getElementById('btnBesoinsRefresh').click();
      boite.getBoundingClientRect();
      seuls.push(performance.now() - t0);
    }
    // renderAll redraws the box at once, with everything else.
    const rendus = [];
    for (let i = 0; i < 3; i++) {
      const t0 = performance.now();
      app.renderAll();
      boite.getBoundingClientRect();
      rendus.push(performance.now() - t0);
    }
    return {
      lignes: champs.length, octets: boite.innerHTML.length, frappe: mediane(frappes), seul: mediane(seuls),
      rendu: mediane(rendus),
    };
  }, { LOTS, LIGNES });
  const ms = (x) => x.toFixed(1) + ' ms';
  console.log(`devis généré : ${mesures.lignes} lignes en ${LOTS} lots, besoins ${(mesures.octets / 1024 / 1024).toFixed(1)} Mio de balisage`);
  console.log(`frappe dans une quantité puis « ↻ Recalculer » → besoins redessinés : médiane ${ms(mesures.frappe)}`);
  console.log(`redessin des besoins seul : médiane ${ms(mesures.seul)}`);
  console.log(`renderAll (lots, totaux et besoins) : médiane ${ms(mesures.rendu)}`);
  if (page.erreurs.length) console.log('erreurs de la page :', page.erreurs.join('\n'));
} finally {
  await navigateur.close();
  await serveur.fermer();
}
