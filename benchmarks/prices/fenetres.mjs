#!/usr/bin/env node
// Price windows in headless Chromium (the editor's page with its test
// start-up), keystroke to updated view:
//   - typing in one component of a 60-component line breakdown (the row's
//     P.Total and the totals rewritten in place), beside the same window's
//     markup set once through innerHTML;
//   - typing in the catalogue manager's search over the 572 articles (the
//     lot counts and the article list redrawn), beside the same markup set
//     through innerHTML.
// Prints the figures and the ratios to those floors.
//   QV_DIST=build/<name>/dist node benchmarks/prices/fenetres.mjs
import { lancerNavigateur } from '../../tests/support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../tests/support/page-editeur.mjs';

const COMPOSANTS = 60;
const serveur = await demarrerPageEditeur();
const navigateur = await lancerNavigateur();
try {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  page.on('dialog', (d) => d.accept());
  const mesures = await page.evaluate(async (N) => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    const liste = (p) => Array.from({ length: N / 3 }, (_, i) => ({
      id: 'id' + (5000 + p * 100 + i), designation: 'Composant ' + p + '.' + i, unite: 'U',
      quantite: String(1 + (i % 5)), pu: String(3.5 + i), code: 'F' + String(i + 1).padStart(3, '0'), lien: '',
    }));
    doc.sections[0].lignes = [{ id: 'id4000', designation: 'Ouvrage à 60 composants', unite: 'm²', quantite: '12', pu: '0',
      sousDetail: { fourniture: liste(1), materiel: liste(2), mainOeuvre: liste(3), perte: 0.05, rendementMateriel: 1, rendementMo: 1, coef: 1.35 } }];
    app.loadFromData(doc);
    const mediane = (t) => t.slice().sort((a, b) => a - b)[Math.floor(t.length / 2)];
    document.querySelector('[data-action="openSousDetail"][data-line="id4000"]').click();
    const hote = document.getElementById('modalContainer');
    const champ = hote.querySelector('[data-sd="comp"][data-cat="materiel"][data-champ="quantite"]');
    champ.focus();
    const frappes = [];
    for (let i = 0; i < 200; i++) {
      champ.value = String((i % 9) + 1) + ',5';
      const t0 = performance.now();
      champ.dispatchEvent(new Event('input', { bubbles: true }));
      frappes.push(performance.now() - t0);
    }
    const balisage = hote.innerHTML;
    const planchers = [];
    for (let i = 0; i < 30; i++) {
      const t0 = performance.now();
      hote.innerHTML = balisage;
      planchers.push(performance.now() - t0);
    }
    document.getElementById('sdCloseX').click();

    // The catalogue manager.
    document.getElementById('btnReglages').click();
    document.querySelector('#menuReglages [data-rg="catalogue"]').click();
    const recherche = document.getElementById('cmSearch');
    recherche.focus();
    const mots = ['b', 'be', 'bet', 'beto', 'beton', 'beto', 'bet', 'be', 'b', ''];
    const recherches = [];
    for (let i = 0; i < 100; i++) {
      recherche.value = mots[i % mots.length];
      const t0 = performance.now();
      recherche.dispatchEvent(new Event('input', { bubbles: true }));
      recherches.push(performance.now() - t0);
    }
    const zones = ['cmLotsZone', 'cmListeZone'].map((z) => document.getElementById(z));
    const textes = zones.map((z) => z.innerHTML);
    const listeHtml = textes.join('');
    const planchersListe = [];
    for (let i = 0; i < 30; i++) {
      const t0 = performance.now();
      zones.forEach((z, k) => { z.innerHTML = textes[k]; });
      planchersListe.push(performance.now() - t0);
    }
    return {
      composants: hote.querySelectorAll('[data-sd="comp"][data-champ="quantite"]').length || N,
      octets: balisage.length, frappe: mediane(frappes), frappeMax: Math.max(...frappes), plancher: mediane(planchers),
      articles: window.QUILVOR_APP.etat().catalog.length, octetsListe: listeHtml.length,
      recherche: mediane(recherches), rechercheMax: Math.max(...recherches), plancherListe: mediane(planchersListe),
    };
  }, COMPOSANTS);
  const ms = (x) => x.toFixed(2) + ' ms';
  console.log(`sous-détail de ${COMPOSANTS} composants (${(mesures.octets / 1024).toFixed(0)} Kio de balisage)`);
  console.log(`  frappe dans une quantité → P.Total et totaux à jour : médiane ${ms(mesures.frappe)}, max ${ms(mesures.frappeMax)}`);
  console.log(`  plancher (la fenêtre posée par innerHTML seul) : médiane ${ms(mesures.plancher)}`);
  console.log(`  rapport frappe / plancher : ${(mesures.frappe / mesures.plancher).toFixed(3)}`);
  console.log(`gestion du catalogue, ${mesures.articles} articles (${(mesures.octetsListe / 1024).toFixed(0)} Kio de liste)`);
  console.log(`  frappe dans la recherche → liste à jour : médiane ${ms(mesures.recherche)}, max ${ms(mesures.rechercheMax)}`);
  console.log(`  plancher (la même liste posée par innerHTML seul) : médiane ${ms(mesures.plancherListe)}`);
  console.log(`  rapport recherche / plancher : ${(mesures.recherche / mesures.plancherListe).toFixed(2)}`);
  if (page.erreurs.length) console.log('erreurs de la page :', page.erreurs.join('\n'));
} finally {
  await navigateur.close();
  await serveur.fermer();
}
