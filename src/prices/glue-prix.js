// Glue of the price windows: choosing and reading a price-base or
// price-model file, which C++ cannot await. It runs once, after Emscripten's
// module factory; the module itself is window.QUILVOR_MODULE, published by
// the page's glue when the module is ready.
(function () {
  'use strict';

  window.QUILVOR_PRIX_GLUE = {
    // Opens a chooser of .json files (from the user's click); the chosen
    // file's text goes to the module's function `rappel` as
    // (name, text, read, size). A file larger than `tailleMax` bytes is not
    // read at all: C++ refuses it by its size.
    choisirFichier: (rappel, tailleMax) => {
      const input = document.createElement('input');
      input.type = 'file';
      input.accept = '.json,application/json';
      input.style.display = 'none';
      input.addEventListener('change', async () => {
        const fichier = input.files && input.files[0];
        input.remove();
        if (!fichier) return;
        let texte = null;
        if (fichier.size <= tailleMax) {
          try {
            texte = await fichier.text();
          } catch (e) {
            texte = null;
          }
        }
        const M = window.QUILVOR_MODULE;
        if (!M || !M[rappel]) return;
        try {
          M[rappel](fichier.name, texte === null ? '' : texte, texte !== null, fichier.size);
        } catch (err) {
          console.error('[QUILVOR] ' + rappel + ' :', err);
        }
      });
      document.body.appendChild(input);
      input.click();
    },
  };
})();
