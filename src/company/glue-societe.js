// Glue of the company profile. It runs once, after Emscripten's module
// factory; the module itself is window.QUILVOR_MODULE, published by the
// page's glue when the module is ready. It awaits what C++ cannot: reading a
// chosen file (logo, configuration), decoding the logo, sending pending
// settings before a reload. (The dialog's events reach the module through
// the page's one entry point.)
(function () {
  'use strict';
  const module = () => window.QUILVOR_MODULE;
  let logoPrecharge = null;

  function lire(fichier, commeAdresse) {
    return new Promise((resolve) => {
      const r = new FileReader();
      r.onload = () => resolve(typeof r.result === 'string' ? r.result : null);
      r.onerror = () => resolve(null);
      try {
        if (commeAdresse) r.readAsDataURL(fichier); else r.readAsText(fichier);
      } catch (e) {
        resolve(null);
      }
    });
  }

  async function lireEtRappeler(fichier, commeAdresse, rappel) {
    const texte = await lire(fichier, commeAdresse);
    const M = module();
    if (!M || !M[rappel]) return;
    try {
      M[rappel](texte === null ? '' : texte, texte !== null);
    } catch (err) {
      console.error('[QUILVOR] ' + rappel + ' :', err);
    }
  }

  window.QUILVOR_SOCIETE_GLUE = {
    lireLogo: (fichier) => { lireEtRappeler(fichier, true, 'societeLogoLu'); },
    lireConfigDialogue: (fichier) => { lireEtRappeler(fichier, false, 'societeConfigDialogueLue'); },
    // The settings menu's import: a chooser of JSON files, opened from the
    // user's click.
    choisirConfig: () => {
      const input = document.createElement('input');
      input.type = 'file';
      input.accept = '.json,application/json';
      input.style.display = 'none';
      input.addEventListener('change', () => {
        const fichier = input.files && input.files[0];
        input.remove();
        if (fichier) lireEtRappeler(fichier, false, 'societeConfigMenuLue');
      });
      document.body.appendChild(input);
      input.click();
    },
    // Decodes the logo in the background, so that the first print has it.
    precharger: (src) => {
      try {
        const img = new Image();
        img.src = src;
        logoPrecharge = img;
        if (img.decode) img.decode().catch(() => {});
      } catch (e) { /* ignored */ }
    },
    // Reload after a change of country: the open quote reopens after the
    // reload, leaving raises no warning, pending settings are sent first.
    recharger: () => {
      try {
        const q = window.QUILVOR && window.QUILVOR.courant;
        if (q && q.id) sessionStorage.setItem('quilvor_rouvrir_projet', q.id);
      } catch (e) { /* private mode: the list opens instead */ }
      try {
        const app = window.QUILVOR_APP;
        if (app && app.serializeStateTexte && app.snapshotEnregistre) app.snapshotEnregistre(app.serializeStateTexte());
      } catch (e) { /* ignored */ }
      setTimeout(async () => {
        try {
          const r = window.QUILVOR && window.QUILVOR.stockage && window.QUILVOR.stockage.reglages;
          if (r && r.vider) await r.vider({ keepalive: false });
        } catch (e) { /* ignored */ }
        window.location.reload();
      }, 0);
    },
  };
})();
