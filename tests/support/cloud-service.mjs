// The cloud client against the local service, for tests and benchmarks:
// accounts signed in, a transport that records and can cut requests.
import { creerAuth, creerStockageMemoire } from '../../src/cloud/auth.js';
import { creerStockage } from '../../src/cloud/stockage.js';

export const MDP = 'Chantier-2025-ok';

// A transport over the real fetch that records every request and can cut
// the connection or hold answers back.
export function espion() {
  const e = {
    appels: [],
    coupe: false,
    retard: null, // (url, init) => ms to hold the answer back, or 0
    async fetch(url, init = {}) {
      const appel = { url: String(url), methode: init.method || 'GET', entetes: { ...(init.headers || {}) },
        corps: init.body, keepalive: init.keepalive === true };
      e.appels.push(appel);
      if (e.coupe) throw new TypeError('fetch failed');
      const r = await fetch(url, init);
      appel.status = r.status;
      const ms = e.retard ? e.retard(appel) : 0;
      if (ms) await new Promise((res) => setTimeout(res, ms));
      return r;
    },
    vers(motif, methode) {
      return e.appels.filter((a) => a.url.includes(motif) && (!methode || a.methode === methode));
    },
    vider() { e.appels.length = 0; },
  };
  e.fetch = e.fetch.bind(e);
  return e;
}

// A confirmed, signed-in account; with `societe`, a member of a new company
// whose ID token carries the company.
export async function compte(service, { email, nom = 'Utilisateur Test', societe, fetch, pays = 'FR' } = {}) {
  const storage = creerStockageMemoire();
  const auth = creerAuth({ config: service.config, storage, fetch });
  await auth.inscrire({ email, motDePasse: MDP, nom });
  await auth.confirmer({ email, code: await service.dernierCode(email) });
  await auth.connecter({ email, motDePasse: MDP });
  const stockage = creerStockage({ config: service.config, auth, fetch, notifier: () => {} });
  if (societe) {
    await stockage.organisations.creer({ nom: societe, pays });
    await auth.rafraichir();
  }
  return { auth, storage, stockage };
}

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));
