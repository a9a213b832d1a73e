// The service's protocol as its tests and benchmarks speak it: raw calls
// to the company API and to the identity provider, and ready-made accounts.
import assert from 'node:assert/strict';
import { requeteCognito } from './service-local.mjs';

export const MDP = 'Chantier2025Ok';

export function client(service) {
  async function api(methode, chemin, { jeton, corps, texte, entetes = {} } = {}) {
    const h = { Accept: 'application/json', ...entetes };
    if (jeton) h.Authorization = 'Bearer ' + jeton;
    let body;
    if (texte !== undefined) { body = texte; h['Content-Type'] = 'application/json'; }
    else if (corps !== undefined) { body = JSON.stringify(corps); h['Content-Type'] = 'application/json'; }
    let r;
    try {
      r = await fetch(service.apiUrl + chemin, { method: methode, headers: h, body });
    } catch (e) {
      // fetch says only "fetch failed": the socket's own error says why.
      throw new Error(`${methode} ${chemin} : ${e.message} (${e.cause?.code ?? ''} ${e.cause?.message ?? e.cause ?? ''})`, { cause: e });
    }
    const brut = await r.text();
    let json = null;
    try { json = brut ? JSON.parse(brut) : null; } catch { json = brut; }
    return { status: r.status, corps: json, etag: r.headers.get('etag'), entetes: r.headers };
  }

  async function cognito(action, corps) {
    const r = await requeteCognito(service, action, corps);
    const json = JSON.parse((await r.text()) || '{}');
    return { status: r.status, corps: json, type: r.headers.get('x-amzn-errortype') };
  }

  // Signs up, confirms with the code of the mail sink and signs in.
  async function compte(email, nom = 'Utilisateur') {
    let r = await cognito('SignUp', {
      Username: email, Password: MDP,
      UserAttributes: [{ Name: 'email', Value: email }, { Name: 'name', Value: nom }],
    });
    assert.equal(r.status, 200, JSON.stringify(r.corps));
    r = await cognito('ConfirmSignUp', { Username: email, ConfirmationCode: await service.dernierCode(email) });
    assert.equal(r.status, 200, JSON.stringify(r.corps));
    return connecter(email);
  }

  async function connecter(email, mdp = MDP) {
    const r = await cognito('InitiateAuth', {
      AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: mdp },
    });
    assert.equal(r.status, 200, JSON.stringify(r.corps));
    return { email, ...r.corps.AuthenticationResult };
  }

  async function rafraichir(j) {
    const r = await cognito('InitiateAuth', {
      AuthFlow: 'REFRESH_TOKEN_AUTH', AuthParameters: { REFRESH_TOKEN: j.RefreshToken },
    });
    if (r.status === 200) j.IdToken = r.corps.AuthenticationResult.IdToken;
    return r;
  }

  // An administrator with a company; the token is refreshed so that it
  // names the company.
  async function societe(email, nomSociete = 'BTP Test', pays = 'FR') {
    const j = await compte(email, 'Admin ' + nomSociete);
    const r = await api('POST', '/organisations', {
      jeton: j.IdToken, corps: { nom: nomSociete, pays, cguAcceptees: true, cguVersion: '1.0' },
    });
    assert.equal(r.status, 201, JSON.stringify(r.corps));
    assert.equal((await rafraichir(j)).status, 200);
    j.orgId = r.corps.id;
    return j;
  }

  // Invites a colleague and lets them choose their password.
  async function collegue(admin, email, role = 'membre', nom = 'Collègue') {
    const r = await api('POST', '/equipe/invitations', { jeton: admin.IdToken, corps: { email, nom, role } });
    assert.equal(r.status, 201, JSON.stringify(r.corps));
    const temporaire = (await service.lireCourrier(email)).at(-1).motDePasseTemporaire;
    const defi = await cognito('InitiateAuth', {
      AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: temporaire },
    });
    assert.equal(defi.corps.ChallengeName, 'NEW_PASSWORD_REQUIRED');
    const fin = await cognito('RespondToAuthChallenge', {
      ChallengeName: 'NEW_PASSWORD_REQUIRED', Session: defi.corps.Session,
      ChallengeResponses: { USERNAME: email, NEW_PASSWORD: MDP },
    });
    assert.equal(fin.status, 200, JSON.stringify(fin.corps));
    return { email, userId: r.corps.userId, ...fin.corps.AuthenticationResult };
  }

  return { api, cognito, compte, connecter, rafraichir, societe, collegue };
}

export function charge(jeton) {
  return JSON.parse(Buffer.from(jeton.split('.')[1], 'base64url').toString('utf8'));
}

// A stored quote document with its list summary.
export function devis({ numero = 'BROUILLON', objet = 'Villa', client = 'DUPONT', lignes = 1, resume = true } = {}) {
  const d = {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: numero,
    dateDevis: '2025-03-14', statut: 'brouillon', clientNom: client, objet,
    sections: [{
      id: 's1', numero: 1, titre: 'Maçonnerie', tvaRate: '', tvaMotif: '', blocId: '',
      lignes: Array.from({ length: lignes }, (_, i) => ({
        id: 'l' + i, designation: 'Ligne ' + i + ' — béton « C25 »', unite: 'm3', quantite: '2', pu: '100.02',
      })),
    }],
    tvaRate: '10',
  };
  if (resume) d.resume = { totalHT: 200.04 * lignes, montantTVA: 20, totalTTC: 200.04 * lignes + 20, lignes };
  return d;
}
