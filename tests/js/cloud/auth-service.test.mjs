// Sign-in against the local identity provider: sign-up, confirmation,
// sign-in, refresh on expiry, refused and unreachable refresh, sign-out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerService } from '../../support/service-local.mjs';
import { creerAuth, creerStockageMemoire, CLE_JETONS, MESSAGES } from '../../../src/cloud/auth.js';
import { ErreurAuth } from '../../../src/cloud/erreurs.js';
import { espion, MDP, compte } from '../../support/cloud-service.mjs';

let service;
before(async () => { service = await demarrerService(); });
after(async () => { await service?.arreter(); });

const b64url = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
const jetonExpirantDans = (s) => `${b64url({ alg: 'none' })}.${b64url({ sub: 'x', exp: Math.floor(Date.now() / 1000) + s })}.sig`;
const record = (storage) => JSON.parse(storage.getItem(CLE_JETONS));

test('e-mail saisi avec blancs et majuscules : envoyé et gardé nettoyé, en minuscules', async () => {
  const e = espion();
  const storage = creerStockageMemoire();
  const auth = creerAuth({ config: service.config, storage, fetch: e.fetch });
  const saisi = '  Zoé.Martin@Exemple.FR ';
  assert.deepEqual(await auth.inscrire({ email: saisi, motDePasse: MDP, nom: '  Zoé Martin ' }),
    { ok: true, confirmationRequise: true });
  const inscription = JSON.parse(e.appels[0].corps);
  assert.equal(inscription.Username, 'zoé.martin@exemple.fr');
  assert.deepEqual(inscription.UserAttributes, [{ Name: 'email', Value: 'zoé.martin@exemple.fr' }, { Name: 'name', Value: 'Zoé Martin' }]);
  await assert.rejects(auth.connecter({ email: saisi, motDePasse: MDP }),
    { name: 'ErreurAuth', code: 'UserNotConfirmedException', message: MESSAGES.UserNotConfirmedException });
  await assert.rejects(auth.confirmer({ email: saisi, code: '000000x' }), { code: 'CodeMismatchException', message: 'Code incorrect.' });
  const code = await service.dernierCode('zoé.martin@exemple.fr');
  assert.deepEqual(await auth.confirmer({ email: saisi, code: ` ${code} ` }), { ok: true });
  await assert.rejects(auth.connecter({ email: saisi, motDePasse: MDP + 'x' }),
    { code: 'NotAuthorizedException', message: 'E-mail ou mot de passe incorrect.' });
  assert.deepEqual(await auth.connecter({ email: saisi, motDePasse: MDP }), { ok: true });
  assert.equal(JSON.parse(e.appels.at(-1).corps).AuthParameters.USERNAME, 'zoé.martin@exemple.fr');
  const r = record(storage);
  assert.equal(r.email, 'zoé.martin@exemple.fr');
  assert.ok(r.idToken && r.accessToken && r.refreshToken);
  const u = auth.utilisateurCourant();
  assert.equal(u.email, 'zoé.martin@exemple.fr');
  assert.equal(u.nom, 'Zoé Martin');
  assert.equal(u.orgId, null);
  assert.equal(await auth.jetonId(), r.idToken);
  await assert.rejects(auth.inscrire({ email: 'ZOÉ.martin@exemple.fr', motDePasse: MDP, nom: '' }),
    { code: 'UsernameExistsException', message: 'Un compte existe déjà avec cette adresse e-mail.' });
});

test('jeton à 100 s de l\'expiration utilisé tel quel, à 50 s rafraîchi d\'abord ; le jeton de rafraîchissement est gardé', async () => {
  const e = espion();
  const { auth, storage } = await compte(service, { email: 'expiration@exemple.fr', fetch: e.fetch });
  const avant = record(storage);
  const cent = jetonExpirantDans(100);
  storage.setItem(CLE_JETONS, JSON.stringify({ ...avant, idToken: cent }));
  e.vider();
  assert.equal(await auth.jetonId(), cent);
  assert.equal(e.appels.length, 0);
  storage.setItem(CLE_JETONS, JSON.stringify({ ...avant, idToken: jetonExpirantDans(50) }));
  const neuf = await auth.jetonId();
  assert.equal(e.appels.length, 1);
  const appel = JSON.parse(e.appels[0].corps);
  assert.equal(appel.AuthFlow, 'REFRESH_TOKEN_AUTH');
  assert.deepEqual(appel.AuthParameters, { REFRESH_TOKEN: avant.refreshToken });
  const apres = record(storage);
  assert.equal(apres.idToken, neuf);
  assert.notEqual(neuf, avant.idToken);
  assert.equal(apres.refreshToken, avant.refreshToken);
  assert.equal(apres.email, 'expiration@exemple.fr');
});

test('rafraîchissement refusé : record effacé, « non_connecte » ; fournisseur injoignable : record gardé', async () => {
  const { auth, storage } = await compte(service, { email: 'refus@exemple.fr' });
  const bon = record(storage);
  storage.setItem(CLE_JETONS, JSON.stringify({ ...bon, idToken: jetonExpirantDans(10), refreshToken: 'jeton-inconnu' }));
  await assert.rejects(auth.jetonId(), (err) => err instanceof ErreurAuth && err.code === 'non_connecte' &&
    err.message === 'Vous n\'êtes pas connecté.' && err.cause instanceof ErreurAuth);
  assert.equal(storage.getItem(CLE_JETONS), null);
  assert.equal(auth.utilisateurCourant(), null);

  const injoignable = creerAuth({ config: { ...service.config, cognito: { ...service.config.cognito, endpoint: 'http://127.0.0.1:9/' } }, storage });
  storage.setItem(CLE_JETONS, JSON.stringify({ ...bon, idToken: jetonExpirantDans(10) }));
  await assert.rejects(injoignable.jetonId(), { name: 'ErreurAuth', code: 'NetworkError', message: MESSAGES.NetworkError });
  assert.equal(record(storage).refreshToken, bon.refreshToken);
  // signing out offline still deletes the tokens, without reporting the failed revocation
  await injoignable.deconnecter();
  assert.equal(storage.getItem(CLE_JETONS), null);
});

test('déconnexion : jetons effacés et jeton de rafraîchissement révoqué', async () => {
  const { auth, storage } = await compte(service, { email: 'sortie@exemple.fr' });
  const avant = record(storage);
  await auth.deconnecter();
  assert.equal(storage.getItem(CLE_JETONS), null);
  await assert.rejects(auth.jetonId(), { code: 'non_connecte' });
  storage.setItem(CLE_JETONS, JSON.stringify(avant));
  await assert.rejects(auth.rafraichir(), { code: 'non_connecte' });
  assert.equal(storage.getItem(CLE_JETONS), null);
});

test('mot de passe oublié puis nouveau mot de passe', async () => {
  const { auth } = await compte(service, { email: 'oubli@exemple.fr' });
  assert.deepEqual(await auth.motDePasseOublie({ email: 'Oubli@exemple.fr' }), { ok: true, codeEnvoye: true });
  const code = await service.dernierCode('oubli@exemple.fr');
  await assert.rejects(auth.nouveauMotDePasse({ email: 'oubli@exemple.fr', code, motDePasse: 'Nouveau-mdp-2025 ' }),
    { code: 'InvalidPasswordException', message: 'Le mot de passe ne doit pas commencer ni se terminer par une espace.' });
  assert.deepEqual(await auth.nouveauMotDePasse({ email: 'oubli@exemple.fr', code, motDePasse: 'Nouveau-mdp-2025' }), { ok: true });
  await assert.rejects(auth.connecter({ email: 'oubli@exemple.fr', motDePasse: MDP }), { code: 'NotAuthorizedException' });
  assert.deepEqual(await auth.connecter({ email: 'oubli@exemple.fr', motDePasse: 'Nouveau-mdp-2025' }), { ok: true });
});

test('membre invité : mot de passe temporaire, nouveau mot de passe, jeton avec la société', async () => {
  const admin = await compte(service, { email: 'patron@exemple.fr', societe: 'BTP Test' });
  await admin.stockage.equipe.inviter({ email: 'Invite@Exemple.fr', nom: 'Inès', role: 'membre' });
  const courrier = await service.lireCourrier('invite@exemple.fr');
  const temporaire = courrier.at(-1).motDePasseTemporaire;
  assert.ok(temporaire);
  const storage = creerStockageMemoire();
  const auth = creerAuth({ config: service.config, storage });
  const r = await auth.connecter({ email: ' invite@exemple.fr', motDePasse: temporaire });
  assert.equal(r.nouveauMotDePasseRequis, true);
  assert.equal(typeof r.attributs, 'object');
  assert.equal(auth.utilisateurCourant(), null);
  await assert.rejects(auth.terminerMotDePasseTemporaire({ nouveauMotDePasse: 'court' }), { code: 'InvalidPasswordException' });
  assert.deepEqual(await auth.terminerMotDePasseTemporaire({ nouveauMotDePasse: 'Invite-Mdp-2025', nom: ' Inès Dupont ' }), { ok: true });
  const u = auth.utilisateurCourant();
  assert.equal(u.email, 'invite@exemple.fr');
  assert.equal(u.orgId, admin.auth.identifiantOrg());
  assert.ok(u.orgId);
  await assert.rejects(auth.terminerMotDePasseTemporaire({ nouveauMotDePasse: 'Invite-Mdp-2025' }), { code: 'defi_absent' });
});
