// QUILVOR — loader: loads the application script once and waits for the
// module to be ready.
window.QUILVOR = window.QUILVOR || {};

const DELAI_MODULE_MS = 30000;

function chargerScriptApplication() {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = './app.js';
    s.async = false;
    s.onload = () => resolve();
    s.onerror = () => reject(new Error("Le script de l'application (app.js) n'a pas pu être chargé."));
    document.body.appendChild(s);
  });
}

async function attendreModule() {
  let minuterie;
  const delai = new Promise((_, reject) => {
    minuterie = setTimeout(() => reject(new Error("Le module de l'application n'a pas démarré à temps.")), DELAI_MODULE_MS);
  });
  try {
    return await Promise.race([window.QUILVOR_APP_PRET, delai]);
  } finally {
    clearTimeout(minuterie);
  }
}

async function demarrer() {
  const etat = document.getElementById('etatDemarrage');
  try {
    await chargerScriptApplication();
    await attendreModule();
    if (etat) etat.textContent = 'QUILVOR est prêt.';
    document.documentElement.dataset.quilvor = 'pret';
  } catch (e) {
    if (etat) etat.textContent = 'Application indisponible : ' + e.message;
    document.documentElement.dataset.quilvor = 'echec';
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', demarrer);
else demarrer();
