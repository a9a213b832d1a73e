// Accounts and pages on the local service, as the browser tests and the
// benchmarks make them: accounts made through the provider's JSON API (a
// company when asked), calls to the company API with a user's tokens,
// quotes written there, and a browser context on the service's page with
// its configuration pointing at that service (the editor double in place
// of app.js unless asked otherwise).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { requeteCognito } from './service-local.mjs';

const ici = path.dirname(fileURLToPath(import.meta.url));
export const FAUX_APP = fs.readFileSync(path.join(ici, 'faux-app.js'), 'utf8');
export const CLE_JETONS = 'quilvor_auth_cognito_v1';
export const MOT_DE_PASSE = 'Chantier-2024-ok';

// A browser context on the service's page. Options: fauxApp (default true):
// app.js is the editor double; jetons: a signed-in user's token record.
export async function nouveauContexte(navigateur, service, { fauxApp = true, jetons = null, viewport } = {}) {
  const contexte = await navigateur.newContext(viewport ? { viewport } : {});
  const config = `window.QUILVOR_CONFIG = ${JSON.stringify(service.config)};\n`;
  await contexte.route(/\/config\.js$/, (r) => r.fulfill({ contentType: 'text/javascript', body: config }));
  if (fauxApp) {
    await contexte.route(/\/app\.js$/, (r) => r.fulfill({ contentType: 'text/javascript', body: FAUX_APP }));
  }
  if (jetons) {
    await contexte.addInitScript(([cle, valeur]) => {
      if (!sessionStorage.getItem('__jetonsPoses')) {
        localStorage.setItem(cle, valeur);
        sessionStorage.setItem('__jetonsPoses', '1');
      }
    }, [CLE_JETONS, JSON.stringify(jetons)]);
  }
  return contexte;
}

async function cognito(service, action, corps) {
  const r = await requeteCognito(service, action, corps);
  const texte = await r.text();
  const json = texte ? JSON.parse(texte) : {};
  if (!r.ok) throw new Error(`${action} : ${r.status} ${texte}`);
  return json;
}

export async function seConnecter(service, email, motDePasse = MOT_DE_PASSE) {
  const r = await cognito(service, 'InitiateAuth', {
    AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: motDePasse },
  });
  const a = r.AuthenticationResult;
  return { email, idToken: a.IdToken, accessToken: a.AccessToken, refreshToken: a.RefreshToken || null };
}

export async function api(service, jetons, methode, chemin, corps, entetes = {}) {
  const r = await fetch(service.apiUrl + chemin, {
    method: methode,
    headers: {
      Authorization: 'Bearer ' + jetons.idToken,
      ...(corps !== undefined ? { 'Content-Type': 'application/json' } : {}),
      ...entetes,
    },
    body: corps !== undefined ? JSON.stringify(corps) : undefined,
  });
  const texte = await r.text();
  let json = null;
  try { json = texte ? JSON.parse(texte) : null; } catch { json = texte; }
  return { status: r.status, corps: json, etag: r.headers.get('etag') };
}

// A confirmed user; with `societe`, the company created and the tokens
// refreshed so that they carry it.
export async function creerCompte(service, { email, nom = 'Utilisateur', societe = null, pays = 'FR', motDePasse = MOT_DE_PASSE } = {}) {
  await cognito(service, 'SignUp', {
    Username: email, Password: motDePasse,
    UserAttributes: [{ Name: 'email', Value: email }, { Name: 'name', Value: nom }],
  });
  const code = await service.dernierCode(email);
  await cognito(service, 'ConfirmSignUp', { Username: email, ConfirmationCode: code });
  let jetons = await seConnecter(service, email, motDePasse);
  if (societe) {
    const r = await api(service, jetons, 'POST', '/organisations', { nom: societe, pays, cguAcceptees: true, cguVersion: '1.0' });
    if (r.status >= 300) throw new Error('organisation : ' + r.status + ' ' + JSON.stringify(r.corps));
    jetons = await seConnecter(service, email, motDePasse);
  }
  return { email, nom, motDePasse, jetons };
}

export async function ecrireDevis(service, jetons, id, doc) {
  const r = await api(service, jetons, 'PUT', '/projets/' + id, doc, { 'If-None-Match': '*' });
  if (r.status >= 300) throw new Error('écriture : ' + r.status + ' ' + JSON.stringify(r.corps));
  return r;
}

