// QUILVOR — sign-in against the identity provider's JSON API (Amazon
// Cognito user pool, or the local stand-in named by `cognito.endpoint`).
//
// The tokens live in the web view's local storage under one key; the ID
// token is the credential that the company service receives.
import { ErreurAuth, estRecord } from './erreurs.js';

export const CLE_JETONS = 'quilvor_auth_cognito_v1';
const REGION_PAR_DEFAUT = 'eu-west-3';
const MARGE_EXPIRATION_S = 60;

export const REGLE_MOT_DE_PASSE =
  '12 caractères minimum, avec au moins une majuscule, une minuscule et un chiffre.';

export const MESSAGES = Object.freeze({
  non_connecte: "Vous n'êtes pas connecté.",
  UserNotConfirmedException: 'Votre adresse e-mail n\'est pas encore confirmée : saisissez le code reçu par e-mail.',
  NotAuthorizedException: 'E-mail ou mot de passe incorrect.',
  UserNotFoundException: 'E-mail ou mot de passe incorrect.',
  UsernameExistsException: 'Un compte existe déjà avec cette adresse e-mail.',
  InvalidPasswordException: 'Mot de passe trop faible : ' + REGLE_MOT_DE_PASSE,
  InvalidParameterException: 'Saisie invalide : vérifiez l\'adresse e-mail et le mot de passe.',
  CodeMismatchException: 'Code incorrect.',
  ExpiredCodeException: 'Code expiré : demandez-en un nouveau.',
  LimitExceededException: 'Trop de tentatives : réessayez dans quelques minutes.',
  PasswordResetRequiredException: 'Vous devez réinitialiser votre mot de passe (« Mot de passe oublié ? »).',
  TooManyRequestsException: 'Trop de demandes : réessayez dans quelques minutes.',
  NetworkError: 'Connexion impossible : vérifiez votre accès à internet.',
});

function message(code) {
  return Object.prototype.hasOwnProperty.call(MESSAGES, code) ? MESSAGES[code] : null;
}

// Null when the password satisfies the rule, else the first failing check.
export function problemeMotDePasse(mdp) {
  const m = mdp === undefined || mdp === null ? '' : String(mdp);
  if (m.length < 12) {
    return 'Mot de passe trop court (' + m.length + ' caractère' + (m.length > 1 ? 's' : '') + ') : ' +
      REGLE_MOT_DE_PASSE;
  }
  if (!/[A-Z]/.test(m)) return 'Ajoutez au moins une lettre majuscule (A à Z) au mot de passe.';
  if (!/[a-z]/.test(m)) return 'Ajoutez au moins une lettre minuscule (a à z) au mot de passe.';
  if (!/[0-9]/.test(m)) return 'Ajoutez au moins un chiffre au mot de passe.';
  if (/^\s|\s$/u.test(m)) return 'Le mot de passe ne doit pas commencer ni se terminer par une espace.';
  return null;
}

function verifierMotDePasse(mdp) {
  const p = problemeMotDePasse(mdp);
  if (p !== null) throw new ErreurAuth('InvalidPasswordException', p);
}

export function normaliserEmail(email) {
  return String(email ?? '').trim().toLowerCase();
}

// Keeps everything in memory where the page has no local storage.
export function creerStockageMemoire() {
  const m = new Map();
  return {
    getItem: (k) => (m.has(String(k)) ? m.get(String(k)) : null),
    setItem: (k, v) => { m.set(String(k), String(v)); },
    removeItem: (k) => { m.delete(String(k)); },
    clear: () => { m.clear(); },
  };
}

function stockageParDefaut() {
  try {
    const ls = globalThis.localStorage;
    if (ls && typeof ls.getItem === 'function') return ls;
  } catch { /* storage refused by the browser: fall back to memory */ }
  return creerStockageMemoire();
}

function analyserJson(texte) {
  try {
    return JSON.parse(texte);
  } catch {
    return undefined;
  }
}

// Payload of a JWT: base64url (padded or not) UTF-8 JSON; null when unreadable.
export function lireChargeJeton(jeton) {
  if (typeof jeton !== 'string') return null;
  const parties = jeton.split('.');
  if (parties.length < 2 || parties[1] === '') return null;
  try {
    let b64 = parties[1].replace(/-/g, '+').replace(/_/g, '/').replace(/=+$/, '');
    if (b64.length % 4 === 1 || /[^A-Za-z0-9+/]/.test(b64)) return null;
    b64 += '='.repeat((4 - (b64.length % 4)) % 4);
    const bin = globalThis.atob(b64);
    const octets = Uint8Array.from(bin, (c) => c.charCodeAt(0));
    const charge = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(octets));
    return estRecord(charge) ? charge : null;
  } catch {
    return null;
  }
}

export function jetonExpire(jeton, maintenantMs = Date.now()) {
  const charge = lireChargeJeton(jeton);
  if (!charge || typeof charge.exp !== 'number' || !Number.isFinite(charge.exp)) return true;
  return (charge.exp - MARGE_EXPIRATION_S) * 1000 <= maintenantMs;
}

// Answers of the identity provider that say nothing about the session
// itself: it failed, or asks to come back later.
const INDISPONIBLE = new Set(['InternalErrorException', 'TooManyRequestsException', 'LimitExceededException',
  'ServiceUnavailableException']);

// True when a refresh's failure is the provider refusing the session (the
// refresh token revoked, expired, its user gone): only then is the user
// signed out.
export function refusDeSession(e) {
  if (!(e instanceof ErreurAuth)) return true;
  if (e.code === 'NetworkError') return false;
  if (INDISPONIBLE.has(e.code)) return false;
  return !(Number.isInteger(e.status) && e.status >= 500);
}

function codeDepuisType(type) {
  let t = String(type);
  const deuxPoints = t.indexOf(':');
  if (deuxPoints >= 0) t = t.slice(0, deuxPoints);
  return t.slice(t.lastIndexOf('#') + 1);
}

// options: config, storage; for tests also fetch and maintenant (ms clock).
export function creerAuth({ config, storage, fetch: fetchDonne, maintenant } = {}) {
  const cognito = (config && config.cognito) || {};
  const region = cognito.region || REGION_PAR_DEFAUT;
  const endpoint = cognito.endpoint || `https://cognito-idp.${region}.amazonaws.com/`;
  const magasin = storage || stockageParDefaut();
  const horloge = typeof maintenant === 'function' ? maintenant : () => Date.now();
  let defi = null; // {session, email} while a new password is required

  async function appeler(action, membres) {
    const transport = fetchDonne || globalThis.fetch;
    let reponse;
    try {
      reponse = await transport(endpoint, {
        method: 'POST',
        headers: {
          'Content-Type': 'application/x-amz-json-1.1',
          'X-Amz-Target': 'AWSCognitoIdentityProviderService.' + action,
        },
        body: JSON.stringify({ ClientId: cognito.clientId, ...membres }),
        cache: 'no-store',
      });
    } catch (e) {
      throw new ErreurAuth('NetworkError', MESSAGES.NetworkError, e);
    }
    let texte = '';
    try {
      texte = await reponse.text();
    } catch (e) {
      throw new ErreurAuth('NetworkError', MESSAGES.NetworkError, e);
    }
    const lu = texte ? analyserJson(texte) : undefined;
    const corps = estRecord(lu) ? lu : {};
    if (!reponse.ok) {
      let type = typeof corps.__type === 'string' && corps.__type ? corps.__type : null;
      if (type === null) type = reponse.headers.get('x-amzn-ErrorType') || 'auth';
      const code = codeDepuisType(type) || 'auth';
      const msg = message(code) ?? (typeof corps.message === 'string' && corps.message ? corps.message : null);
      const erreur = new ErreurAuth(code, msg, corps);
      erreur.status = reponse.status;
      throw erreur;
    }
    return corps;
  }

  function lireRecord() {
    let texte = null;
    try {
      texte = magasin.getItem(CLE_JETONS);
    } catch {
      return null;
    }
    if (typeof texte !== 'string') return null;
    const r = analyserJson(texte);
    return estRecord(r) ? r : null;
  }

  function effacerRecord() {
    try {
      magasin.removeItem(CLE_JETONS);
    } catch { /* nothing more to delete */ }
  }

  function garderResultat(resultat, email) {
    const actuel = lireRecord() || {};
    const r = resultat || {};
    const record = {
      email: email ? normaliserEmail(email) : (actuel.email ?? null),
      idToken: r.IdToken,
      accessToken: r.AccessToken,
      refreshToken: r.RefreshToken || actuel.refreshToken || null,
    };
    magasin.setItem(CLE_JETONS, JSON.stringify(record));
  }

  function exigerResultat(rep) {
    const r = rep && rep.AuthenticationResult;
    if (!estRecord(r) || typeof r.IdToken !== 'string' || !r.IdToken) {
      throw new ErreurAuth('DefiNonPrisEnCharge', 'La connexion n\'a pas abouti : réessayez.', rep);
    }
    return r;
  }

  async function connecter({ email, motDePasse } = {}) {
    const e = normaliserEmail(email);
    const rep = await appeler('InitiateAuth', {
      AuthFlow: 'USER_PASSWORD_AUTH',
      AuthParameters: { USERNAME: e, PASSWORD: motDePasse ?? '' },
    });
    if (rep.ChallengeName) {
      if (rep.ChallengeName === 'NEW_PASSWORD_REQUIRED') {
        const params = estRecord(rep.ChallengeParameters) ? rep.ChallengeParameters : {};
        const lus = typeof params.userAttributes === 'string' ? analyserJson(params.userAttributes) : undefined;
        const attributs = estRecord(lus) ? lus : {};
        defi = { session: rep.Session, email: e };
        return { nouveauMotDePasseRequis: true, attributs };
      }
      throw new ErreurAuth('DefiNonPrisEnCharge',
        'Ce compte demande une étape de connexion non prise en charge (' + rep.ChallengeName + ').', rep);
    }
    defi = null;
    garderResultat(exigerResultat(rep), e);
    return { ok: true };
  }

  async function terminerMotDePasseTemporaire({ nouveauMotDePasse, nom } = {}) {
    if (!defi) throw new ErreurAuth('defi_absent', 'Connectez-vous d\'abord avec le mot de passe temporaire.');
    verifierMotDePasse(nouveauMotDePasse);
    const { session, email } = defi;
    const reponses = { USERNAME: email, NEW_PASSWORD: nouveauMotDePasse };
    const n = nom === undefined || nom === null ? '' : String(nom).trim();
    if (n) reponses['userAttributes.name'] = n;
    const rep = await appeler('RespondToAuthChallenge', {
      ChallengeName: 'NEW_PASSWORD_REQUIRED',
      Session: session,
      ChallengeResponses: reponses,
    });
    garderResultat(exigerResultat(rep), email);
    defi = null;
    return { ok: true };
  }

  async function inscrire({ email, motDePasse, nom } = {}) {
    verifierMotDePasse(motDePasse);
    const e = normaliserEmail(email);
    const rep = await appeler('SignUp', {
      Username: e,
      Password: motDePasse,
      UserAttributes: [
        { Name: 'email', Value: e },
        { Name: 'name', Value: nom === undefined || nom === null ? '' : String(nom).trim() },
      ],
    });
    return { ok: true, confirmationRequise: rep.UserConfirmed !== true };
  }

  async function confirmer({ email, code } = {}) {
    await appeler('ConfirmSignUp', {
      Username: normaliserEmail(email),
      ConfirmationCode: String(code ?? '').trim(),
    });
    return { ok: true };
  }

  async function renvoyerCode({ email } = {}) {
    await appeler('ResendConfirmationCode', { Username: normaliserEmail(email) });
    return { ok: true };
  }

  async function motDePasseOublie({ email } = {}) {
    await appeler('ForgotPassword', { Username: normaliserEmail(email) });
    return { ok: true, codeEnvoye: true };
  }

  async function nouveauMotDePasse({ email, code, motDePasse } = {}) {
    verifierMotDePasse(motDePasse);
    await appeler('ConfirmForgotPassword', {
      Username: normaliserEmail(email),
      ConfirmationCode: String(code ?? '').trim(),
      Password: motDePasse,
    });
    return { ok: true };
  }

  async function rafraichir() {
    const rec = lireRecord();
    if (!rec || !rec.refreshToken) {
      effacerRecord();
      throw new ErreurAuth('non_connecte', MESSAGES.non_connecte);
    }
    let rep;
    try {
      rep = await appeler('InitiateAuth', {
        AuthFlow: 'REFRESH_TOKEN_AUTH',
        AuthParameters: { REFRESH_TOKEN: rec.refreshToken },
      });
    } catch (e) {
      // No answer, or an answer that is no verdict on the session (the
      // provider failing or throttling): the session holds, the tokens stay.
      if (e instanceof ErreurAuth && e.code === 'NetworkError') throw e;
      if (!refusDeSession(e)) throw new ErreurAuth('NetworkError', MESSAGES.NetworkError, e);
      // Forget the refused tokens, but never those of another user signed in meanwhile.
      const actuel = lireRecord();
      if (!actuel || actuel.email === rec.email) effacerRecord();
      throw new ErreurAuth('non_connecte', MESSAGES.non_connecte, e);
    }
    const resultat = exigerResultat(rep);
    // Signed out (or signed in as someone else) while the refresh was under way:
    // the answer must not bring the old session back.
    const apres = lireRecord();
    if (!apres || apres.email !== rec.email) {
      throw new ErreurAuth('non_connecte', MESSAGES.non_connecte);
    }
    garderResultat(resultat, rec.email);
    return resultat.IdToken;
  }

  async function jetonId() {
    const rec = lireRecord();
    if (!rec || !rec.idToken) throw new ErreurAuth('non_connecte', MESSAGES.non_connecte);
    if (jetonExpire(rec.idToken, horloge())) return rafraichir();
    return rec.idToken;
  }

  async function deconnecter() {
    const rec = lireRecord();
    effacerRecord();
    defi = null;
    if (rec && rec.refreshToken) {
      try {
        await appeler('RevokeToken', { Token: rec.refreshToken });
      } catch { /* already revoked, or offline: the tokens are gone anyway */ }
    }
  }

  function utilisateurCourant() {
    const rec = lireRecord();
    if (!rec || !rec.idToken) return null;
    const c = lireChargeJeton(rec.idToken);
    if (!c) return { sub: null, email: rec.email ?? null, nom: '', orgId: null, role: null };
    return {
      sub: c.sub ?? null,
      email: c.email ?? null,
      nom: c.name ?? '',
      orgId: c['custom:orgId'] ?? null,
      role: c['custom:role'] ?? null,
    };
  }

  function identifiantOrg() {
    const u = utilisateurCourant();
    return (u && u.orgId) || null;
  }

  return {
    mode: 'cognito',
    storage: magasin,
    connecter,
    terminerMotDePasseTemporaire,
    inscrire,
    confirmer,
    renvoyerCode,
    motDePasseOublie,
    nouveauMotDePasse,
    deconnecter,
    jetonId,
    rafraichir,
    utilisateurCourant,
    identifiantOrg,
  };
}
