// QUILVOR — error classes shared by the sign-in, the online storage adapter,
// the settings store and the offline desktop cache.
//
// Callers branch on the class (then on `status` or `code`), never on the
// message, which is only shown to the user. This module imports nothing.

// An empty text counts as no text.
function texteOuNul(v) {
  if (v === undefined || v === null) return null;
  const t = typeof v === 'string' ? v : (typeof v === 'number' || typeof v === 'boolean' ? String(v) : null);
  return t === null || t === '' ? null : t;
}

// A plain record: an object that is not a list (null is none).
export function estRecord(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// The company service answered with a failure status.
export class ErreurApi extends Error {
  constructor(status, code, message, details) {
    const st = Number.isInteger(status) ? status : (Number.parseInt(status, 10) || 0);
    const c = texteOuNul(code);
    const m = texteOuNul(message);
    super(m !== null ? m : 'Erreur ' + st + (c !== null ? ' (' + c + ')' : ''));
    this.name = 'ErreurApi';
    this.status = st;
    this.code = c;
    this.details = details === undefined || details === null ? null : details;
  }
}

// A conditional write met a newer version on the server (412).
export class ErreurConflit extends ErreurApi {
  constructor(message, details) {
    super(412, 'conflict',
      texteOuNul(message) ?? 'Ce devis a été modifié par un autre utilisateur entre-temps.', details);
    this.name = 'ErreurConflit';
    const v = estRecord(details) ? details.version : undefined;
    this.version = v === undefined ? null : v;
  }
}

// The quote's edit lock is held by another user (423).
export class ErreurVerrou extends ErreurApi {
  constructor(message, details) {
    const d = estRecord(details) ? details : {};
    const par = estRecord(d.par) ? d.par : (d.par === undefined ? null : d.par);
    const nom = estRecord(par) ? texteOuNul(par.nom) : null;
    super(423, 'locked',
      texteOuNul(message) ?? 'Ce devis est en cours d\'édition par ' + (nom ?? 'un autre utilisateur') + '.', details);
    this.name = 'ErreurVerrou';
    this.par = par;
    this.expireLe = d.expireLe === undefined ? null : d.expireLe;
  }
}

// The service could not be reached at all: the only "offline" signal.
export class ErreurReseau extends Error {
  constructor(message, cause) {
    super(texteOuNul(message) ?? 'Connexion au serveur impossible.');
    this.name = 'ErreurReseau';
    this.cause = cause === undefined ? null : cause;
  }
}

// A failure of the sign-in: the provider's exception name or one of our codes.
export class ErreurAuth extends Error {
  constructor(code, message, cause) {
    super(texteOuNul(message) ?? 'Erreur d\'authentification.');
    this.name = 'ErreurAuth';
    this.code = texteOuNul(code) ?? 'auth';
    this.cause = cause === undefined ? null : cause;
  }
}

export const erreurs = Object.freeze({ ErreurApi, ErreurConflit, ErreurVerrou, ErreurReseau, ErreurAuth });

// The error that stands for a failed answer of the company service.
// `corps` is the decoded body (a record, or null without a body).
export function erreurDepuisReponse(status, corps) {
  const rec = estRecord(corps) ? corps : {};
  const details = Object.fromEntries(Object.entries(rec).filter(([k]) => k !== 'code' && k !== 'message'));
  if (status === 412) return new ErreurConflit(rec.message, details);
  if (status === 423) return new ErreurVerrou(rec.message, details);
  return new ErreurApi(status, rec.code, rec.message, details);
}
