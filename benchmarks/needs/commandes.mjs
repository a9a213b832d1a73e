#!/usr/bin/env node
// The supplier price-request window at the bound of a quote's requests
// (1,000, model/limites.h), in headless Chromium: a quote of --lignes N lines
// (lots of 25; default 2,000) each with a breakdown (two supplies out of
// 900, equipment, labour), holding 1,000 saved requests of --articles M
// lines each (default 100). Measured on the page, several builds
// alternating in one run:
//   - « Commandes » clicked → the window on screen,
//   - the last request's tab → its lines on screen,
//   - one line ticked → the count of ticked lines said,
//   - « Mettre à jour » → the status line,
//   - the needs box drawn again (« ↻ Recalculer ») → its cards on screen,
//   - each with its longest task: by Long Tasks, and from a trace of the
//     page's main thread by the clock and by the thread's own time (what a
//     loaded machine does not stretch), with how many took over 100 ms of it.
// Prints min and median of the rounds with the machine's load average.
// QV_CMD_TRACE=FICHIER keeps the last round's trace, with the timeline's
// events (what a long task did), in that file.
//   node benchmarks/needs/commandes.mjs [--tours N] [--lignes N] [--articles M] [DIST_A DIST_B ...]
import fs from 'node:fs';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import { alterner, nomMoteur, optionsAlternance, parCle, prendreNombre } from '../support/alternance.mjs';
import { figuresDesEtapes, imprimerFigures, installerEtapes, libellesEtapes } from '../support/etapes.mjs';
import { CATEGORIES_TRACE } from '../support/trace.mjs';

const ici = fileURLToPath(import.meta.url);
const LIGNES = 25;
const COMMANDES = 1000;
const ETAPES = ['ouverture', 'onglet', 'coche', 'enregistrer', 'besoins'];

// The quote: lots of 25 lines with breakdowns, and the saved requests.
function devis(lots, articles) {
  let id = 1000;
  const comp = (n, pu) => ({ id: 'id' + (++id), code: 'F' + (100 + (n % 900)), designation: 'Fourniture ' + (n % 900),
    unite: 'u', quantite: String(1 + (n % 7)) + ',25', pu, lien: '' });
  const sections = [];
  for (let s = 0; s < lots; s++) {
    const lignes = [];
    for (let l = 0; l < LIGNES; l++) {
      const n = s * LIGNES + l;
      lignes.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1}`, unite: 'm²', quantite: String(3 + l), pu: '123.45',
        sousDetail: { fourniture: [comp(n, '12,34'), comp(n * 7 + 1, '3.5')],
          materiel: [{ ...comp(0, '45'), code: '', designation: 'Engin ' + (n % 5) }],
          mainOeuvre: [{ ...comp(0, '38,50'), code: '', designation: 'Compagnon' }], perte: '0,05', rendementMateriel: '8',
          rendementMo: '2,5', coef: '1.35' } });
    }
    sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: '', tvaMotif: '', blocId: null, lignes });
  }
  const commandes = [];
  for (let c = 1; c <= COMMANDES; c++) {
    const lignes = [];
    for (let a = 0; a < articles; a++) {
      const n = (c * 13 + a) % 900;
      lignes.push({ code: 'F' + (100 + n), designation: 'Fourniture ' + n, unite: 'u', quantite: String(10 + a), inclus: a % 3 === 0 });
    }
    commandes.push({ id: 'cmd' + c, numero: c, date: '2026-03-02', fournisseurId: '', fournisseurNom: 'Négoce ' + (c % 40),
      dateLimite: '', blocId: '', blocNom: '', notes: 'Merci de votre offre.', lignes });
  }
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: '12/2026', dateDevis: '2026-01-05',
    statut: 'accepte', clientNom: 'Client', clientAdresse: '', objet: 'Chantier', adresseChantier: '', remise: '0',
    tvaRate: '20', tvaMotif: '', rgBase: 'TTC', sections, echeances: [], multiBlocs: false, blocs: [], blocNumerotation: 'continue',
    situations: [], commandes, produit: 'ENTREPRISE', planning: {}, planningActualise: null, metre: { postes: [] }, cctp: {},
    ccap: {}, numerotationDCE: false, dceSource: null, metreIA: [],
  };
}

async function mesurer(moteur) {
  const lots = Math.ceil(Number(process.env.QV_CMD_LIGNES || 2000) / LIGNES);
  const articles = Number(process.env.QV_CMD_ARTICLES || 100);
  const { lancerNavigateur } = await import('../../tests/support/navigateur.mjs');
  const { demarrerPageEditeur } = await import('../../tests/support/page-editeur.mjs');
  const { SOCIETE } = await import('../../tests/support/devis-imprime.mjs');
  const serveur = await demarrerPageEditeur();
  const navigateur = await lancerNavigateur();
  try {
    const page = await navigateur.newPage({ viewport: { width: 1440, height: 900 } });
    page.on('dialog', (d) => { if (process.env.QV_DEBOGUE) console.error('dialog', d.type(), d.message().slice(0, 200)); d.accept(); });
    if (process.env.QV_DEBOGUE) { page.on('crash', () => console.error('crash')); page.on('console', (x) => console.error(x.text())); page.on('pageerror', (x) => console.error(String(x))); page.on('close', () => console.error('close')); }
    await page.addInitScript((r) => { window.__ESSAI = { reglages: r, recents: [], courant: null }; }, { quilvor_societe_v1: SOCIETE });
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    await page.evaluate(() => { if (window.QUILVOR_MODULE_COMPLET) window.QUILVOR_MODULE_COMPLET.then(() => { window.__partieArrivee = true; }); });
    await page.waitForFunction(() => !window.QUILVOR_MODULE_COMPLET || window.__partieArrivee === true, null, { timeout: 60000 });
    // Then an idle period of the page, as a user opens a window a moment
    // after start-up (the page may use it to run a window's code once).
    await page.evaluate(() => new Promise((fin) => (window.requestIdleCallback
      ? window.requestIdleCallback(() => fin(), { timeout: 10000 }) : setTimeout(fin, 0))));
    await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devis(lots, articles));
    await page.waitForSelector('#besoinsContainer .bs-cartes', { state: 'attached', timeout: 120000 });
    const fichierTrace = process.env.QV_CMD_TRACE;
    await navigateur.startTracing(page, { categories: fichierTrace ? [...CATEGORIES_TRACE, 'devtools.timeline'] : CATEGORIES_TRACE });
    await installerEtapes(page);
    const m = {};
    const etape = async (nom, agir, fait, arg) => {
      const r = await page.evaluate(([nom, a, f, arg]) => window.__etape(nom, () => window[a](arg), () => window[f](arg)),
        [nom, agir, fait, arg]);
      m[nom] = r.duree;
      m[`${nom}Tache`] = r.tacheMax;
    };
    await page.evaluate(() => {
      window.__ouvrir = () => document.getElementById('btnCommandes').click();
      window.__ouverte = () => document.getElementById('cmdTableWrap');
      window.__onglet = (id) => document.querySelector(`[data-cmd-onglet="${id}"]`).click();
      window.__ongletAffiche = () => /n°1000$/.test(document.getElementById('cmdEnregistrer')?.textContent ?? '');
      window.__cocher = () => {
        window.__compte = document.getElementById('cmdCompte').textContent;
        const c = document.querySelector('[data-cmd-inclus="1"]');
        c.checked = !c.checked;
        c.dispatchEvent(new Event('change', { bubbles: true }));
      };
      window.__coche = () => document.getElementById('cmdCompte')?.textContent !== window.__compte;
      window.__enregistrer = () => { window.__statut = document.getElementById('saveMsg').textContent; document.getElementById('cmdEnregistrer').click(); };
      window.__enregistree = () => document.getElementById('saveMsg').textContent !== window.__statut;
      // Drawn: new cards, or, for a build that keeps unchanged blocks (and
      // so the cards), the box no longer says it is being drawn (aria-busy,
      // from the click to the end of the drawing).
      const boite = document.getElementById('besoinsContainer');
      new MutationObserver(() => { if (!boite.hasAttribute('aria-busy')) window.__fini = true; })
        .observe(boite, { attributes: true, attributeFilter: ['aria-busy'] });
      window.__recalculer = () => {
        document.getElementById('cmdCloseX').click();
        window.__boite = document.querySelector('#besoinsContainer .bs-cartes');
        window.__fini = false;
        document.getElementById('btnBesoinsRefresh').click();
      };
      window.__recalcule = () => {
        const b = document.querySelector('#besoinsContainer .bs-cartes');
        return window.__fini || (b && b !== window.__boite);
      };
    });
    await etape('ouverture', '__ouvrir', '__ouverte');
    if (process.env.QV_DEBOGUE) {
      console.error(await page.evaluate(() => {
        const r = {};
        for (const [nom, el] of [['onglets', document.querySelector('[data-cmd-onglet]').parentElement], ['table', document.getElementById('cmdTableWrap')], ['fournisseur', document.getElementById('cmdFournisseur')]]) {
          const h = el.innerHTML;
          document.body.offsetHeight;
          const t0 = performance.now();
          el.innerHTML = h;
          document.body.offsetHeight;
          r[nom] = [(performance.now() - t0).toFixed(1), h.length, el.querySelectorAll('*').length];
        }
        return JSON.stringify(r);
      }));
    }
    await etape('onglet', '__onglet', '__ongletAffiche', 'cmd1000');
    await etape('coche', '__cocher', '__coche');
    // A supplier chosen first (saving without one is refused).
    await page.evaluate(() => {
      const liste = document.getElementById('cmdFournisseur');
      liste.value = [...liste.options].find((o) => o.value)?.value ?? '';
      liste.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await etape('enregistrer', '__enregistrer', '__enregistree');
    await etape('besoins', '__recalculer', '__recalcule');
    const texteTrace = String(await navigateur.stopTracing());
    if (fichierTrace) fs.writeFileSync(fichierTrace, texteTrace);
    const evenements = JSON.parse(texteTrace).traceEvents;
    Object.assign(m, figuresDesEtapes(evenements, ETAPES));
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
  const articles = prendreNombre(args, '--articles', 100);
  const { tours, moteurs, dists } = optionsAlternance(args, 'chromium');
  const chargeAvant = os.loadavg().map((x) => x.toFixed(1)).join(' ');
  const mesures = alterner(ici, { tours, moteurs, dists, env: { QV_CMD_LIGNES: String(lignes), QV_CMD_ARTICLES: String(articles) } });
  const libelles = libellesEtapes([['ouverture', '« Commandes » → fenêtre affichée'], ['onglet', 'onglet n°1000 → ses lignes affichées'],
    ['coche', 'une ligne cochée → compte affiché'], ['enregistrer', '« Mettre à jour » → statut affiché'],
    ['besoins', '« ↻ Recalculer » → besoins affichés']]);
  moteurs.forEach((moteur, e) => {
    console.log(`${Math.ceil(lignes / LIGNES) * LIGNES} lignes avec sous-détail, ${COMMANDES} demandes de ${articles} articles ` +
      `dans ${nomMoteur(moteur)}, ${tours} tours alternés (charge ${chargeAvant} avant, ${os.loadavg().map((x) => x.toFixed(1)).join(' ')} après)`);
    dists.forEach((d, k) => {
      console.log(d);
      imprimerFigures(parCle(mesures[e][k]), libelles);
    });
  });
}
