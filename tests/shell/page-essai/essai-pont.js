// Test page of the desktop shell's bridge, served by the test build only.
// Runs every check, then writes the results into the document title
// file essai-resultat.json of the local-data folder, then sets the title
// "RESULTAT", which the test build prints on standard output.
(async function () {
  'use strict';
  const R = {};
  const params = new URLSearchParams(location.search);
  const B = { baseDir: 'AppLocalData' };

  async function refus(promesse) {
    try { await promesse; return { ok: true }; } catch (e) { return { ok: false, message: String(e && e.message || e) }; }
  }
  async function brut(commande, entetes, corps) {
    const r = await fetch('quilvor-ipc://localhost/' + commande, { method: 'POST', headers: entetes, body: corps || '{}' });
    return { statut: r.status, texte: await r.text() };
  }

  try {
    R.interne = typeof window.__QUILVOR_INTERNE__ === 'object';
    R.membres = window.__QUILVOR__ ? Object.keys(window.__QUILVOR__).sort() : [];
    R.origine = location.origin;

    // The policy header of the page, as the page sees it.
    const page = await fetch('/');
    R.politique = page.headers.get('content-security-policy');
    R.politiqueScript = (await fetch('/boot.js?x=1#y')).headers.get('content-security-policy');

    // An inline script is refused by the policy.
    window.__enLigne = false;
    const s = document.createElement('script');
    s.textContent = 'window.__enLigne = true;';
    document.body.appendChild(s);
    R.scriptEnLigne = window.__enLigne;

    const fs = window.__QUILVOR__.fs;
    // A folder three levels deep in one call; accented text round trip.
    await fs.mkdir('niveau1/niveau2/niveau3', { baseDir: 'AppLocalData', recursive: true });
    R.troisNiveaux = await fs.exists('niveau1/niveau2/niveau3', B);
    const texte = 'Électricité — « devis n°42 » : 1 234,50 € ✓ 😀\nligne 2 ñ';
    await fs.writeTextFile('niveau1/niveau2/niveau3/accentué.json', texte, B);
    R.allerRetour = (await fs.readTextFile('niveau1/niveau2/niveau3/accentué.json', B)) === texte;
    R.liste = await fs.readDir('niveau1/niveau2/niveau3', B);
    R.existePas = await fs.exists('rien/du/tout.json', B);
    R.lireManquant = await refus(fs.readTextFile('rien.json', B));
    R.supprimerManquant = await refus(fs.remove('rien.json', B));
    R.listerManquant = await refus(fs.readDir('rien', B));
    R.ecrireSansDossier = await refus(fs.writeTextFile('pas/de/dossier.json', 'x', B));
    await fs.remove('niveau1/niveau2/niveau3/accentué.json', B);
    R.supprime = !(await fs.exists('niveau1/niveau2/niveau3/accentué.json', B));
    R.racineListee = (await refus(fs.readDir('', B))).ok;

    // The web view's own data are out of reach.
    R.ebwebview = {
      lister: await refus(fs.readDir('EBWebView', B)),
      lire: await refus(fs.readTextFile('EBWebView/Local Storage/x', B)),
      ecrire: await refus(fs.writeTextFile('EBWebView/essai.txt', 'x', B)),
      detour: await refus(fs.exists('niveau1/../EBWebView/x', B)),
      renommerDossier: await refus(fs.rename('EBWebView', 'vole', { oldPathBaseDir: 'AppLocalData', newPathBaseDir: 'AppLocalData' })),
      renommerVers: await refus(fs.rename('niveau1', 'EBWebView/niveau1', { oldPathBaseDir: 'AppLocalData', newPathBaseDir: 'AppLocalData' })),
      supprimerParent: await refus(fs.remove('', { baseDir: 'AppLocalData', recursive: true })),
    };
    R.horsPortee = {
      remonter: await refus(fs.exists('../x', B)),
      absolu: await refus(fs.readTextFile('/etc/passwd')),
      sansBase: await refus(fs.exists('x.json')),
    };

    // Requests with a missing, foreign or wrong key; refused commands.
    const cmd = JSON.stringify({ path: 'sans-cle', options: B });
    R.sansCle = await brut('fs/mkdir', { 'Content-Type': 'application/json' }, cmd);
    R.autreCle = await brut('fs/mkdir', { 'Content-Type': 'application/json', 'X-Quilvor-Cle': params.get('autre') || '' }, cmd);
    R.cleFausse = await brut('fs/mkdir', { 'Content-Type': 'application/json', 'X-Quilvor-Cle': '00000000000000000000' }, cmd);
    R.sansCleRienCree = !(await fs.exists('sans-cle', B));
    R.inconnue = await refus(window.__QUILVOR_INTERNE__.invoquer('window/close', {}));
    R.inconnueFs = await refus(window.__QUILVOR_INTERNE__.invoquer('fs/chmod', { path: 'x', options: B }));
    R.store = await refus(window.__QUILVOR__.store.load('reglages.json'));
    R.dialogueFichier = await refus(window.__QUILVOR__.dialog.open());
    R.miseAJour = await refus(window.__QUILVOR__.updater.check());
    R.version = await window.__QUILVOR__.app.getVersion();

    // alert and confirm are modal native boxes that hold the script.
    const t0 = performance.now();
    const ordre = [];
    setTimeout(() => ordre.push('minuterie'), 0);
    window.alert('Premier message\nsur deux lignes');
    ordre.push('après alert');
    R.confirmations = [window.confirm('Répondre OK ?'), window.confirm('Répondre Annuler ?'), window.confirm('Fermer la boîte ?')];
    R.attente = performance.now() - t0;
    R.ordre = ordre.slice();

    // Downloads: base name only, never over an existing file. Each waits
    // for the shell's word that the previous one has ended.
    for (const [nom, texte] of [['devis.txt', 'nouveau devis'], ['../../évasion.txt', 'évasion']]) {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([texte], { type: 'application/octet-stream' }));
      a.download = nom;
      const fini = new Promise((r) => {
        const ecoute = (e) => {
          if (e.detail.adresse !== a.href || e.detail.etat === 'debut') return;
          removeEventListener('quilvor-telechargement', ecoute);
          r();
        };
        addEventListener('quilvor-telechargement', ecoute);
      });
      document.body.appendChild(a);
      a.click();
      a.remove();
      await fini;
    }

    // New windows, opened by the user's clicks (see the test): http/https
    // go to the system browser, nothing else does.
    const zone = (id, x, libelle, action) => {
      const e = document.createElement(action ? 'button' : 'a');
      e.id = id;
      e.textContent = libelle;
      e.style.cssText = `position:fixed;top:0;left:${x}px;width:280px;height:100px;z-index:9;`;
      if (action) e.addEventListener('click', action);
      document.body.appendChild(e);
      return e;
    };
    const lien = zone('lienBlank', 0, 'lien');
    lien.href = 'http://exemple.fr/lien';
    lien.target = '_blank';
    lien.rel = 'noopener noreferrer';
    zone('ouvrirHttps', 300, 'https', () => window.open('https://exemple.fr/fournisseur?ref=1', '_blank', 'noopener'));
    zone('ouvrirFichier', 600, 'fichier', () => window.open('file:///etc/passwd', '_blank'));
    const local = zone('lienLocal', 900, 'ailleurs');
    local.href = 'ftp://exemple.fr/x';
    // Each click is told through the title (the test waits for it rather
    // than for a fixed time).
    document.addEventListener('click', (e) => {
      const z = e.target.closest && e.target.closest('#lienBlank, #ouvrirHttps, #ouvrirFichier, #lienLocal');
      if (z) document.title = 'CLIC ' + z.id;
    }, true);
    // On leaving: a keep-alive request, like the lock release.
    window.addEventListener('pagehide', () => {
      fetch('http://127.0.0.1:8741/essai-fermeture', { method: 'POST', keepalive: true, body: 'fermeture', mode: 'no-cors' });
    });
  } catch (e) {
    R.exception = String(e && e.stack || e);
  }
  document.getElementById('etat').textContent = 'terminé';
  // The results go to a file of the local-data folder (a title is cut short).
  try {
    await window.__QUILVOR__.fs.writeTextFile('essai-resultat.json', JSON.stringify(R), B);
    document.title = 'RESULTAT';
    // Then a heartbeat: the test sees that the page stays where it is.
    let n = 0;
    setInterval(() => { document.title = 'VIVANT ' + location.href + ' ' + (++n); }, 250);
  } catch (e) {
    document.title = 'ECHEC ' + String(e && e.message || e);
  }
})();
