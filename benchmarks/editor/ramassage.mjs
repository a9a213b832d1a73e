#!/usr/bin/env node
// The garbage collector's full collections over a large quote, in headless
// Chromium: a quote of --lignes N lines in lots of --lignes-par-lot lines
// (default 20,000 in lots of 10: the bound of 2,000 lots), drawn whole, then
// a full collection forced (the devtools protocol's collectGarbage) twice once
// the quote is drawn, then after each of the editor's lot actions, --actions N
// rounds: the third lot given a number after every lot's, then its own back
// (each time every lot after it shifts by one), then a few idle frames and
// a pause 1.5 s (the tasks that follow a change). Each collection after an
// action finds what that action alone left. Each forced
// collection is timed by the thread's own time from the trace
// (disabled-by-default-v8.gc): the whole collection, and its phases that
// grow with what the page handed to the script engine: the sweep of the
// external pointer table (external strings, the DOM's strings handed to
// scripts among them, and the wrappers of the DOM's objects), the weak
// global handles (the engine's cache of those strings: handled, cleared,
// their callbacks run) and the embedder's marking prologue. With each, the
// script heap's size after it. The figures are those of a forced, atomic
// collection: the engine's own incremental collections spread the marking
// over tasks, not the sweep of the table nor the weak handles.
// QV_RAM_TRACE=PREFIXE keeps each collection's trace in PREFIXE-<moment>.json.
// Several builds alternating in one run; prints each collection's figures
// per build, min and median over the rounds, with the load average.
//   node benchmarks/editor/ramassage.mjs [--tours N] [--lignes N] [--lignes-par-lot N] [--actions N] [DIST_A DIST_B ...]
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import { alterner, optionsAlternance, parCle, prendreNombre } from '../support/alternance.mjs';

const ici = fileURLToPath(import.meta.url);
const LIGNES_PAR_LOT = Number(process.env.QV_RAM_LIGNES_PAR_LOT || 10);

// The quote: lots of LIGNES_PAR_LOT lines, every tenth line with a small
// breakdown (as benchmarks/editor/fenetres.mjs builds it).
function devis(lots) {
  let id = 1000;
  const comp = (n, pu) => ({ id: 'id' + (id + 1e6 + n), code: 'F' + (100 + (n % 900)), designation: 'Fourniture ' + (n % 900),
    unite: 'u', quantite: String(1 + (n % 7)) + ',25', pu, lien: '' });
  const sections = [];
  for (let s = 0; s < lots; s++) {
    const lignes = [];
    for (let l = 0; l < LIGNES_PAR_LOT; l++) {
      const n = s * LIGNES_PAR_LOT + l;
      lignes.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1} — maçonnerie`, unite: 'm²', quantite: String(3 + l), pu: '123.45',
        sousDetail: n % 10 ? null : { fourniture: [comp(n, '12,34')], materiel: [], mainOeuvre: [{ ...comp(n + 1, '38,50'), code: '', designation: 'Compagnon' }],
          perte: '0,05', rendementMateriel: '1', rendementMo: '2,5', coef: '1.35' } });
    }
    sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: '', tvaMotif: '', blocId: null, lignes });
  }
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: '12/2026', dateDevis: '2026-01-05',
    statut: 'brouillon', clientNom: 'Client', clientAdresse: '', objet: 'Chantier', adresseChantier: '', remise: '0',
    tvaRate: '20', tvaMotif: '', rgBase: 'TTC', sections, echeances: [], multiBlocs: false, blocs: [], blocNumerotation: 'continue',
    situations: [], commandes: [], produit: 'ENTREPRISE', planning: {}, planningActualise: null, metre: { postes: [] }, cctp: {},
    ccap: {}, numerotationDCE: false, dceSource: null, metreIA: [],
  };
}

// The phases reported, by their trace event.
const PHASES = [
  ['', 'V8.GC_MARK_COMPACTOR'],
  ['Ept', 'V8.GC_MC_CLEAR_SWEEP_EXTERNAL_POINTER_TABLE'],
  ['Faibles', 'V8.GC_HEAP_EXTERNAL_WEAK_GLOBAL_HANDLES'],
  ['Effaces', 'V8.GC_MC_CLEAR_WEAK_GLOBAL_HANDLES'],
  ['Rappels', 'V8.GCPhantomHandleProcessingCallback'],
  ['Prologue', 'V8.GC_MC_MARK_EMBEDDER_PROLOGUE'],
];

async function mesurer() {
  const { lancerNavigateur } = await import('../../tests/support/navigateur.mjs');
  const { demarrerPageEditeur } = await import('../../tests/support/page-editeur.mjs');
  const { SOCIETE } = await import('../../tests/support/devis-imprime.mjs');
  const lignes = Number(process.env.QV_RAM_LIGNES);
  const actions = Number(process.env.QV_RAM_ACTIONS);
  const lots = Math.ceil(lignes / LIGNES_PAR_LOT);
  const serveur = await demarrerPageEditeur();
  const navigateur = await lancerNavigateur();
  try {
    const page = await navigateur.newPage({ viewport: { width: 1440, height: 900 } });
    await page.addInitScript((r) => { window.__ESSAI = { reglages: r, recents: [], courant: null }; }, { quilvor_societe_v1: SOCIETE });
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    await page.evaluate(() => window.QUILVOR_APP.editeurPret());
    await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devis(lots));
    const idLot = (n) => 'id' + (1000 + n * (LIGNES_PAR_LOT + 1));
    await page.waitForFunction(() => !!document.querySelector('#besoinsContainer .bs-cartes'), null, { timeout: 120000 });
    await page.waitForFunction((id) => !!document.querySelector(`[data-sec="${id}"]`), idLot(lots), { timeout: 120000 });
    // A few idle frames, then a pause: the page's tasks after a change
    // (numbers written a few lots at a time, the engine's form handling).
    const calme = () => page.evaluate(() => new Promise((ok) => {
      let n = 10;
      const f = () => (--n ? requestAnimationFrame(f) : setTimeout(ok, 1500));
      requestAnimationFrame(f);
    }));
    await calme();
    const cdp = await page.context().newCDPSession(page);
    const m = {};
    // One forced collection, its phases summed by the thread's time.
    const collecter = async (nom) => {
      await navigateur.startTracing(page, { categories: ['disabled-by-default-v8.gc', 'v8'] });
      await cdp.send('HeapProfiler.collectGarbage');
      const texte = String(await navigateur.stopTracing());
      if (process.env.QV_RAM_TRACE) (await import('node:fs')).writeFileSync(`${process.env.QV_RAM_TRACE}-${nom}.json`, texte);
      const evenements = JSON.parse(texte).traceEvents;
      for (const [suffixe, evenement] of PHASES) {
        m[nom + suffixe] = evenements.filter((e) => e.name === evenement && e.ph === 'X')
          .reduce((t, e) => t + (e.tdur ?? e.dur) / 1000, 0);
      }
      const tas = await cdp.send('Runtime.getHeapUsage');
      m[nom + 'Tas'] = tas.usedSize / 1e6;
    };
    await collecter('charge');
    await collecter('chargeBis');
    const troisieme = idLot(3);
    const numero = (valeur) => page.evaluate(([id, v]) => {
      const champ = document.querySelector(`.section[data-sec="${id}"] [data-role="sectionnumero"]`);
      champ.value = v;
      champ.dispatchEvent(new Event('change', { bubbles: true }));
    }, [troisieme, valeur]);
    // Each action between two forced collections: the second one clears
    // what the action left.
    for (let k = 1; k <= actions; k++) {
      await numero(lots < 900 ? '900' : '9000');
      await page.waitForFunction((id) => {
        const el = document.querySelector(`#sectionsContainer .section[data-sec="${id}"]`);
        return !!el && !el.nextElementSibling && !el.parentElement.nextElementSibling;
      }, troisieme, { timeout: 120000 });
      await collecter(`descendu${k}`);
      await numero('3');
      await page.waitForFunction((id) => document.querySelectorAll('#sectionsContainer > .groupe-lots:first-child > .section')[2]?.dataset.sec === id,
        troisieme, { timeout: 120000 });
      await collecter(`remonte${k}`);
      await calme();
      await collecter(`calme${k}`);
    }
    m.elements = await page.evaluate(() => document.getElementsByTagName('*').length);
    m.charge1 = os.loadavg()[0];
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
  const lignes = prendreNombre(args, '--lignes', 20000);
  const parLot = prendreNombre(args, '--lignes-par-lot', 10);
  const actions = prendreNombre(args, '--actions', 3);
  const { tours, moteurs, dists } = optionsAlternance(args, 'chromium');
  const chargeAvant = os.loadavg().map((x) => x.toFixed(1)).join(' ');
  const mesures = alterner(ici, { tours, moteurs, dists, env: { QV_RAM_LIGNES: String(lignes), QV_RAM_LIGNES_PAR_LOT: String(parLot),
    QV_RAM_ACTIONS: String(actions) } });
  console.log(`${Math.ceil(lignes / parLot) * parLot} lignes (${Math.ceil(lignes / parLot)} lots) dans Chromium, ${tours} tours alternés, `
    + `collections forcées, temps du fil (charge ${chargeAvant} avant, ${os.loadavg().map((x) => x.toFixed(1)).join(' ')} après)`);
  const moments = [['charge', 'devis dessiné'], ['chargeBis', 'devis dessiné, seconde'],
    ...Array.from({ length: actions }, (_, k) => [[`descendu${k + 1}`, `3e lot descendu au bout (${k + 1})`],
      [`remonte${k + 1}`, `3e lot remonté (${k + 1})`], [`calme${k + 1}`, `après les tâches qui suivent (${k + 1})`]]).flat()];
  const libelles = [['', 'collection'], ['Ept', '  table des pointeurs externes'], ['Faibles', '  poignées globales faibles'],
    ['Effaces', '  poignées faibles effacées'], ['Rappels', '  rappels des poignées mortes'],
    ['Prologue', '  prologue du marquage (embarqueur)'], ['Tas', '  tas de script après (Mo)']];
  const stat = (v) => {
    const t = v.filter((x) => typeof x === 'number').sort((a, b) => a - b);
    return t.length ? `min ${t[0].toFixed(1).padStart(7)}  médiane ${t[Math.floor((t.length - 1) / 2)].toFixed(1).padStart(7)}  max ${t.at(-1).toFixed(1).padStart(7)}` : '—';
  };
  dists.forEach((d, k) => {
    const v = parCle(mesures[0][k]);
    console.log(d);
    for (const [cle, nom] of moments) {
      console.log(`  ${nom}`);
      for (const [suffixe, libelle] of libelles) console.log(`    ${libelle.padEnd(40)} ${stat(v[cle + suffixe] || [])}${suffixe === 'Tas' ? '' : ' ms'}`);
    }
    console.log(`  éléments de la page ${stat(v.elements || [])}  charge (1 min) ${stat(v.charge1 || [])}`);
  });
}
