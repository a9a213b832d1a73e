#!/usr/bin/env node
// The three company windows that hold a whole stored collection, at their
// bounds (model/limites.h), in headless Chromium through the editor's page:
//   - the price-base manager with --references N references in each tab
//     (default 10,000, the bound), each as the shipped base's are (code,
//     designation, category, supplier, unit, price, product page);
//   - the catalogue manager with --articles N articles (default 5,000, the
//     bound), the shipped articles with their breakdowns, repeated;
//   - the supplier directory with --fournisseurs N entries (default 1,000,
//     the bound), every field filled.
// Each collection is stored in the company settings before start-up, as a
// colleague's would be. For each window: opening, typing in its search (a
// word letter by letter, each keystroke in a task of its own), the search
// emptied, editing a row, adding, deleting, closing (and for the catalogue,
// choosing an article). Each step's longest task from a trace of the page's
// main thread, by the clock and by the thread's own time (what a loaded
// machine does not stretch), with how many took over 100 ms of it, and the
// step's time by the clock to its view on screen. Min and median of the
// rounds, load average printed; several builds alternate.
//   node benchmarks/prices/gestion.mjs [--tours N] [--references N] [--articles N] [--fournisseurs N] [DIST_A DIST_B ...]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { alterner, mediane, nomMoteur, optionsAlternance, parCle } from '../support/alternance.mjs';
import { CATEGORIES_TRACE, resumeTaches, tachesEntreMarques } from '../support/trace.mjs';

const ici = fileURLToPath(import.meta.url);
const racine = path.resolve(path.dirname(ici), '../..');

// Stored settings: the price base, the catalogue and the directory.
function reglages(references, articles, fournisseurs) {
  const livree = JSON.parse(fs.readFileSync(path.join(racine, 'data/prix/base-prix.json'), 'utf8'));
  const base = livree.basePrix || livree;
  const grande = {};
  for (const [onglet, lettre] of [['fournitures', 'F'], ['materiel', 'M'], ['mainOeuvre', 'P']]) {
    const modeles = base[onglet];
    grande[onglet] = Array.from({ length: references }, (_, i) => {
      const m = modeles[i % modeles.length];
      // Codes as the shipped base's (F001…): the start-up merge adds none.
      return { ...m, code: lettre + String(i + 1).padStart(3, '0'), designation: `${m.designation} — réf. ${i + 1}`,
        pu: Math.round((Number(m.pu) || 1) * (100 + (i % 37))) / 100 };
    });
  }
  const catalogue = JSON.parse(fs.readFileSync(path.join(racine, 'data/prix/catalogue.json'), 'utf8'));
  const modeles = catalogue.catalog || catalogue;
  const catalog = Array.from({ length: articles }, (_, i) => {
    const a = modeles[i % modeles.length];
    return { ...a, titre: i < modeles.length ? a.titre : `${a.titre} — variante ${Math.floor(i / modeles.length)}` };
  });
  const villes = ['Paris', 'Lyon', 'Nantes', 'Lille', 'Rennes', 'Nîmes', 'Metz', 'Tours'];
  const repertoire = Array.from({ length: fournisseurs }, (_, i) => ({
    id: 'id' + (900000 + i), nom: `Négoce ${i + 1} ${villes[i % villes.length]}`, categorie: ['Gros œuvre', 'Bois', 'Isolation', 'Location'][i % 4],
    adresse: `${1 + (i % 90)} rue du Marché, ${villes[i % villes.length]}`, contact: `M. Martin ${i}`,
    email: `contact${i}@negoce.example`, telephone: '01 23 45 67 ' + String(i % 100).padStart(2, '0'),
    site: `https://www.negoce-${i}.example`,
  }));
  return {
    quilvor_baseprix_v1: JSON.stringify(grande),
    quilvor_catalogue_v1: JSON.stringify({ nom: 'Grand modèle', catalog }),
    quilvor_fournisseurs_v1: JSON.stringify(repertoire),
    quilvor_fournisseurs_seed_v1: '1',
    quilvor_fournisseurs_sites_v1: '1',
  };
}

// Each window's steps: [name, label, action, done] run in the page; the
// action's keystrokes go one task each.
const ETAPES = {
  gb: [
    ['ouverture', 'Réglages › Base de prix → fenêtre affichée'],
    ['recherche', 'recherche « sac 1 » frappée lettre à lettre'],
    ['effacement', 'recherche effacée → 400 lignes'],
    ['saisie', 'un prix tapé dans une ligne'],
    ['onglet', 'onglet « Matériel »'],
    ['suppression', '× sur une référence'],
    ['nouvelle', '« + Nouvelle référence »'],
    ['fermeture', 'fermeture (la base écrite)'],
  ],
  cm: [
    ['ouverture', 'Réglages › Catalogue → fenêtre affichée'],
    ['recherche', 'recherche « beton » frappée lettre à lettre'],
    ['effacement', 'recherche effacée → liste entière'],
    ['article', 'un article choisi dans la liste'],
    ['saisie', 'une quantité tapée dans son sous-détail'],
    ['suppression', '« Supprimer » l\'article'],
    ['nouvel', '« + Nouvel article »'],
    ['fermeture', 'fermeture (le catalogue écrit)'],
  ],
  four: [
    ['ouverture', 'Réglages › Fournisseurs → fenêtre affichée'],
    ['recherche', 'recherche « négoce 12 » frappée lettre à lettre'],
    ['effacement', 'recherche effacée → répertoire entier'],
    ['saisie', 'un champ d\'une fiche modifié'],
    ['suppression', '🗑 sur une fiche'],
    ['ajout', '« ＋ Ajouter » (nouveau fournisseur)'],
    ['fermeture', 'fermeture'],
  ],
};

async function mesurer() {
  const references = Number(process.env.QV_GESTION_REFERENCES);
  const articles = Number(process.env.QV_GESTION_ARTICLES);
  const fournisseurs = Number(process.env.QV_GESTION_FOURNISSEURS);
  const { lancerNavigateur } = await import('../../tests/support/navigateur.mjs');
  const { demarrerPageEditeur } = await import('../../tests/support/page-editeur.mjs');
  const serveur = await demarrerPageEditeur();
  const navigateur = await lancerNavigateur();
  try {
    const page = await navigateur.newPage({ viewport: { width: 1440, height: 900 } });
    let reponse = 0;
    page.on('dialog', (d) => {
      if (d.type() !== 'prompt') return d.accept();
      const q = d.message();
      return d.accept(q.startsWith('Prix') ? '12' : q.startsWith('Lot') ? '5' : q.startsWith('Unité') ? 'U' : `Essai ${++reponse}`);
    });
    const erreurs = [];
    page.on('pageerror', (e) => erreurs.push(String(e)));
    await page.addInitScript((r) => { window.__ESSAI = { reglages: r, recents: [], courant: null }; },
      reglages(references, articles, fournisseurs));
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 120000 });
    await page.evaluate(() => { if (window.QUILVOR_MODULE_COMPLET) window.QUILVOR_MODULE_COMPLET.then(() => { window.__partieArrivee = true; }); });
    await page.waitForFunction(() => !window.QUILVOR_MODULE_COMPLET || window.__partieArrivee === true, null, { timeout: 120000 });
    const m = {
      references: await page.evaluate(() => window.QUILVOR_APP.etat().basePrix.fournitures.length),
      articles: await page.evaluate(() => window.QUILVOR_APP.etat().catalog.length),
      fournisseurs: await page.evaluate(() => window.QUILVOR_APP.etat().fournisseurs.length),
    };
    await navigateur.startTracing(page, { categories: CATEGORIES_TRACE });
    await page.evaluate(() => {
      const longues = [];
      new PerformanceObserver((l) => longues.push(...l.getEntries())).observe({ type: 'longtask' });
      const el = (id) => document.getElementById(id);
      const clic = (sel) => document.querySelector(sel).click();
      // Typing: each text set and its input event in a task of its own.
      const taper = (sel, textes) => new Promise((fin) => {
        let k = 0;
        const suivante = () => {
          const champ = document.querySelector(sel);
          champ.focus();
          champ.value = textes[k++];
          champ.dispatchEvent(new Event('input', { bubbles: true }));
          if (k < textes.length) requestAnimationFrame(() => setTimeout(suivante, 0));
          else fin();
        };
        suivante();
      });
      const lettres = (mot) => Array.from(mot, (_, i) => mot.slice(0, i + 1));
      const changer = (champ, valeur) => {
        champ.value = valeur;
        champ.dispatchEvent(new Event('input', { bubbles: true }));
        champ.dispatchEvent(new Event('change', { bubbles: true }));
      };
      // The rows shown once the window has stopped drawing (pieces drawn in
      // later tasks included).
      const stable = (compter) => {
        let avant = -1;
        let fois = 0;
        return () => {
          const n = compter();
          if (n === avant) fois++;
          else { avant = n; fois = 0; }
          return n > 0 && fois >= 3;
        };
      };
      const lignesGb = () => document.querySelectorAll('#gbOverlay tbody tr').length;
      const lignesCm = () => document.querySelectorAll('#cmOverlay [data-cm]').length;
      const lignesFour = () => document.querySelectorAll('#fourOverlay tr[data-ligne-fid]').length;
      let statut = '';
      const etapes = {
        gb: {
          ouverture: [() => { clic('#btnReglages'); clic('#menuReglages [data-rg="base"]'); }, () => stable(lignesGb)],
          recherche: [() => taper('#gbSearch', lettres('sac 1')), () => stable(lignesGb)],
          effacement: [() => taper('#gbSearch', ['']), () => stable(lignesGb)],
          saisie: [() => changer(document.querySelector('#gbOverlay [data-gb="pu"]'), '12,5'), () => () => true],
          onglet: [() => clic('[data-gb-onglet="materiel"]'), () => stable(lignesGb)],
          nouvelle: [() => { window.__avant = el('gbOverlay').querySelector('.fen-pied').textContent; clic('#gbNouvelle'); },
            () => () => el('gbOverlay').querySelector('.fen-pied').textContent !== window.__avant],
          suppression: [() => { window.__avant = el('gbOverlay').querySelector('.fen-pied').textContent; clic('#gbOverlay [data-gb="suppr"]'); },
            () => () => el('gbOverlay').querySelector('.fen-pied').textContent !== window.__avant],
          fermeture: [() => clic('#gbCloseX'), () => () => !el('gbOverlay')],
        },
        cm: {
          ouverture: [() => { clic('#btnReglages'); clic('#menuReglages [data-rg="catalogue"]'); }, () => stable(lignesCm)],
          recherche: [() => taper('#cmSearch', lettres('beton')), () => stable(lignesCm)],
          effacement: [() => taper('#cmSearch', ['']), () => stable(lignesCm)],
          article: [() => { window.__avant = el('cmTitre')?.value; document.querySelectorAll('#cmOverlay [data-cm]')[20].click(); },
            () => () => el('cmTitre') && el('cmTitre').value !== window.__avant],
          saisie: [() => { const c = document.querySelector('#cmTableZone [data-sd="comp"][data-champ="quantite"]'); changer(c, '3,5'); }, () => () => true],
          nouvel: [() => { window.__avant = el('cmTitre')?.value; clic('#cmNouveau'); },
            () => () => el('cmTitre') && el('cmTitre').value !== window.__avant],
          suppression: [() => { window.__avant = el('cmTitre')?.value; clic('#cmSuppr'); },
            () => () => el('cmTitre') && el('cmTitre').value !== window.__avant],
          fermeture: [() => clic('#cmCloseX'), () => () => !el('cmOverlay')],
        },
        four: {
          ouverture: [() => { clic('#btnReglages'); clic('#menuReglages [data-rg="fournisseurs"]'); }, () => stable(lignesFour)],
          recherche: [() => taper('#fourSearch', lettres('négoce 12')), () => stable(lignesFour)],
          effacement: [() => taper('#fourSearch', ['']), () => stable(lignesFour)],
          saisie: [() => changer(document.querySelector('#fourOverlay [data-champ="contact"]'), 'Mme Durand'), () => () => true],
          ajout: [() => { window.__avant = window.QUILVOR_APP.etat().fournisseurs.length; el('fourChoiceSelect').value = '__custom__'; clic('#fourAjouter'); },
            () => () => document.activeElement?.dataset?.champ === 'nom'],
          suppression: [() => { window.__avant = lignesFour(); document.querySelector('#fourOverlay [data-suppr]').click(); },
            () => () => lignesFour() === window.__avant - 1],
          fermeture: [() => clic('#fourCloseX'), () => () => !el('fourOverlay')],
        },
      };
      void statut;
      // One step: marks qv-<name>-debut/-fin, the action in a task of its
      // own, then the frame after `fait()` holds, then 500 ms of quiet.
      window.__etape = (fenetre, nom) => new Promise((fin) => {
        const [agir, faitDe] = etapes[fenetre][nom];
        const fait = faitDe();
        performance.mark(`qv-${fenetre}-${nom}-debut`);
        let t0;
        const voir = () => {
          if (!fait()) { setTimeout(voir, 16); return; }
          requestAnimationFrame(() => setTimeout(() => {
            const duree = performance.now() - t0;
            setTimeout(() => {
              const taches = longues.filter((e) => e.startTime + e.duration >= t0).map((e) => e.duration);
              performance.mark(`qv-${fenetre}-${nom}-fin`);
              fin({ duree, tacheMax: Math.max(0, ...taches) });
            }, 500);
          }, 0));
        };
        setTimeout(async () => { t0 = performance.now(); await agir(); setTimeout(voir, 0); }, 0);
      });
    });
    for (const [fenetre, etapes] of Object.entries(ETAPES)) {
      for (const [nom] of etapes) {
        const r = await page.evaluate(([f, n]) => window.__etape(f, n), [fenetre, nom]);
        m[`${fenetre}-${nom}`] = r.duree;
        m[`${fenetre}-${nom}-tache`] = r.tacheMax;
      }
    }
    const evenements = JSON.parse(await navigateur.stopTracing()).traceEvents;
    for (const [fenetre, etapes] of Object.entries(ETAPES)) {
      for (const [nom] of etapes) {
        const r = resumeTaches(tachesEntreMarques(evenements, `qv-${fenetre}-${nom}-debut`, `qv-${fenetre}-${nom}-fin`));
        m[`${fenetre}-${nom}-fil`] = r.tacheMaxFil;
        m[`${fenetre}-${nom}-100`] = r.taches100Fil;
      }
    }
    m.charge = os.loadavg()[0];
    if (erreurs.length) console.error(erreurs.join('\n'));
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
  const option = (nom, defaut) => { const i = args.indexOf(nom); return i >= 0 ? Number(args.splice(i, 2)[1]) : defaut; };
  const references = option('--references', 10000);
  // With the 34 shipped articles the start-up merge adds: 4,994.
  const articles = option('--articles', 4960);
  const fournisseurs = option('--fournisseurs', 1000);
  const { tours, moteurs, dists } = optionsAlternance(args, 'chromium');
  const chargeAvant = os.loadavg().map((x) => x.toFixed(1)).join(' ');
  const mesures = alterner(ici, { tours, moteurs, dists, env: {
    QV_GESTION_REFERENCES: String(references), QV_GESTION_ARTICLES: String(articles), QV_GESTION_FOURNISSEURS: String(fournisseurs) } });
  const titres = { gb: 'Base de prix', cm: 'Catalogue', four: 'Fournisseurs' };
  moteurs.forEach((moteur, e) => {
    console.log(`${references} références par onglet, ${articles} articles, ${fournisseurs} fournisseurs stockés, dans ${nomMoteur(moteur)}, ` +
      `${tours} tours alternés (charge ${chargeAvant} avant, ${os.loadavg().map((x) => x.toFixed(1)).join(' ')} après)`);
    dists.forEach((d, k) => {
      const v = parCle(mesures[e][k]);
      console.log(`${d} (chargés : ${v.references?.[0]} références, ${v.articles?.[0]} articles, ${v.fournisseurs?.[0]} fournisseurs)`);
      const f = (x, n = 0) => x.toFixed(n).padStart(6);
      const mm = (cle, n = 0) => (v[cle] ? `${f(Math.min(...v[cle]), n)} / ${f(mediane(v[cle]), n)}` : '     —');
      console.log(`  ${''.padEnd(48)} ${'écran (ms)'.padEnd(15)} ${'tâche max, fil (ms)'.padEnd(19)} ${'> 100 ms fil'}`);
      for (const [fenetre, etapes] of Object.entries(ETAPES)) {
        console.log(`  ${titres[fenetre]}`);
        for (const [nom, libelle] of etapes) {
          const c = `${fenetre}-${nom}`;
          console.log(`    ${libelle.padEnd(46)} ${mm(c)}  ${mm(`${c}-fil`)}  ${mm(`${c}-100`)}`);
        }
      }
      console.log(`  charge moyenne (1 min) après le tour : ${mm('charge', 1)}   (min / médiane)`);
    });
  });
}
