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
