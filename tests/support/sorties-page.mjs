// What the document tests do in the editor to produce each document: the
// Sorties menu, the internal documents' chooser, a window opened, used and
// closed, and a price request made ready. `obtenirPage` gives the page once
// the test's `before` has opened it.
export function actionsSorties(obtenirPage) {
  const sorties = async (ms) => {
    const page = obtenirPage();
    await page.click('#btnSorties');
    await page.click(`#menuSorties [data-ms="${ms}"]`);
  };
  const interne = async (di) => { await sorties('interne'); await obtenirPage().click(`[data-di="${di}"]`); };
  async function fenetre(bouton, attente, action, fermer) {
    const page = obtenirPage();
    await page.click(bouton);
    await page.waitForSelector(attente);
    await action();
    await page.click(fermer);
  }
  // The price request with its supplier and every supply ticked (none is by
  // default).
  async function preparerConsultation() {
    const page = obtenirPage();
    await page.selectOption('#cmdFournisseur', 'id1');
    await page.evaluate(() => {
      const n = document.querySelectorAll('[data-cmd-inclus]').length;
      for (let i = 0; i < n; i++) {
        const c = document.querySelector(`[data-cmd-inclus="${i}"]`);
        if (c.checked) continue;
        c.checked = true;
        c.dispatchEvent(new Event('change', { bubbles: true }));
      }
    });
  }
  return { sorties, interne, fenetre, preparerConsultation };
}
