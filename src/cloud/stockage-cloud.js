// QUILVOR — online storage adapter over the company service's HTTP
// interface, with its memory of what was already downloaded, and the
// company settings store with the synchronous facade that the application
// calls like browser storage.
import { ErreurApi, ErreurAuth, ErreurConflit, ErreurReseau, erreurDepuisReponse, estRecord } from './erreurs.js';

// Keep-alive requests must stay under the web view's 64 KiB limit.
export const LIMITE_KEEPALIVE_OCTETS = 61440;
export const DELAI_REGLAGE_MS = 500;

// Documents, lists and settings are JSON: a JSON round trip is their copy
// (undefined stays undefined).
export function copie(v) {
  return v === undefined ? undefined : JSON.parse(JSON.stringify(v));
}

function octetsUtf8(texte) {
  return new TextEncoder().encode(texte).length;
}

const enc = (v) => encodeURIComponent(String(v));

// The body of a setting's send is {"valeur":<its JSON>}.
const DEBUT_CORPS = new TextEncoder().encode('{"valeur":');
const FIN_CORPS = 0x7d; // }

// The bytes of `vue` copied out of the buffer they sit in (the module's
// memory, an answer) into one of their own, laid inside the body of their
// send: the bytes just around the view are copied with it in the same
// copy, then overwritten by that body's frame. A value is then copied once
// on its way in and sent as it is (see cadreAutour). Without room around
// the view, the bytes alone.
export function copieEncadree(vue) {
  const tampon = vue.buffer;
  if (!(tampon instanceof ArrayBuffer)) return vue.slice();
  const debut = vue.byteOffset - DEBUT_CORPS.length;
  const fin = vue.byteOffset + vue.length + 1;
  if (debut < 0 || fin > tampon.byteLength) return new Uint8Array(tampon.slice(vue.byteOffset, fin - 1));
  const cadre = new Uint8Array(tampon.slice(debut, fin));
  cadre.set(DEBUT_CORPS);
  cadre[cadre.length - 1] = FIN_CORPS;
  return cadre.subarray(DEBUT_CORPS.length, cadre.length - 1);
}

// The body of the send of bytes that copieEncadree made: their whole
// buffer, when it is just that frame around them; otherwise undefined.
function cadreAutour(o) {
  const t = o.buffer;
  if (o.byteOffset !== DEBUT_CORPS.length || t.byteLength !== o.length + DEBUT_CORPS.length + 1) return undefined;
  const cadre = new Uint8Array(t);
  if (cadre[cadre.length - 1] !== FIN_CORPS || DEBUT_CORPS.some((x, i) => cadre[i] !== x)) return undefined;
  return cadre;
}

// A setting's value kept as the JSON text of a record or list that the
// application's own writer made, as a text or as its UTF-8 bytes: held,
// sent and given back as that text, decoded and parsed once, and only when
// someone reads it (bytes sent as they are are never decoded). A text that
// turns out not to be JSON reads as the text itself.
class TexteJson {
  constructor(texte, octets) {
    this.texteDonne = texte;
    this.octets = octets;
    this.lu = false;
    this.valeurLue = undefined;
  }

  get texte() {
    if (this.texteDonne === undefined) this.texteDonne = new TextDecoder().decode(this.octets);
    return this.texteDonne;
  }

  // The body of its send, {"valeur":<text>}: bytes when it came as bytes,
  // the frame they were copied into when there is one.
  corps() {
    if (this.octets === undefined) return '{"valeur":' + this.texteDonne + '}';
    const cadre = cadreAutour(this.octets);
    if (cadre) return cadre;
    const c = new Uint8Array(DEBUT_CORPS.length + this.octets.length + 1);
    c.set(DEBUT_CORPS);
    c.set(this.octets, DEBUT_CORPS.length);
    c[c.length - 1] = FIN_CORPS;
    return c;
  }

  valeur() {
    if (!this.lu) {
      try {
        this.valeurLue = JSON.parse(this.texte);
      } catch {
        this.valeurLue = this.texte;
      }
      this.lu = true;
    }
    return this.valeurLue;
  }

  toJSON() {
    return this.valeur();
  }

  // Its UTF-8 bytes as they were given (or its text encoded), never
  // parsed; a text already read and found not to be JSON is the JSON
  // string of that text, as its value reads.
  octetsJson() {
    if (this.lu && typeof this.valeurLue === 'string') return new TextEncoder().encode(JSON.stringify(this.valeurLue));
    return this.octets !== undefined ? this.octets : new TextEncoder().encode(this.texteDonne);
  }
}

const valeurDe = (v) => (v instanceof TexteJson ? v.valeur() : v);

// The UTF-8 bytes of the JSON record {key: value, …} of the entries, the
// same content as JSON.stringify of their values would give, with each
// writer's text set in as it is (no parse, no writing out again).
export function octetsRecordJson(entrees) {
  const enc = new TextEncoder();
  const morceaux = [];
  let premier = true;
  let ouvert = '{';
  for (const [k, v] of entrees) {
    if (v === undefined) continue;
    const tete = ouvert + (premier ? '' : ',') + JSON.stringify(String(k)) + ':';
    ouvert = '';
    premier = false;
    if (v instanceof TexteJson) {
      morceaux.push(enc.encode(tete), v.octetsJson());
    } else {
      morceaux.push(enc.encode(tete + JSON.stringify(v)));
    }
  }
  morceaux.push(enc.encode(ouvert + '}'));
  return concatener(morceaux);
}

export function concatener(morceaux) {
  let n = 0;
  for (const m of morceaux) n += m.length;
  const o = new Uint8Array(n);
  let i = 0;
  for (const m of morceaux) {
    o.set(m, i);
    i += m.length;
  }
  return o;
}

// A writer's text (a record or a list) kept as it is and read only when
// someone reads it: how the desktop cache hands back a value it had set
// apart in a file of its own.
export function texteJsonDonne(texte) {
  return new TexteJson(String(texte));
}

// The size of a value kept as its writer's text, without decoding it.
function tailleTexte(v) {
  return v.octets !== undefined ? v.octets.length : v.texteDonne.length;
}

// True when the value is kept as its writer's text of a record or a list
// of at least `seuil` bytes (characters for a text): such a value can be
// copied in a file of its own, as that text.
function grandTexte(v, seuil) {
  return v instanceof TexteJson && !(v.lu && typeof v.valeurLue === 'string') && tailleTexte(v) >= seuil;
}

// The JSON of a value that a load keeps unread: a record or a list of at
// least this many bytes (a price base). A smaller value is read at once,
// as it always was.
export const SEUIL_TEXTE_NON_LU = 16384;

// The scan below reads UTF-8 bytes: every byte it looks for is ASCII, and
// no byte of a character written in several bytes is.
const blanc = (c) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;

function sauterBlancs(o, i) {
  while (i < o.length && blanc(o[i])) i++;
  return i;
}

// The end of the JSON string opened at i (just past its closing quote), or -1.
function finChaine(o, i) {
  let j = i + 1;
  for (;;) {
    const q = o.indexOf(0x22, j);
    if (q < 0) return -1;
    let b = q - 1;
    while (o[b] === 0x5c) b--;
    if ((q - 1 - b) % 2 === 0) return q + 1;
    j = q + 1;
  }
}

// The end of the JSON value that starts at i (just past it), or -1. Only
// its bounds are found: the value itself is checked when it is read.
function finValeur(o, i) {
  const c = o[i];
  if (c === 0x22) return finChaine(o, i);
  if (c !== 0x7b && c !== 0x5b) {
    let j = i;
    while (j < o.length) {
      const d = o[j];
      if (d === 0x2c || d === 0x7d || d === 0x5d || blanc(d)) break;
      j++;
    }
    return j > i ? j : -1;
  }
  let profondeur = 0;
  for (let j = i; j < o.length; j++) {
    const d = o[j];
    if (d === 0x22) {
      j = finChaine(o, j) - 1;
      if (j < 0) return -1;
    } else if (d === 0x7b || d === 0x5b) {
      profondeur++;
    } else if ((d === 0x7d || d === 0x5d) && --profondeur === 0) {
      return j + 1;
    }
  }
  return -1;
}

const lireUtf8 = (o) => new TextDecoder().decode(o);

// The members of the JSON record that opens at i, each value as its bytes:
// {entrees: [[key, bytes]], fin} (fin just past the record), or undefined
// when the bytes are not laid out as a record there.
function membresRecord(o, i) {
  if (o[i] !== 0x7b) return undefined;
  const entrees = [];
  let j = sauterBlancs(o, i + 1);
  if (o[j] === 0x7d) return { entrees, fin: j + 1 };
  for (;;) {
    if (o[j] !== 0x22) return undefined;
    const finCle = finChaine(o, j);
    if (finCle < 0) return undefined;
    const cle = JSON.parse(lireUtf8(o.subarray(j, finCle)));
    j = sauterBlancs(o, finCle);
    if (o[j] !== 0x3a) return undefined;
    j = sauterBlancs(o, j + 1);
    const fin = finValeur(o, j);
    if (fin < 0) return undefined;
    entrees.push([cle, o.subarray(j, fin)]);
    j = sauterBlancs(o, fin);
    if (o[j] === 0x7d) return { entrees, fin: j + 1 };
    if (o[j] !== 0x2c) return undefined;
    j = sauterBlancs(o, j + 1);
  }
}

const ITEMS = new TextEncoder().encode('"items"');

// The service's answer to the settings' read, {"items":{…},"versions":{…}}
// as UTF-8 bytes, split without decoding or reading the values: {items:
// [[key, bytes]], versions}, or undefined when the answer is laid out
// otherwise (it is then read whole). The versions, small, are read.
export function decouperReglages(octets) {
  if (!(octets instanceof Uint8Array)) return undefined;
  try {
    let j = sauterBlancs(octets, 0);
    if (octets[j] !== 0x7b) return undefined;
    j = sauterBlancs(octets, j + 1);
    if (ITEMS.some((x, n) => octets[j + n] !== x)) return undefined;
    j = sauterBlancs(octets, j + ITEMS.length);
    if (octets[j] !== 0x3a) return undefined;
    const m = membresRecord(octets, sauterBlancs(octets, j + 1));
    if (!m) return undefined;
    j = sauterBlancs(octets, m.fin);
    let versions = {};
    if (octets[j] === 0x2c) {
      const reste = JSON.parse('{' + lireUtf8(octets.subarray(j + 1)));
      if (!estRecord(reste) || Object.keys(reste).some((k) => k !== 'versions')) return undefined;
      if (estRecord(reste.versions)) versions = reste.versions;
    } else if (octets[j] !== 0x7d || sauterBlancs(octets, j + 1) !== octets.length) {
      return undefined;
    }
    return { items: m.entrees, versions };
  } catch {
    return undefined;
  }
}

// Calls each listener of the set with `valeur`, on a copy of the set (a
// listener may remove itself): a listener that throws or whose promise
// fails never stops the others.
export function appelerEcouteurs(ecouteurs, valeur) {
  for (const cb of [...ecouteurs]) {
    try {
      const r = cb(valeur);
      if (r && typeof r.then === 'function') r.then(undefined, () => {});
    } catch { /* a failing listener never stops the others */ }
  }
}

// The same bytes (compared four at a time where they line up); false when
// either is missing.
export function memesOctets(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  let i = 0;
  if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
    const n = a.length >> 2;
    const a4 = new Uint32Array(a.buffer, a.byteOffset, n);
    const b4 = new Uint32Array(b.buffer, b.byteOffset, n);
    for (; i < n; i++) if (a4[i] !== b4[i]) return false;
    i = n << 2;
  }
  for (; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// A value of the settings' answer from its UTF-8 JSON: a large record or
// list kept as those bytes, read when someone reads it; any other read now.
function valeurDepuisOctets(o, seuil) {
  if (o.length >= seuil && (o[0] === 0x7b || o[0] === 0x5b)) return new TexteJson(undefined, copieEncadree(o));
  return JSON.parse(lireUtf8(o));
}

// The page's notification (QUILVOR.ui.notifier), else the console: where
// the storage adapters tell the user something when nobody gave them a
// notifier.
export function notifierParDefaut(message, type) {
  const ui = globalThis.QUILVOR && globalThis.QUILVOR.ui;
  if (ui && typeof ui.notifier === 'function') return ui.notifier(message, type);
  console.warn('[QUILVOR] ' + message);
  return undefined;
}

// The JSON text of the document inside the service's answer to a quote's
// read, {"data":<document>,"version":…,"verrou":…} (corps: that answer
// parsed), exactly as it came, so that the editor reads the document from
// its text instead of from an object written back to text; undefined when
// the answer is laid out otherwise. The last ',"version":' of the text is
// the answer's own member when what follows it, opened by one brace, is a
// whole object holding just the answer's version and lock: a key nested
// deeper would leave a brace unmatched.
const DEBUT_DOCUMENT = '{"data":';
export function texteDocument(texte, corps) {
  if (typeof texte !== 'string' || !texte.startsWith(DEBUT_DOCUMENT) || !estRecord(corps)) return undefined;
  if (Object.keys(corps).length !== 3 || !('data' in corps)) return undefined;
  const k = texte.lastIndexOf(',"version":');
  if (k <= DEBUT_DOCUMENT.length) return undefined;
  let suite;
  try {
    suite = JSON.parse('{' + texte.slice(k + 1));
  } catch {
    return undefined;
  }
  if (!estRecord(suite) || Object.keys(suite).length !== 2 || !('verrou' in suite)) return undefined;
  if (JSON.stringify(suite.version) !== JSON.stringify(corps.version) ||
    JSON.stringify(suite.verrou) !== JSON.stringify(corps.verrou)) return undefined;
  return texte.slice(DEBUT_DOCUMENT.length, k);
}

function versionDe(corps, reponse) {
  if (estRecord(corps) && corps.version !== undefined && corps.version !== null) return corps.version;
  return reponse.version ?? null;
}

const fournisseurInjoignable = (e) => e instanceof ErreurAuth && e.code === 'NetworkError';

// A large request body is compressed in gzip on the page's thread, a piece
// per task, so that neither its compression nor its send holds the page
// for long.

// From this size a body is worth compressing (a quote of a few dozen lines
// or a small setting leaves as it is).
export const SEUIL_GZIP_OCTETS = 65536;
// The bytes (characters for a text) compressed in one task.
export const MORCEAU_GZIP_OCTETS = 131072;

export function gzipDisponible() {
  return typeof globalThis.CompressionStream === 'function' && typeof globalThis.Response === 'function';
}

// True when a service's Accept-Encoding answer header (the codings it
// takes in request bodies) names gzip with a weight above 0.
export function accepteGzip(entete) {
  if (typeof entete !== 'string') return false;
  return entete.split(',').some((partie) => {
    const [codage, ...params] = partie.split(';').map((t) => t.trim().toLowerCase());
    if (codage !== 'gzip' && codage !== 'x-gzip') return false;
    const q = params.find((p) => p.startsWith('q='));
    return q === undefined || Number(q.slice(2)) > 0;
  });
}

// A task after this one, not delayed by the clamping of nested timers. The
// page's one such helper: the loader publishes it to the application's glue
// (QUILVOR.tacheSuivante).
export function tacheSuivante() {
  if (typeof globalThis.MessageChannel !== 'function') return new Promise((suite) => setTimeout(suite, 0));
  return new Promise((suite) => {
    const canal = new MessageChannel();
    canal.port1.onmessage = () => {
      canal.port1.close();
      suite();
    };
    canal.port2.postMessage(null);
  });
}

// The pieces of a body: slices of its bytes, or of its text encoded in
// UTF-8 (never cut between the two halves of a character outside the
// basic plane).
function* morceaux(corps, taille) {
  if (corps instanceof Uint8Array) {
    for (let i = 0; i < corps.length; i += taille) yield corps.subarray(i, i + taille);
    return;
  }
  const enc = new TextEncoder();
  for (let i = 0; i < corps.length;) {
    let j = Math.min(i + taille, corps.length);
    const c = corps.charCodeAt(j - 1);
    if (j < corps.length && c >= 0xd800 && c <= 0xdbff) j++;
    yield enc.encode(corps.slice(i, j));
    i = j;
  }
}

// The gzip bytes of a body (a text or UTF-8 bytes), each piece compressed
// in a task of its own.
export async function gzipParMorceaux(corps, { morceau = MORCEAU_GZIP_OCTETS, suivante = tacheSuivante } = {}) {
  const flux = new CompressionStream('gzip');
  const ecrivain = flux.writable.getWriter();
  const sortie = new Response(flux.readable).arrayBuffer();
  try {
    for (const m of morceaux(corps, morceau)) {
      await suivante();
      await ecrivain.write(m);
    }
    await ecrivain.close();
  } catch (e) {
    ecrivain.abort(e).catch(() => {});
    sortie.catch(() => {});
    throw e;
  }
  return new Uint8Array(await sortie);
}

// The single request function of the company service.
// `surReponse` (optional) is told of every answer of the service, whatever
// its status: the service is in reach again.
// A body of at least SEUIL_GZIP_OCTETS leaves compressed in gzip once an
// answer of the service has said in its Accept-Encoding header that it
// takes gzip bodies (a service that never says so gets them as they are),
// and as it is again, then always, once the coding was refused: a 415
// answer (the body sent again as it is at once), or a compressed body that
// could not leave twice in a row while the service answered in between (a
// proxy on the way, or a preflight, may refuse what the service behind it
// takes): that send fails as any send out of reach does, and the next
// leaves as it is. A compressed body lost to an outage leaves compressed
// again once the service answers.
export function creerRequete({ apiUrl, auth, fetch: fetchDonne, surReponse }) {
  let gzipAccepte = false;
  let gzipRefuse = false;
  let reponses = 0; // answers of the service so far
  let echecGzipA = -1; // the answers so far when a compressed body last could not leave
  return async function requete(methode, chemin, options = {}) {
    const { corps, texteCorps, entetes, ifMatch, ifNoneMatch, keepalive, sansJeton, texteBrut, octetsSeuls } = options;
    // texteCorps: the body's JSON text already made (or its UTF-8 bytes).
    const texte = typeof texteCorps === 'string' || texteCorps instanceof Uint8Array ? texteCorps
      : corps === undefined ? undefined : JSON.stringify(corps);
    const taille = () => (typeof texte === 'string' ? octetsUtf8(texte) : texte.length);
    const avecKeepalive = keepalive === true && (texte === undefined || taille() < LIMITE_KEEPALIVE_OCTETS);
    // A text has at least as many UTF-8 bytes as characters.
    let compresser = texte !== undefined && !avecKeepalive && gzipAccepte && !gzipRefuse && texte.length >= SEUIL_GZIP_OCTETS &&
      gzipDisponible();
    let compresse = null;

    async function corpsEnvoye() {
      if (!compresser) return texte;
      if (compresse === null) {
        try {
          compresse = await gzipParMorceaux(texte);
        } catch {
          compresser = false;
          return texte;
        }
      }
      return compresse;
    }

    async function envoyer(jeton) {
      const h = { Accept: 'application/json', ...(entetes || {}) };
      if (jeton !== null) h.Authorization = 'Bearer ' + jeton;
      if (texte !== undefined) h['Content-Type'] = 'application/json';
      if (ifMatch !== undefined && ifMatch !== null) h['If-Match'] = String(ifMatch);
      if (ifNoneMatch !== undefined && ifNoneMatch !== null) h['If-None-Match'] = String(ifNoneMatch);
      const init = { method: methode, headers: h, cache: 'no-store' };
      if (texte !== undefined) init.body = await corpsEnvoye();
      if (compresser) h['Content-Encoding'] = 'gzip';
      if (avecKeepalive) init.keepalive = true;
      const transport = fetchDonne || globalThis.fetch;
      let r;
      try {
        r = await transport(apiUrl + chemin, init);
      } catch (e) {
        // Never sent again here: the body may have reached the service.
        if (compresser) {
          if (echecGzipA >= 0 && reponses > echecGzipA) gzipRefuse = true;
          echecGzipA = reponses;
        }
        throw new ErreurReseau(undefined, e);
      }
      reponses++;
      if (compresser) echecGzipA = -1;
      const codages = r.headers.get('Accept-Encoding');
      if (codages !== null) gzipAccepte = accepteGzip(codages);
      if (r.status === 415 && compresser) {
        gzipRefuse = true;
        compresser = false;
        return envoyer(jeton);
      }
      return r;
    }

    // The token is obtained before sending. An identity provider out of
    // reach is the service out of reach (ErreurReseau): the session holds;
    // a refusal of the session (ErreurAuth) passes as is.
    let jeton = null;
    if (!sansJeton) {
      try {
        jeton = await auth.jetonId();
      } catch (e) {
        if (fournisseurInjoignable(e)) throw new ErreurReseau(undefined, e);
        throw e;
      }
    }
    let reponse = await envoyer(jeton);
    if (reponse.status === 401 && jeton !== null) {
      try {
        jeton = await auth.rafraichir();
      } catch (e) {
        if (fournisseurInjoignable(e)) throw new ErreurReseau(undefined, e);
        throw new ErreurApi(401, 'non_authentifie', 'Session expirée : reconnectez-vous.');
      }
      reponse = await envoyer(jeton);
    }

    if (typeof surReponse === 'function') {
      try { surReponse(); } catch { /* a listener never fails a request */ }
    }
    const version = reponse.headers.get('ETag');
    if (reponse.status === 304) return { status: 304, version, corps: null };
    let lu = null;
    let t = '';
    const ok = reponse.status >= 200 && reponse.status <= 299;
    // octetsSeuls: an accepted answer is given as its UTF-8 bytes, neither
    // decoded nor read (a large one is never turned into a text on the
    // page's thread).
    if (octetsSeuls === true && ok) {
      let octets;
      try {
        octets = typeof reponse.arrayBuffer === 'function' ? new Uint8Array(await reponse.arrayBuffer())
          : new TextEncoder().encode(reponse.status === 204 ? '' : await reponse.text());
      } catch (e) {
        throw new ErreurReseau(undefined, e);
      }
      return { status: reponse.status, version, corps: null, octets };
    }
    if (reponse.status !== 204) {
      try {
        t = await reponse.text();
      } catch (e) {
        throw new ErreurReseau(undefined, e);
      }
      if (t) {
        try {
          lu = JSON.parse(t);
        } catch {
          lu = { message: t };
        }
      }
    }
    if (!ok) throw erreurDepuisReponse(reponse.status, lu);
    if (texteBrut === true) return { status: reponse.status, version, corps: lu, texte: t };
    return { status: reponse.status, version, corps: lu };
  };
}

// The company settings store. `requete` is the online request function.
// seuilTexteNonLu: from this length a record's or list's text that a load
// brings is kept unread.
export function creerReglages({ requete, notifier, fenetre, seuilTexteNonLu = SEUIL_TEXTE_NON_LU } = {}) {
  const seuilNonLu = seuilTexteNonLu;
  const valeurs = new Map(); // key -> value in memory
  const versions = new Map(); // key -> version last issued by the service
  const attente = new Map(); // key -> pending value
  const minuteries = new Map(); // key -> send timer
  const ecritures = new Map(); // key -> count of writes, to spot a rewrite during a send
  const envois = new Map(); // key -> the last send of that key (sends of one key are chained)
  const enConflit = new Set(); // keys whose server value is being reloaded after a conflict
  const horsDePortee = new Set(); // keys whose last send could not reach the service
  let acquittements = 0; // sends acknowledged so far
  const acquitteeA = new Map(); // key -> the count at its last acknowledged send
  // key -> the version whose content the memory holds as it is on the
  // service (loaded, or sent and acknowledged, and not written since).
  const conformes = new Map();
  let derniere = null; // the last settings' answer split: {octets, items, versions}
  const ecouteurs = new Set();
  let chargeesDrapeau = false;
  const notif = (m, t) => {
    try {
      (notifier || notifierParDefaut)(m, t);
    } catch { /* a failing notification never stops a send */ }
  };

  // An event that names a value: the value read only if a listener asks.
  function evenement(type, cle, v, autres) {
    const ev = { type, cle, ...autres };
    Object.defineProperty(ev, 'valeur', { enumerable: true, get: () => valeurDe(v) });
    return ev;
  }

  function emettre(evt) {
    appelerEcouteurs(ecouteurs, evt);
  }

  function annulerMinuterie(cle) {
    const m = minuteries.get(cle);
    if (m !== undefined) {
      clearTimeout(m);
      minuteries.delete(cle);
    }
  }

  // items: [[key, value]]. duService: they come from the service, each
  // key holding its version's content.
  function remplacer(items, vers, duService) {
    valeurs.clear();
    versions.clear();
    conformes.clear();
    for (const [k, v] of items) valeurs.set(k, v);
    if (estRecord(vers)) {
      for (const [k, v] of Object.entries(vers)) {
        if (v === undefined || v === null) continue;
        versions.set(k, v);
        if (duService && valeurs.has(k)) conformes.set(k, v);
      }
    }
  }

  // The settings' answer as [[key, value]] and its versions. Its values are
  // read from their own bytes (a large one kept unread); a value whose
  // version the memory already holds as it is, as a writer's text, is kept
  // as it is (never read, nor copied to disk again). An answer the same as
  // the last one is not split again; one laid out otherwise is read whole.
  function lireReponse(r) {
    if (!(r.octets instanceof Uint8Array)) {
      const corps = estRecord(r.corps) ? r.corps : {};
      return { items: estRecord(corps.items) ? Object.entries(corps.items) : [], versions: corps.versions };
    }
    const d = derniere && memesOctets(derniere.octets, r.octets) ? derniere : decouperReglages(r.octets);
    if (d) {
      try {
        const items = d.items.map(([k, o]) => {
          const tenue = valeurs.get(k);
          const v = d.versions[k];
          if (tenue instanceof TexteJson && v !== undefined && v !== null && conformes.get(k) === v) return [k, tenue];
          return [k, valeurDepuisOctets(o, seuilNonLu)];
        });
        derniere = { octets: r.octets, items: d.items, versions: d.versions };
        return { items, versions: d.versions };
      } catch { /* read whole below */ }
    }
    derniere = null;
    let corps = {};
    try {
      corps = r.octets.length ? JSON.parse(lireUtf8(r.octets)) : {};
    } catch { /* not JSON: nothing */ }
    if (!estRecord(corps)) corps = {};
    return { items: estRecord(corps.items) ? Object.entries(corps.items) : [], versions: corps.versions };
  }

  async function charger() {
    const depart = acquittements;
    const r = await requete('GET', '/reglages', { octetsSeuls: true });
    const lu = lireReponse(r);
    // A send acknowledged while the list was on its way is newer than the
    // list's copy of its key: keep its value and the version it was given.
    const recents = [];
    for (const [k, n] of acquitteeA) {
      if (n > depart) recents.push([k, valeurs.has(k), valeurs.get(k), versions.get(k), conformes.get(k)]);
    }
    remplacer(lu.items, lu.versions, true);
    for (const [k, connue, v, version, conforme] of recents) {
      if (connue) valeurs.set(k, v);
      if (version === undefined) versions.delete(k);
      else versions.set(k, version);
      if (connue && conforme !== undefined) conformes.set(k, conforme);
      else conformes.delete(k);
    }
    for (const [k, v] of attente) {
      valeurs.set(k, v);
      conformes.delete(k);
    }
    chargeesDrapeau = true;
    emettre({ type: 'charge' });
  }

  function lire(cle) {
    return valeurDe(valeurs.get(String(cle)));
  }

  // The JSON text of a value written by ecrireTexteJson, as it was given;
  // undefined for any other value.
  function lireTexteJson(cle) {
    const v = valeurs.get(String(cle));
    return v instanceof TexteJson ? v.texte : undefined;
  }

  function ecrire(cle, valeur) {
    poser(String(cle), valeur === undefined ? null : valeur);
  }

  // texte: the JSON text of a record or list, made by the application's
  // writer, or its UTF-8 bytes (a Uint8Array the store then owns); kept and
  // sent as it is, never parsed on the way.
  function ecrireTexteJson(cle, texte) {
    poser(String(cle), texte instanceof Uint8Array ? new TexteJson(undefined, texte) : new TexteJson(String(texte)));
  }

  function poser(k, v) {
    // While the server's value of a key is reloaded after a conflict, a
    // write of the key can only carry the stale copy back: the server wins.
    if (enConflit.has(k)) return;
    valeurs.set(k, v);
    conformes.delete(k);
    attente.set(k, v);
    ecritures.set(k, (ecritures.get(k) || 0) + 1);
    annulerMinuterie(k);
    minuteries.set(k, setTimeout(() => {
      minuteries.delete(k);
      envoyer(k, false);
    }, DELAI_REGLAGE_MS));
    emettre(evenement('ecrit', k, v));
  }

  // One send of one key; never rejects.
  async function envoyerMaintenant(cle, keepalive) {
    annulerMinuterie(cle);
    if (!attente.has(cle)) return;
    const valeur = attente.get(cle);
    const marque = ecritures.get(cle);
    const version = versions.get(cle);
    const sansReecriture = () => ecritures.get(cle) === marque;
    try {
      const r = await requete('PUT', '/reglages/' + enc(cle), {
        ...(valeur instanceof TexteJson ? { texteCorps: valeur.corps() } : { corps: { valeur } }),
        ifMatch: version,
        keepalive,
      });
      const nouvelle = versionDe(r.corps, r);
      if (nouvelle === null) versions.delete(cle);
      else versions.set(cle, nouvelle);
      horsDePortee.delete(cle);
      acquitteeA.set(cle, ++acquittements);
      if (sansReecriture()) attente.delete(cle);
      if (sansReecriture() && valeurs.get(cle) === valeur && nouvelle !== null) conformes.set(cle, nouvelle);
      emettre(evenement('envoye', cle, valeur, { version: nouvelle }));
    } catch (e) {
      if (!(e instanceof ErreurReseau || (e instanceof ErreurAuth && e.code === 'NetworkError'))) horsDePortee.delete(cle);
      if (e instanceof ErreurConflit) {
        attente.delete(cle);
        annulerMinuterie(cle);
        enConflit.add(cle);
        try {
          await charger();
        } catch { /* the memory stays as it is */ } finally {
          enConflit.delete(cle);
        }
        notif('Le réglage « ' + cle + ' » a été modifié par un autre utilisateur : la valeur du serveur a été conservée.',
          'alerte');
        emettre({ type: 'conflit', cle });
      } else if (e instanceof ErreurReseau || (e instanceof ErreurAuth && e.code === 'NetworkError')) {
        // Out of reach (the service, or the identity provider for an expired
        // token): the write waits until the service answers again (any
        // answer, the browser's online event), or the next flush or write.
        horsDePortee.add(cle);
        emettre(evenement('attente', cle, attente.has(cle) ? attente.get(cle) : valeur));
      } else {
        // A newer write of the key keeps its own chance to be sent.
        if (sansReecriture()) attente.delete(cle);
        notif('Réglage non enregistré (' + cle + ') : ' + (e && e.message ? e.message : String(e)), 'erreur');
        emettre({ type: 'echec', cle, erreur: e });
      }
    }
  }

  // A send waits for the previous send of the same key, so that it leaves
  // with the version that answer gave.
  function envoyer(cle, keepalive) {
    const precedent = envois.get(cle);
    const p = (precedent || Promise.resolve()).then(() => envoyerMaintenant(cle, keepalive === true));
    envois.set(cle, p);
    p.then(() => {
      if (envois.get(cle) === p) envois.delete(cle);
    });
    return p;
  }

  async function vider({ keepalive } = {}) {
    const cles = [...attente.keys()];
    for (const k of cles) annulerMinuterie(k);
    await Promise.all(cles.map((k) => envoyer(k, keepalive === true)));
  }

  // The service answered again: the writes that could not reach it leave
  // now (those with a timer or a send under way leave by themselves).
  function relancer() {
    if (horsDePortee.size === 0) return;
    const cles = [...horsDePortee];
    horsDePortee.clear();
    for (const k of cles) {
      if (attente.has(k) && !minuteries.has(k)) envoyer(k, false);
    }
  }

  function remplir(items, vers, enAttenteRec) {
    for (const k of minuteries.keys()) clearTimeout(minuteries.get(k));
    minuteries.clear();
    // A copy from disk may hold a write the service refused: its next load
    // reads every value again.
    remplacer(estRecord(items) ? Object.entries(items) : [], vers, false);
    attente.clear();
    if (estRecord(enAttenteRec)) {
      for (const [k, v] of Object.entries(enAttenteRec)) {
        valeurs.set(k, v);
        conformes.delete(k);
        attente.set(k, v);
        ecritures.set(k, (ecritures.get(k) || 0) + 1);
      }
    }
    chargeesDrapeau = true;
  }

  // On the web, pending writes leave again when the connection returns.
  const fen = fenetre === undefined ? globalThis.window : fenetre;
  if (fen && typeof fen.addEventListener === 'function') {
    fen.addEventListener('online', () => {
      horsDePortee.clear();
      if (attente.size > 0) vider().catch(() => {});
    });
  }

  return {
    charger,
    lire,
    lireTexteJson,
    ecrire,
    ecrireTexteJson,
    vider,
    enAttente: () => [...attente.keys()],
    surChangement(cb) {
      ecouteurs.add(cb);
      return () => ecouteurs.delete(cb);
    },
    tout: () => ({
      items: copie(Object.fromEntries(valeurs)),
      versions: Object.fromEntries(versions),
    }),
    // The same two records as UTF-8 JSON bytes, made without reading or
    // writing out again the values kept as their writer's text.
    toutOctets: () => concatener([
      new TextEncoder().encode('{"items":'), octetsRecordJson(valeurs),
      new TextEncoder().encode(',"versions":' + JSON.stringify(Object.fromEntries(versions)) + '}'),
    ]),
    // The copy for a disk: the values kept as their writer's text of at
    // least `seuil` bytes set apart, each as {cle, source (the same text
    // or bytes while the value is the same), octets(), enAttente}; the
    // other values and pending values as UTF-8 JSON records, as tout and
    // valeursEnAttente give them.
    copieDisque(seuil) {
      const aPart = [];
      const cles = new Set();
      for (const [k, v] of valeurs) {
        if (!grandTexte(v, seuil)) continue;
        cles.add(k);
        aPart.push({ cle: k, source: v.octets !== undefined ? v.octets : v.texteDonne, octets: () => v.octetsJson(),
          enAttente: attente.has(k) && attente.get(k) === v });
      }
      const reste = (m) => [...m].filter(([k, v]) => !(cles.has(k) && valeurs.get(k) === v));
      return {
        aPart,
        items: octetsRecordJson(reste(valeurs)),
        versions: Object.fromEntries(versions),
        attente: octetsRecordJson(reste(attente)),
      };
    },
    chargees: () => chargeesDrapeau,
    remplir,
    valeursEnAttente: () => copie(Object.fromEntries(attente)),
    valeursEnAttenteOctets: () => octetsRecordJson(attente),
    relancer,
  };
}

// The synchronous facade QUILVOR.reglages over a settings store (or over a
// storage adapter, whose store it then takes).
export function creerFacadeReglages(source) {
  const store = source && source.reglages && typeof source.reglages.lire === 'function' ? source.reglages : source;
  function setItem(cle, valeur) {
    const texte = String(valeur);
    if (/^\s*[[{]/.test(texte)) {
      try {
        store.ecrire(cle, JSON.parse(texte));
        return;
      } catch { /* not JSON: kept as the text itself */ }
    }
    store.ecrire(cle, texte);
  }
  return {
    getItem(cle) {
      if (typeof store.lireTexteJson === 'function') {
        const t = store.lireTexteJson(cle);
        if (t !== undefined) return t;
      }
      const v = store.lire(cle);
      if (v === undefined || v === null) return null;
      if (typeof v === 'string') return v;
      return JSON.stringify(v);
    },
    setItem,
    // The JSON text of a record or list made by the application's writer
    // (a large price base): stored and sent as given, read back as given,
    // with no parse on the way. Read as a value, it is the value setItem
    // would have stored.
    setItemJson(cle, texte) {
      const t = String(texte);
      if (typeof store.ecrireTexteJson === 'function' && /^\s*[[{]/.test(t)) store.ecrireTexteJson(cle, t);
      else setItem(cle, t);
    },
    // The same text as its UTF-8 bytes (a view the caller may reuse: copied
    // here, once, already laid in the body of its send), so that a large
    // one is never decoded nor copied again on its way to the service.
    setItemJsonOctets(cle, octets) {
      const o = copieEncadree(octets);
      const premier = o.find((x) => x !== 0x20 && x !== 0x0a && x !== 0x0d && x !== 0x09);
      if (typeof store.ecrireTexteJson === 'function' && (premier === 0x7b || premier === 0x5b)) store.ecrireTexteJson(cle, o);
      else setItem(cle, new TextDecoder().decode(o));
    },
    removeItem(cle) {
      store.ecrire(cle, null);
    },
  };
}

// The online adapter (type "cloud").
export function creerStockageCloud({ config, auth, fetch: fetchDonne, notifier, fenetre, seuilTexteNonLu } = {}) {
  const apiUrl = String((config && config.apiUrl) || '').replace(/\/+$/, '');
  let reglages = null;
  // Any answer of the service sends the settings that could not reach it,
  // after the current step.
  const requete = creerRequete({
    apiUrl, auth, fetch: fetchDonne,
    surReponse: () => { if (reglages) setTimeout(() => reglages.relancer(), 0); },
  });
  const notif = notifier || notifierParDefaut;

  const memoireProjets = new Map(); // id -> {version, data (or its JSON text, texte), verrou}
  let memoireListe = null; // {version, items}

  const projets = {
    async lister(o = {}) {
      const connue = o.versionConnue ?? (memoireListe ? memoireListe.version : null) ?? null;
      const r = await requete('GET', '/projets', { ifNoneMatch: connue ?? undefined });
      if (r.status === 304) {
        if (memoireListe && memoireListe.version === connue) {
          return { items: copie(memoireListe.items), version: connue, nonModifie: true };
        }
        return { items: null, version: connue, nonModifie: true };
      }
      const corps = estRecord(r.corps) ? r.corps : {};
      const items = Array.isArray(corps.items) ? corps.items : [];
      memoireListe = { version: versionDe(corps, r), items: copie(items) };
      return { items: copie(items), version: memoireListe.version };
    },

    // o.versionConnue: the version the caller holds (asked with
    // If-None-Match); o.entier: the caller holds nothing, the whole
    // document is asked for whatever this adapter remembers.
    async lire(id, o = {}) {
      const cle = String(id);
      const tenu = o.entier === true ? null : memoireProjets.get(cle);
      const connue = o.entier === true ? null : o.versionConnue ?? (tenu ? tenu.version : null) ?? null;
      const r = await requete('GET', '/projets/' + enc(cle), { ifNoneMatch: connue ?? undefined, texteBrut: true });
      if (r.status === 304) {
        const m = memoireProjets.get(cle);
        if (m && m.version === connue) {
          if (m.texte !== undefined) {
            return { data: JSON.parse(m.texte), version: connue, verrou: copie(m.verrou), nonModifie: true, texte: m.texte };
          }
          return { data: copie(m.data), version: connue, verrou: copie(m.verrou), nonModifie: true };
        }
        return { data: null, version: connue, verrou: null, nonModifie: true };
      }
      const corps = estRecord(r.corps) ? r.corps : {};
      const version = versionDe(corps, r);
      const data = corps.data === undefined ? null : corps.data;
      const verrou = corps.verrou === undefined ? null : corps.verrou;
      // The document's text, when the answer holds it as it is: the editor
      // opens it from there, and it is what is remembered (a text needs no
      // copy).
      const texte = texteDocument(r.texte, r.corps);
      if (texte !== undefined) {
        memoireProjets.set(cle, { version, texte, verrou: copie(verrou) });
        return { data, version, verrou, texte };
      }
      memoireProjets.set(cle, { version, data: copie(data), verrou: copie(verrou) });
      return { data, version, verrou };
    },

    async ecrire(id, data, versionBase) {
      const cle = String(id);
      // What is remembered is exactly what was sent, whatever the caller does next.
      const envoye = copie(data);
      const aBase = versionBase !== undefined && versionBase !== null && versionBase !== '';
      const r = await requete('PUT', '/projets/' + enc(cle), {
        corps: envoye,
        ifMatch: aBase ? versionBase : undefined,
        ifNoneMatch: aBase ? undefined : '*',
      });
      const version = versionDe(r.corps, r);
      memoireProjets.set(cle, { version, data: envoye, verrou: null });
      memoireListe = null;
      const entree = estRecord(r.corps) && r.corps.entree !== undefined ? r.corps.entree : null;
      return { version, entree };
    },

    async supprimer(id) {
      const cle = String(id);
      await requete('DELETE', '/projets/' + enc(cle));
      memoireProjets.delete(cle);
      memoireListe = null;
    },

    async versions(id) {
      const r = await requete('GET', '/projets/' + enc(id) + '/versions');
      return estRecord(r.corps) && Array.isArray(r.corps.versions) ? r.corps.versions : [];
    },

    async lireVersion(id, vid) {
      const r = await requete('GET', '/projets/' + enc(id) + '/versions/' + enc(vid));
      return r.corps === null ? {} : r.corps;
    },

    async verrouiller(id) {
      const r = await requete('POST', '/projets/' + enc(id) + '/verrou');
      return r.corps === null ? {} : r.corps;
    },

    async liberer(id, o = {}) {
      await requete('DELETE', '/projets/' + enc(id) + '/verrou', { keepalive: o.keepalive === true });
    },

    oublier(id) {
      if (id === undefined || id === null) {
        memoireProjets.clear();
        memoireListe = null;
      } else {
        memoireProjets.delete(String(id));
      }
    },
  };

  reglages = creerReglages({ requete, notifier: notif, fenetre, seuilTexteNonLu });

  async function televerser(fichier) {
    const r = await requete('POST', '/fichiers', {
      corps: { nom: fichier.name, type: fichier.type, taille: fichier.size },
    });
    const corps = estRecord(r.corps) ? r.corps : {};
    const upload = estRecord(corps.upload) ? corps.upload : {};
    const form = new FormData();
    if (estRecord(upload.fields)) for (const [k, v] of Object.entries(upload.fields)) form.append(k, v);
    form.append('file', fichier);
    let reponse;
    try {
      reponse = await (fetchDonne || globalThis.fetch)(upload.url, { method: 'POST', body: form, cache: 'no-store' });
    } catch (e) {
      throw new ErreurReseau('Téléversement impossible.', e);
    }
    if (reponse.status < 200 || reponse.status > 299) {
      throw new ErreurApi(reponse.status, 'televersement', 'Le téléversement du fichier a échoué.');
    }
    return { id: corps.id };
  }

  return {
    type: 'cloud',
    etat: { enLigne: true, synchroEnCours: false, attente: 0 },
    apiUrl,
    requete,
    async session() {
      return (await requete('GET', '/session')).corps;
    },
    organisations: {
      async creer({ nom, pays, cguVersion } = {}) {
        const corps = { nom, pays };
        if (cguVersion !== undefined && cguVersion !== null && cguVersion !== '') {
          corps.cguAcceptees = true;
          corps.cguVersion = cguVersion;
        }
        return (await requete('POST', '/organisations', { corps })).corps;
      },
    },
    projets,
    reglages,
    numero: {
      async suivant(annee) {
        return (await requete('POST', '/numero', { corps: { annee } })).corps;
      },
    },
    fichiers: {
      televerser,
      async url(id) {
        const r = await requete('GET', '/fichiers/' + enc(id));
        return estRecord(r.corps) ? r.corps.url : undefined;
      },
    },
    equipe: {
      async lister() {
        return (await requete('GET', '/equipe')).corps;
      },
      async inviter({ email, nom, role } = {}) {
        return (await requete('POST', '/equipe/invitations', { corps: { email, nom, role } })).corps;
      },
      async retirer(userId) {
        await requete('DELETE', '/equipe/' + enc(userId));
      },
    },
    async sante() {
      return (await requete('GET', '/sante', { sansJeton: true })).corps;
    },
    surChangement() {
      return () => {};
    },
    async synchroniser() {},
  };
}
