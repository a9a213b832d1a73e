// Glue of the tender import: the file chooser of ".quilvor" tender files,
// created once and reused, its choice reset after each use so that the same
// file can be chosen again. The chosen file's text goes to dceFichierLu.
(function () {
  'use strict';
  let input = null;

  let tailleMax = Infinity;

  function rappeler(texte, lu, taille) {
    const M = window.QUILVOR_MODULE;
    if (!M || !M.dceFichierLu) return;
    try {
      M.dceFichierLu(texte, lu, taille);
    } catch (e) {
      console.error('[QUILVOR] import du DCE :', e);
    }
  }

  window.QUILVOR_DCE_GLUE = {
    choisir: (max) => {
      if (typeof max === 'number' && max > 0) tailleMax = max;
      if (!input) {
        input = document.createElement('input');
        input.type = 'file';
        input.accept = '.quilvor,.json';
        input.style.display = 'none';
        input.addEventListener('change', () => {
          const fichier = input.files && input.files[0];
          input.value = '';
          if (!fichier) return;
          if (fichier.size > tailleMax) {
            rappeler('', false, fichier.size);
            return;
          }
          fichier.text().then((t) => rappeler(t, true, fichier.size), () => rappeler('', false, fichier.size));
        });
        document.body.appendChild(input);
      }
      input.click();
    },
  };
})();
