// QUILVOR — offline desktop cache. Inside the desktop shell it wraps the
// online storage adapter with the same interface (type "bureau"): while the
// company service answers, everything goes to it and copies are kept in
// files of the local-data folder; when it is out of reach (ErreurReseau and
// nothing else), reads are answered from those copies and quote saves wait
// in an outbox, pushed by the synchronisation pass. A save that meets a newer
// server version during a push becomes a new quote, so no work is lost.
//
// Files, under the root folder (default "cache") of the local-data folder:
//   session.json                 pointer {orgId, email, date, session}
//   {org}/session.json           {date, session}
//   {org}/index.json             {items, version}: the quote list
//   {org}/projets/{id}.json      {data, version, majLe, horsLigne?}
//   {org}/etat/{id}.json         {modifieHorsLigne, date, versionBase}
//   {org}/attente/{id}.json      outbox entry {id, data, versionBase, date}
//   {org}/reglages/index.json    the settings store's {items, versions},
//                                and {separes: {key: id}, separesEnAttente:
//                                [key]} for the values set apart
//   {org}/reglages/attente.json  the settings not yet sent (those set apart
//                                are named in separesEnAttente)
//   {org}/reglages/valeurs/{id}.json  one large value (a price base) set
//                                apart, as its writer's JSON text; a new
//                                value gets a new file, written in pieces
//                                and named by the index once whole; the
//                                old one goes once the index names the new
// An index without separes (as written before values were set apart) reads
// as it always did.
// Every other file is written whole (the shell writes a temporary file,
// then renames it). A company or quote identity that is not a plain identifier
// is refused before any path is built.
import { ErreurConflit, ErreurReseau, ErreurVerrou, estRecord } from './erreurs.js';
import { appelerEcouteurs, concatener, copie, memesOctets, notifierParDefaut, texteJsonDonne } from './stockage-cloud.js';

export const JOUR_MS = 86400000;
export const VALIDITE_SESSION_MS = 30 * JOUR_MS;
export const FENETRE_TELECHARGEMENT_MS = 90 * JOUR_MS;
export const PERIODE_SYNCHRO_MS = 120000;
// Bursts of settings writes give one copy on disk.
export const DELAI_COPIE_REGLAGES_MS = 100;
// A setting kept as its writer's text from this size on (bytes) is copied
// in a file of its own, written only when it changes.
export const SEUIL_FICHIER_SEPARE = 65536;
// Such a file is handed to the shell in pieces of at most this many bytes,
// one call each: a call takes the page's thread for as long as its body
// takes to copy and pass to the shell (a 6 MB price base in one call held
// it 150 to 450 ms on a loaded machine, pieces of this size 25 to 65 ms).
export const MORCEAU_FICHIER_OCTETS = 262144;
// A conflict copy never takes a definitive number: two quotes must never
// share one.
export const NUMERO_PROVISOIRE = 'BROUILLON';
// Identities that may name a file: letters, digits, "_" and "-" (UUIDs and
// the service's company identities), never a separator or "..".
const IDENTITE_SURE = /^[A-Za-z0-9_-]{1,64}$/;

export const MESSAGES = Object.freeze({
  societeInconnue: 'Société inconnue hors ligne : connectez-vous une première fois en ligne.',
  sessionExpiree: 'Session hors ligne expirée (30 jours) : reconnectez-vous en ligne.',
  devisIndisponible: 'Ce devis n\'est pas disponible hors ligne.',
  suppression: 'Suppression impossible hors ligne.',
  historique: 'Historique indisponible hors ligne.',
  numero: 'Hors ligne : le numéro définitif sera attribué à la prochaine connexion.',
  televersement: 'Téléversement impossible hors ligne.',
  fichier: 'Fichier indisponible hors ligne.',
});

export function identiteSure(v) {
  return typeof v === 'string' && IDENTITE_SURE.test(v);
}

function exigerIdentite(v, genre) {
  if (!identiteSure(v)) {
    throw new Error('Identité de ' + genre + ' refusée par le cache local : ' + JSON.stringify(String(v)).slice(0, 80));
  }
  return v;
}

// True inside the desktop shell: its internal bridge is in the page.
export function dansCoquille() {
  const w = globalThis.window;
  return !!w && typeof w.__QUILVOR_INTERNE__ === 'object' && w.__QUILVOR_INTERNE__ !== null;
}

async function assurerParent(fs, baseDir, chemin) {
  const i = chemin.lastIndexOf('/');
  const parent = i > 0 ? chemin.slice(0, i) : '';
  if (parent && !(await fs.exists(parent, { baseDir }))) await fs.mkdir(parent, { baseDir, recursive: true });
}

// The cache's file operations over the shell's fs service, every path
// relative to the application's local-data folder.
export function creerFsCoquille(source) {
  function acces() {
    const pont = source || (globalThis.window && globalThis.window.__QUILVOR__);
    const fs = pont && pont.fs;
    if (!fs) throw new Error('Interface de fichiers du bureau absente (__QUILVOR__.fs).');
    const bases = fs.BaseDirectory || (pont.path && pont.path.BaseDirectory);
    if (!bases || bases.AppLocalData === undefined) {
      throw new Error('Désignation des dossiers du bureau absente (BaseDirectory).');
    }
    return { fs, baseDir: bases.AppLocalData };
  }
  return {
    async lire(chemin) {
      try {
        const { fs, baseDir } = acces();
        if (!(await fs.exists(chemin, { baseDir }))) return null;
        return await fs.readTextFile(chemin, { baseDir });
      } catch {
        return null;
      }
    },
    async ecrire(chemin, texte) {
      const { fs, baseDir } = acces();
      await assurerParent(fs, baseDir, chemin);
      await fs.writeTextFile(chemin, texte, { baseDir });
    },
    // The file's UTF-8 bytes, handed to the shell as they are.
    async ecrireOctets(chemin, octets) {
      const { fs, baseDir } = acces();
      await assurerParent(fs, baseDir, chemin);
      await fs.writeFile(chemin, octets, { baseDir });
    },
    // Bytes added at the end of the file.
    async ajouterOctets(chemin, octets) {
      const { fs, baseDir } = acces();
      await fs.writeFile(chemin, octets, { baseDir, append: true });
    },
    async supprimer(chemin) {
      try {
        const { fs, baseDir } = acces();
        await fs.remove(chemin, { baseDir });
      } catch { /* already gone, or out of reach: nothing to undo */ }
    },
    async lister(dossier) {
      try {
        const { fs, baseDir } = acces();
        const entrees = await fs.readDir(dossier, { baseDir });
        return (Array.isArray(entrees) ? entrees : []).filter((e) => e && e.isFile).map((e) => e.name);
      } catch {
        return [];
      }
    },
    async existe(chemin) {
      try {
        const { fs, baseDir } = acces();
        return (await fs.exists(chemin, { baseDir })) === true;
      } catch {
        return false;
      }
    },
  };
}

// Shapes of the cache files: a file of another shape is damaged.
const FORMES = {
  pointeur: (v) => estRecord(v),
  index: (v) => estRecord(v) && (v.items === undefined || Array.isArray(v.items)),
  copie: (v) => estRecord(v) && (v.data === undefined || v.data === null || estRecord(v.data)),
  attente: (v) => estRecord(v) && (v.data === undefined || estRecord(v.data)),
  record: (v) => estRecord(v),
};

function uuidParDefaut() {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  const o = new Uint8Array(16);
  c.getRandomValues(o);
  o[6] = (o[6] & 0x0f) | 0x40;
  o[8] = (o[8] & 0x3f) | 0x80;
  const h = [...o].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

// Same JSON content, whatever the order of the members.
function canonique(v) {
  if (Array.isArray(v)) return '[' + v.map(canonique).join(',') + ']';
  if (estRecord(v)) {
    return '{' + Object.keys(v).sort().filter((k) => v[k] !== undefined)
      .map((k) => JSON.stringify(k) + ':' + canonique(v[k])).join(',') + '}';
  }
  return JSON.stringify(v === undefined ? null : v);
}

// Fingerprint of a document: its canonical text's length and a 53-bit hash
// of it, kept in the outbox instead of whole documents.
export function empreinte(v) {
  const t = canonique(v);
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < t.length; i++) {
    const c = t.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return t.length.toString(36) + '-' + (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
}

// Documents sent whose answer never came, remembered per outbox entry.
const MAX_INCERTAINS = 20;

const deux = (n) => String(n).padStart(2, '0');

export function creerCacheBureau(options = {}) {
  const { cloud, fs, auth } = options;
  if (!cloud || !fs) throw new Error('creerCacheBureau : adaptateur cloud et système de fichiers requis.');
  const notifier = options.notifier || notifierParDefaut;
  const maintenant = options.maintenant || (() => Date.now());
  const uuid = options.uuid || uuidParDefaut;
  const fenetre = options.fenetre === undefined ? globalThis.window : options.fenetre;
  const periode = options.periodeSynchroMs ?? PERIODE_SYNCHRO_MS;
  const racine = String(options.racine ?? 'cache').replace(/\/+$/, '');
  const seuilSepare = options.seuilFichierSepare ?? SEUIL_FICHIER_SEPARE;
  const morceau = options.morceauFichier ?? MORCEAU_FICHIER_OCTETS;

  const etat = { enLigne: true, synchroEnCours: false, attente: 0 };
  const ecouteursEtat = new Set();
  const ecouteursEvt = new Set();
  let orgId = null;
  let derniereSession = null;
  let fileIndex = Promise.resolve();
  let minuterieSynchro = null;
  let minuterieReglages = null;
  let demarre = false;
  const signales = new Set(); // damaged files already reported

  const iso = () => new Date(maintenant()).toISOString();
  const notif = (m, t) => {
    try {
      notifier(m, t);
    } catch { /* a failing notification never stops the cache */ }
  };

  function majEtat(champs) {
    let change = false;
    for (const [k, v] of Object.entries(champs)) {
      if (etat[k] !== v) {
        etat[k] = v;
        change = true;
      }
    }
    if (change) appelerEcouteurs(ecouteursEtat, { ...etat });
  }
  const horsLigne = () => majEtat({ enLigne: false });
  const emettre = (evt) => appelerEcouteurs(ecouteursEvt, evt);

  // ------------------------------------------------------------ files

  // A file that is not JSON or not of the expected shape is set aside
  // beside itself (".abime"), reported once, and reads as absent, so that
  // it never stops the start-up nor overrides the service's copy.
  async function lireJson(chemin, forme = FORMES.record) {
    const texte = await fs.lire(chemin);
    if (texte === null || texte === undefined || texte === '') return null;
    let v;
    let bon = false;
    try {
      v = JSON.parse(texte);
      bon = forme(v);
    } catch { /* damaged */ }
    if (bon) return v;
    await mettreDeCote(chemin, texte);
    return null;
  }

  async function mettreDeCote(chemin, texte) {
    try {
      await fs.ecrire(chemin + '.abime', String(texte));
      await fs.supprimer(chemin);
    } catch { /* it stays where it is and keeps reading as absent */ }
    if (!signales.has(chemin)) {
      signales.add(chemin);
      notif('Fichier du cache hors ligne endommagé, mis de côté : ' + chemin, 'alerte');
    }
  }

  const ecrireJson = (chemin, v) => fs.ecrire(chemin, JSON.stringify(v));
  // A JSON file already made as UTF-8 bytes: written as they are where the
  // file system takes bytes.
  const ecrireOctetsJson = (chemin, octets) => (typeof fs.ecrireOctets === 'function'
    ? fs.ecrireOctets(chemin, octets) : fs.ecrire(chemin, new TextDecoder().decode(octets)));
  // A file of a new name, which nothing reads before an index names it:
  // handed over in pieces, each its own call, where the file system adds
  // to a file. One left part-written goes with the files no index names.
  async function ecrireFichierNeuf(chemin, octets) {
    if (typeof fs.ajouterOctets !== 'function' || typeof fs.ecrireOctets !== 'function' || octets.length <= morceau) {
      return ecrireOctetsJson(chemin, octets);
    }
    await fs.ecrireOctets(chemin, octets.subarray(0, morceau));
    for (let i = morceau; i < octets.length; i += morceau) await fs.ajouterOctets(chemin, octets.subarray(i, i + morceau));
  }

  async function assurerOrgId() {
    if (orgId) return orgId;
    const p = await lireJson(racine + '/session.json', FORMES.pointeur);
    if (p && identiteSure(p.orgId)) {
      orgId = p.orgId;
      return orgId;
    }
    let claim = null;
    try {
      claim = auth && typeof auth.identifiantOrg === 'function' ? auth.identifiantOrg()
        : (auth && typeof auth.utilisateurCourant === 'function' ? (auth.utilisateurCourant() || {}).orgId : null);
    } catch { /* no claim */ }
    if (identiteSure(claim)) {
      orgId = claim;
      return orgId;
    }
    throw new ErreurReseau(MESSAGES.societeInconnue);
  }

  async function chemin(rel) {
    return racine + '/' + (await assurerOrgId()) + '/' + rel;
  }
  const cheminDevis = (dossier, id) => chemin(dossier + '/' + exigerIdentite(id, 'devis') + '.json');

  const lireCopie = async (id) => lireJson(await cheminDevis('projets', id), FORMES.copie);
  const ecrireCopie = async (id, data, version, extra = {}) =>
    ecrireJson(await cheminDevis('projets', id), { data, version: version ?? null, majLe: iso(), ...extra });
  const lireAttente = async (id) => lireJson(await cheminDevis('attente', id), FORMES.attente);
  async function supprimerAttente(id) {
    await fs.supprimer(await cheminDevis('attente', id));
    await fs.supprimer(await cheminDevis('etat', id));
  }

  // The same outbox entry: a save made while a push was under way replaces
  // the file, and that newer save must neither be removed nor overwritten.
  const memeEntree = (a, b) => !!a && !!b && a.date === b.date && canonique(a.data) === canonique(b.data);

  async function retirerAttenteSi(id, entree) {
    if (memeEntree(await lireAttente(id), entree)) await supprimerAttente(id);
  }

  async function remplacerAttenteSi(id, entree, nouvelle) {
    if (!memeEntree(await lireAttente(id), entree)) return false;
    await ecrireJson(await cheminDevis('attente', id), nouvelle);
    return true;
  }

  function utilisateur() {
    const u = derniereSession && estRecord(derniereSession.user) ? derniereSession.user : {};
    return { userId: u.id ?? null, nom: u.nom || u.email || '' };
  }

  function entreeDepuis(id, data, version, horsLigneDrapeau) {
    const d = estRecord(data) ? data : {};
    return {
      id,
      numero: d.devisNumero || '',
      objet: d.objet || '',
      client: d.clientNom || '',
      statut: d.statut || 'brouillon',
      dateDevis: d.dateDevis || '',
      majLe: iso(),
      majPar: utilisateur(),
      version: version ?? null,
      horsLigne: horsLigneDrapeau === true,
    };
  }

  async function lireIndex() {
    const i = await lireJson(await chemin('index.json'), FORMES.index);
    return { items: i && Array.isArray(i.items) ? i.items : [], version: i ? i.version ?? null : null };
  }

  // Every change of index.json goes through one queue: each update reads
  // and rewrites the whole file, so two interleaved ones would lose one.
  function majIndex(transformer) {
    const p = fileIndex.then(async () => {
      const i = await lireIndex();
      const n = transformer(i);
      await ecrireJson(await chemin('index.json'), { items: n.items, version: n.version ?? null });
    });
    fileIndex = p.catch(() => {});
    return p;
  }

  function majIndexLocal(entree, versionEffacee) {
    return majIndex((i) => ({
      items: [entree, ...i.items.filter((x) => !estRecord(x) || x.id !== entree.id)],
      version: versionEffacee ? null : i.version,
    }));
  }

  async function fichiersAttente() {
    const noms = await fs.lister(await chemin('attente'));
    return (Array.isArray(noms) ? noms : []).filter((n) => typeof n === 'string' && n.endsWith('.json'));
  }

  async function compterAttente() {
    try {
      const noms = await fs.lister(await chemin('attente'));
      if (Array.isArray(noms)) majEtat({ attente: noms.filter((n) => typeof n === 'string' && n.endsWith('.json')).length });
    } catch { /* the previous count stays */ }
    return etat.attente;
  }

  async function fusionnerAttente(liste) {
    const items = Array.isArray(liste.items) ? liste.items.map((x) => (estRecord(x) ? { ...x } : x)) : [];
    for (const nom of await fichiersAttente()) {
      if (!identiteSure(nom.slice(0, -5))) continue;
      const a = await lireJson(await chemin('attente/' + nom), FORMES.attente);
      if (!a || !identiteSure(a.id)) continue;
      const local = entreeDepuis(a.id, a.data, a.versionBase, true);
      if (a.date) local.majLe = a.date;
      const k = items.findIndex((x) => estRecord(x) && x.id === a.id);
      if (k >= 0) items[k] = { ...items[k], ...local };
      else items.unshift(local);
    }
    return { items, version: liste.version ?? null, horsLigne: !etat.enLigne };
  }

  // ------------------------------------------------------------ session

  async function session() {
    let s;
    try {
      s = await cloud.session();
    } catch (e) {
      if (!(e instanceof ErreurReseau)) throw e;
      horsLigne();
      const p = await lireJson(racine + '/session.json', FORMES.pointeur);
      if (!p || !estRecord(p.session) || !p.date) throw e;
      const age = maintenant() - Date.parse(p.date);
      if (!(age <= VALIDITE_SESSION_MS)) throw new ErreurReseau(MESSAGES.sessionExpiree);
      let courant = null;
      try {
        courant = auth && typeof auth.utilisateurCourant === 'function' ? auth.utilisateurCourant() : null;
      } catch { /* none */ }
      const email = courant && courant.email ? String(courant.email).toLowerCase() : '';
      if (email && p.email && String(p.email).toLowerCase() !== email) throw e;
      if (!identiteSure(p.orgId)) throw e;
      orgId = p.orgId;
      derniereSession = p.session;
      await compterAttente();
      return { ...copie(p.session), horsLigne: true };
    }
    majEtat({ enLigne: true });
    derniereSession = s;
    const org = estRecord(s) && estRecord(s.org) ? s.org.id : undefined;
    if (org !== undefined && org !== null) {
      // A company identity that cannot name a folder gets no cache files.
      exigerIdentite(org, 'société');
      orgId = org;
      const date = iso();
      const email = estRecord(s.user) ? s.user.email ?? null : null;
      await ecrireJson(racine + '/session.json', { orgId: org, email, date, session: s });
      await ecrireJson(racine + '/' + org + '/session.json', { date, session: s });
      // Saves left waiting by an earlier run of the program show at once.
      await compterAttente();
    }
    return s;
  }

  // ------------------------------------------------------------ quotes

  // A quote's save sent to the service on `base`: the answer, or false when
  // the service could not be reached (the request may have arrived before
  // the answer was lost).
  async function ecrireEnLigne(id, data, base) {
    // A save of this quote still waiting on the same base (its push put
    // off by a lock or a refusal): this newer save carries its changes,
    // so once accepted the waiting one must not be pushed after it.
    let remplacee = null;
    try {
      const a = await lireAttente(id);
      if (a && (a.versionBase ?? null) === base) remplacee = a;
    } catch { /* nothing waiting can be read: nothing to replace */ }
    let r;
    try {
      r = await cloud.projets.ecrire(id, data, base);
    } catch (e) {
      if (!(e instanceof ErreurReseau)) throw e;
      horsLigne();
      return false;
    }
    // The service has the save: the outbox and the local copy are
    // conveniences now, whose failures are only warnings.
    if (remplacee) {
      try {
        await retirerAttenteSi(id, remplacee);
        await compterAttente();
      } catch (e) {
        console.warn('[QUILVOR] envoi en attente du devis non retiré :', e && e.message ? e.message : e);
      }
    }
    try {
      await ecrireCopie(id, data, r.version);
      await majIndexLocal(estRecord(r.entree) ? r.entree : entreeDepuis(id, data, r.version, false), true);
    } catch (e) {
      console.warn('[QUILVOR] copie locale du devis non écrite :', e && e.message ? e.message : e);
    }
    return r;
  }

  const projets = {
    async lister() {
      const local = await lireIndex();
      if (etat.enLigne) {
        try {
          const r = await cloud.projets.lister(local.version !== null ? { versionConnue: local.version } : {});
          if (!r.nonModifie) {
            const n = { items: Array.isArray(r.items) ? r.items : [], version: r.version ?? null };
            await majIndex(() => n);
            return fusionnerAttente(n);
          }
          return fusionnerAttente(local);
        } catch (e) {
          if (!(e instanceof ErreurReseau)) throw e;
          horsLigne();
        }
      }
      return fusionnerAttente(local);
    },

    async lire(id) {
      exigerIdentite(id, 'devis');
      let a = await lireAttente(id);
      if (a && etat.enLigne) {
        try {
          await pousserEnFile(id, async () => {
            const b = await lireAttente(id);
            if (b && etat.enLigne) await pousserUn(id, b);
          });
        } catch (e) {
          if (!(e instanceof ErreurReseau)) throw e;
        }
        a = await lireAttente(id);
      }
      if (a) return { data: copie(a.data ?? null), version: a.versionBase ?? null, verrou: null, horsLigne: true };
      const c = await lireCopie(id);
      if (etat.enLigne) {
        try {
          const connue = c && c.version !== undefined && c.version !== null ? c.version : undefined;
          const r = await cloud.projets.lire(id, connue !== undefined ? { versionConnue: connue } : { entier: true });
          if (r.nonModifie && c) return { data: copie(c.data ?? null), version: c.version ?? null, verrou: r.verrou ?? null };
          if (!r.nonModifie) {
            await ecrireCopie(id, r.data, r.version);
            const lu = { data: r.data, version: r.version, verrou: r.verrou ?? null };
            // The document's text as the service sent it, for the editor.
            if (typeof r.texte === 'string') lu.texte = r.texte;
            return lu;
          }
          // The service says the known version is current but the copy is
          // gone: the online adapter's memory still holds the document.
          if (r.data !== null && r.data !== undefined) {
            await ecrireCopie(id, r.data, r.version);
            return { data: r.data, version: r.version, verrou: r.verrou ?? null };
          }
        } catch (e) {
          if (!(e instanceof ErreurReseau)) throw e;
          horsLigne();
        }
      }
      if (c) return { data: copie(c.data ?? null), version: c.version ?? null, verrou: null, horsLigne: true };
      throw new ErreurReseau(MESSAGES.devisIndisponible);
    },

    async ecrire(id, data, version) {
      exigerIdentite(id, 'devis');
      let base = version === undefined || version === '' ? null : version;
      let sansReponse = false;
      if (etat.enLigne) {
        // One at a time with the pushes of this quote: a push sent beside
        // this save would meet it on the service as a conflict, and turn
        // the user's older save into a copy or refuse the newer one.
        const avant = acceptees.get(id);
        const r = await pousserEnFile(id, async () => {
          // This computer's waiting save on the same base, accepted while
          // this save waited: this save follows it.
          const acceptee = acceptees.get(id);
          if (acceptee && acceptee !== avant && acceptee.base === base) base = acceptee.version;
          return etat.enLigne ? ecrireEnLigne(id, data, base) : null;
        });
        if (r) return r;
        sansReponse = r === false;
      }
      const date = iso();
      const precedente = await lireAttente(id);
      const memeBase = !!precedente && (precedente.versionBase ?? null) === base;
      const incertains = memeBase && Array.isArray(precedente.incertains) ? precedente.incertains.slice() : [];
      if (sansReponse) incertains.push(empreinte(data));
      const entreeAttente = { id, data, versionBase: base, date };
      if (incertains.length) entreeAttente.incertains = incertains.slice(-MAX_INCERTAINS);
      // The copy that the replaced save may already have made on the service
      // (its creation sent, not answered): this save takes it over.
      if (memeBase && identiteSure(precedente.copieId)) {
        entreeAttente.copieId = precedente.copieId;
        if (Array.isArray(precedente.copiesEnvoyees)) entreeAttente.copiesEnvoyees = precedente.copiesEnvoyees.slice();
      }
      await ecrireJson(await cheminDevis('attente', id), entreeAttente);
      await ecrireJson(await cheminDevis('etat', id), { modifieHorsLigne: true, date, versionBase: base });
      await ecrireJson(await cheminDevis('projets', id), { data, version: base, majLe: date, horsLigne: true });
      const entree = entreeDepuis(id, data, base, true);
      await majIndexLocal(entree, false);
      await compterAttente();
      return { version: base, entree, horsLigne: true };
    },

    async supprimer(id) {
      exigerIdentite(id, 'devis');
      if (!etat.enLigne) throw new ErreurReseau(MESSAGES.suppression);
      await cloud.projets.supprimer(id);
      await fs.supprimer(await cheminDevis('projets', id));
      await supprimerAttente(id);
      await majIndex((i) => ({ items: i.items.filter((x) => !estRecord(x) || x.id !== id), version: null }));
      await compterAttente();
    },

    async versions(id) {
      if (!etat.enLigne) throw new ErreurReseau(MESSAGES.historique);
      return cloud.projets.versions(id);
    },

    async lireVersion(id, vid) {
      if (!etat.enLigne) throw new ErreurReseau(MESSAGES.historique);
      return cloud.projets.lireVersion(id, vid);
    },

    async verrouiller(id) {
      if (etat.enLigne) {
        try {
          return await cloud.projets.verrouiller(id);
        } catch (e) {
          if (!(e instanceof ErreurReseau)) throw e;
          horsLigne();
        }
      }
      return { expireLe: null, par: null, horsLigne: true };
    },

    async liberer(id, o = {}) {
      if (!etat.enLigne) return;
      try {
        await cloud.projets.liberer(id, o);
      } catch (e) {
        if (e instanceof ErreurReseau) horsLigne();
      }
    },

    oublier(id) {
      if (typeof cloud.projets.oublier === 'function') cloud.projets.oublier(id);
    },
  };

  // ------------------------------------------------------------ pushes

  function prenom() {
    const u = derniereSession && estRecord(derniereSession.user) ? derniereSession.user : {};
    const mot = String(u.nom || u.email || '').trim().split(/\s+/)[0];
    return mot || 'moi';
  }

  function titreCopie(objet) {
    const d = new Date(maintenant());
    const date = deux(d.getDate()) + '/' + deux(d.getMonth() + 1) + '/' + d.getFullYear();
    return (objet || '') + ' (copie hors ligne de ' + prenom() + ', ' + date + ')';
  }

  // What the push of an accepted save leaves: the outbox entry goes first,
  // so that a failing local copy can never send the same save again.
  async function accepte(id, data, version, entree, attente, base) {
    acceptees.set(id, { base, version });
    await retirerAttenteSi(id, attente);
    await suivreEnvoi(id, attente, { versionBase: version ?? null });
    try {
      await ecrireCopie(id, data, version);
      await majIndexLocal(estRecord(entree) ? entree : entreeDepuis(id, data, version, false), true);
    } catch (e) {
      console.warn('[QUILVOR] copie locale du devis non écrite :', e && e.message ? e.message : e);
    }
    emettre({ type: 'pousse', id, version });
    return true;
  }

  // A save of the quote made offline while `poussee` was being pushed, on
  // the same base, has replaced it in the outbox: it carries the pushed
  // save's changes and follows it on the service (`champs` set on it).
  async function suivreEnvoi(id, poussee, champs) {
    try {
      const actuelle = await lireAttente(id);
      if (!actuelle || memeEntree(actuelle, poussee)) return;
      if ((actuelle.versionBase ?? null) !== (poussee.versionBase ?? null)) return;
      await ecrireJson(await cheminDevis('attente', id), { ...actuelle, ...champs });
    } catch (e) {
      console.warn('[QUILVOR] envoi en attente du devis non mis à jour :', e && e.message ? e.message : e);
    }
  }

  // A save of the quote made offline on the same base while its copy was
  // being created took the entry over (with the copy's identity): once the
  // copy exists it is the quote the user goes on with, so that save waits as
  // a save of the copy on the version just made, titled and numbered like
  // the copy, and the quote's local copy goes back to the service's version.
  async function suivreCopie(id, poussee, copieId, version, serveur) {
    try {
      const actuelle = await lireAttente(id);
      if (!actuelle || memeEntree(actuelle, poussee) || actuelle.copieId !== copieId) return;
      if ((actuelle.versionBase ?? null) !== (poussee.versionBase ?? null)) return;
      const data = copie(actuelle.data) || {};
      data.objet = titreCopie(data.objet);
      data.devisNumero = NUMERO_PROVISOIRE;
      const base = version ?? null;
      await ecrireJson(await cheminDevis('attente', copieId), { id: copieId, data, versionBase: base, date: actuelle.date });
      await ecrireJson(await cheminDevis('etat', copieId), { modifieHorsLigne: true, date: actuelle.date, versionBase: base });
      await supprimerAttente(id);
      if (serveur) await ecrireCopie(id, serveur.data, serveur.version);
    } catch (e) {
      console.warn('[QUILVOR] envoi en attente du devis non mis à jour :', e && e.message ? e.message : e);
    }
  }

  // The push's request may have reached the service: the entry remembers it,
  // unless a newer save has replaced the entry meanwhile.
  async function noterSansReponse(id, entree) {
    try {
      const actuelle = await lireAttente(id);
      if (!actuelle) return;
      if (actuelle.date !== entree.date) {
        // A later save on the same base replaced it meanwhile: the pushed one
        // may be on the service, and this one follows it.
        const e = empreinte(entree.data);
        const incertains = Array.isArray(actuelle.incertains) ? actuelle.incertains : [];
        if (!incertains.includes(e)) await suivreEnvoi(id, entree, { incertains: [...incertains, e].slice(-MAX_INCERTAINS) });
        return;
      }
      const e = empreinte(entree.data);
      const incertains = Array.isArray(actuelle.incertains) ? actuelle.incertains.slice() : [];
      if (incertains.includes(e)) return;
      incertains.push(e);
      await ecrireJson(await cheminDevis('attente', id), { ...actuelle, incertains: incertains.slice(-MAX_INCERTAINS) });
    } catch { /* the entry stays as it was */ }
  }

  // One push of a quote's outbox at a time: the pass and a read of the same
  // quote (the list completing its amounts, the quote opened) would
  // otherwise both send one save, the second meeting the first as a
  // conflict. The second waits, then reads the outbox again.
  const envoisEnCours = new Map();
  // The last save of each quote that a push got accepted: {base, version}.
  const acceptees = new Map();
  function pousserEnFile(id, f) {
    const suite = (envoisEnCours.get(id) || Promise.resolve()).then(f);
    const fin = suite.then(() => {}, () => {});
    envoisEnCours.set(id, fin);
    fin.then(() => { if (envoisEnCours.get(id) === fin) envoisEnCours.delete(id); });
    return suite;
  }

  // `origine`: the base the entry was saved on, before a retry moved it.
  async function pousserUn(id, entree, reprises = 0, origine = entree.versionBase ?? null) {
    const data = entree.data;
    const nom = estRecord(data) && data.objet ? data.objet : id;
    let r;
    try {
      r = await cloud.projets.ecrire(id, data, entree.versionBase ?? null);
    } catch (e) {
      if (e instanceof ErreurReseau) {
        horsLigne();
        await noterSansReponse(id, entree);
        throw e;
      }
      if (e instanceof ErreurConflit) return resoudreConflit(id, entree, reprises, origine);
      if (e instanceof ErreurVerrou) {
        const par = estRecord(e.par) ? e.par : null;
        notif('Devis « ' + nom + ' » en cours d\'édition par ' + ((par && par.nom) || 'un autre utilisateur') +
          ' : envoi reporté.', 'alerte');
        emettre({ type: 'verrou', id, par });
        return false;
      }
      notif('Envoi du devis « ' + nom + ' » impossible : ' + (e && e.message ? e.message : String(e)), 'erreur');
      emettre({ type: 'echec', id, erreur: e });
      return false;
    }
    return accepte(id, data, r.version, r.entree, entree, origine);
  }

  async function resoudreConflit(id, entree, reprises, origine) {
    const data = entree.data;
    let serveur = null;
    try {
      serveur = await cloud.projets.lire(id);
    } catch (e) {
      if (e instanceof ErreurReseau) {
        horsLigne();
        throw e;
      }
    }
    const aDoc = !!serveur && serveur.data !== null && serveur.data !== undefined;
    // The service already holds exactly this document: an earlier push of
    // the same save reached it but its answer was lost. It is accepted.
    if (aDoc && canonique(serveur.data) === canonique(data)) {
      return accepte(id, data, serveur.version, null, entree, origine);
    }
    // The service holds one of this computer's own earlier saves whose answer
    // was lost: nobody else changed the quote, the newer save follows it.
    if (aDoc && reprises < 2 && Array.isArray(entree.incertains) && entree.incertains.includes(empreinte(serveur.data))) {
      const suite = { ...entree, versionBase: serveur.version ?? null };
      if (!(await remplacerAttenteSi(id, entree, suite))) return false;
      return pousserUn(id, suite, reprises + 1, origine);
    }
    if (aDoc) await ecrireCopie(id, serveur.data, serveur.version);
    const doc = copie(data) || {};
    const titre = titreCopie(doc.objet);
    doc.objet = titre;
    doc.devisNumero = NUMERO_PROVISOIRE;
    // The copy's identity, and what is sent under it, are kept in the outbox
    // entry before it is created, so that a retry after a lost answer (or a
    // later save of the quote that took the entry over) finds that copy
    // instead of making another.
    let copieId = identiteSure(entree.copieId) ? entree.copieId : null;
    let envoyees = Array.isArray(entree.copiesEnvoyees) ? entree.copiesEnvoyees : [];
    const retenir = async (nouvelId) => {
      copieId = nouvelId;
      envoyees = [...envoyees, empreinte(doc)].slice(-MAX_INCERTAINS);
      const suite = { ...entree, copieId, copiesEnvoyees: envoyees };
      if (!(await remplacerAttenteSi(id, entree, suite))) return false;
      entree = suite;
      return true;
    };
    if (!copieId || !envoyees.includes(empreinte(doc))) {
      if (!(await retenir(copieId || exigerIdentite(uuid(), 'devis')))) return false;
    }
    let rc;
    try {
      rc = await cloud.projets.ecrire(copieId, doc, null);
    } catch (e) {
      if (e instanceof ErreurReseau) horsLigne();
      if (!(e instanceof ErreurConflit)) throw e;
      // It already exists: an earlier attempt created it (the identity is
      // this entry's own). Still as this computer sent it, it takes this
      // document; changed since (opened and saved by someone), it stays as
      // it is and this document becomes a copy of its own.
      const deja = await cloud.projets.lire(copieId);
      if (canonique(deja.data) === canonique(doc)) {
        rc = { version: deja.version, entree: null };
      } else if (envoyees.includes(empreinte(deja.data))) {
        rc = await cloud.projets.ecrire(copieId, doc, deja.version);
      } else {
        if (!(await retenir(exigerIdentite(uuid(), 'devis')))) return false;
        rc = await cloud.projets.ecrire(copieId, doc, null);
      }
    }
    await retirerAttenteSi(id, entree);
    await suivreCopie(id, entree, copieId, rc.version, aDoc ? serveur : null);
    try {
      await ecrireCopie(copieId, doc, rc.version);
      await majIndexLocal(estRecord(rc.entree) ? rc.entree : entreeDepuis(copieId, doc, rc.version, false), true);
      if (aDoc) await majIndexLocal(entreeDepuis(id, serveur.data, serveur.version, false), true);
    } catch (e) {
      console.warn('[QUILVOR] copie locale du devis non écrite :', e && e.message ? e.message : e);
    }
    notif('Conflit sur « ' + ((estRecord(data) && data.objet) || id) + ' » : la version du serveur a été conservée ; ' +
      'votre version hors ligne est enregistrée comme nouveau devis « ' + titre + ' ».', 'alerte');
    emettre({ type: 'conflit', id, copieId, copieVersion: rc.version ?? null, objet: titre, devisNumero: doc.devisNumero });
    return true;
  }

  async function pousser() {
    try {
      for (const nom of await fichiersAttente()) {
        const c = await chemin('attente/' + nom);
        const a = await lireJson(c, FORMES.attente);
        if (!a) continue; // already pushed by a quote read, or set aside
        if (a.id === undefined || a.id === null || a.id === '') {
          await fs.supprimer(c);
          continue;
        }
        if (!identiteSure(a.id) || a.id !== nom.slice(0, -5)) {
          // Not a file this cache wrote: kept aside, never sent.
          await mettreDeCote(c, JSON.stringify(a));
          continue;
        }
        await pousserEnFile(a.id, async () => {
          const b = await lireJson(c, FORMES.attente);
          if (b && b.id === a.id) await pousserUn(a.id, b); // ErreurReseau ends the loop
        });
      }
    } finally {
      await compterAttente();
    }
  }

  async function tirerIndex() {
    const liste = await projets.lister();
    if (!liste || !Array.isArray(liste.items) || liste.items.length === 0) return;
    const limite = maintenant() - FENETRE_TELECHARGEMENT_MS;
    const enAttente = new Set((await fichiersAttente()).map((n) => n.slice(0, -5)));
    for (const it of liste.items) {
      if (!estRecord(it) || !identiteSure(it.id) || it.horsLigne === true) continue;
      if (it.majLe && Date.parse(it.majLe) < limite) continue;
      if (enAttente.has(it.id)) continue;
      const c = await lireCopie(it.id);
      const vLocale = c ? c.version ?? null : null;
      if (vLocale !== null && it.version !== undefined && it.version !== null && vLocale === it.version) continue;
      // Without a local copy (never pulled, or set aside as damaged) the
      // whole document is fetched.
      const r = await cloud.projets.lire(it.id, vLocale !== null ? { versionConnue: vLocale } : { entier: true });
      if (!r.nonModifie && r.data !== null && r.data !== undefined) await ecrireCopie(it.id, r.data, r.version);
    }
  }

  // ------------------------------------------------------------ settings

  const store = cloud.reglages;

  // What the settings' copy last put on disk: the bytes of index.json and
  // attente.json, and per value set apart {source, id} (its text or bytes
  // as the store holds them, and its file).
  const surDisque = { index: null, attente: null, separes: new Map() };
  let valeursALister = true;
  const cheminValeur = (id) => chemin('reglages/valeurs/' + exigerIdentite(id, 'valeur') + '.json');

  async function ecrireSiChange(quoi, c, octets) {
    if (memesOctets(surDisque[quoi], octets)) return;
    surDisque[quoi] = null;
    await ecrireOctetsJson(c, octets);
    surDisque[quoi] = octets;
  }

  // One copy of the store. Its large values kept as their writer's text go
  // to files of their own, each written once per value; a file whose bytes
  // are those already on disk is not written again.
  async function persisterSepare() {
    const copie = store.copieDisque(seuilSepare);
    const separes = {};
    const enAttente = [];
    const gardes = new Map();
    for (const v of copie.aPart) {
      let d = surDisque.separes.get(v.cle);
      if (!d || d.source !== v.source) {
        const id = exigerIdentite(uuid(), 'valeur');
        await ecrireFichierNeuf(await cheminValeur(id), v.octets());
        d = { source: v.source, id };
      }
      gardes.set(v.cle, d);
      separes[v.cle] = d.id;
      if (v.enAttente) enAttente.push(v.cle);
    }
    // Without a value set apart, the index is laid out as it always was.
    const suite = gardes.size === 0 ? ''
      : ',"separes":' + JSON.stringify(separes) + ',"separesEnAttente":' + JSON.stringify(enAttente);
    const enc = new TextEncoder();
    await ecrireSiChange('index', await chemin('reglages/index.json'), concatener([
      enc.encode('{"items":'), copie.items, enc.encode(',"versions":' + JSON.stringify(copie.versions) + suite + '}'),
    ]));
    const avant = surDisque.separes;
    surDisque.separes = gardes;
    await ecrireSiChange('attente', await chemin('reglages/attente.json'), copie.attente);
    // The files the index no longer names: earlier values, and on the first
    // copy of a run or after a copy that stopped half-way, any other.
    const noms = new Set([...gardes.values()].map((d) => d.id + '.json'));
    const dossier = await chemin('reglages/valeurs');
    const candidats = valeursALister ? await fs.lister(dossier) : [...avant.values()].map((d) => d.id + '.json');
    valeursALister = false;
    for (const n of candidats) {
      if (typeof n === 'string' && n.endsWith('.json') && !noms.has(n)) await fs.supprimer(dossier + '/' + n);
    }
  }

  async function persisterUneFois() {
    try {
      if (typeof store.copieDisque === 'function') {
        try {
          await persisterSepare();
        } catch (e) {
          valeursALister = true;
          throw e;
        }
        return;
      }
      const index = await chemin('reglages/index.json');
      const attente = await chemin('reglages/attente.json');
      if (typeof store.toutOctets === 'function') await ecrireOctetsJson(index, store.toutOctets());
      else await ecrireJson(index, store.tout());
      if (typeof store.valeursEnAttenteOctets === 'function') await ecrireOctetsJson(attente, store.valeursEnAttenteOctets());
      else await ecrireJson(attente, typeof store.valeursEnAttente === 'function' ? store.valeursEnAttente() : {});
    } catch { /* the memory stays valid */ }
  }

  // Copies go one after the other (each one removes the value files the
  // previous ones left); a copy asked for while one waits is that one.
  let fileReglages = Promise.resolve();
  let copieAttendue = null;
  function persisterReglages() {
    if (copieAttendue) return copieAttendue;
    const p = fileReglages.then(() => {
      copieAttendue = null;
      return persisterUneFois();
    });
    copieAttendue = p;
    fileReglages = p;
    return p;
  }

  function planifierPersistance() {
    if (minuterieReglages !== null) clearTimeout(minuterieReglages);
    minuterieReglages = setTimeout(() => {
      minuterieReglages = null;
      persisterReglages();
    }, DELAI_COPIE_REGLAGES_MS);
  }
  if (store && typeof store.surChangement === 'function') store.surChangement(() => planifierPersistance());

  // A value set apart: its text, kept as it is (a file that is not the JSON
  // of a record or a list is set aside as damaged and reads as absent).
  async function lireValeurSeparee(id) {
    if (!identiteSure(id)) return null;
    const c = await cheminValeur(id);
    const texte = await fs.lire(c);
    if (texte === null || texte === undefined || texte === '') return null;
    let bon = false;
    try {
      const v = JSON.parse(texte);
      bon = v !== null && typeof v === 'object';
    } catch { /* damaged */ }
    if (bon) return texte;
    await mettreDeCote(c, texte);
    return null;
  }

  async function chargerHorsLigne() {
    const i = await lireJson(await chemin('reglages/index.json'), FORMES.record);
    const a = await lireJson(await chemin('reglages/attente.json'), FORMES.record);
    const items = i && estRecord(i.items) ? i.items : {};
    const enAttente = a || {};
    const separes = i && estRecord(i.separes) ? i.separes : {};
    const separesEnAttente = new Set(i && Array.isArray(i.separesEnAttente) ? i.separesEnAttente : []);
    // What is on disk is what was just read (a damaged file is no longer there).
    surDisque.index = null;
    surDisque.attente = null;
    surDisque.separes = new Map();
    for (const [k, id] of Object.entries(separes)) {
      const texte = await lireValeurSeparee(id);
      if (texte === null) continue;
      const v = texteJsonDonne(texte);
      items[k] = v;
      if (separesEnAttente.has(k)) enAttente[k] = v;
      surDisque.separes.set(k, { source: texte, id });
    }
    store.remplir(items, i && estRecord(i.versions) ? i.versions : {}, enAttente);
  }

  const reglages = {
    async charger() {
      if (etat.enLigne) {
        try {
          await store.charger();
          await persisterReglages();
          return;
        } catch (e) {
          if (!(e instanceof ErreurReseau)) throw e;
          horsLigne();
        }
      }
      await chargerHorsLigne();
    },
    lire: (cle) => store.lire(cle),
    lireTexteJson: (cle) => store.lireTexteJson(cle),
    ecrire: (cle, valeur) => store.ecrire(cle, valeur),
    ecrireTexteJson: (cle, texte) => store.ecrireTexteJson(cle, texte),
    async vider(o) {
      await store.vider(o);
      await persisterReglages();
    },
    enAttente: () => store.enAttente(),
    surChangement: (cb) => store.surChangement(cb),
    tout: () => store.tout(),
  };

  // ------------------------------------------------------------ pass

  async function synchroniser() {
    if (etat.synchroEnCours) return;
    const nav = fenetre && fenetre.navigator;
    if (nav && nav.onLine === false) {
      horsLigne();
      return;
    }
    majEtat({ synchroEnCours: true });
    try {
      await session();
      if (!etat.enLigne) return;
      await pousser();
      await store.vider({});
      await persisterReglages();
      await store.charger();
      await persisterReglages();
      await tirerIndex();
      emettre({ type: 'synchro', date: iso() });
    } catch (e) {
      if (e instanceof ErreurReseau) horsLigne();
      else emettre({ type: 'echecSynchro', erreur: e });
    } finally {
      majEtat({ synchroEnCours: false });
      try {
        await compterAttente();
      } catch { /* the count stays */ }
    }
  }

  const surEnLigne = () => {
    majEtat({ enLigne: true });
    synchroniser();
  };
  const surHorsLigne = () => horsLigne();

  function demarrer() {
    if (demarre) return;
    demarre = true;
    minuterieSynchro = setInterval(() => { synchroniser(); }, periode);
    if (fenetre && typeof fenetre.addEventListener === 'function') {
      fenetre.addEventListener('online', surEnLigne);
      fenetre.addEventListener('offline', surHorsLigne);
    }
  }

  function arreter() {
    if (minuterieSynchro !== null) clearInterval(minuterieSynchro);
    minuterieSynchro = null;
    if (demarre && fenetre && typeof fenetre.removeEventListener === 'function') {
      fenetre.removeEventListener('online', surEnLigne);
      fenetre.removeEventListener('offline', surHorsLigne);
    }
    demarre = false;
  }

  const horsLigneSeulement = (message, f) => async (...args) => {
    if (!etat.enLigne) throw new ErreurReseau(message);
    return f(...args);
  };

  return {
    type: 'bureau',
    cloud,
    fs,
    etat,
    session,
    organisations: cloud.organisations,
    projets,
    reglages,
    numero: {
      async suivant(annee) {
        if (!etat.enLigne) throw new ErreurReseau(MESSAGES.numero);
        try {
          return await cloud.numero.suivant(annee);
        } catch (e) {
          if (e instanceof ErreurReseau) horsLigne();
          throw e;
        }
      },
    },
    fichiers: {
      televerser: horsLigneSeulement(MESSAGES.televersement, (f) => cloud.fichiers.televerser(f)),
      url: horsLigneSeulement(MESSAGES.fichier, (id) => cloud.fichiers.url(id)),
    },
    equipe: cloud.equipe,
    synchroniser,
    demarrer,
    arreter,
    pousserUn,
    surChangement(cb) {
      ecouteursEtat.add(cb);
      return () => ecouteursEtat.delete(cb);
    },
    surEvenement(cb) {
      ecouteursEvt.add(cb);
      return () => ecouteursEvt.delete(cb);
    },
    forcerEnLigne(v) {
      majEtat({ enLigne: !!v });
    },
    compterAttente,
  };
}
