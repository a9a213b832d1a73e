// Fixtures of the offline cache tests: an in-memory file system with
// failure injection, a small in-memory company service behind a fetch that
// can be cut, and the cache built over the real online adapter.
import { creerStockageCloud } from '../../../src/cloud/stockage-cloud.js';
import { creerCacheBureau } from '../../../src/cloud/cache-bureau.js';

export const ORG = 'org-1';
export const JOUR = 86400000;

export function fsMemoire() {
  const fichiers = new Map();
  const brut = new Map(); // path -> bytes, for the files written as bytes
  const m = {
    fichiers,
    ecritures: [],
    echecEcriture: null, // (chemin) => true to fail that write
    async lire(c) { return fichiers.has(c) ? fichiers.get(c) : null; },
    async ecrire(c, t) {
      if (m.echecEcriture && m.echecEcriture(c)) throw new Error('disque plein : ' + c);
      m.ecritures.push(c);
      brut.delete(c);
      fichiers.set(c, String(t));
    },
    // Bytes are kept as their text; `octets` lists the files written so.
    octets: [],
    async ecrireOctets(c, o) {
      await m.ecrire(c, new TextDecoder('utf-8', { fatal: true }).decode(o));
      m.octets.push(c);
      brut.set(c, o.slice());
    },
    // Bytes added to a file written as bytes (a piece may end inside a
    // character); `ajouts` lists [path, size] of each call.
    ajouts: [],
    async ajouterOctets(c, o) {
      if (m.echecEcriture && m.echecEcriture(c)) throw new Error('disque plein : ' + c);
      const avant = brut.get(c) || new Uint8Array(0);
      const tout = new Uint8Array(avant.length + o.length);
      tout.set(avant);
      tout.set(o, avant.length);
      brut.set(c, tout);
      m.ecritures.push(c);
      m.ajouts.push([c, o.length]);
      fichiers.set(c, new TextDecoder().decode(tout));
    },
    async supprimer(c) { fichiers.delete(c); brut.delete(c); },
    async lister(d) {
      const p = d.replace(/\/+$/, '') + '/';
      return [...fichiers.keys()].filter((k) => k.startsWith(p) && !k.slice(p.length).includes('/')).map((k) => k.slice(p.length));
    },
    async existe(c) { return fichiers.has(c); },
    json(c) { return fichiers.has(c) ? JSON.parse(fichiers.get(c)) : undefined; },
    noms(d) { const p = d + '/'; return [...fichiers.keys()].filter((k) => k.startsWith(p)).map((k) => k.slice(p.length)).sort(); },
  };
  return m;
}

const reponse = (status, corps, etag) => {
  const texte = corps === undefined ? '' : JSON.stringify(corps);
  return {
    status,
    headers: { get: (h) => (h.toLowerCase() === 'etag' ? etag ?? null : null) },
    text: async () => texte,
  };
};

// A company service in memory: quotes with versions and locks, the list
// with its version, settings with versions, the session.
export function serviceMemoire({ utilisateur = { id: 'u1', email: 'marie@bati.fr', nom: 'Marie Curie' } } = {}) {
  let compteur = 0;
  const nv = () => 'v' + (++compteur);
  const s = {
    coupe: false, // every request fails before any answer
    perdreReponse: null, // (methode, chemin) => true: the service acts, the answer is lost
    retarder: null, // (methode, chemin) => a promise the request waits for before reaching the service
    utilisateur,
    org: { id: ORG, nom: 'Bâti Sud', pays: 'FR' },
    projets: new Map(), // id -> {data, version, majLe, verrou}
    versionListe: 'L0',
    reglages: new Map(), // cle -> {valeur, version}
    appels: [],
    async fetch(url, init = {}) {
      const chemin = String(url).replace(/^https:\/\/api\.test/, '');
      const methode = init.method || 'GET';
      const h = init.headers || {};
      s.appels.push({ methode, chemin, h });
      if (s.coupe) throw new TypeError('fetch failed');
      if (s.retarder) await s.retarder(methode, chemin);
      const corps = init.body instanceof Uint8Array ? new TextDecoder().decode(init.body) : init.body;
      const r = s.traiter(methode, chemin, h, corps ? JSON.parse(corps) : undefined);
      if (s.perdreReponse && s.perdreReponse(methode, chemin)) throw new TypeError('connexion interrompue');
      return r;
    },
    traiter(methode, chemin, h, corps) {
      if (chemin === '/session') return reponse(200, { user: s.utilisateur, org: s.org, droits: { admin: true } });
      if (chemin === '/projets' && methode === 'GET') {
        if (h['If-None-Match'] === s.versionListe) return reponse(304, undefined, s.versionListe);
        const items = [...s.projets.entries()].map(([id, p]) => ({
          id, objet: p.data.objet || '', numero: p.data.devisNumero || '', version: p.version,
          majLe: p.majLe, totalHT: 100,
        }));
        return reponse(200, { items, version: s.versionListe });
      }
      let m = /^\/projets\/([^/]+)$/.exec(chemin);
      if (m) {
        const id = decodeURIComponent(m[1]);
        const p = s.projets.get(id);
        if (methode === 'GET') {
          if (!p) return reponse(404, { message: 'introuvable' });
          if (h['If-None-Match'] === p.version) return reponse(304, undefined, p.version);
          return reponse(200, { data: p.data, version: p.version, verrou: p.verrou || null });
        }
        if (methode === 'PUT') {
          if (h['If-None-Match'] === '*' && p) return reponse(412, { version: p.version });
          if (h['If-Match'] !== undefined && (!p || p.version !== h['If-Match'])) return reponse(412, { version: p && p.version });
          if (p && p.verrou && p.verrou.par.userId !== s.utilisateur.id) {
            return reponse(423, { par: p.verrou.par, expireLe: '2099-01-01T00:00:00Z' });
          }
          const version = nv();
          s.projets.set(id, { data: corps, version, majLe: new Date().toISOString(), verrou: p ? p.verrou : null });
          s.versionListe = 'L' + version;
          return reponse(200, { version, entree: { id, objet: corps.objet || '', version, totalHT: 100 } });
        }
        if (methode === 'DELETE') { s.projets.delete(id); return reponse(204); }
      }
      m = /^\/projets\/([^/]+)\/verrou$/.exec(chemin);
      if (m) return reponse(methode === 'POST' ? 200 : 204, methode === 'POST' ? { par: { userId: s.utilisateur.id }, expireLe: 'x' } : undefined);
      if (chemin === '/reglages' && methode === 'GET') {
        const items = {}; const versions = {};
        for (const [k, v] of s.reglages) { items[k] = v.valeur; versions[k] = v.version; }
        return reponse(200, { items, versions });
      }
      m = /^\/reglages\/([^/]+)$/.exec(chemin);
      if (m && methode === 'PUT') {
        const k = decodeURIComponent(m[1]);
        const cour = s.reglages.get(k);
        if (cour && h['If-Match'] !== undefined && h['If-Match'] !== cour.version) return reponse(412, {});
        const version = nv();
        s.reglages.set(k, { valeur: corps.valeur, version });
        return reponse(200, { version });
      }
      if (chemin === '/numero') return reponse(200, { annee: 2026, numero: 7 });
      return reponse(404, { message: 'route inconnue' });
    },
    // Another user's save straight into the service.
    ecrireAutre(id, data) {
      const version = nv();
      s.projets.set(id, { data, version, majLe: new Date().toISOString(), verrou: null });
      s.versionListe = 'L' + version;
      return version;
    },
  };
  s.fetch = s.fetch.bind(s);
  return s;
}

export function authFaux({ email = 'marie@bati.fr', orgId = ORG } = {}) {
  return {
    async jetonId() { return 'jeton'; },
    async rafraichir() { return 'jeton'; },
    utilisateurCourant: () => ({ sub: 'u1', email, nom: 'Marie Curie', orgId }),
    identifiantOrg: () => orgId,
  };
}

// The cache over the real online adapter. `horloge.t` is the clock.
// seuilFichierSepare: the size from which a setting is set apart in a file
// of its own, and from which the store keeps a loaded text unread.
export function monter({ service = serviceMemoire(), fs = fsMemoire(), auth = authFaux(), horloge = { t: Date.parse('2026-03-10T09:00:00Z') }, ...autres } = {}) {
  const notes = [];
  const notifier = (message, type) => notes.push({ message, type });
  const cloud = creerStockageCloud({ config: { apiUrl: 'https://api.test' }, auth, fetch: service.fetch, notifier, fenetre: null,
    seuilTexteNonLu: autres.seuilFichierSepare });
  let n = 0;
  const cache = creerCacheBureau({
    cloud, fs, auth, notifier, maintenant: () => horloge.t, fenetre: null,
    uuid: () => `copie-${++n}`, ...autres,
  });
  const evts = [];
  cache.surEvenement((e) => evts.push(e));
  return { cache, cloud, service, fs, auth, horloge, notes, evts };
}

export const doc = (objet, extra = {}) => ({ objet, devisNumero: 'D2026-001', clientNom: 'DUPONT', statut: 'envoye', dateDevis: '2026-03-01', sections: [], ...extra });
export const pause = (ms) => new Promise((r) => setTimeout(r, ms));
