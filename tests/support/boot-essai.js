// Test start-up of the editor's page: a stand-in of the loader's QUILVOR,
// then the application script, then the readiness promise.
// Taken by name from the module's namespace: an older build's storage
// layer does not export it (its glue kept a copy of its own), and the
// benchmarks start older builds through this page too.
import * as stockageCloud from './stockage-cloud.js';

const { tacheSuivante } = stockageCloud;

const essai = window.__ESSAI || {};
const reglages = new Map(Object.entries(essai.reglages || {}));
const appels = [];
window.__appels = appels;

// essai.reglagesReels: the loader's own settings store and facade instead
// of the map, seeded as the service's list would seed it (JSON texts as
// values), over a service answered in the page that accepts every write
// (each send's key, size, whether it came as bytes and first characters in
// window.__envois): a write then costs in the page what it costs in the
// product.
async function storeReel() {
  const { creerRequete, creerReglages, creerFacadeReglages } = await import('./stockage-cloud.js');
  const envois = window.__envois = [];
  const fetch = async (url, init = {}) => {
    // A text, or its UTF-8 bytes.
    const corps = typeof init.body === 'string' || init.body instanceof Uint8Array ? init.body : '';
    envois.push({ cle: decodeURIComponent(String(url).split('/').pop()), methode: init.method, taille: corps.length,
      octets: typeof corps !== 'string',
      debut: typeof corps === 'string' ? corps.slice(0, 40) : new TextDecoder().decode(corps.subarray(0, 40)) });
    const version = 'v' + envois.length;
    return new Response(JSON.stringify({ version }), { status: 200, headers: { ETag: version, 'Content-Type': 'application/json' } });
  };
  const requete = creerRequete({ apiUrl: 'https://service.essai', auth: { jetonId: async () => 'jeton' }, fetch });
  const store = creerReglages({ requete, notifier: () => {} });
  const items = {};
  for (const [k, v] of reglages) {
    items[k] = v;
    if (/^\s*[[{]/.test(v)) {
      try { items[k] = JSON.parse(v); } catch { /* kept as the text */ }
    }
  }
  store.remplir(items, {}, {});
  return { store, facade: creerFacadeReglages(store) };
}
const reel = essai.reglagesReels ? await storeReel() : null;

window.QUILVOR = {
  config: window.QUILVOR_CONFIG,
  reglages: reel ? reel.facade : {
    getItem: (k) => (reglages.has(k) ? reglages.get(k) : null),
    setItem: (k, v) => { reglages.set(k, String(v)); },
    removeItem: (k) => { reglages.delete(k); },
  },
  ...(reel ? { stockage: { reglages: reel.store } } : {}),
  session: { user: { email: 'essai@example.test' }, org: { id: 'o1', nom: 'Bâti Sud' }, droits: { admin: true } },
  courant: essai.courant || null,
  lectureSeuleRaison: null,
  version: '1.1.9',
  tacheSuivante,
  ui: {
    notifier: (message, type) => appels.push(['notifier', message, type]),
    ouvrirProjets: () => appels.push(['ouvrirProjets']),
    projetsRecents: (n) => (essai.recents || []).slice(0, n),
    ouvrirProjet: (id) => appels.push(['ouvrirProjet', id]),
    nouveauDevis: () => { appels.push(['nouveauDevis']); window.QUILVOR_APP.reinitialiserDevis(); },
    importerFichiers: (fichiers, options) => appels.push(['importerFichiers', fichiers.length, options]),
  },
};
window.__reglages = reglages;
// The loader's first screen, which the page paints before anything runs:
// the loader hides it when it shows the editor.
const ecrans = document.getElementById('quilvor-ecrans');
if (ecrans) ecrans.hidden = true;

const s = document.createElement('script');
s.src = './app.js';
s.async = false;
s.onload = async () => {
  // The loader's screen, shown from the first paint, goes when the editor
  // opens (the loader hides it the same way).
  const ecran = document.getElementById('quilvor-ecrans');
  if (ecran) ecran.hidden = true;
  document.documentElement.classList.remove('qe-ecrans-ouverts');
  try {
    await window.QUILVOR_APP_PRET;
    // The bridge is up (what the quote list needs); the editor's code comes
    // with the module's second part.
    document.documentElement.dataset.passerelle = 'pret';
    const app = window.QUILVOR_APP;
    if (app && typeof app.editeurPret === 'function') await app.editeurPret();
    document.documentElement.dataset.quilvor = app ? 'pret' : 'sans-passerelle';
  } catch (e) {
    document.documentElement.dataset.quilvor = 'echec';
  }
};
document.body.appendChild(s);
