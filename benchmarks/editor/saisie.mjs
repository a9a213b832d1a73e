#!/usr/bin/env node
// Editor benchmark in headless Chromium: a generated quote of 2,000 lines
// (100 lots of 20 lines), then
//   - a keystroke in a quantity cell until the totals are updated,
//   - a full renderAll,
//   - the floor: setting the same final markup with innerHTML alone.
// Prints the figures and the ratios to the floor.
//   QV_DIST=build/<name>/dist node benchmarks/editor/saisie.mjs
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../tests/browser/editor/support/page-editeur.mjs';

const LOTS = 100;
const LIGNES = 20;
const serveur = await demarrerPageEditeur();
const navigateur = await lancerNavigateur();
try {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const mesures = await page.evaluate(({ LOTS, LIGNES }) => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    let id = 1000;
    doc.sections = [];
    for (let s = 0; s < LOTS; s++) {
      const lignes = [];
      for (let l = 0; l < LIGNES; l++) {
        lignes.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1} — maçonnerie`, unite: 'm²',
          quantite: String((l % 7) + 1.5).replace('.', ','), pu: String(10 + l), sousDetail: null });
      }
      doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null,
        tvaMotif: '', blocId: null, lignes });
    }
    app.loadFromData(doc);
    const mediane = (t) => t.sort((a, b) => a - b)[Math.floor(t.length / 2)];

    // Keystrokes: the value changes, the input event goes through the glue
    // to C++, which updates the line, the lot, the totals and the schedule.
    const champs = document.querySelectorAll('[data-role="ligne"][data-field="quantite"]');
    const frappes = [];
    for (let i = 0; i < 200; i++) {
      const c = champs[(i * 37) % champs.length];
      c.value = String(i % 9 + 1);
      const t0 = performance.now();
      c.dispatchEvent(new Event('input', { bubbles: true }));
      frappes.push(performance.now() - t0);
    }
    const rendus = [];
    for (let i = 0; i < 20; i++) {
      const t0 = performance.now();
      app.renderAll();
      rendus.push(performance.now() - t0);
    }
    // Floor: the same markup of the redrawn zones, set with innerHTML alone.
    const zones = ['sectionsContainer', 'recapSections', 'echeancesContainer'].map((z) => document.getElementById(z));
    const textes = zones.map((z) => z.innerHTML);
    const planchers = [];
    for (let i = 0; i < 20; i++) {
      const t0 = performance.now();
      zones.forEach((z, k) => { z.innerHTML = textes[k]; });
      planchers.push(performance.now() - t0);
    }
    return {
      lignes: document.querySelectorAll('tr[data-line]').length,
      octets: textes.reduce((n, t) => n + t.length, 0),
      frappe: mediane(frappes), frappeMax: Math.max(...frappes),
      rendu: mediane(rendus), plancher: mediane(planchers),
    };
  }, { LOTS, LIGNES });
  const ms = (x) => x.toFixed(2) + ' ms';
  console.log(`devis généré : ${mesures.lignes} lignes en ${LOTS} lots, ${(mesures.octets / 1024).toFixed(0)} Kio de balisage`);
  console.log(`frappe dans une quantité → totaux à jour : médiane ${ms(mesures.frappe)}, max ${ms(mesures.frappeMax)}`);
  console.log(`renderAll complet : médiane ${ms(mesures.rendu)}`);
  console.log(`plancher (même balisage posé par innerHTML seul) : médiane ${ms(mesures.plancher)}`);
  console.log(`rapport renderAll / plancher : ${(mesures.rendu / mesures.plancher).toFixed(2)}`);
  console.log(`rapport frappe / plancher du rendu complet : ${(mesures.frappe / mesures.plancher).toFixed(3)}`);
  if (page.erreurs.length) console.log('erreurs de la page :', page.erreurs.join('\n'));
} finally {
  await navigateur.close();
  await serveur.fermer();
}
