#!/usr/bin/env node
// Data path of the page's module in headless Chromium and in WebKitGTK
// (through benchmarks/support/webkit.mjs), several builds alternating in one
// run (each round opens every build in turn in each engine, the order
// reversed every other round). Prints min and median of the rounds:
//   - C++ start-up: the time spent in the module's start-up call;
//   - loadFromData and serializeState of a 5,000-line quote (two quotes
//     whose every lot differs loaded in turn, so that each load draws every
//     lot anew), beside
//     JSON.parse and JSON.stringify of the same text in the same page (and
//     the ratio of each pair, per round);
//   - the C++ part of each: the module's own load and serialise calls;
//   - module memory after loading a 20,000-line quote: the WebAssembly
//     memory's size against the length of the quote's JSON text, and its
//     growth from the editor's start-up against that length;
//   - resident memory of the browser (all its processes) before and after
//     ten full redraws of that quote (renderAll), and its highest value
//     meanwhile; then over ten loads of two such quotes in turn, whose every
//     lot differs (each load draws every lot anew).
//   node benchmarks/editor/donnees.mjs [--tours N] [--moteurs chromium,webkit] DIST_A [DIST_B ...]
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';
import { alterner, mediane, nomMoteur, optionsAlternance, parCle } from '../support/alternance.mjs';

const ici = fileURLToPath(import.meta.url);

// Resident memory (bytes) of a process and all its descendants.
function residentArbre(racine) {
  const enfants = new Map();
  const rss = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const champs = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(champs[1]);
      if (!enfants.has(parent)) enfants.set(parent, []);
      enfants.get(parent).push(Number(d));
      rss.set(Number(d), Number(champs[21]) * 4096);
    } catch { /* process gone */ }
  }
  let total = 0;
  const pile = [racine];
  while (pile.length) {
    const p = pile.pop();
    total += rss.get(p) || 0;
    pile.push(...(enfants.get(p) || []));
  }
  return total;
}

if (process.argv[2] === '--mesurer') {
  const { lancerNavigateur } = await import('../../tests/support/navigateur.mjs');
  const { lancerWebKit } = await import('../support/webkit.mjs');
  const { demarrerPageEditeur } = await import('../../tests/browser/editor/support/page-editeur.mjs');
  const serveur = await demarrerPageEditeur();
  const webkit = process.argv[3] === 'webkit';
  const navigateur = webkit ? await lancerWebKit() : await lancerNavigateur();
  // The browser's own process: the parent of the renderers.
  const pidNavigateur = webkit ? 0 : (() => {
    const moi = process.pid;
    for (const d of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(d)) continue;
      try {
        const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
        const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        const cmd = fs.readFileSync(`/proc/${d}/cmdline`, 'utf8');
        if (parent === moi && cmd.includes('chromium')) return Number(d);
      } catch { /* process gone */ }
    }
    return 0;
  })();
  try {
    const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
    await page.addInitScript(() => {
      window.__ESSAI = { reglages: {}, recents: [], courant: null };
      // The module factory, wrapped so that the module's own calls can be
      // timed and its memory read.
      let usine;
      Object.defineProperty(window, 'QuilvorModule', {
        configurable: true,
        get: () => usine && ((...a) => usine(...a).then((M) => {
          window.__M = M;
          window.__cpp = {};
          for (const nom of ['demarrerEditeur', 'chargerDocument', 'serializeStateTexte']) {
            const f = M[nom];
            M[nom] = (...args) => {
              const t0 = performance.now();
              try { return f(...args); } finally { window.__cpp[nom] = performance.now() - t0; }
            };
          }
          return M;
        })),
        set: (f) => { usine = f; },
      });
    });
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    const memoireDepart = await page.evaluate(() => window.__M.HEAPU8.buffer.byteLength);
    const m = await page.evaluate(() => {
      const app = window.QUILVOR_APP;
      const demarrage = window.__cpp.demarrerEditeur;
      const base = app.serializeState();
      // Two quotes of the same size whose every lot differs, loaded in turn,
      // so that each load draws every lot anew.
      const devis = (lots, lignes, variante = '') => {
        const doc = structuredClone(base);
        let id = 1000;
        doc.sections = [];
        for (let s = 0; s < lots; s++) {
          const ls = [];
          for (let l = 0; l < lignes; l++) {
            ls.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1} — maçonnerie${variante}`, unite: 'm²',
              quantite: String((l % 7) + 1.5).replace('.', ','), pu: String(10 + l), sousDetail: null });
          }
          doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null,
            tvaMotif: '', blocId: null, lignes: ls });
        }
        return doc;
      };
      const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
      const temps = (f) => { const t0 = performance.now(); f(); return performance.now() - t0; };
      const grands = [devis(250, 20), devis(250, 20, ' (b)')];
      const conteneur = document.getElementById('sectionsContainer');
      const t = { chargement: [], parse: [], ecriture: [], stringify: [], chargementCpp: [], ecritureCpp: [], dessin: [] };
      for (let i = 0; i < 8; i++) {
        const grand = grands[i % 2];
        const texte = JSON.stringify(grand);
        t.parse.push(temps(() => JSON.parse(texte)));
        t.chargement.push(temps(() => app.loadFromData(grand)));
        t.chargementCpp.push(window.__cpp.chargerDocument);
        // The same quote drawn from nothing.
        t.dessin.push(temps(() => { conteneur.replaceChildren(); app.renderAll(); }));
        t.stringify.push(temps(() => JSON.stringify(grand)));
        t.ecriture.push(temps(() => app.serializeState()));
        t.ecritureCpp.push(window.__cpp.serializeStateTexte);
      }
      const r = { demarrage };
      for (const [cle, v] of Object.entries(t)) r[cle] = mediane(v);
      // Loading without its drawing: each load's time less the drawing of
      // the same quote measured right after it.
      r.chargementSansDessin = mediane(t.chargement.map((c, k) => c - t.dessin[k]));
      return r;
    });
    // 20,000 lines: module memory after loading, then ten full redraws.
    const resident = () => (webkit ? navigateur.memoireResidente() : residentArbre(pidNavigateur));
    const rssAvant = resident();
    const mem = await page.evaluate(() => {
      const app = window.QUILVOR_APP;
      const base = app.serializeState();
      const devis = (variante) => {
        const doc = structuredClone(base);
        let id = 1000;
        doc.sections = [];
        for (let s = 0; s < 1000; s++) {
          const ls = [];
          for (let l = 0; l < 20; l++) {
            ls.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1} — maçonnerie${variante}`, unite: 'm²',
              quantite: String((l % 7) + 1.5).replace('.', ','), pu: String(10 + l), sousDetail: null });
          }
          doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null,
            tvaMotif: '', blocId: null, lignes: ls });
        }
        return doc;
      };
      window.__variantes = [devis(''), devis(' (b)')];
      const doc = window.__variantes[0];
      const texte = JSON.stringify(doc);
      app.loadFromData(doc);
      return { memoire: window.__M.HEAPU8.buffer.byteLength, texte: texte.length };
    });
    const rssCharge = resident();
    let rssMax = rssCharge;
    for (let i = 0; i < 10; i++) {
      await page.evaluate(() => new Promise((ok) => {
        window.QUILVOR_APP.renderAll();
        requestAnimationFrame(() => setTimeout(ok, 0));
      }));
      rssMax = Math.max(rssMax, resident());
    }
    const rssApres = resident();
    // Ten loads of the two 20,000-line quotes in turn: every lot drawn anew.
    let rssMaxChange = rssApres;
    for (let i = 0; i < 10; i++) {
      await page.evaluate((k) => new Promise((ok) => {
        window.QUILVOR_APP.loadFromData(window.__variantes[k]);
        requestAnimationFrame(() => setTimeout(ok, 0));
      }), (i + 1) % 2);
      rssMaxChange = Math.max(rssMaxChange, resident());
    }
    const rssApresChange = resident();
    const memApres = await page.evaluate(() => window.__M.HEAPU8.buffer.byteLength);
    console.log(JSON.stringify({
      ...m,
      memoireMo: mem.memoire / 2 ** 20,
      memoireSurTexte: mem.memoire / mem.texte,
      memoireDepartMo: memoireDepart / 2 ** 20,
      memoireDevisSurTexte: (mem.memoire - memoireDepart) / mem.texte,
      memoireApresMo: memApres / 2 ** 20,
      rssChargeMo: rssCharge / 2 ** 20,
      rssCroissanceMo: (rssApres - rssCharge) / 2 ** 20,
      rssMaxMo: rssMax / 2 ** 20,
      rssCroissanceChangeMo: (rssApresChange - rssApres) / 2 ** 20,
      rssMaxChangeMo: rssMaxChange / 2 ** 20,
      rssAvantMo: rssAvant / 2 ** 20,
    }));
  } finally {
    await navigateur.close();
    await serveur.fermer();
  }
} else {
  const { tours, moteurs, dists } = optionsAlternance(process.argv.slice(2), 'chromium,webkit');
  const rondes = alterner(ici, { tours, moteurs, dists });
  for (const m of rondes.flat(2)) {
    m.ratioChargement = m.chargement / m.parse;
    m.ratioChargementSansDessin = m.chargementSansDessin / m.parse;
    m.ratioEcriture = m.ecriture / m.stringify;
  }
  const mesures = rondes.map((parVersion) => parVersion.map(parCle));
  const libelles = {
    demarrage: ['démarrage C++ (demarrerEditeur)', 'ms'],
    chargement: ['loadFromData, 5 000 lignes', 'ms'],
    chargementCpp: ['  dont module (chargerDocument)', 'ms'],
    parse: ['JSON.parse du même texte', 'ms'],
    ratioChargement: ['loadFromData / JSON.parse', '×'],
    dessin: ['renderAll du même devis', 'ms'],
    chargementSansDessin: ['loadFromData moins renderAll', 'ms'],
    ratioChargementSansDessin: ['(loadFromData − renderAll) / JSON.parse', '×'],
    ecriture: ['serializeState, 5 000 lignes', 'ms'],
    ecritureCpp: ['  dont module (serializeStateTexte)', 'ms'],
    stringify: ['JSON.stringify du même document', 'ms'],
    ratioEcriture: ['serializeState / JSON.stringify', '×'],
    memoireMo: ['mémoire du module, 20 000 lignes', 'Mo'],
    memoireSurTexte: ['  rapportée au texte JSON', '×'],
    memoireDepartMo: ['  dont mémoire au démarrage (éditeur prêt)', 'Mo'],
    memoireDevisSurTexte: ['  croissance due au devis / texte JSON', '×'],
    memoireApresMo: ['  après les redessins et rechargements', 'Mo'],
    rssAvantMo: ['résident du navigateur avant 20 000 lignes', 'Mo'],
    rssChargeMo: ['résident, 20 000 lignes chargées', 'Mo'],
    rssCroissanceMo: ['résident : croissance sur dix redessins', 'Mo'],
    rssMaxMo: ['résident : maximum pendant les redessins', 'Mo'],
    rssCroissanceChangeMo: ['résident : croissance sur dix rechargements', 'Mo'],
    rssMaxChangeMo: ['  maximum (chaque lot redessiné à neuf)', 'Mo'],
  };
  moteurs.forEach((moteur, e) => {
    console.log(`chemin des données du module dans ${nomMoteur(moteur)}, ${tours} tours alternés`);
    dists.forEach((d, k) => {
      console.log(d);
      for (const [cle, [libelle, unite]] of Object.entries(libelles)) {
        const v = mesures[e][k][cle];
        if (!v) continue;
        const f = (x) => x.toFixed(unite === '×' ? 2 : 1);
        console.log(`  ${libelle.padEnd(44)} min ${f(Math.min(...v))} ${unite}  médiane ${f(mediane(v))} ${unite}`);
      }
    });
  });
}
