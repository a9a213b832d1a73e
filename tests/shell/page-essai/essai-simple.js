// A small page of the shell's test build: the action named in the address
// runs once the page is loaded, and reports in the document title.
//   ?action=telecharger  hands a file over as the page does, status line included
//                        (as the shell tells of the download)
//   ?action=saisie       two prompts, answered by the test
//   ?action=maj&n=N      N update checks, each followed by an install of
//                        what it offers; the outcomes in the title "MAJ […]"
//   ?action=retour       goes to another address of the page and back: the
//                        title tells whether the page came back from the
//                        engine's page cache ("RETOUR cache") or was loaded
//                        again ("RETOUR rechargee")
//   ?action=recharger    keeps a word in session and local storage, shows
//                        "AVANT" and reloads itself once the file "recharger"
//                        exists in the local-data folder; loaded again, the
//                        title tells what both storages held:
//                        "RECHARGEE <session> <local>"
// Without an action the title stays "SIMPLE" (the test then acts with clicks).
(function () {
  'use strict';
  const action = new URLSearchParams(location.search).get('action');
  const statut = document.getElementById('saveMsg');
  if (action === 'telecharger') {
    const nom = 'devis-42.json';
    const a = document.createElement('a');
    // &taille=N: a file of N bytes.
    const taille = Number(new URLSearchParams(location.search).get('taille') || 0);
    a.href = URL.createObjectURL(new Blob([taille ? ' '.repeat(taille) : '{"devis":42}'], { type: 'application/json' }));
    a.download = nom;
    // The status line says what the shell says of the download.
    addEventListener('quilvor-telechargement', (e) => {
      if (e.detail.adresse !== a.href) return;
      if (e.detail.etat === 'fin') statut.textContent = 'Copie du devis téléchargée : ' + nom;
      else if (e.detail.etat === 'echec') statut.textContent = e.detail.message;
    });
    document.body.appendChild(a);
    a.click();
    a.remove();
    // The status line as it stands, reported while it changes.
    let dernier = null;
    setInterval(() => {
      if (statut.textContent !== dernier) {
        dernier = statut.textContent;
        document.title = 'STATUT ' + dernier;
      }
    }, 100);
  } else if (action === 'maj') {
    (async () => {
      const issues = [];
      const n = Number(new URLSearchParams(location.search).get('n') || 1);
      for (let i = 0; i < n; i++) {
        try {
          const u = await window.__QUILVOR__.updater.check();
          if (!u) { issues.push({ maj: null }); continue; }
          try {
            await u.downloadAndInstall();
            issues.push({ version: u.version, installee: true });
          } catch (e) {
            issues.push({ version: u.version, echec: String(e && e.message || e) });
          }
        } catch (e) {
          issues.push({ verification: String(e && e.message || e) });
        }
      }
      document.title = 'MAJ ' + JSON.stringify(issues);
    })();
  } else if (action === 'retour') {
    addEventListener('pageshow', (e) => {
      if (e.persisted) document.title = 'RETOUR cache';
    });
    const etape = new URLSearchParams(location.search).get('etape');
    if (etape === 'suite') {
      addEventListener('load', () => setTimeout(() => history.back(), 0));
    } else if (sessionStorage.getItem('qv-retour')) {
      document.title = 'RETOUR rechargee';
    } else {
      sessionStorage.setItem('qv-retour', '1');
      addEventListener('load', () => setTimeout(() => { location.href = '?action=retour&etape=suite'; }, 0));
    }
  } else if (action === 'recharger') {
    if (sessionStorage.getItem('qv-recharge')) {
      document.title = 'RECHARGEE ' + sessionStorage.getItem('qv-recharge') + ' ' + localStorage.getItem('qv-recharge');
    } else {
      sessionStorage.setItem('qv-recharge', 'session');
      localStorage.setItem('qv-recharge', 'local');
      document.title = 'AVANT';
      const f = window.__QUILVOR__.fs;
      const m = setInterval(async () => {
        if (await f.exists('recharger', { baseDir: f.BaseDirectory.AppLocalData })) {
          clearInterval(m);
          location.reload();
        }
      }, 100);
    }
  } else if (action === 'saisie') {
    const reponses = [window.prompt('Nom du lot ?', 'Lot 1'), window.prompt('Numéro du devis ?', '42')];
    document.title = 'SAISIE ' + JSON.stringify(reponses);
  }
})();
