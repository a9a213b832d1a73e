#!/usr/bin/env node
// Data path of the page's module in headless Chromium and in WebKitGTK
// (through benchmarks/support/webkit.mjs), several builds alternating in one
// run (each round opens every build in turn in each engine, the order
// reversed every other round). Prints min and median of the rounds:
//   - C++ start-up: the time spent in the module's start-up call;
//   - opening a 5,000-line quote from its JSON text (two quotes whose every
//     lot differs loaded in turn), first as a whole and then in its parts:
//     the text handed to the editor (QUILVOR_APP.loadFromText, as the quote
//     arrives from the service, a file or the offline cache) until the
//     call returns with the model ready, the quote's fields, totals and
//     recap written and its first screen of lots (about 60 lines) in the
//     page, then the first screen's layout (forced); its parts: the call
//     alone, within it the module's call (the text read into the model,
//     then the fields, totals, recap and first screen written) and what
//     lies outside the module, then the layout. Then the same until a task
//     after the next frame (paint included, and the wait for the frame).
//     Excluded from the whole: the other lots and the site-needs box, drawn
//     in the following tasks (the full drawing of the same quote,
//     renderAll, is printed apart). For a build without loadFromText, the
//     page's JSON.parse of the text then loadFromData, which is what
//     opening a quote did. Also loadFromData of the document as an object
//     (the page writes it to text for the module);
//   - serializeState of the same quote; beside each, JSON.parse and
//     JSON.stringify of the same text in the same page (and the ratio of
//     each pair, per round);
//   - the C++ part of each: the module's own load and serialise calls (the
//     latter, the quote's text, is what the loader saves and compares with
//     the saved state: its ratio to JSON.stringify is printed too); and
//     within the load, the module's loading proper, from the text handed
//     over until the model is ready (text read, checked, migrated and in the
//     state), before the fields, totals, recap and lots are drawn: what
//     JSON.parse is compared with (builds that tell it);
//   - module memory after loading a 20,000-line quote: the WebAssembly
//     memory's size against the length of the quote's JSON text, and its
//     growth from the editor's start-up against that length, every lot
//     drawn; then once its saved state is taken as the loader takes it
//     (snapshotEnregistre of the document written again); and what the module's heap holds (allocated bytes, mallinfo)
//     at start-up and then, when the build tells it;
//   - resident memory of the browser (all its processes) before and after
//     ten full redraws of that quote (renderAll), and its highest value
//     meanwhile; then over ten loads of two such quotes in turn, whose every
//     lot differs (each load draws every lot anew).
// The page is served cross-origin isolated, so that its clock ticks in
// microseconds (otherwise 0.1 ms in Chromium and 1 ms in WebKitGTK, coarse
// beside a JSON.parse of about a millisecond); the tick is printed too.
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
  const { demarrerPageEditeur } = await import('../../tests/support/page-editeur.mjs');
  const serveur = await demarrerPageEditeur({ isolee: true });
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
    // What the module's heap holds at start-up (allocated bytes), when the
    // build tells it.
    const tasDepart = await page.evaluate(() => (typeof window.__M.statistiquesMemoire === 'function'
      ? window.__M.statistiquesMemoire().tas : null));
    const m = await page.evaluate(async () => {
      const app = window.QUILVOR_APP;
      const demarrage = window.__cpp.demarrerEditeur;
      const base = app.serializeState();
      // Two quotes of the same size whose every lot differs, loaded in turn,
      // so that each load draws every lot anew.
      const devis = (lots, lignes, variante = '') => {
        const doc = structuredClone(base);
        // Two quotes: identifiers of their own.
        let id = variante ? 500000 : 1000;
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
      // Every lot of the quote on the page (a load draws the first screen at
      // once and the other lots in the following tasks).
      const toutDessine = (n) => new Promise((ok) => {
        const voir = () => (conteneur.getElementsByClassName('section').length >= n ? setTimeout(ok, 0) : requestAnimationFrame(voir));
        voir();
      });
      // A build without loadFromText (before the text crossed as it came):
      // the text parsed by the page, then the document handed over.
      const depuisTexte = typeof app.loadFromText === 'function'
        ? (texte) => app.loadFromText(texte)
        : (texte) => app.loadFromData(JSON.parse(texte));
      const t = { chargement: [], chargementMiseEnPage: [], chargementObjet: [], parse: [], ecriture: [], stringify: [],
        chargementCpp: [], chargementModele: [], ecritureCpp: [], dessin: [], miseEnPage: [], horsModule: [],
        dessinModule: [], chargementPeint: [] };
      const textes = grands.map((g) => JSON.stringify(g));
      for (let i = 0; i < 8; i++) {
        const grand = grands[i % 2];
        const texte = textes[i % 2];
        t.parse.push(temps(() => JSON.parse(texte)));
        // The whole opening from the text, its first screen laid out (layout
        // forced), in one call timed in its parts.
        const t0 = performance.now();
        depuisTexte(texte);
        const t1 = performance.now();
        void document.body.offsetHeight;
        const t2 = performance.now();
        t.chargementMiseEnPage.push(t2 - t0);
        t.chargement.push(t1 - t0);
        t.miseEnPage.push(t2 - t1);
        t.chargementCpp.push(window.__cpp.chargerDocument);
        t.horsModule.push(t1 - t0 - window.__cpp.chargerDocument);
        // The module's own loading: from the text handed over until the
        // model is ready, before anything is drawn (builds that tell it);
        // the rest of the module's call writes the fields, totals, recap
        // and first screen.
        if (typeof window.__M.dureeModeleChargement === 'function') {
          const modele = window.__M.dureeModeleChargement();
          t.chargementModele.push(modele);
          t.dessinModule.push(window.__cpp.chargerDocument - modele);
        }
        await toutDessine(250);
        // The same until the next frame is painted (a task after the next
        // animation frame): the wait for the frame is in it, and so are the
        // later lots' drawing tasks that run before that frame.
        const p0 = performance.now();
        depuisTexte(textes[(i + 1) % 2]);
        await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
        t.chargementPeint.push(performance.now() - p0);
        await toutDessine(250);
        // From the document as an object (the page writes it to text first).
        t.chargementObjet.push(temps(() => app.loadFromData(grand)));
        await toutDessine(250);
        // The same quote drawn whole from nothing.
        t.dessin.push(temps(() => { conteneur.replaceChildren(); app.renderAll(); }));
        t.stringify.push(temps(() => JSON.stringify(grand)));
        t.ecriture.push(temps(() => app.serializeState()));
        t.ecritureCpp.push(window.__cpp.serializeStateTexte);
      }
      // The clock's tick: the smallest step seen between two readings.
      let horloge = Infinity;
      for (let i = 0, a = performance.now(); i < 200000; i++) {
        const b = performance.now();
        if (b !== a) { horloge = Math.min(horloge, b - a); a = b; }
      }
      const r = { demarrage, horloge: horloge * 1000 };
      for (const [cle, v] of Object.entries(t)) if (v.length) r[cle] = mediane(v);
      return r;
    });
    // 20,000 lines: module memory after loading, then ten full redraws.
    const resident = () => (webkit ? navigateur.memoireResidente() : residentArbre(pidNavigateur));
    const rssAvant = resident();
    const mem = await page.evaluate(async () => {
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
      window.__variantes = [devis(''), devis(' (b)')].map((d) => JSON.stringify(d));
      const conteneur = document.getElementById('sectionsContainer');
      // Loaded from its text (from the document for a build without
      // loadFromText), every lot then drawn.
      window.__charger = (texte) => new Promise((ok) => {
        if (typeof app.loadFromText === 'function') app.loadFromText(texte);
        else app.loadFromData(JSON.parse(texte));
        const voir = () => (conteneur.getElementsByClassName('section').length >= 1000 ? setTimeout(ok, 0) : requestAnimationFrame(voir));
        voir();
      });
      const texte = window.__variantes[0];
      await window.__charger(texte);
      const tas = typeof window.__M.statistiquesMemoire === 'function' ? window.__M.statistiquesMemoire() : null;
      const memoire = window.__M.HEAPU8.buffer.byteLength;
      // Then what the loader does once a quote is open: its saved state
      // taken from the document written again.
      app.snapshotEnregistre(app.serializeStateTexte ? app.serializeStateTexte() : JSON.stringify(app.serializeState()));
      return { memoire, texte: texte.length, octets: new TextEncoder().encode(texte).length,
        tas: tas && tas.tas, sommet: tas && tas.sommet, memoireOuverture: window.__M.HEAPU8.buffer.byteLength };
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
      await page.evaluate((k) => window.__charger(window.__variantes[k]), (i + 1) % 2);
      rssMaxChange = Math.max(rssMaxChange, resident());
    }
    const rssApresChange = resident();
    const memApres = await page.evaluate(() => window.__M.HEAPU8.buffer.byteLength);
    console.log(JSON.stringify({
      ...m,
      memoireMo: mem.memoire / 2 ** 20,
      memoireSurTexte: mem.memoire / mem.texte,
      memoireDepartMo: memoireDepart / 2 ** 20,
      memoireOuvertureMo: mem.memoireOuverture / 2 ** 20,
      memoireOuvertureSurTexte: mem.memoireOuverture / mem.texte,
      memoireDevisSurTexte: (mem.memoire - memoireDepart) / mem.texte,
      memoireApresMo: memApres / 2 ** 20,
      memoireSurOctets: mem.memoire / mem.octets,
      tasDepartMo: tasDepart === null ? undefined : tasDepart / 2 ** 20,
      tasMo: mem.tas === null ? undefined : mem.tas / 2 ** 20,
      sommetMo: mem.sommet === null ? undefined : mem.sommet / 2 ** 20,
      tasDevisSurTexte: mem.tas === null ? undefined : (mem.tas - tasDepart) / mem.texte,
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
    if (m.chargementModele !== undefined) m.ratioChargementModele = m.chargementModele / m.parse;
    m.ratioChargementMiseEnPage = m.chargementMiseEnPage / m.parse;
    if (m.chargementPeint !== undefined) m.ratioChargementPeint = m.chargementPeint / m.parse;
    m.ratioChargementObjet = m.chargementObjet / m.parse;
    m.ratioEcriture = m.ecriture / m.stringify;
    if (m.ecritureCpp !== undefined) m.ratioEcritureTexte = m.ecritureCpp / m.stringify;
  }
  const mesures = rondes.map((parVersion) => parVersion.map(parCle));
  const libelles = {
    demarrage: ['démarrage C++ (demarrerEditeur)', 'ms'],
    parse: ['JSON.parse du texte d\'un devis de 5 000 lignes', 'ms'],
    chargementMiseEnPage: ['ouverture entière : loadFromText + mise en page 1er écran', 'ms'],
    ratioChargementMiseEnPage: ['  rapportée à JSON.parse', '×'],
    chargement: ['  dont l\'appel loadFromText', 'ms'],
    ratioChargement: ['    rapporté à JSON.parse', '×'],
    chargementCpp: ['    dont le module (chargerDocument)', 'ms'],
    chargementModele: ['      dont texte → modèle prêt, sans dessin', 'ms'],
    ratioChargementModele: ['        rapporté à JSON.parse (cette étape seule)', '×'],
    dessinModule: ['      dont champs, totaux, récapitulatif, premier écran', 'ms'],
    horsModule: ['    dont hors du module (passage du texte, retour)', 'ms'],
    miseEnPage: ['  dont la mise en page du premier écran', 'ms'],
    chargementPeint: ['jusqu\'à l\'image suivante (tâche après la frame)', 'ms'],
    ratioChargementPeint: ['  rapportée à JSON.parse', '×'],
    chargementObjet: ['loadFromData de l\'objet (texte écrit par la page)', 'ms'],
    ratioChargementObjet: ['  rapporté à JSON.parse', '×'],
    dessin: ['renderAll du même devis (tous les lots)', 'ms'],
    ecriture: ['serializeState, 5 000 lignes', 'ms'],
    ecritureCpp: ['  dont module (serializeStateTexte)', 'ms'],
    stringify: ['JSON.stringify du même document', 'ms'],
    ratioEcriture: ['serializeState / JSON.stringify', '×'],
    ratioEcritureTexte: ['  texte du devis (module) / JSON.stringify', '×'],
    horloge: ['pas de l\'horloge de la page', 'µs'],
    memoireMo: ['mémoire du module, 20 000 lignes', 'Mo'],
    memoireSurTexte: ['  rapportée au texte JSON', '×'],
    memoireDepartMo: ['  dont mémoire au démarrage (éditeur prêt)', 'Mo'],
    memoireDevisSurTexte: ['  croissance due au devis / texte JSON', '×'],
    memoireOuvertureMo: ['  puis avec l\'état enregistré (comme le chargeur)', 'Mo'],
    memoireOuvertureSurTexte: ['    rapportée au texte JSON', '×'],
    memoireApresMo: ['  après les redessins et rechargements', 'Mo'],
    memoireSurOctets: ['  rapportée aux octets UTF-8 du texte', '×'],
    tasDepartMo: ['tas alloué au démarrage (mallinfo)', 'Mo'],
    tasMo: ['tas alloué, 20 000 lignes chargées', 'Mo'],
    sommetMo: ['  sommet du tas (sbrk)', 'Mo'],
    tasDevisSurTexte: ['  tas dû au devis / texte JSON', '×'],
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
        console.log(`  ${libelle.padEnd(58)} min ${f(Math.min(...v))} ${unite}  médiane ${f(mediane(v))} ${unite}`);
      }
    });
  });
}
