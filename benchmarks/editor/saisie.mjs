#!/usr/bin/env node
// Typing in the editor, in headless Chromium and in WebKitGTK (through
// benchmarks/support/webkit.mjs), several builds alternating in one run (each round opens every build in turn, the order reversed every other
// round). A generated quote of 2,000 lines (100 lots of 20 lines), then of
// 20,000 lines (1,000 lots of 20 lines); in quantity fields spread over the
// quote, real keys typed through the page (a digit, then Backspace), each
// timed in the page from its keydown:
//   - to the totals shown: the input handled, the total inclusive of tax read
//     back from the page and the layout brought up to date (forced by reading
//     a geometry), i.e. all the work of the keystroke but painting;
//   - to the next frame (requestAnimationFrame after the keystroke): the
//     callback runs before the frame's style, layout and paint, so this
//     leaves them out;
//   - to the next paint, as the engine reports it (Event Timing: the
//     keydown's duration, from the key's time stamp to the paint after its
//     handlers, rounded by the engine to 8 ms; reported only from 16 ms up,
//     so a shorter keystroke counts as "under 16 ms"; Chromium only, WebKit
//     has no Event Timing);
// and the parts of the first: the engine's editing of the field (keydown to
// the input event), the page's handler, and the layout after it.
// A keystroke after which the displayed total did not change is counted as a
// fault. Prints min and median over all keystrokes of all rounds.
// With --trace (Chromium), the work of each keystroke from a trace instead
// (see travailDeLaTrace).
//   node benchmarks/editor/saisie.mjs [--tours N] [--frappes N] [--moteurs chromium,webkit] [--tailles 100x20,1000x20] [--trace] DIST_A [DIST_B ...]
//   (default: /work/plancher/dist and dist/)
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ouvrirEditeur } from '../support/editeur.mjs';

const ici = fileURLToPath(import.meta.url);
// Lots × lines of each quote typed in; --tailles 2000x10 for the quote's
// bound of lots (its figures are printed under its count of lines).
const TAILLES = (process.env.QV_TAILLES || '100x20,1000x20').split(',').map((t) => t.split('x').map(Number));

// With --trace, each keystroke's work on the page's main thread from a
// Chromium trace (the trace slows the keystroke: its times are read beside
// each other, not beside the untraced figures): style recalculation and the
// elements it restyled, layout and the objects it laid out, pre-paint and
// paint, and what invalidated style or layout (node and reason), from the
// keydown to the mark set once the keystroke's figures are in.
const CATEGORIES_TRACE = ['toplevel', 'blink.user_timing', 'devtools.timeline', 'disabled-by-default-devtools.timeline',
  'disabled-by-default-devtools.timeline.invalidationTracking'];
const PARTIES_TRACE = { UpdateLayoutTree: 'style', Layout: 'miseEnPage', PrePaint: 'prePeinture', Paint: 'peinture',
  Layerize: 'calques', EventDispatch: 'evenements', HitTest: 'cible' };

function travailDeLaTrace(evenements) {
  const debuts = evenements.filter((e) => e.name === 'qv-frappe' && String(e.cat).includes('blink.user_timing'));
  const fins = evenements.filter((e) => e.name === 'qv-frappe-fin' && String(e.cat).includes('blink.user_timing'));
  if (!debuts.length) return [];
  const { pid, tid } = debuts[0];
  // The main thread's slices, begin and end pairs joined (their arguments
  // together), nested slices of the same name left to their outer one.
  const tranches = [];
  const ouvertes = [];
  for (const e of evenements) {
    if (e.pid !== pid || e.tid !== tid) continue;
    if (e.ph === 'X') tranches.push({ nom: e.name, ts: e.ts, dur: e.dur || 0, args: e.args || {} });
    else if (e.ph === 'B') ouvertes.push(e);
    else if (e.ph === 'E') {
      const b = ouvertes.pop();
      if (b) tranches.push({ nom: b.name, ts: b.ts, dur: e.ts - b.ts, args: { ...b.args, ...e.args } });
    }
  }
  const invalidations = evenements.filter((e) => e.pid === pid && /InvalidationTracking$/.test(e.name));
  return debuts.map((d, i) => {
    const fin = fins.find((f) => f.ts > d.ts)?.ts ?? Infinity;
    const dans = (e) => e.ts >= d.ts && e.ts < fin;
    const r = {};
    const externes = [];
    for (const t of tranches.filter(dans).sort((a, b) => a.ts - b.ts)) {
      const cle = PARTIES_TRACE[t.nom];
      if (!cle) continue;
      if (externes.some((x) => x.nom === t.nom && t.ts < x.ts + x.dur)) continue;
      externes.push(t);
      r['t_' + cle] = (r['t_' + cle] || 0) + t.dur / 1000;
      if (t.nom === 'UpdateLayoutTree') r.elementsRestyles = (r.elementsRestyles || 0) + (t.args.elementCount || 0);
      if (t.nom === 'Layout') {
        const bd = t.args.beginData || {};
        r.objetsSales = (r.objetsSales || 0) + (bd.dirtyObjects || 0);
        r.objetsTotal = Math.max(r.objetsTotal || 0, bd.totalObjects || 0);
      }
    }
    const raisons = {};
    for (const e of invalidations.filter(dans)) {
      const data = e.args?.data || {};
      const cle = `${e.name.replace('InvalidationTracking', '')}: ${data.reason || data.changedAttribute || data.changedClass || data.changedPseudo || data.changedId || '?'} <${String(data.nodeName || '?').split(' ')[0]}>`;
      raisons[cle] = (raisons[cle] || 0) + 1;
    }
    r.invalidations = raisons;
    return r;
  });
}

if (process.argv[2] === '--mesurer') {
  const moteur = process.argv[3];
  const champsTapes = Number(process.argv[4] || 20);
  const tracer = process.argv[5] === 'trace';
  const { page, navigateur, fermer } = await ouvrirEditeur(moteur);
  try {
    await page.evaluate(() => {
      const m = { t0: 0, avant: '', resultats: [], peintures: new Map() };
      window.__frappes = m;
      const total = () => document.getElementById('totalTTC').textContent;
      // The engine's own figure of each keydown (from 16 ms up), by the
      // key's time stamp.
      m.eventTiming = typeof PerformanceObserver === 'function' &&
        (PerformanceObserver.supportedEntryTypes || []).includes('event');
      if (m.eventTiming) {
        new PerformanceObserver((liste) => {
          for (const e of liste.getEntries()) if (e.name === 'keydown') m.peintures.set(e.startTime, e.duration);
        }).observe({ type: 'event', durationThreshold: 16, buffered: true });
      }
      // Capture on the window: the first listener of the keystroke.
      window.addEventListener('keydown', (e) => {
        performance.mark('qv-frappe');
        m.avant = total();
        m.t0 = performance.now();
        m.horodatage = e.timeStamp;
      }, true);
      // Capture on the window: the field edited, before the page's listener.
      window.addEventListener('input', () => { m.tEdite = performance.now(); }, true);
      // Bubbling on the window: after the page's delegated listener.
      window.addEventListener('input', () => {
        const affiche = total();
        const tPage = performance.now();
        document.getElementById('totalTTC').getBoundingClientRect();
        const t1 = performance.now();
        requestAnimationFrame(() => {
          m.resultats.push({ affiche: t1 - m.t0, image: performance.now() - m.t0, change: affiche !== m.avant,
            edition: m.tEdite - m.t0, page: tPage - m.tEdite, miseEnPage: t1 - tPage, horodatage: m.horodatage, t0: m.t0 });
        });
      });
    });
    const sortie = {};
    for (const [lots, lignes] of TAILLES) {
      await page.evaluate(({ lots, lignes }) => {
        const app = window.QUILVOR_APP;
        const doc = app.serializeState();
        let id = 1000;
        doc.sections = [];
        for (let s = 0; s < lots; s++) {
          const ls = [];
          for (let l = 0; l < lignes; l++) {
            ls.push({ id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1} — maçonnerie`, unite: 'm²',
              quantite: String((l % 7) + 1.5).replace('.', ','), pu: String(10 + l), sousDetail: null });
          }
          doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null,
            tvaMotif: '', blocId: null, lignes: ls });
        }
        app.loadFromData(doc);
        window.__frappes.resultats = [];
      }, { lots, lignes });
      // The lots beyond the first screen are drawn in later tasks: typing
      // starts once every line is on the page.
      const n = await page.waitForFunction((total) => {
        const k = document.querySelectorAll('[data-role="ligne"][data-field="quantite"]').length;
        return k === total && k;
      }, lots * lignes, { timeout: 120000 });
      if (tracer) await navigateur.startTracing(page, { categories: CATEGORIES_TRACE });
      for (let k = 0; k < champsTapes; k++) {
        // A field somewhere in the quote brought on screen, as a user
        // scrolls to it: its lot first (a lot far from the screen holds its
        // fields as text, its content not laid out, until it comes near),
        // then the field itself; focused with the caret at its end, then a
        // frame for the scroll to settle.
        await page.evaluate(async (i) => {
          const images = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          const champs = document.querySelectorAll('[data-role="ligne"][data-field="quantite"]');
          const ligne = champs[(i * 7919) % champs.length].dataset.line;
          const choisi = () => document.querySelector(`[data-role="ligne"][data-field="quantite"][data-line="${ligne}"]`);
          choisi().closest('.section').scrollIntoView({ block: 'center' });
          while (choisi().tagName !== 'INPUT') await images();
          choisi().scrollIntoView({ block: 'center' });
          await images();
          const c = choisi();
          c.focus();
          c.setSelectionRange(c.value.length, c.value.length);
          await images();
        }, k);
        for (const touche of ['7', 'Backspace']) {
          const avant = await page.evaluate(() => window.__frappes.resultats.length);
          await page.keyboard.press(touche);
          await page.waitForFunction((a) => window.__frappes.resultats.length > a, avant, { timeout: 30000 });
          // The engine reports the keystroke after its paint, and not at all
          // under 16 ms: a few frames are left for the report to arrive.
          await page.evaluate(async () => {
            const m = window.__frappes;
            const r = m.resultats.at(-1);
            if (!m.eventTiming) return;
            for (let i = 0; i < 6 && !m.peintures.has(r.horodatage); i++) {
              await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
            }
            r.peinture = m.peintures.get(r.horodatage) ?? 0;
          });
          if (tracer) await page.evaluate(() => performance.mark('qv-frappe-fin'));
        }
      }
      sortie[n] = await page.evaluate(() => window.__frappes.resultats);
      if (tracer) {
        const brut = String(await navigateur.stopTracing());
        if (process.env.QV_TRACE_FICHIER) (await import('node:fs')).writeFileSync(`${process.env.QV_TRACE_FICHIER}-${lots}x${lignes}.json`, brut);
        const parFrappe = travailDeLaTrace(JSON.parse(brut).traceEvents);
        sortie[n].forEach((r, i) => Object.assign(r, parFrappe[i] || {}));
      }
    }
    const erreurs = typeof page.erreurs === 'function' ? await page.erreurs() : [];
    if (erreurs.length) console.error(erreurs.join('\n'));
    console.log(JSON.stringify(sortie));
  } finally {
    await fermer();
  }
} else {
  const args = process.argv.slice(2);
  const option = (nom, defaut) => {
    const i = args.indexOf(nom);
    return i >= 0 ? Number(args.splice(i, 2)[1]) : defaut;
  };
  const tours = option('--tours', 5);
  const frappes = option('--frappes', 20);
  const i = args.indexOf('--moteurs');
  const moteurs = (i >= 0 ? args.splice(i, 2)[1] : 'chromium,webkit').split(',');
  const it = args.indexOf('--tailles');
  const tailles = it >= 0 ? args.splice(it, 2)[1] : undefined;
  const j = args.indexOf('--trace');
  const tracer = j >= 0 && args.splice(j, 1).length > 0;
  const racine = path.resolve(path.dirname(ici), '../..');
  const dists = (args.length ? args : ['/work/plancher/dist', path.join(racine, 'dist')]).map((d) => path.resolve(d));
  const mediane = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const ms = (x) => x.toFixed(1).padStart(6) + ' ms';
  // The machine's load average (1 minute) at the start of each round and at
  // the end: figures taken under different loads are not comparable.
  const charge = () => os.loadavg()[0].toFixed(1);
  for (const moteur of moteurs) {
    const mesures = dists.map(() => ({}));
    const charges = [charge()];
    for (let t = 0; t < tours; t++) {
      const ordre = dists.map((d, k) => k);
      if (t % 2) ordre.reverse();
      for (const k of ordre) {
        const brut = execFileSync(process.execPath, [ici, '--mesurer', moteur, String(frappes), ...(tracer ? ['trace'] : [])],
          { env: { ...process.env, QV_DIST: dists[k], ...(tailles ? { QV_TAILLES: tailles } : {}) }, maxBuffer: 1 << 26 });
        const m = JSON.parse(String(brut).trim().split('\n').at(-1));
        for (const [n, r] of Object.entries(m)) (mesures[k][n] ??= []).push(...r);
      }
      charges.push(charge());
    }
    console.log(`frappe réelle dans une quantité, ${moteur === 'webkit' ? 'WebKitGTK' : 'Chromium'}, ${tours} tours alternés, ` +
      `${frappes * 2} frappes par devis et par tour (charge moyenne sur 1 min au début puis après chaque tour : ${charges.join(', ')})`);
    dists.forEach((d, k) => {
      console.log(d);
      for (const [n, r] of Object.entries(mesures[k])) {
        const affiche = r.map((x) => x.affiche);
        const image = r.map((x) => x.image);
        const fautes = r.filter((x) => !x.change).length;
        console.log(`  ${String(n).padStart(6)} lignes  → totaux affichés (mise en page comprise) min ${ms(Math.min(...affiche))}` +
          `  médiane ${ms(mediane(affiche))}   → image suivante min ${ms(Math.min(...image))}  médiane ${ms(mediane(image))}` +
          (fautes ? `   ${fautes} frappe(s) sans changement du total !` : ''));
        // Event Timing (0: under 16 ms, not reported by the engine).
        if (r.every((x) => x.peinture !== undefined)) {
          const p = r.map((x) => x.peinture);
          const lu = (x) => (x ? ms(x) : '< 16 ms'.padStart(9));
          const sous = p.filter((x) => !x).length;
          console.log(`  ${' '.repeat(14)}  → peinture suivante (Event Timing) min ${lu(Math.min(...p))}  médiane ${lu(mediane(p))}` +
            `  max ${lu(Math.max(...p))}   ${p.length - sous} frappe(s) sur ${p.length} à 16 ms ou plus, ${p.filter((x) => x > 100).length} à plus de 100 ms`);
        }
        // Builds measured before these parts were recorded have none.
        if (r.every((x) => x.edition !== undefined)) {
          const part = (k) => ms(mediane(r.map((x) => x[k])));
          console.log(`  ${' '.repeat(14)}  médianes : édition du champ par le moteur ${part('edition')}, ` +
            `gestionnaire de la page ${part('page')}, mise en page ${part('miseEnPage')}`);
        }
        if (tracer) afficherTrace(r);
      }
    });
  }
}

// The trace's figures of one build and quote size: medians per keystroke,
// then the invalidations of all its keystrokes, most frequent first.
function afficherTrace(r) {
  const mediane = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const m = (k) => mediane(r.map((x) => x[k] || 0));
  const ms = (k) => m(k).toFixed(1) + ' ms';
  console.log(`  ${' '.repeat(14)}  trace, médianes par frappe : style ${ms('t_style')} (${m('elementsRestyles')} éléments), ` +
    `mise en page ${ms('t_miseEnPage')} (${m('objetsSales')} objets sur ${m('objetsTotal')}), pré-peinture ${ms('t_prePeinture')}, ` +
    `peinture ${ms('t_peinture')}, calques ${ms('t_calques')}, événements ${ms('t_evenements')}, hit-test ${ms('t_cible')}`);
  const somme = {};
  for (const x of r) for (const [k, n] of Object.entries(x.invalidations || {})) somme[k] = (somme[k] || 0) + n;
  const tri = Object.entries(somme).sort((a, b) => b[1] - a[1]).slice(0, 12);
  for (const [k, n] of tri) console.log(`  ${' '.repeat(18)}${String((n / r.length).toFixed(1)).padStart(8)} par frappe  ${k}`);
}
