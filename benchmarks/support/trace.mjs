// The page's main-thread tasks from a Chromium trace (categories 'toplevel'
// and 'blink.user_timing'), between two of the page's marks
// (performance.mark): the tasks of the thread that made the first mark,
// with their length by the clock and by the thread's own time (what is left
// when a busy machine's other processes hold the processor).
//   await navigateur.startTracing(page, { categories: CATEGORIES_TRACE });
//   … performance.mark('a') … performance.mark('b') …
//   const evenements = JSON.parse(await navigateur.stopTracing()).traceEvents;
//   resumeTaches(tachesEntreMarques(evenements, 'a', 'b'));

export const CATEGORIES_TRACE = ['toplevel', 'blink.user_timing'];

// The first mark of that name, or undefined.
const marque = (evenements, nom) => evenements.find((e) => e.name === nom && String(e.cat).includes('blink.user_timing'));

// The main thread's tasks that began between the marks `debut` and `fin`
// ([] when either is missing). The task in which the page marks `fin` is
// counted whole: whatever the page does after that mark (counting nodes,
// putting a blank state back) must wait for a task of its own.
export function tachesEntreMarques(evenements, debut, fin) {
  const a = marque(evenements, debut);
  const b = marque(evenements, fin);
  if (!a || !b) return [];
  return evenements.filter((e) => e.ph === 'X' && e.pid === a.pid && e.tid === a.tid
    && e.name === 'ThreadControllerImpl::RunTask' && e.ts >= a.ts && e.ts <= b.ts);
}

// A task's length by the clock, and by its thread's own time (the clock's
// when not given), in ms.
export const dureeTache = (e) => e.dur / 1000;
export const dureeFilTache = (e) => (e.tdur ?? e.dur) / 1000;

// The longest task and how many took over 50 and 100 ms, by the clock and by
// the thread's own time.
export function resumeTaches(taches) {
  return {
    tacheMaxTrace: Math.max(0, ...taches.map(dureeTache)),
    tacheMaxFil: Math.max(0, ...taches.map(dureeFilTache)),
    taches50: taches.filter((e) => dureeTache(e) > 50).length,
    taches100: taches.filter((e) => dureeTache(e) > 100).length,
    taches50Fil: taches.filter((e) => dureeFilTache(e) > 50).length,
    taches100Fil: taches.filter((e) => dureeFilTache(e) > 100).length,
  };
}
