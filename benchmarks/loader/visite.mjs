// What the start-up benchmarks watch in a visit of the page.

// The quote list's first row, told through a binding as soon as it is in
// the page (no script of the driver is evaluated in the page while it
// starts: a polling wait would inject one), its time kept in
// window.__lignes and marked `qv-lignes` in the page's timeline for a
// trace. Returns a function giving the promise of the next visit's rows:
// call it before that visit's navigation.
export async function guetterLignes(page) {
  let lignes = () => {};
  await page.exposeBinding('__qvLignes', () => lignes());
  await page.addInitScript(() => {
    new MutationObserver(() => {
      if (window.__lignes === undefined && document.querySelector('.qe-liste tr.qe-ligne')) {
        window.__lignes = performance.now();
        performance.mark('qv-lignes');
        window.__qvLignes();
      }
    }).observe(document, { childList: true, subtree: true });
  });
  return () => new Promise((resolve) => { lignes = resolve; });
}

// The page at rest: the editor ready, the tender import's warm-up over, then
// the page's thread idle once (at most five seconds).
export const attendreRepos = (page) => page.evaluate(() => Promise.resolve(window.QUILVOR_APP?.editeurPret?.())
  .then(() => window.QUILVOR_DCE_GLUE?.echauffe)
  .then(() => new Promise((resolve) => requestIdleCallback(resolve, { timeout: 5000 }))));
