// Waiting, on the test's side, for what a test checks: the first true value
// of `cond` (which may be async), polled every 20 ms for `ms` ms; past that,
// an error naming `quoi`. Never a fixed pause in place of the event.
export async function attendreQue(cond, ms = 10000, quoi = 'condition') {
  const fin = Date.now() + ms;
  for (;;) {
    const v = await cond();
    if (v) return v;
    if (Date.now() > fin) throw new Error(`délai dépassé : ${quoi}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// For a check that nothing was sent: a request of the page's own, waited for
// as the browser reports it. Requests the page made before it are reported
// before it, so once it is seen the test's listeners have heard them all.
export async function barriereRequetes(page) {
  const marque = `/__barriere-${Date.now()}-${Math.random().toString(36).slice(2)}`;
  await Promise.all([
    page.waitForRequest((r) => r.url().includes(marque)),
    page.evaluate((u) => fetch(u).catch(() => {}), marque),
  ]);
}

// The status line's messages as the page shows them. A message is cleared a
// few seconds after it appears, so a poll that starts late (a loaded machine)
// can miss it: each change is recorded by an observer instead. `marque()`
// before the action, then `attendre(texte, marque)` for a message shown
// after that mark, whether or not it is still on screen.
export async function journalStatuts(page) {
  const installer = () => {
    if (window.__qvStatuts) return;
    window.__qvStatuts = [];
    const suivre = () => {
      const el = document.getElementById('saveMsg');
      if (!el) return false;
      new MutationObserver(() => window.__qvStatuts.push(el.textContent))
        .observe(el, { childList: true, characterData: true, subtree: true });
      return true;
    };
    if (!suivre()) document.addEventListener('DOMContentLoaded', suivre, { once: true });
  };
  await page.addInitScript(installer);
  await page.evaluate(installer);
  return {
    marque: () => page.evaluate(() => window.__qvStatuts.length),
    attendre: (texte, depuis) => page.waitForFunction(([t, d]) =>
      window.__qvStatuts.slice(d).includes(t) || document.getElementById('saveMsg').textContent === t, [texte, depuis]),
  };
}
