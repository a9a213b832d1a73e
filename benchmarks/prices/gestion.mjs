#!/usr/bin/env node
// The three company windows that hold a whole stored collection, at their
// bounds (model/limites.h), in headless Chromium through the editor's page:
//   - the price-base manager with --references N references in each tab
//     (default 10,000, the bound), each as the shipped base's are (code,
//     designation, category, supplier, unit, price, product page), each
//     supply naming a supplier of its own (the directory then suggests
//     as many names);
//   - the catalogue manager with --articles N articles (default 5,000, the
//     bound), the shipped articles with their breakdowns, repeated;
//   - the supplier directory with --fournisseurs N entries (default 1,000,
//     the bound), every field filled.
// Each collection is stored in the company settings before start-up, as a
// colleague's would be, in the loader's own settings store and facade (a
// write costs what it costs in the product; the service answers in the
// page, so the network's time is left out). For each window: opening, typing in its search (a
// word letter by letter, each keystroke in a task of its own), the search
// emptied, editing a row, adding, deleting, closing (and for the catalogue,
// choosing an article). Each step's longest task from a trace of the page's
// main thread, by the clock and by the thread's own time (what a loaded
// machine does not stretch), with how many took over 100 ms of it, and the
// step's time by the clock to its view on screen. Min and median of the
// rounds, load average printed; several builds alternate. --fenetres
// gb,cm,four measures those windows only (gb the base, cm the catalogue,
// four the directory); a step not over after --delai S seconds (default
// 120) stops the run with its name. QV_GESTION_TRACE=FICHIER keeps the
// trace, with the timeline's events, in that file (what a long task did).
//   node benchmarks/prices/gestion.mjs [--tours N] [--references N] [--articles N] [--fournisseurs N]
//     [--fenetres gb,cm,four] [--delai S] [DIST_A DIST_B ...]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { alterner, nomMoteur, optionsAlternance, parCle, prendreNombre, prendreOption } from '../support/alternance.mjs';
import { DELAI_ETAPE_MS, etapeBornee, figuresDesEtapes, imprimerFigures, installerEtapes, libellesEtapes } from '../support/etapes.mjs';
import { CATEGORIES_TRACE } from '../support/trace.mjs';
import { grandeBasePrix } from '../support/grande-base.mjs';

const ici = fileURLToPath(import.meta.url);
const racine = path.resolve(path.dirname(ici), '../..');

// Stored settings: the price base, the catalogue and the directory.
function reglages(references, articles, fournisseurs) {
  const grande = grandeBasePrix(references);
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

// Each window's steps, in order: [name, label].
const ETAPES = {
  gb: [
    ['ouverture', 'Réglages › Base de prix → fenêtre affichée'],
    ['recherche', 'recherche « sac 1 » frappée lettre à lettre'],
    ['effacement', 'recherche effacée → 400 lignes'],
    ['saisie', 'un prix tapé dans une ligne'],
    ['onglet', 'onglet « Matériel »'],
    ['suppression', '× sur une référence'],
    ['nouvelle', '« + Nouvelle référence »'],
    ['fermeture', 'fermeture'],
  ],
  cm: [
    ['ouverture', 'Réglages › Catalogue → fenêtre affichée'],
    ['recherche', 'recherche « beton » frappée lettre à lettre'],
    ['effacement', 'recherche effacée → liste entière'],
    ['article', 'un article choisi dans la liste'],
    ['saisie', 'une quantité tapée dans son sous-détail'],
    ['suppression', '« Supprimer » l\'article'],
    ['nouvel', '« + Nouvel article »'],
    ['fermeture', 'fermeture'],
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
const TITRES = { gb: 'Base de prix', cm: 'Catalogue', four: 'Fournisseurs' };

// The steps' actions and checks on the page: window.__gestion[window][step]
// is [action, check]; `check()` is called as the step begins and gives the
// function that says its result is on screen (a list drawn whole, pieces
// included, or its view filled when it draws the rows near its view). Typing goes a keystroke a task, each after a frame.
function installerActions() {
  const el = (id) => document.getElementById(id);
  const clic = (sel) => document.querySelector(sel).click();
  const nombre = (sel, motif) => Number((document.querySelector(sel)?.textContent ?? '').match(motif)?.[1] ?? NaN);
  let frappeFinie = true;
  const taper = (sel, textes) => {
    frappeFinie = false;
    let k = 0;
    const suivante = () => {
      const champ = document.querySelector(sel);
      champ.focus();
      champ.value = textes[k++];
      champ.dispatchEvent(new Event('input', { bubbles: true }));
      if (k < textes.length) requestAnimationFrame(() => setTimeout(suivante, 0));
      else frappeFinie = true;
    };
    suivante();
  };
  const lettres = (mot) => Array.from(mot, (_, i) => mot.slice(0, i + 1));
  const changer = (champ, valeur) => {
    champ.value = valeur;
    champ.dispatchEvent(new Event('input', { bubbles: true }));
    champ.dispatchEvent(new Event('change', { bubbles: true }));
  };
  // Each list drawn: the base's and the catalogue's rows down to their
  // view's lower edge when they draw the rows near their view (spacer rows),
  // else the base's first 400 listed rows and every entry of the
  // catalogue's list (drawn whole, in pieces); the directory's rows near
  // its view.
  const baseDessinee = () => {
    const n = Math.min(nombre('#gbOverlay .fen-pied', /^(\d+) référence/), 400);
    const corps = el('gbOverlay').querySelector('tbody');
    const rangees = corps.querySelectorAll('tr[data-i]');
    if (!corps.querySelector('tr.lv-espace')) return rangees.length === n;
    const derniere = rangees[rangees.length - 1];
    if (!derniere) return n === 0;
    return rangees.length === n
      || derniere.getBoundingClientRect().bottom >= el('gbOverlay').querySelector('.gb-liste').getBoundingClientRect().bottom;
  };
  const catalogueDessine = () => {
    const n = nombre('#cmOverlay .cm-compte', /^(\d+) \//);
    const articles = document.querySelectorAll('#cmOverlay [data-cm]');
    const liste = document.querySelector('#cmOverlay .cm-liste');
    if (!liste?.querySelector('tr.lv-espace')) return articles.length === n;
    // Drawn near its view: the rows drawn reach the view's lower edge.
    const rangees = liste.querySelectorAll('tbody tr:not(.lv-espace)');
    const derniere = rangees[rangees.length - 1];
    return articles.length === n || (derniere && derniere.getBoundingClientRect().bottom >= liste.getBoundingClientRect().bottom);
  };
  const repertoireDessine = () => document.querySelectorAll('#fourOverlay tr[data-ligne-fid]').length > 0;
  const pied = () => el('gbOverlay').querySelector('.fen-pied').textContent;
  const titre = () => el('cmTitre')?.value;
  const apres = (lire, dessine) => () => { const avant = lire(); return () => lire() !== avant && dessine(); };
  const tape = (dessine) => () => () => frappeFinie && dessine();
  const tout = () => () => true;
  window.__gestion = {
    gb: {
      ouverture: [() => { clic('#btnReglages'); clic('#menuReglages [data-rg="base"]'); }, () => () => el('gbOverlay') && baseDessinee()],
      recherche: [() => taper('#gbSearch', lettres('sac 1')), tape(baseDessinee)],
      effacement: [() => taper('#gbSearch', ['']), tape(baseDessinee)],
      saisie: [() => changer(document.querySelector('#gbOverlay [data-gb="pu"]'), '12,5'), tout],
      onglet: [() => clic('[data-gb-onglet="materiel"]'),
        () => () => el('gbOverlay').querySelector('[data-gb-onglet="materiel"].active') && baseDessinee()],
      suppression: [() => clic('#gbOverlay [data-gb="suppr"]'), apres(pied, baseDessinee)],
      nouvelle: [() => clic('#gbNouvelle'), apres(pied, baseDessinee)],
      fermeture: [() => clic('#gbCloseX'), () => () => !el('gbOverlay')],
    },
    cm: {
      ouverture: [() => { clic('#btnReglages'); clic('#menuReglages [data-rg="catalogue"]'); }, () => () => el('cmOverlay') && catalogueDessine()],
      recherche: [() => taper('#cmSearch', lettres('beton')), tape(catalogueDessine)],
      effacement: [() => taper('#cmSearch', ['']), tape(catalogueDessine)],
      article: [() => document.querySelectorAll('#cmOverlay [data-cm]')[20].click(), apres(titre, () => true)],
      saisie: [() => changer(document.querySelector('#cmTableZone [data-sd="comp"][data-champ="quantite"]'), '3,5'), tout],
      suppression: [() => clic('#cmSuppr'), apres(titre, catalogueDessine)],
      nouvel: [() => clic('#cmNouveau'), apres(titre, catalogueDessine)],
      fermeture: [() => clic('#cmCloseX'), () => () => !el('cmOverlay')],
    },
    four: {
      // The menu, then its entry in a task after the frame that shows it,
      // as a user's two clicks.
      ouverture: [() => { clic('#btnReglages'); requestAnimationFrame(() => setTimeout(() => clic('#menuReglages [data-rg="fournisseurs"]'), 0)); },
        () => () => el('fourOverlay') && repertoireDessine()],
      recherche: [() => taper('#fourSearch', lettres('négoce 12')), tape(repertoireDessine)],
      effacement: [() => taper('#fourSearch', ['']), tape(repertoireDessine)],
      saisie: [() => changer(document.querySelector('#fourOverlay [data-champ="contact"]'), 'Mme Durand'), tout],
      // The directory draws the rows near its view: the deleted entry's row
      // gone, not one row fewer.
      suppression: [() => { window.__supprime = document.querySelector('#fourOverlay [data-suppr]').dataset.suppr; clic(`#fourOverlay [data-suppr="${window.__supprime}"]`); },
        () => () => !document.querySelector(`#fourOverlay tr[data-ligne-fid="${window.__supprime}"]`) && repertoireDessine()],
      ajout: [() => { el('fourChoiceSelect').value = '__custom__'; clic('#fourAjouter'); },
        () => () => document.activeElement?.dataset?.champ === 'nom'],
      fermeture: [() => clic('#fourCloseX'), () => () => !el('fourOverlay')],
    },
  };
}

async function mesurer() {
  const references = Number(process.env.QV_GESTION_REFERENCES);
  const articles = Number(process.env.QV_GESTION_ARTICLES);
  const fournisseurs = Number(process.env.QV_GESTION_FOURNISSEURS);
  const fenetres = process.env.QV_GESTION_FENETRES.split(',');
  const delai = Number(process.env.QV_GESTION_DELAI) * 1000;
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
    await page.addInitScript((r) => { window.__ESSAI = { reglages: r, reglagesReels: true, recents: [], courant: null }; },
      reglages(references, articles, fournisseurs));
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: delai });
    await page.evaluate(() => { if (window.QUILVOR_MODULE_COMPLET) window.QUILVOR_MODULE_COMPLET.then(() => { window.__partieArrivee = true; }); });
    await page.waitForFunction(() => !window.QUILVOR_MODULE_COMPLET || window.__partieArrivee === true, null, { timeout: delai });
    // Then an idle period of the page, as a user opens a window a moment
    // after start-up (the page may use it to run a window's code once).
    await page.evaluate(() => new Promise((fin) => (window.requestIdleCallback
      ? window.requestIdleCallback(() => fin(), { timeout: 10000 }) : setTimeout(fin, 0))));
    const m = await page.evaluate(() => {
      const e = window.QUILVOR_APP.etat();
      return { references: e.basePrix.fournitures.length, articles: e.catalog.length, fournisseurs: e.fournisseurs.length };
    });
    const fichierTrace = process.env.QV_GESTION_TRACE;
    await navigateur.startTracing(page, { categories: fichierTrace ? [...CATEGORIES_TRACE, 'devtools.timeline'] : CATEGORIES_TRACE });
    await installerEtapes(page);
    await page.evaluate(installerActions);
    const noms = [];
    for (const fenetre of fenetres) {
      for (const [nom] of ETAPES[fenetre]) {
        const etape = `${fenetre}-${nom}`;
        if (process.env.QV_DEBOGUE) console.error(`${etape}…`);
        const r = await etapeBornee(page, etape, ([f, n, e]) => {
          const [agir, fait] = window.__gestion[f][n];
          return window.__etape(e, agir, fait());
        }, [fenetre, nom, etape], delai);
        m[etape] = r.duree;
        m[`${etape}Tache`] = r.tacheMax;
        noms.push(etape);
      }
    }
    const trace = await navigateur.stopTracing();
    if (fichierTrace) fs.writeFileSync(fichierTrace, trace);
    const evenements = JSON.parse(trace).traceEvents;
    Object.assign(m, figuresDesEtapes(evenements, noms));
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
  const references = prendreNombre(args, '--references', 10000);
  // With the 34 shipped articles the start-up merge adds: 4,994.
  const articles = prendreNombre(args, '--articles', 4960);
  const fournisseurs = prendreNombre(args, '--fournisseurs', 1000);
  const fenetres = prendreOption(args, '--fenetres', 'gb,cm,four');
  const delai = prendreNombre(args, '--delai', DELAI_ETAPE_MS / 1000);
  const { tours, moteurs, dists } = optionsAlternance(args, 'chromium');
  const charge = () => os.loadavg().map((x) => x.toFixed(1)).join(' ');
  const chargeAvant = charge();
  const mesures = alterner(ici, { tours, moteurs, dists, env: {
    QV_GESTION_REFERENCES: String(references), QV_GESTION_ARTICLES: String(articles), QV_GESTION_FOURNISSEURS: String(fournisseurs),
    QV_GESTION_FENETRES: fenetres, QV_GESTION_DELAI: String(delai) } });
  const libelles = {};
  for (const fenetre of fenetres.split(',')) {
    Object.assign(libelles, libellesEtapes(ETAPES[fenetre].map(([nom, libelle]) => [`${fenetre}-${nom}`, `${TITRES[fenetre]} : ${libelle}`])));
  }
  moteurs.forEach((moteur, e) => {
    console.log(`${references} références par onglet, ${articles} articles, ${fournisseurs} fournisseurs stockés, dans ${nomMoteur(moteur)}, ` +
      `${tours} tours alternés (charge ${chargeAvant} avant, ${charge()} après)`);
    dists.forEach((d, k) => {
      const v = parCle(mesures[e][k]);
      console.log(`${d} (chargés : ${v.references?.[0]} références, ${v.articles?.[0]} articles, ${v.fournisseurs?.[0]} fournisseurs)`);
      imprimerFigures(v, libelles);
    });
  });
}
