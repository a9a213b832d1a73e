// A window's steps measured on the page, each as a user meets it: the action
// in a task of its own (as a click is), then the frame after the page shows
// its result, then idle (tasks the step queued, pieces drawn later, end
// before it). Each step gets its time to that frame, its longest task by
// Long Tasks, and marks qv-<step>-debut / qv-<step>-fin around it, so that
// a Chromium trace gives its tasks by the clock and by the thread's own time.
//   await installerEtapes(page);
//   const r = await page.evaluate(() => window.__etape('ouverture', agir, fait)); // { duree, tacheMax }
//   (or etapeBornee(page, 'ouverture', () => window.__etape(…)) to give up on a step that never ends)
//   figuresDesEtapes(evenements, ['ouverture', …])  // from the trace
//   imprimerFigures(parCle(rounds), libellesEtapes([['ouverture', '« X » → fenêtre affichée'], …]))
import { mediane } from './alternance.mjs';
import { resumeTaches, tachesEntreMarques } from './trace.mjs';

// How long the page is left idle after a step's frame before the step ends:
// the pieces a step queues (rows drawn a batch a task) come within it.
const REPOS_MS = 500;

export function installerEtapes(page) {
  return page.evaluate((repos) => {
    const longues = [];
    if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) {
      new PerformanceObserver((l) => longues.push(...l.getEntries())).observe({ type: 'longtask' });
    }
    // An action or a check that throws ends the step with its error
    // (never a step that waits for ever).
    window.__etape = (nom, agir, fait) => new Promise((fin, refus) => {
      performance.mark(`qv-${nom}-debut`);
      let t0;
      const voir = () => {
        try {
          if (!fait()) { setTimeout(voir, 0); return; }
        } catch (e) {
          refus(new Error(`${nom} : ${e}`));
          return;
        }
        requestAnimationFrame(() => setTimeout(() => {
          const duree = performance.now() - t0;
          setTimeout(() => {
            const taches = longues.filter((e) => e.startTime + e.duration >= t0).map((e) => e.duration);
            performance.mark(`qv-${nom}-fin`);
            fin({ duree, tacheMax: Math.max(0, ...taches) });
          }, repos);
        }, 0));
      };
      setTimeout(() => {
        t0 = performance.now();
        try {
          agir();
        } catch (e) {
          refus(new Error(`${nom} : ${e}`));
          return;
        }
        setTimeout(voir, 0);
      }, 0);
    });
  }, REPOS_MS);
}

// A step run by page.evaluate(fonction, arg), given up after `delai` ms
// with an error that names it: a step whose result never shows (a page
// that stopped answering, a check that no longer matches the page) stops
// the run with its name instead of holding it.
export async function etapeBornee(page, nom, fonction, arg, delai = DELAI_ETAPE_MS) {
  let minuterie;
  const limite = new Promise((_, refus) => {
    minuterie = setTimeout(() => refus(new Error(`étape « ${nom} » pas finie en ${delai / 1000} s`)), delai);
  });
  try {
    return await Promise.race([page.evaluate(fonction, arg), limite]);
  } finally {
    clearTimeout(minuterie);
  }
}
export const DELAI_ETAPE_MS = 120000;

// Each step's longest task by the trace's clock and by the thread's own
// time, and how many took over 100 ms of it: <step>TacheTrace,
// <step>TacheFil, <step>Taches100Fil.
export function figuresDesEtapes(evenements, etapes) {
  const m = {};
  for (const nom of etapes) {
    const r = resumeTaches(tachesEntreMarques(evenements, `qv-${nom}-debut`, `qv-${nom}-fin`));
    m[`${nom}TacheTrace`] = r.tacheMaxTrace;
    m[`${nom}TacheFil`] = r.tacheMaxFil;
    m[`${nom}Taches100Fil`] = r.taches100Fil;
  }
  return m;
}

// The printed names of every figure of the steps given as [step, label],
// and of the load average each round records as `charge`.
export function libellesEtapes(etapes) {
  const libelles = {};
  for (const [etape, libelle] of etapes) {
    libelles[etape] = [libelle, 'ms'];
    libelles[`${etape}Tache`] = ['  tâche la plus longue (Long Tasks)', 'ms'];
    libelles[`${etape}TacheTrace`] = ['  tâche la plus longue (trace)', 'ms'];
    libelles[`${etape}TacheFil`] = ['  tâche la plus longue, temps du fil', 'ms'];
    libelles[`${etape}Taches100Fil`] = ['  tâches de plus de 100 ms du fil', ''];
  }
  libelles.charge = ['charge moyenne (1 min) après le tour', ''];
  return libelles;
}

// One line per figure present: min and median of the rounds.
export function imprimerFigures(v, libelles) {
  for (const [cle, [libelle, unite]] of Object.entries(libelles)) {
    if (!v[cle]) continue;
    const f = (x) => x.toFixed(cle === 'charge' ? 1 : 0).padStart(6);
    console.log(`  ${libelle.padEnd(42)} min ${f(Math.min(...v[cle]))} ${unite}  médiane ${f(mediane(v[cle]))} ${unite}`);
  }
}
