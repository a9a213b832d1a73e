// QUILVOR — storage factory: the online adapter, wrapped by the desktop
// offline cache inside the desktop shell. It also offers the error classes,
// so that the loader takes everything it needs from one place.
import { creerStockageCloud, creerFacadeReglages, creerReglages, tacheSuivante } from './stockage-cloud.js';
import * as bureau from './cache-bureau.js';

export { ErreurApi, ErreurConflit, ErreurVerrou, ErreurReseau, ErreurAuth, erreurs, erreurDepuisReponse }
  from './erreurs.js';
export { creerStockageCloud, creerFacadeReglages, creerReglages, tacheSuivante };

// True inside the desktop shell (its internal bridge is in the page).
function dansCoquilleParDefaut() {
  return typeof bureau.dansCoquille === 'function' ? bureau.dansCoquille() === true : false;
}

// options: config, auth (required), fetch, notifier, fs, forcerCache.
export function creerStockage(options = {}) {
  const { config, auth, fetch, notifier, fs, forcerCache } = options;
  if (!config) throw new Error('creerStockage : configuration manquante (window.QUILVOR_CONFIG).');
  if (!auth) throw new Error('creerStockage : module d\'authentification manquant.');
  const cloud = creerStockageCloud({ config, auth, fetch, notifier });
  if (forcerCache === true || dansCoquilleParDefaut()) {
    if (typeof bureau.creerCacheBureau !== 'function') {
      throw new Error('creerStockage : cache hors ligne indisponible (cache-bureau.js).');
    }
    const systeme = fs || (typeof bureau.creerFsCoquille === 'function' ? bureau.creerFsCoquille() : undefined);
    return bureau.creerCacheBureau({ cloud, auth, config, fs: systeme, notifier });
  }
  return cloud;
}
