// The editor page opened for a benchmark's measuring process, in headless
// Chromium or in WebKitGTK: the page served as the editor tests serve it,
// in a 1280 × 900 window, with no quote open, ready (data-quilvor="pret").
// Extra scripts run at document start, after the test settings. Engines:
// 'chromium', 'webkit', 'webkit-coquille' (WebKitGTK with the desktop
// shell's engine settings).
//   const { page, fermer } = await ouvrirEditeur('webkit');
//   try { ... } finally { await fermer(); }
export async function ouvrirEditeur(moteur, ...scripts) {
  const { lancerNavigateur } = await import('../../tests/support/navigateur.mjs');
  const { lancerWebKit } = await import('./webkit.mjs');
  const { demarrerPageEditeur } = await import('../../tests/support/page-editeur.mjs');
  const serveur = await demarrerPageEditeur();
  const navigateur = moteur.startsWith('webkit') ? await lancerWebKit({ coquille: moteur === 'webkit-coquille' })
    : await lancerNavigateur();
  const fermer = async () => {
    await navigateur.close();
    await serveur.fermer();
  };
  try {
    const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
    await page.addInitScript(() => { window.__ESSAI = { reglages: {}, recents: [], courant: null }; });
    for (const s of scripts) await page.addInitScript(s);
    await page.goto(serveur.url);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    return { page, navigateur, fermer };
  } catch (e) {
    await fermer();
    throw e;
  }
}
