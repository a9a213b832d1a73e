#!/usr/bin/env node
// Opening and closing the editor's windows over a large quote, in headless
// Chromium: a quote of --lignes N lines (default 5,000; lots of 25 lines, or
// of --lignes-par-lot), every tenth line with a small breakdown, and each
// window of --fenetres (default all of FENETRES below) opened as a user
// opens it (its button, or its menu and entry, focused then clicked) and
// closed with its × button. Several builds alternating in one run. Each
// step:
//   - opening: the click → the window on screen with the focus inside it;
//   - closing: the × → the window gone with the focus back on what opened it;
//   - with its longest task by Long Tasks, and from a trace of the page's
//     main thread by the clock and by the thread's own time (what a loaded
//     machine does not stretch), with how many took over 100 ms of it.
// What the figures hold besides the shared window code (the page behind
// made inert, the first focus, the focus given back): each window's own
// markup, drawing and first layout, and its menu's for a menu entry (the
// same on both sides).
// Prints min and median of the rounds with the machine's load average.
// QV_FEN_TRACE=FICHIER keeps the last round's trace, with the timeline's
// events (what a long task did), in that file. A step not over after two
// minutes stops the run with its name.
// --fenetres also takes the editor's actions on a lot (GESTES below), each
// measured as one step from its click or change to the frame that shows it,
// after the windows, in the order of GESTES. --batiments N splits the quote
// in N buildings (numbered through the quote), its lots shared out evenly in
// their order: a building's head stands before its first lot.
// --calme MS leaves the page idle MS ms more after each step (1500 covers
// both), and counts from the step's start to the end of that wait the
// engine's own tasks that follow a change of the page's fields, by the
// thread's time, named by the source that posted them: Chromium's form
// autofill (its forms read again 100 ms after a change, and its tracking
// of a changed field) and the page's state kept for its history (the form
// fields' state, a second after a change). Each gets its longest task and
// the sum of its tasks; with the longest task of any other source in the
// wait. (Chromium only; the step's own figures are as without it.)
// --moteurs webkit (or webkit-coquille: with the desktop shell's engine
// settings) runs the same steps in WebKitGTK (benchmarks/support/webkit.mjs),
// each step's time to its frame only: no trace there, and no Long Tasks.
// --decoupe splits each step's time to its frame by marks in the page (for
// WebKitGTK, which has no trace; Chromium takes it too): the handler, the
// page's script after it, the style and layout it left (forced at once
// after it), the frames' style and layout, the rest of the frames (paint),
// and the engine's other tasks and waits (see installerDecoupe and
// figuresDecoupe). The marks add a few callbacks and force the layout in
// the handler's task, earlier than the engine would do it: compare a run
// with --decoupe only with another such run.
// --styles adds, for each step in Chromium, the elements whose style the
// engine worked out again (the sum of its style passes' element counts,
// UpdateLayoutTree: a count the machine's load does not change, though it
// leaves out the subtree a pass walks under each element) and its largest
// pass, and the passes' time by the thread's own time, from the step's
// start to its end. It adds the timeline's trace
// category, which slows the page a little: compare a run with --styles only
// with another such run.
// QV_FEN_PROFIL=1 with QV_FEN_TRACE adds the JavaScript and WebAssembly
// profiler's samples to the trace (it slows the page: figures then are not
// to be compared). QV_FEN_CATEGORIES=A,B adds those trace categories (the
// style invalidations: disabled-by-default-devtools.timeline.invalidationTracking).
//   node benchmarks/editor/fenetres.mjs [--tours N] [--lignes N] [--lignes-par-lot N] [--batiments N] [--calme MS] [--decoupe] [--styles] [--moteurs chromium,webkit] [--fenetres or,di,soc,sd,me,cm,sr,al,sl,tv,rn,rc,pl,dp,bo,ar,bf,lo,ld,lu,sx,bt] [DIST_A DIST_B ...]
import fs from 'node:fs';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import { alterner, nomMoteur, optionsAlternance, parCle, prendreNombre, prendreOption } from '../support/alternance.mjs';
import { etapeBornee, figuresDesEtapes, imprimerFigures, installerEtapes, libellesEtapes } from '../support/etapes.mjs';
import { CATEGORIES_TRACE, dureeFilTache, tachesEntreMarques } from '../support/trace.mjs';

const ici = fileURLToPath(import.meta.url);
// Lines per lot: --lignes-par-lot N (default 25; 10 makes a 20,000-line
// quote the bound of 2,000 lots).
const LIGNES = Number(process.env.QV_FEN_LIGNES_PAR_LOT || 25);

// Each window: its short name, its label, what opens it (a button, or a
// menu's button and its entry), its host and its × button.
const FENETRES = [
  { cle: 'or', nom: 'orientation', bouton: 'btnReglages', entree: '[data-rg="orientation"]', hote: 'orientationContainer', croix: 'orCloseX' },
  { cle: 'di', nom: 'documents internes', bouton: 'btnSorties', entree: '[data-ms="interne"]', hote: 'docInterneChoixContainer', croix: 'diCloseX' },
  { cle: 'soc', nom: 'entreprise', bouton: 'btnReglages', entree: '[data-rg="societe"]', hote: 'societeContainer', croix: 'socCloseX' },
  { cle: 'sd', nom: 'sous-détail', bouton: null, entree: '[data-action="openSousDetail"][data-line="id1001"]', hote: 'modalContainer', croix: 'sdCloseX' },
  { cle: 'me', nom: 'métré', bouton: 'btnMetre', entree: null, hote: 'metreContainer', croix: 'meCloseX' },
  { cle: 'cm', nom: 'catalogue', bouton: 'btnReglages', entree: '[data-rg="catalogue"]', hote: 'catalogManagerContainer', croix: 'cmCloseX' },
];

// The editor's own actions on the quote's second lot (on screen), each one
// step: what the user does, and what the page shows once it is done. Those
// that redraw the lots (renderSections) keep the lot's element where they
// may. `sr` removes a numbered line: every lot after it shows new numbers;
// it comes first, as a quote of 20,000 lines (the bound) takes no more.
// `ar` adds a numbered line (an article of the lot's library, which `bo`
// opens and `bf` closes): again every later lot's numbers. `ld` gives the
// third lot a number after every lot's (in buildings, it goes to the end
// of its own, the first), `lu` its own back, and `sx` removes it: each
// time the lots after it (or between its two places) shift by one, from
// group to group, and their numbers change. `bt` (with --batiments) moves
// the fourth lot to the last building by its selector: it goes to the end
// of the quote, and every lot after its old place is renumbered.
// The n-th lot's identifier: its lines then itself, numbered from id1001.
const idLot = (n) => 'id' + (1000 + n * (LIGNES + 1));
const SECOND_LOT = idLot(2);
const TROISIEME_LOT = idLot(3);
const QUATRIEME_LOT = idLot(4);
const GESTES = [
  { cle: 'sr', nom: 'ligne numérotée supprimée (×)' },
  { cle: 'al', nom: '« + Ligne » dans un lot' },
  { cle: 'sl', nom: 'cette ligne vide supprimée (×)' },
  { cle: 'tv', nom: 'taux de TVA du lot changé' },
  { cle: 'rn', nom: '« ▾ » : bande de renommage ouverte' },
  { cle: 'rc', nom: 'nom choisi dans la bande' },
  { cle: 'pl', nom: 'lot replié (▲)' },
  { cle: 'dp', nom: 'lot déplié (▼)' },
  { cle: 'bo', nom: '« 🔍 Liste d\'articles » ouverte' },
  { cle: 'ar', nom: 'article de la liste ajouté (ligne numérotée)' },
  { cle: 'bf', nom: '« 🔍 Liste d\'articles » fermée' },
  { cle: 'lo', nom: '« Ajouter le lot »' },
  { cle: 'ld', nom: 'troisième lot descendu au bout (son numéro)' },
  { cle: 'lu', nom: 'ce lot remonté à sa place (son numéro)' },
  { cle: 'sx', nom: 'troisième lot supprimé (🗑)' },
  { cle: 'bt', nom: 'quatrième lot passé au dernier bâtiment' },
];

function devis(lots, batiments) {
  let id = 1000;
  const comp = (n, pu) => ({ id: 'id' + (id + 1e6 + n), code: 'F' + (100 + (n % 900)), designation: 'Fourniture ' + (n % 900),
    unite: 'u', quantite: String(1 + (n % 7)) + ',25', pu, lien: '' });
  const sections = [];
  for (let s = 0; s < lots; s++) {
    const lignes = [];
    for (let l = 0; l < LIGNES; l++) {
      const n = s * LIGNES + l;
      lignes.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1} — maçonnerie`, unite: 'm²', quantite: String(3 + l), pu: '123.45',
        sousDetail: n % 10 ? null : { fourniture: [comp(n, '12,34')], materiel: [], mainOeuvre: [{ ...comp(n + 1, '38,50'), code: '', designation: 'Compagnon' }],
          perte: '0,05', rendementMateriel: '1', rendementMo: '2,5', coef: '1.35' } });
    }
    const blocId = batiments > 1 ? 'bat' + Math.floor((s * batiments) / lots) : null;
    sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: '', tvaMotif: '', blocId, lignes });
  }
  const blocs = batiments > 1
    ? Array.from({ length: batiments }, (_, b) => ({ id: 'bat' + b, nom: 'Bâtiment ' + String.fromCharCode(65 + (b % 26)) })) : [];
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: '12/2026', dateDevis: '2026-01-05',
    statut: 'brouillon', clientNom: 'Client', clientAdresse: '', objet: 'Chantier', adresseChantier: '', remise: '0',
    tvaRate: '20', tvaMotif: '', rgBase: 'TTC', sections, echeances: [], multiBlocs: blocs.length > 1, blocs, blocNumerotation: 'continue',
    situations: [], commandes: [], produit: 'ENTREPRISE', planning: {}, planningActualise: null, metre: { postes: [] }, cctp: {},
    ccap: {}, numerotationDCE: false, dceSource: null, metreIA: [],
  };
}

// The engine's tasks counted by --calme, by the source that posted them
// (the trace's src_file and src_func of each task).
const TACHES_MOTEUR = [
  { cle: 'Autofill', nom: 'remplissage auto. (components/autofill)', source: /^components\/autofill\// },
  { cle: 'EtatPage', nom: 'état de la page (StartDelayedSyncTimer)', source: /^content\/renderer\/render_frame_impl\.cc:StartDelayedSyncTimer$/ },
];
const sourceTache = (e) => `${e.args?.src_file ?? ''}:${e.args?.src_func ?? ''}`;

// A step's engine tasks from its start to the end of its idle wait: for
// each source of TACHES_MOTEUR its longest task and their sum by the
// thread's time, and the longest task of any other source during the wait.
function tachesMoteur(evenements, nom) {
  const m = {};
  const taches = tachesEntreMarques(evenements, `qv-${nom}-debut`, `qv-${nom}-calme`);
  for (const t of TACHES_MOTEUR) {
    const siennes = taches.filter((e) => t.source.test(sourceTache(e))).map(dureeFilTache);
    m[`${nom}${t.cle}`] = Math.max(0, ...siennes);
    m[`${nom}${t.cle}Somme`] = siennes.reduce((a, b) => a + b, 0);
  }
  const attente = tachesEntreMarques(evenements, `qv-${nom}-fin`, `qv-${nom}-calme`)
    .filter((e) => !TACHES_MOTEUR.some((t) => t.source.test(sourceTache(e))));
  m[`${nom}AutreCalme`] = Math.max(0, ...attente.map(dureeFilTache));
  return m;
}

// A step's style passes on the page's thread (--styles): the elements they
// worked out, in all and in the largest.
function stylesEtape(evenements, nom) {
  const marque = (n) => evenements.find((e) => e.name === n && String(e.cat).includes('blink.user_timing'));
  const a = marque(`qv-${nom}-debut`);
  const b = marque(`qv-${nom}-fin`);
  if (!a || !b) return {};
  const passes = evenements.filter((e) => e.name === 'UpdateLayoutTree' && e.ph === 'X' && e.pid === a.pid && e.tid === a.tid
    && e.ts >= a.ts && e.ts <= b.ts);
  const elements = passes.map((e) => e.args?.elementCount ?? 0);
  return { [`${nom}Styles`]: elements.reduce((x, y) => x + y, 0), [`${nom}StylesMax`]: Math.max(0, ...elements),
    [`${nom}StylesFil`]: passes.reduce((x, e) => x + dureeFilTache(e), 0) };
}

// In the page, before its scripts (--decoupe): window.__decoupe(nom, agir,
// fait) gives the step's action and check, marked; the marks land in
// window.__decoupes[nom] once the frame that shows the result is painted.
// While a step runs, the page's own callbacks in tasks and frames
// (timers, idle and animation frame callbacks, message ports, intersection
// observers), each with the microtasks it queued, are timed too: the
// script's part outside the handler. The marks use the engine's own
// functions, so they time none of their own.
function installerDecoupe() {
  const APRES_MS = 400;
  const horloge = () => performance.now();
  const st = window.setTimeout.bind(window);
  const raf = window.requestAnimationFrame.bind(window);
  let enCours = null;
  // A callback timed with the microtasks it queued (a few hops of them:
  // the continuations of the awaits it resumes).
  const chronometre = (f) => function (...a) {
    const d = enCours;
    if (!d) return f.apply(this, a);
    const x = horloge();
    try {
      return f.apply(this, a);
    } finally {
      let sauts = 5;
      const fin = () => (--sauts ? queueMicrotask(fin) : d.page.push([x, horloge()]));
      queueMicrotask(fin);
    }
  };
  window.setTimeout = (f, ...r) => st(typeof f === 'function' ? chronometre(f) : f, ...r);
  window.requestAnimationFrame = (f) => raf(chronometre(f));
  if (window.requestIdleCallback) {
    const ric = window.requestIdleCallback.bind(window);
    window.requestIdleCallback = (f, o) => ric(chronometre(f), o);
  }
  const surMessage = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
  Object.defineProperty(MessagePort.prototype, 'onmessage', {
    ...surMessage, set(f) { surMessage.set.call(this, typeof f === 'function' ? chronometre(f) : f); },
  });
  const IO = window.IntersectionObserver;
  if (IO) window.IntersectionObserver = class extends IO { constructor(f, o) { super(chronometre(f), o); } };

  window.__decoupes = {};
  window.__decoupe = (nom, agir, fait) => {
    const d = { trames: [], page: [] };
    let montre = false;
    const trame = () => {
      const t = { debut: horloge() };
      const derniere = montre;
      d.trames.push(t);
      if (!derniere) raf(trame);
      const ro = new ResizeObserver(() => {
        ro.disconnect();
        t.miseEnPage = horloge();
        st(() => {
          t.peinte = horloge();
          if (!derniere) return;
          enCours = null;
          // Then the longest wait between two frames in the next
          // APRES_MS (the step's idle wait is longer): the work the step
          // left for later (a far lot's number written a few at a time).
          const debut = horloge();
          let precedente = debut;
          d.apres = 0;
          const suivre = () => {
            const x = horloge();
            d.apres = Math.max(d.apres, x - precedente);
            precedente = x;
            if (x - debut < APRES_MS) raf(suivre);
            else window.__decoupes[nom] = d;
          };
          raf(suivre);
        }, 0);
      });
      ro.observe(document.documentElement);
    };
    const agirMarque = () => {
      d.t0 = horloge();
      enCours = d;
      raf(trame);
      try {
        agir();
      } finally {
        // After the microtasks the handler queued (the page's mutation
        // observers), the page's style and layout then forced: WebKit
        // does them in a timer task of its own before the frame.
        queueMicrotask(() => {
          d.t1 = horloge();
          void document.documentElement.offsetHeight;
          d.t1Mise = horloge();
        });
      }
    };
    const faitMarque = () => {
      const v = fait();
      if (v) montre = true;
      return v;
    };
    return [agirMarque, faitMarque];
  };
}

// Each step's split from its marks (ms), from the event to the frame that
// shows the result painted (<step>Total, over <step>Trames frames):
// <step>Script the handler; <step>ScriptTaches the page's callbacks after
// it (tasks and frames); <step>MiseForcee the style and layout the handler
// left, forced at once after it; <step>Style the frames' style and layout
// (from their first animation frame callback to a resize observer's report,
// which the engine delivers after the frame's layout), the page's
// callbacks within left out; <step>Peinture the rest of each frame, to a
// task posted from that report or the next frame if it comes first
// (paint, layers, intersection computations), the page's callbacks within
// left out; <step>Reste what is left: the engine's other tasks (its
// timers for style and layout, events) and the waits for a frame.
// <step>Apres: after that frame, the longest wait between two frames in
// the next 400 ms (what the step left for later tasks, and their frames).
function figuresDecoupe(decoupes) {
  const m = {};
  for (const [nom, d] of Object.entries(decoupes)) {
    const t = d.trames;
    const dedans = (a, b) => d.page.reduce((s, [x, y]) => s + Math.max(0, Math.min(b, y) - Math.max(a, x)), 0);
    const fin = t.at(-1).peinte;
    const total = fin - d.t0;
    let style = 0;
    let peinture = 0;
    t.forEach((x, k) => {
      style += x.miseEnPage - x.debut - dedans(x.debut, x.miseEnPage);
      const bout = k + 1 < t.length ? Math.min(x.peinte, t[k + 1].debut) : x.peinte;
      peinture += bout - x.miseEnPage - dedans(x.miseEnPage, bout);
    });
    const script = d.t1 - d.t0;
    const scriptTaches = dedans(d.t1Mise, fin);
    const mise = d.t1Mise - d.t1;
    m[`${nom}Script`] = script;
    m[`${nom}ScriptTaches`] = scriptTaches;
    m[`${nom}MiseForcee`] = mise;
    m[`${nom}Style`] = style;
    m[`${nom}Peinture`] = peinture;
    m[`${nom}Reste`] = total - script - scriptTaches - mise - style - peinture;
    m[`${nom}Trames`] = t.length;
    m[`${nom}Total`] = total;
    m[`${nom}Apres`] = d.apres;
  }
  return m;
}
const LIBELLES_DECOUPE = [
  ['Total', '  découpe : total, de l\'événement à l\'image peinte', 'ms'],
  ['Script', '    gestionnaire (script)', 'ms'],
  ['ScriptTaches', '    script de la page après lui', 'ms'],
  ['MiseForcee', '    style et mise en page laissés, forcés', 'ms'],
  ['Style', '    style et mise en page des images', 'ms'],
  ['Peinture', '    reste des images (peinture)', 'ms'],
  ['Reste', '    tâches du moteur et attentes', 'ms'],
  ['Trames', '    images jusqu\'au résultat', ''],
  ['Apres', '  puis plus long écart entre deux images dans les 400 ms', 'ms'],
];

const choisies = (liste) => FENETRES.filter((f) => liste.split(',').includes(f.cle));
const gestesChoisis = (liste) => GESTES.filter((g) => liste.split(',').includes(g.cle));

async function mesurer(moteur) {
  const lots = Math.ceil(Number(process.env.QV_FEN_LIGNES || 5000) / LIGNES);
  const batiments = Number(process.env.QV_FEN_BATIMENTS || 0);
  const fenetres = choisies(process.env.QV_FEN_FENETRES);
  const gestes = gestesChoisis(process.env.QV_FEN_FENETRES);
  const webkit = moteur.startsWith('webkit');
  const { lancerNavigateur } = await import('../../tests/support/navigateur.mjs');
  const { lancerWebKit } = await import('../support/webkit.mjs');
  const { demarrerPageEditeur } = await import('../../tests/support/page-editeur.mjs');
  const { SOCIETE } = await import('../../tests/support/devis-imprime.mjs');
  const serveur = await demarrerPageEditeur();
  const navigateur = webkit ? await lancerWebKit({ coquille: moteur === 'webkit-coquille' }) : await lancerNavigateur();
  try {
    const page = await navigateur.newPage({ viewport: { width: 1440, height: 900 } });
    // The page's questions answered yes (a lot removed asks first).
    if (process.env.QV_FEN_DECOUPE === '1') await page.addInitScript(installerDecoupe);
    if (webkit) await page.addInitScript(() => { window.confirm = () => true; window.alert = () => {}; });
    else page.on('dialog', (d) => d.accept());
    await page.addInitScript((r) => { window.__ESSAI = { reglages: r, recents: [], courant: null }; }, { quilvor_societe_v1: SOCIETE });
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    await page.evaluate(() => { if (window.QUILVOR_MODULE_COMPLET) window.QUILVOR_MODULE_COMPLET.then(() => { window.__partieArrivee = true; }); });
    await page.waitForFunction(() => !window.QUILVOR_MODULE_COMPLET || window.__partieArrivee === true, null, { timeout: 60000 });
    await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devis(lots, batiments));
    // Every lot drawn and the needs box too, then a few idle frames.
    await page.waitForFunction(() => !!document.querySelector('#besoinsContainer .bs-cartes'), null, { timeout: 120000 });
    const dernier = idLot(lots);
    await page.waitForFunction((id) => !!document.querySelector(`[data-sec="${id}"]`), dernier, { timeout: 120000 });
    await page.evaluate(() => new Promise((ok) => { let n = 10; const f = () => (--n ? requestAnimationFrame(f) : setTimeout(ok, 200)); requestAnimationFrame(f); }));
    const m = { elements: await page.evaluate(() => document.getElementsByTagName('*').length) };
    const fichierTrace = process.env.QV_FEN_TRACE;
    const styles = process.env.QV_FEN_STYLES === '1';
    if (!webkit) {
      await navigateur.startTracing(page, { categories: fichierTrace || styles
        ? [...CATEGORIES_TRACE, 'devtools.timeline', 'disabled-by-default-devtools.timeline',
          ...(process.env.QV_FEN_PROFIL ? ['disabled-by-default-v8.cpu_profiler'] : []),
          ...(process.env.QV_FEN_CATEGORIES ? process.env.QV_FEN_CATEGORIES.split(',') : [])] : CATEGORIES_TRACE });
    }
    await installerEtapes(page);
    await page.evaluate(([sec, troisieme, quatrieme, auBout]) => {
      window.__ouvrir = (f) => {
        const b = document.getElementById(f.bouton) ?? document.querySelector(f.entree);
        b.focus({ preventScroll: true });
        b.click();
        if (f.bouton && f.entree) document.querySelector(f.entree).click();
        window.__retour = b;
      };
      window.__ouverte = (f) => {
        const h = document.getElementById(f.hote);
        return !!h.firstElementChild && h.contains(document.activeElement);
      };
      window.__fermer = (f) => document.getElementById(f.croix).click();
      // The focus back on what opened the window: that element, or, when
      // its part of the page was drawn anew meanwhile (a line's lot redrawn
      // after its breakdown window), the element drawn in its place (the
      // same tag and data-* attributes: the same button of the same line).
      const donnees = (el) => JSON.stringify(Object.entries(el.dataset).sort());
      const memeElement = (a, b) => a === b || (!!a && !!b && !b.isConnected && !b.id && Object.keys(b.dataset).length > 0
        && a.tagName === b.tagName && donnees(a) === donnees(b));
      window.__fermee = (f) => !document.getElementById(f.hote).firstElementChild && memeElement(document.activeElement, window.__retour);
      // The actions on a lot: each clicks or changes what a user would,
      // then tells when the page shows the result.
      const lot = () => document.querySelector(`#sectionsContainer .section[data-sec="${sec}"]`);
      const dans = (sel) => lot().querySelector(sel);
      const rangees = () => lot().querySelectorAll('tbody > tr').length;
      const changer = (champ, valeur) => {
        champ.value = valeur;
        champ.dispatchEvent(new Event('change', { bubbles: true }));
      };
      const cliquer = (sel) => {
        const b = dans(sel);
        b.focus({ preventScroll: true });
        b.click();
      };
      let avant = 0;
      window.__gestes = {
        al: [() => { avant = rangees(); cliquer('[data-action="addLine"]'); }, () => rangees() === avant + 1],
        sl: [() => { avant = rangees(); cliquer('tbody > tr:last-child [data-action="removeLine"]'); }, () => rangees() === avant - 1],
        tv: [() => changer(dans('[data-role="sectiontva"]'), '10'), () => dans('[data-role="sectiontva"]').getAttribute('value') === '10'],
        rn: [() => cliquer('[data-action="toggleRename"]'), () => !!dans('.rename-band')],
        rc: [() => { const c = dans('select[data-action="renameSection"]'); changer(c, c.options[2].value); }, () => !dans('.rename-band')],
        pl: [() => cliquer('[data-action="toggleCollapse"]'), () => !dans('.section-body')],
        dp: [() => cliquer('[data-action="toggleCollapse"]'), () => !!dans('.section-body')],
        sr: [() => { avant = rangees(); cliquer('tbody > tr:nth-child(3) [data-action="removeLine"]'); }, () => rangees() === avant - 1],
        bo: [() => cliquer('[data-action="toggleLibrary"]'), () => !!dans('[data-library] .lib-item')],
        ar: [() => { avant = rangees(); cliquer('[data-library] .lib-item'); }, () => rangees() === avant + 1],
        bf: [() => cliquer('[data-action="toggleLibrary"]'), () => !dans('[data-library]')],
        lo: [() => {
          avant = document.querySelectorAll('#sectionsContainer .section').length;
          const choix = document.getElementById('lotChoiceSelect');
          choix.value = choix.options[1].value;
          document.getElementById('btnAddSection').click();
        }, () => document.querySelectorAll('#sectionsContainer .section').length === avant + 1],
        // The last lot of its building: nothing after it, or the next
        // building's head.
        ld: [() => changer(document.querySelector(`.section[data-sec="${troisieme}"] [data-role="sectionnumero"]`), auBout),
          () => {
            const el = document.querySelector(`#sectionsContainer .section[data-sec="${troisieme}"]`);
            const suivant = el.nextElementSibling || el.parentElement.nextElementSibling?.firstElementChild;
            return !suivant || suivant.classList.contains('bloc-head');
          }],
        // The third lot of the quote again (its groups' lots read in order).
        lu: [() => changer(document.querySelector(`.section[data-sec="${troisieme}"] [data-role="sectionnumero"]`), '3'),
          () => {
            const lots = [];
            for (const g of document.getElementById('sectionsContainer').children) {
              for (const x of g.children) if (x.classList.contains('section') && lots.push(x) === 3) return x.dataset.sec === troisieme;
            }
            return false;
          }],
        sx: [() => document.querySelector(`.section[data-sec="${troisieme}"] [data-action="removeSection"]`).click(),
          () => !document.querySelector(`.section[data-sec="${troisieme}"]`)],
        bt: [() => {
          const choix = document.querySelector(`.section[data-sec="${quatrieme}"] [data-role="sectionbloc"]`);
          changer(choix, choix.options[choix.options.length - 2].value);
        }, () => document.querySelector('#sectionsContainer > .groupe-lots:last-child > .section:last-child').dataset.sec === quatrieme],
      };
    }, [SECOND_LOT, TROISIEME_LOT, QUATRIEME_LOT, lots < 900 ? '900' : '9000']);
    const decoupe = process.env.QV_FEN_DECOUPE === '1';
    const calme = Number(process.env.QV_FEN_CALME || 0);
    // The idle wait after a step, marked at its end.
    const attendre = (nom) => (calme ? page.evaluate(([nom, ms]) => new Promise((ok) => setTimeout(() => {
      performance.mark(`qv-${nom}-calme`);
      ok();
    }, ms)), [nom, calme]) : null);
    const etapes = [];
    for (const f of fenetres) {
      for (const [sens, agir, fait] of [['ouvrir', '__ouvrir', '__ouverte'], ['fermer', '__fermer', '__fermee']]) {
        const nom = `${sens}-${f.cle}`;
        const r = await etapeBornee(page, nom, ([nom, a, fait, f, decoupe]) => {
          const [agirMarque, faitMarque] = decoupe ? window.__decoupe(nom, () => window[a](f), () => window[fait](f))
            : [() => window[a](f), () => window[fait](f)];
          return window.__etape(nom, agirMarque, faitMarque);
        }, [nom, agir, fait, f, decoupe]);
        m[nom] = r.duree;
        m[`${nom}Tache`] = webkit ? undefined : r.tacheMax;  // no Long Tasks in WebKit
        etapes.push(nom);
        await attendre(nom);
      }
    }
    for (const g of gestes) {
      const nom = `geste-${g.cle}`;
      const r = await etapeBornee(page, nom, ([nom, cle, decoupe]) => {
        const [agir, fait] = window.__gestes[cle];
        return window.__etape(nom, ...(decoupe ? window.__decoupe(nom, agir, fait) : [agir, fait]));
      }, [nom, g.cle, decoupe]);
      m[nom] = r.duree;
      m[`${nom}Tache`] = webkit ? undefined : r.tacheMax;
      etapes.push(nom);
      await attendre(nom);
    }
    if (decoupe) Object.assign(m, figuresDecoupe(await page.evaluate(() => window.__decoupes)));
    if (!webkit) {
      const texteTrace = String(await navigateur.stopTracing());
      if (fichierTrace) fs.writeFileSync(fichierTrace, texteTrace);
      const evenements = JSON.parse(texteTrace).traceEvents;
      Object.assign(m, figuresDesEtapes(evenements, etapes));
      if (calme) for (const nom of etapes) Object.assign(m, tachesMoteur(evenements, nom));
      if (styles) for (const nom of etapes) Object.assign(m, stylesEtape(evenements, nom));
    }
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
  const lignes = prendreNombre(args, '--lignes', 5000);
  const batiments = prendreNombre(args, '--batiments', 0);
  const parLot = prendreNombre(args, '--lignes-par-lot', 25);
  const calme = prendreNombre(args, '--calme', 0);
  const iDecoupe = args.indexOf('--decoupe');
  const decoupe = iDecoupe >= 0;
  if (decoupe) args.splice(iDecoupe, 1);
  const iStyles = args.indexOf('--styles');
  const styles = iStyles >= 0;
  if (styles) args.splice(iStyles, 1);
  const liste = prendreOption(args, '--fenetres', FENETRES.map((f) => f.cle).join(','));
  const { tours, moteurs, dists } = optionsAlternance(args, 'chromium');
  const chargeAvant = os.loadavg().map((x) => x.toFixed(1)).join(' ');
  const mesures = alterner(ici, { tours, moteurs, dists, env: { QV_FEN_LIGNES: String(lignes), QV_FEN_FENETRES: liste, QV_FEN_BATIMENTS: String(batiments),
    QV_FEN_LIGNES_PAR_LOT: String(parLot), QV_FEN_CALME: String(calme), QV_FEN_DECOUPE: decoupe ? '1' : '0', QV_FEN_STYLES: styles ? '1' : '0' } });
  const parEtape = libellesEtapes(choisies(liste).flatMap((f) => [[`ouvrir-${f.cle}`, `« ${f.nom} » ouverte, focus dedans`],
    [`fermer-${f.cle}`, `« ${f.nom} » fermée (×), focus rendu`]]).concat(gestesChoisis(liste).map((g) => [`geste-${g.cle}`, g.nom])));
  // With --calme, each step's engine tasks printed after its own figures.
  const libelles = {};
  for (const [cle, libelle] of Object.entries(parEtape)) {
    libelles[cle] = libelle;
    if (decoupe && /^(ouvrir|fermer|geste)-[a-z]+$/.test(cle)) {
      for (const [suffixe, texte, unite] of LIBELLES_DECOUPE) libelles[`${cle}${suffixe}`] = [texte, unite];
    }
    if (styles && /^(ouvrir|fermer|geste)-[a-z]+$/.test(cle)) {
      libelles[`${cle}Styles`] = ['  éléments dont le style est recalculé', ''];
      libelles[`${cle}StylesMax`] = ['  dont le plus grand calcul', ''];
      libelles[`${cle}StylesFil`] = ['  temps de ces calculs, temps du fil', 'ms'];
    }
    if (!calme || !/^(ouvrir|fermer|geste)-[a-z]+$/.test(cle)) continue;
    for (const t of TACHES_MOTEUR) {
      libelles[`${cle}${t.cle}`] = [`  ${t.nom}, plus longue`, 'ms'];
      libelles[`${cle}${t.cle}Somme`] = [`  ${t.nom}, somme`, 'ms'];
    }
    libelles[`${cle}AutreCalme`] = [`  autre tâche la plus longue dans les ${calme} ms après`, 'ms'];
  }
  libelles.elements = ['éléments de la page, devis dessiné', ''];
  moteurs.forEach((moteur, e) => {
    console.log(`${Math.ceil(lignes / parLot) * parLot} lignes (${Math.ceil(lignes / parLot)} lots)${batiments > 1 ? ` en ${batiments} bâtiments` : ''} dans ${nomMoteur(moteur)}, ${tours} tours alternés ` +
      `(charge ${chargeAvant} avant, ${os.loadavg().map((x) => x.toFixed(1)).join(' ')} après)`);
    dists.forEach((d, k) => {
      console.log(d);
      imprimerFigures(parCle(mesures[e][k]), libelles);
    });
  });
}
