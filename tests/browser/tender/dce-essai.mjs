// The long tender of the tender tests, made in the page from its own
// catalogue's titles: once the module's second part is in (where the
// import lies), window.__lotsDce(n) gives n lines in lots of 100.
export async function preparerLotsDce(page) {
  await page.evaluate(() => window.QUILVOR_MODULE_COMPLET.then(() => true));
  await page.evaluate(() => {
    window.__lotsDce = (lignes) => {
      const catalogue = window.QUILVOR_APP.etat().catalog;
      const lots = [];
      for (let n = 0; n < lignes; n++) {
        if (n % 100 === 0) lots.push({ numero: String(lots.length + 1), titre: catalogue[(n * 3) % catalogue.length].lot, articles: [] });
        const a = catalogue[(n * 7) % catalogue.length];
        lots.at(-1).articles.push({ ref: `${lots.length}.${(n % 100) + 1}`, designation: a.titre, unite: a.unite, quantite: 1 + (n % 9) });
      }
      return lots;
    };
  });
}
