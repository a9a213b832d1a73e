// A small page of the shell's test build: the action named in the address
// runs once the page is loaded, and reports in the document title.
//   ?action=telecharger  hands a file over as the page does, status line included
//   ?action=saisie       two prompts, answered by the test
// Without an action the title stays "SIMPLE" (the test then acts with clicks).
(function () {
  'use strict';
  const action = new URLSearchParams(location.search).get('action');
  const statut = document.getElementById('saveMsg');
  if (action === 'telecharger') {
    const nom = 'devis-42.json';
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob(['{"devis":42}'], { type: 'application/json' }));
    a.download = nom;
    document.body.appendChild(a);
    a.click();
    a.remove();
    statut.textContent = 'Copie du devis téléchargée : ' + nom;
    // The status line as it stands, reported while it changes.
    let dernier = null;
    setInterval(() => {
      if (statut.textContent !== dernier) {
        dernier = statut.textContent;
        document.title = 'STATUT ' + dernier;
      }
    }, 100);
  } else if (action === 'saisie') {
    const reponses = [window.prompt('Nom du lot ?', 'Lot 1'), window.prompt('Numéro du devis ?', '42')];
    document.title = 'SAISIE ' + JSON.stringify(reponses);
  }
})();
