// The identity provider's JSON API of the local service, driven by the real
// client package, its tokens checked with a standard JOSE library.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import {
  CognitoIdentityProviderClient, SignUpCommand, ConfirmSignUpCommand, InitiateAuthCommand,
  ResendConfirmationCodeCommand, ForgotPasswordCommand, ConfirmForgotPasswordCommand, RevokeTokenCommand,
} from '@aws-sdk/client-cognito-identity-provider';
import { createRemoteJWKSet, jwtVerify } from 'jose';
import { demarrerService } from '../../support/service-local.mjs';
import { client as clientBrut, MDP } from '../../support/client-service.mjs';

let service, idp, brut;
before(async () => {
  service = await demarrerService({ horloge: true });
  idp = new CognitoIdentityProviderClient({
    region: service.region, endpoint: service.cognitoEndpoint,
    credentials: { accessKeyId: 'local', secretAccessKey: 'local' }, maxAttempts: 1,
    // A connection per request: a kept-alive one could be taken as the
    // service closes it for idleness (5 s) on a loaded machine, and with
    // one attempt the request would fail ("socket hang up").
    requestHandler: { httpAgent: new http.Agent({ keepAlive: false }) },
  });
  brut = clientBrut(service);
});
after(async () => { idp?.destroy(); await service?.arreter(); });

const ClientId = 'quilvorlocalclient00000001';
const code = async (promesse) => { try { await promesse; return 'aucune erreur'; } catch (e) { return e.name; } };

test('inscription, code du courrier, confirmation, connexion, rafraîchissement, révocation', async () => {
  const email = 'Jeanne.Martin@Exemple.FR';
  const inscrit = await idp.send(new SignUpCommand({
    ClientId, Username: `  ${email} `, Password: MDP,
    UserAttributes: [{ Name: 'email', Value: email }, { Name: 'name', Value: 'Jeanne Martin' }],
  }));
  assert.equal(inscrit.UserConfirmed, false);
  assert.equal(inscrit.CodeDeliveryDetails.DeliveryMedium, 'EMAIL');

  // Before confirmation: refused as not confirmed, with the right password only.
  assert.equal(await code(idp.send(new InitiateAuthCommand({
    ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: MDP } }))),
  'UserNotConfirmedException');

  const courrier = await service.lireCourrier('jeanne.martin@exemple.fr');
  assert.equal(courrier.length, 1);
  assert.match(courrier[0].code, /^\d{6}$/);
  const fs = await import('node:fs');
  assert.equal(fs.statSync(courrier[0].fichier).mode & 0o777, 0o600);

  await idp.send(new ConfirmSignUpCommand({ ClientId, Username: email, ConfirmationCode: ` ${courrier[0].code} ` }));

  const connexion = await idp.send(new InitiateAuthCommand({
    ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email.toUpperCase(), PASSWORD: MDP },
  }));
  const r = connexion.AuthenticationResult;
  assert.ok(r.IdToken && r.AccessToken && r.RefreshToken);

  const jwks = createRemoteJWKSet(new URL(`${service.cognitoEndpoint}/${service.userPoolId}/.well-known/jwks.json`));
  const iss = `${service.cognitoEndpoint}/${service.userPoolId}`;
  const { payload, protectedHeader } = await jwtVerify(r.IdToken, jwks, { issuer: iss, audience: ClientId });
  assert.equal(protectedHeader.alg, 'EdDSA');
  assert.equal(payload.token_use, 'id');
  assert.equal(payload.email, 'jeanne.martin@exemple.fr');
  assert.equal(payload.name, 'Jeanne Martin');
  assert.equal(payload['custom:orgId'], undefined);
  assert.equal(payload.exp - payload.iat, 3600);
  const acces = await jwtVerify(r.AccessToken, jwks, { issuer: iss });
  assert.equal(acces.payload.token_use, 'access');

  const rafraichi = await idp.send(new InitiateAuthCommand({
    ClientId, AuthFlow: 'REFRESH_TOKEN_AUTH', AuthParameters: { REFRESH_TOKEN: r.RefreshToken },
  }));
  assert.ok(rafraichi.AuthenticationResult.IdToken);
  assert.equal(rafraichi.AuthenticationResult.RefreshToken, undefined);
  assert.equal((await jwtVerify(rafraichi.AuthenticationResult.IdToken, jwks, { issuer: iss, audience: ClientId })).payload.sub, payload.sub);

  await idp.send(new RevokeTokenCommand({ ClientId, Token: r.RefreshToken }));
  assert.equal(await code(idp.send(new InitiateAuthCommand({
    ClientId, AuthFlow: 'REFRESH_TOKEN_AUTH', AuthParameters: { REFRESH_TOKEN: r.RefreshToken } }))),
  'NotAuthorizedException');
});

test('mauvais mot de passe, compte inconnu, adresse déjà prise, règle du mot de passe', async () => {
  await brut.compte('paul@exemple.fr');
  const connexion = (USERNAME, PASSWORD) => idp.send(new InitiateAuthCommand({
    ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME, PASSWORD } }));
  assert.equal(await code(connexion('paul@exemple.fr', MDP + 'x')), 'NotAuthorizedException');
  assert.equal(await code(connexion('personne@exemple.fr', MDP)), 'NotAuthorizedException');
  const inscrire = (Username, Password) => idp.send(new SignUpCommand({ ClientId, Username, Password }));
  assert.equal(await code(inscrire('PAUL@exemple.fr', MDP)), 'UsernameExistsException');
  assert.equal(await code(inscrire('pas-une-adresse', MDP)), 'InvalidParameterException');
  for (const faible of ['Court1aA', 'sansmajuscule1234', 'SANSMINUSCULE1234', 'SansChiffreIci', 'Espace finale1A ',
    '\u00a0Espaceinsecable1A']) {
    assert.equal(await code(inscrire('faible@exemple.fr', faible)), 'InvalidPasswordException', faible);
  }
  // Length counts UTF-16 code units, as the page does: 3 + 4 × 2 + 1 = 12.
  assert.equal((await inscrire('emoji@exemple.fr', 'Aa1\u{1F600}\u{1F600}\u{1F600}\u{1F600}b')).UserConfirmed, false);
  // The provider's answer carries the type in the body and in the header.
  const r = await brut.cognito('InitiateAuth', {
    AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: 'paul@exemple.fr', PASSWORD: 'faux' } });
  assert.equal(r.status, 400);
  assert.equal(r.corps.__type, 'NotAuthorizedException');
  assert.match(r.type, /^NotAuthorizedException/);
  // Another app client is unknown.
  const autre = await fetch(service.cognitoEndpoint, { method: 'POST',
    headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': 'AWSCognitoIdentityProviderService.SignUp' },
    body: JSON.stringify({ ClientId: 'autreclient', Username: 'x@y.fr', Password: MDP }) });
  assert.equal((await autre.json()).__type, 'ResourceNotFoundException');
});

test('codes : renvoi, essais limités, expiration', async () => {
  const email = 'codes@exemple.fr';
  await idp.send(new SignUpCommand({ ClientId, Username: email, Password: MDP }));
  await idp.send(new ResendConfirmationCodeCommand({ ClientId, Username: email }));
  const codes = (await service.lireCourrier(email)).map((m) => m.code);
  assert.equal(codes.length, 2);
  const confirmer = (c) => idp.send(new ConfirmSignUpCommand({ ClientId, Username: email, ConfirmationCode: c }));
  // The first code was replaced by the second.
  if (codes[0] !== codes[1]) assert.equal(await code(confirmer(codes[0])), 'CodeMismatchException');
  const faux = codes[1] === '000000' ? '111111' : '000000';
  while (true) {
    const e = await code(confirmer(faux));
    if (e === 'LimitExceededException') break;
    assert.equal(e, 'CodeMismatchException');
  }
  // Even the right code is refused once the attempts are spent.
  assert.equal(await code(confirmer(codes[1])), 'LimitExceededException');
  await idp.send(new ResendConfirmationCodeCommand({ ClientId, Username: email }));
  await service.avancerHorloge(24 * 3600 + 1);
  assert.equal(await code(confirmer(await service.dernierCode(email))), 'ExpiredCodeException');
  await idp.send(new ResendConfirmationCodeCommand({ ClientId, Username: email }));
  await confirmer(await service.dernierCode(email));
  assert.equal(await code(confirmer('123456')), 'NotAuthorizedException');
});

test('mot de passe oublié : code par courrier puis nouveau mot de passe', async () => {
  const email = 'oubli@exemple.fr';
  await brut.compte(email);
  await idp.send(new ForgotPasswordCommand({ ClientId, Username: email }));
  const c = await service.dernierCode(email);
  assert.equal(await code(idp.send(new ConfirmForgotPasswordCommand({
    ClientId, Username: email, ConfirmationCode: c, Password: 'tropfaible' }))), 'InvalidPasswordException');
  await idp.send(new ConfirmForgotPasswordCommand({ ClientId, Username: email, ConfirmationCode: c, Password: 'Nouveau2025Mdp' }));
  assert.equal(await code(brut.connecter(email)), 'AssertionError');
  await brut.connecter(email, 'Nouveau2025Mdp');
  // An unknown address gets the same answer, and no message is written.
  const r = await idp.send(new ForgotPasswordCommand({ ClientId, Username: 'inconnu@exemple.fr' }));
  assert.equal(r.CodeDeliveryDetails.DeliveryMedium, 'EMAIL');
  assert.equal((await service.lireCourrier('inconnu@exemple.fr')).length, 0);
});

test('requêtes mal formées au fournisseur d\'identité', async () => {
  const envoyer = (cible, body) => fetch(service.cognitoEndpoint, { method: 'POST',
    headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': cible }, body });
  const cas = [
    ['AWSCognitoIdentityProviderService.SignUp', '{pas du json', 'SerializationException'],
    ['AWSCognitoIdentityProviderService.SignUp', '[1,2]', 'SerializationException'],
    ['AWSCognitoIdentityProviderService.AdminDeleteUser', JSON.stringify({ ClientId }), 'UnknownOperationException'],
    ['AWSCognitoIdentityProviderService.SignUp', JSON.stringify({ ClientId, Username: 5, Password: MDP }), 'InvalidParameterException'],
    ['AWSCognitoIdentityProviderService.InitiateAuth', JSON.stringify({ ClientId, AuthFlow: 'USER_SRP_AUTH' }), 'InvalidParameterException'],
    ['AWSCognitoIdentityProviderService.SignUp', JSON.stringify({ ClientId, Username: 'a@b.fr', Password: MDP, UserAttributes: [{ Name: 1, Value: 2 }] }), 'InvalidParameterException'],
  ];
  for (const [cible, body, attendu] of cas) {
    const r = await envoyer(cible, body);
    assert.equal(r.status, 400);
    assert.equal((await r.json()).__type, attendu, body);
  }
});

test('tentatives limitées dans le temps : mots de passe, codes demandés, codes faux (blocage de 15 minutes)', async () => {
  const email = 'limites@exemple.fr';
  await brut.compte(email);
  const connecter = (mdp) => code(idp.send(new InitiateAuthCommand({
    ClientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: mdp } })));
  // Five wrong passwords, then even the right one waits 15 minutes.
  for (let i = 0; i < 5; i++) assert.equal(await connecter('Mauvais2025Mdp'), 'NotAuthorizedException');
  assert.equal(await connecter(MDP), 'LimitExceededException');
  await service.avancerHorloge(15 * 60 + 1);
  assert.equal(await connecter(MDP), 'aucune erreur');

  // Five codes asked for in an hour, then none.
  const oublie = () => code(idp.send(new ForgotPasswordCommand({ ClientId, Username: email })));
  for (let i = 0; i < 5; i++) assert.equal(await oublie(), 'aucune erreur');
  assert.equal(await oublie(), 'LimitExceededException');
  assert.equal((await service.lireCourrier(email)).filter((m) => /passe/.test(m.objet)).length, 5);

  // Five wrong codes lock the code out for 15 minutes; then the right code works.
  const bon = await service.dernierCode(email);
  const faux = bon === '000000' ? '111111' : '000000';
  const confirmer = (c) => code(idp.send(new ConfirmForgotPasswordCommand({
    ClientId, Username: email, ConfirmationCode: c, Password: 'Nouveau2025Mdp' })));
  for (let i = 0; i < 5; i++) assert.equal(await confirmer(faux), 'CodeMismatchException');
  assert.equal(await confirmer(bon), 'LimitExceededException');
  await service.avancerHorloge(10 * 60);
  assert.equal(await confirmer(bon), 'LimitExceededException');
  await service.avancerHorloge(5 * 60 + 1);
  assert.equal(await confirmer(bon), 'aucune erreur');

  // Per address: codes asked for many accounts (known or not) from one
  // address stop at the address's limit.
  await service.avancerHorloge(3600);
  const reponses = [];
  for (let i = 0; i < 31; i++) {
    reponses.push(await code(idp.send(new ForgotPasswordCommand({ ClientId, Username: `inconnu${i}@exemple.fr` }))));
  }
  assert.deepEqual([reponses.slice(0, 30).every((r) => r === 'aucune erreur'), reponses[30]], [true, 'LimitExceededException']);
  await service.avancerHorloge(3600);
});

test('codes faux de confirmation d\'adresse : 50 par adresse cliente en 15 minutes, tous comptes confondus', async () => {
  await service.avancerHorloge(3600 + 1);
  // Ten codes (two accounts, each code replaced by a new one once it has
  // had five wrong tries, so that no code's own limit is reached), five
  // wrong tries each; then one more on a fresh code: the address has spent
  // its 50.
  const confirmer = (email, c) => code(idp.send(new ConfirmSignUpCommand({ ClientId, Username: email, ConfirmationCode: c })));
  const renvoyer = (email) => idp.send(new ResendConfirmationCodeCommand({ ClientId, Username: email }));
  const faux = async (email) => ((await service.dernierCode(email)) === '000000' ? '111111' : '000000');
  const reponses = [];
  for (const email of ['confirmation-faux1@exemple.fr', 'confirmation-faux2@exemple.fr']) {
    await idp.send(new SignUpCommand({ ClientId, Username: email, Password: MDP }));
    for (let k = 0; k < 5; k++) {
      const f = await faux(email);
      for (let i = 0; i < 5; i++) reponses.push(await confirmer(email, f));
      await renvoyer(email);
    }
  }
  assert.deepEqual(new Set(reponses), new Set(['CodeMismatchException']));
  assert.equal(reponses.length, 50);
  const dernier = 'confirmation-faux2@exemple.fr';
  assert.equal(await confirmer(dernier, await faux(dernier)), 'LimitExceededException');
  // Even the right code waits until the window has passed.
  assert.equal(await confirmer(dernier, await service.dernierCode(dernier)), 'LimitExceededException');
  await service.avancerHorloge(15 * 60 + 1);
  assert.equal(await confirmer(dernier, await service.dernierCode(dernier)), 'aucune erreur');
});
