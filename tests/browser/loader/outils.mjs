// Helpers of the loader's browser tests: a page served by the local service
// with its configuration pointing at that service, the editor double in
// place of app.js, and accounts made through the provider's JSON API.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { requeteCognito } from '../../support/service-local.mjs';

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

// Opens the page and collects console errors and uncaught exceptions.
export async function ouvrirPage(contexte, service) {
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') erreurs.push(m.text()); });
  page.erreurs = erreurs;
  // The last answers of the service, to tell what a stuck wait was waiting for.
  const reseau = [];
  page.on('response', (r) => {
    const u = new URL(r.url());
    if (u.origin !== new URL(service.apiUrl).origin || !u.pathname.startsWith(new URL(service.apiUrl).pathname)) return;
    reseau.push(`${r.request().method()} ${u.pathname} ${r.status()}`);
    if (reseau.length > 20) reseau.shift();
  });
  page.on('requestfailed', (r) => {
    reseau.push(`${r.method()} ${new URL(r.url()).pathname} échec : ${r.failure()?.errorText}`);
    if (reseau.length > 20) reseau.shift();
  });
  page.reseau = reseau;
  await page.goto(service.url);
  return page;
}

// Waits until the status line matches `motif`; when it does not within the
// time, the error tells what the page shows instead: the status line, any
// open dialog box, the last answers of the service and the page's errors.
export async function attendreStatut(page, motif, timeout = 60000) {
  try {
    await page.waitForFunction((m) => new RegExp(m).test(document.getElementById('saveMsg').textContent),
      motif.source, { timeout });
  } catch (e) {
    const vu = await page.evaluate(() => ({
      statut: document.getElementById('saveMsg')?.textContent,
      boites: [...document.querySelectorAll('[role=dialog], [role=alertdialog], .overlay, [id$=Overlay]')]
        .filter((b) => b.offsetParent !== null).map((b) => b.textContent.replace(/\s+/g, ' ').trim().slice(0, 300)),
    })).catch(() => null);
    throw new Error(`statut attendu ${motif} : ${e.message}\nvu : ${JSON.stringify(vu)}\nservice : ${page.reseau?.join(' | ')}` +
      `\nerreurs : ${JSON.stringify(page.erreurs)}`);
  }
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

// A colleague invited by `admin` who has chosen their own password.
export async function inviterCollegue(service, admin, { email, nom, role = 'membre' }) {
  const r = await api(service, admin.jetons, 'POST', '/equipe/invitations', { email, nom, role });
  if (r.status >= 300) throw new Error('invitation : ' + r.status + ' ' + JSON.stringify(r.corps));
  const messages = await service.lireCourrier(email);
  return messages[messages.length - 1].motDePasseTemporaire;
}

// The invited colleague takes up the invitation through the page once: signs
// in with the temporary password, chooses `motDePasse` on the welcome screen
// and waits for `attente` (what the page shows once signed in). `options`
// are those of nouveauContexte.
export async function accepterInvitation(navigateur, service, { email, temporaire, motDePasse, attente, options = {} }) {
  const c = await nouveauContexte(navigateur, service, options);
  const p = await ouvrirPage(c, service);
  await p.fill('input[name=email]', email);
  await p.fill('input[name=motDePasse]', temporaire);
  await p.click('button[type=submit]');
  await p.waitForSelector('text=Bienvenue');
  await p.fill('input[name=motDePasse]', motDePasse);
  await p.fill('input[name=confirmation]', motDePasse);
  await p.click('button[type=submit]');
  await p.waitForSelector(attente);
  await c.close();
}

// A quote document as the editor writes it, enough for the list and the loader.
export function documentDevis({ numero = '', client = '', objet = '', date = '2024-05-01', statut = 'brouillon', lignes = [] } = {}) {
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: numero, dateDevis: date,
    statut, clientNom: client, objet,
    sections: [{ id: 's1', numero: 1, titre: 'Gros œuvre', tvaRate: '', tvaMotif: '', blocId: '', lignes }],
  };
}

export async function ecrireDevis(service, jetons, id, doc) {
  const r = await api(service, jetons, 'PUT', '/projets/' + id, doc, { 'If-None-Match': '*' });
  if (r.status >= 300) throw new Error('écriture : ' + r.status + ' ' + JSON.stringify(r.corps));
  return r;
}

export const attendre = (ms) => new Promise((r) => setTimeout(r, ms));
