// The team routes: invitations with a temporary password, the first
// sign-in's new password, admin-only actions and removal that cuts off.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { client, charge, devis, MDP } from '../../support/client-service.mjs';

let service, c, admin;
before(async () => {
  service = await demarrerService({ horloge: true });
  c = client(service);
  admin = await c.societe('patron@btp.fr', 'BTP Équipe');
});
after(async () => { await service?.arreter(); });

test('invitation : mot de passe temporaire, nouveau mot de passe à la première connexion', async () => {
  let r = await c.api('POST', '/equipe/invitations', { jeton: admin.IdToken, corps: { email: ' Lea@BTP.fr ', nom: ' Léa Durand ', role: 'membre' } });
  assert.equal(r.status, 201);
  assert.equal(r.corps.statut, 'invite');
  const courrier = await service.lireCourrier('lea@btp.fr');
  assert.equal(courrier.length, 1);
  const temporaire = courrier[0].motDePasseTemporaire;
  assert.match(temporaire, /^(?=.*[A-Z])(?=.*[a-z])(?=.*\d).{12,}$/);

  r = await c.api('GET', '/equipe', { jeton: admin.IdToken });
  assert.deepEqual(r.corps.membres.map((m) => [m.email, m.role, m.statut, m.nom]),
    [['patron@btp.fr', 'admin', 'actif', 'Admin BTP Équipe'], ['lea@btp.fr', 'membre', 'invite', 'Léa Durand']]);

  const defi = await c.cognito('InitiateAuth', { AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: 'lea@btp.fr', PASSWORD: temporaire } });
  assert.equal(defi.corps.ChallengeName, 'NEW_PASSWORD_REQUIRED');
  assert.equal(JSON.parse(defi.corps.ChallengeParameters.userAttributes).name, 'Léa Durand');
  const repondre = (Session, NEW_PASSWORD, nom) => c.cognito('RespondToAuthChallenge', {
    ChallengeName: 'NEW_PASSWORD_REQUIRED', Session,
    ChallengeResponses: { USERNAME: 'lea@btp.fr', NEW_PASSWORD, ...(nom ? { 'userAttributes.name': nom } : {}) } });
  assert.equal((await repondre(defi.corps.Session, 'faible')).corps.__type, 'InvalidPasswordException');
  assert.equal((await repondre('session-inconnue', MDP)).corps.__type, 'NotAuthorizedException');
  r = await repondre(defi.corps.Session, MDP, '  Léa D. ');
  assert.equal(r.status, 200);
  const claims = charge(r.corps.AuthenticationResult.IdToken);
  assert.equal(claims['custom:orgId'], admin.orgId);
  assert.equal(claims['custom:role'], 'membre');
  assert.equal(claims.name, 'Léa D.');
  // The session is spent, the temporary password no longer works, the new one does.
  assert.equal((await repondre(defi.corps.Session, MDP)).corps.__type, 'NotAuthorizedException');
  const ancien = await c.cognito('InitiateAuth', { AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: 'lea@btp.fr', PASSWORD: temporaire } });
  assert.equal(ancien.corps.__type, 'NotAuthorizedException');
  await c.connecter('lea@btp.fr');
  r = await c.api('GET', '/equipe', { jeton: admin.IdToken });
  assert.equal(r.corps.membres[1].statut, 'actif');
});

test('un membre voit l\'équipe mais ne peut ni inviter ni retirer (403 « interdit »)', async () => {
  const membre = await c.collegue(admin, 'marc@btp.fr', 'membre', 'Marc');
  assert.equal((await c.api('GET', '/equipe', { jeton: membre.IdToken })).status, 200);
  let r = await c.api('POST', '/equipe/invitations', { jeton: membre.IdToken, corps: { email: 'x@btp.fr', nom: 'X', role: 'membre' } });
  assert.equal(r.status, 403);
  assert.equal(r.corps.code, 'interdit');
  r = await c.api('DELETE', `/equipe/${charge(admin.IdToken).sub}`, { jeton: membre.IdToken });
  assert.equal(r.status, 403);
  assert.equal(r.corps.code, 'interdit');
  assert.equal((await service.lireCourrier('x@btp.fr')).length, 0);
});

test('invitations refusées : adresse, nom, rôle, déjà membre, autre société', async () => {
  const autre = await c.societe('autre@ailleurs.fr', 'Ailleurs');
  const cas = [
    [{ email: 'sans-point@btp', nom: 'A', role: 'membre' }, 400, 'email_invalide'],
    [{ email: 'a b@btp.fr', nom: 'A', role: 'membre' }, 400, 'email_invalide'],
    [{ email: 'ok@btp.fr', nom: '   ', role: 'membre' }, 400, 'nom_manquant'],
    [{ email: 'ok@btp.fr', nom: 'A', role: 'patron' }, 400, 'role_invalide'],
    [{ email: 'patron@btp.fr', nom: 'A', role: 'membre' }, 409, 'deja_membre'],
    [{ email: 'autre@ailleurs.fr', nom: 'A', role: 'membre' }, 409, 'invitation_impossible'],
  ];
  for (const [corps, status, code] of cas) {
    const r = await c.api('POST', '/equipe/invitations', { jeton: admin.IdToken, corps });
    assert.equal(r.status, status, JSON.stringify(corps));
    assert.equal(r.corps.code, code);
    // Another company's address: the message does not say why.
    if (code === 'invitation_impossible') assert.doesNotMatch(r.corps.message, /société|membre/i);
  }
  assert.equal((await c.api('GET', '/equipe', { jeton: autre.IdToken })).corps.membres.length, 1);
});

test('retrait : accès coupé tout de suite, jeton de rafraîchissement révoqué, verrou rendu', async () => {
  const membre = await c.collegue(admin, 'sortant@btp.fr', 'membre', 'Sortant');
  const id = randomUUID();
  await c.api('PUT', `/projets/${id}`, { jeton: membre.IdToken, corps: devis(), entetes: { 'If-None-Match': '*' } });
  assert.equal((await c.api('POST', `/projets/${id}/verrou`, { jeton: membre.IdToken })).status, 200);

  assert.equal((await c.api('DELETE', `/equipe/${membre.userId}`, { jeton: admin.IdToken })).status, 204);
  for (const [m, chemin] of [['GET', '/session'], ['GET', '/projets'], ['GET', `/projets/${id}`]]) {
    assert.equal((await c.api(m, chemin, { jeton: membre.IdToken })).status, 401, chemin);
  }
  assert.equal((await c.rafraichir(membre)).corps.__type, 'NotAuthorizedException');
  // Their quote stays in the company, and its lock is free.
  assert.equal((await c.api('POST', `/projets/${id}/verrou`, { jeton: admin.IdToken })).status, 200);
  const r = await c.api('GET', '/equipe', { jeton: admin.IdToken });
  assert.equal(r.corps.membres.find((m) => m.email === 'sortant@btp.fr').statut, 'retire');
  assert.equal((await c.api('DELETE', `/equipe/${membre.userId}`, { jeton: admin.IdToken })).status, 404);
  // Signing in again gives a user without a company.
  const revenu = await c.connecter('sortant@btp.fr');
  assert.equal(charge(revenu.IdToken)['custom:orgId'], undefined);
  assert.equal((await c.api('GET', '/session', { jeton: revenu.IdToken })).corps.orgManquante, true);
});

test('le dernier administrateur ne peut pas être retiré', async () => {
  const moi = charge(admin.IdToken).sub;
  let r = await c.api('DELETE', `/equipe/${moi}`, { jeton: admin.IdToken });
  assert.equal(r.status, 409);
  assert.equal(r.corps.code, 'dernier_admin');
  const second = await c.collegue(admin, 'second@btp.fr', 'admin', 'Second');
  assert.equal(charge(second.IdToken)['custom:role'], 'admin');
  assert.equal((await c.api('DELETE', `/equipe/${moi}`, { jeton: second.IdToken })).status, 204);
  r = await c.api('DELETE', `/equipe/${second.userId}`, { jeton: second.IdToken });
  assert.equal(r.status, 409);
  assert.equal((await c.api('GET', '/session', { jeton: admin.IdToken })).status, 401);
});

test('le mot de passe temporaire expire après 7 jours', async () => {
  const autre = await c.societe('chef@expire.fr', 'Expire');
  await c.api('POST', '/equipe/invitations', { jeton: autre.IdToken, corps: { email: 'lent@expire.fr', nom: 'Lent', role: 'membre' } });
  const temporaire = (await service.lireCourrier('lent@expire.fr')).at(-1).motDePasseTemporaire;
  await service.avancerHorloge(7 * 24 * 3600 + 1);
  const r = await c.cognito('InitiateAuth', { AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: 'lent@expire.fr', PASSWORD: temporaire } });
  assert.equal(r.corps.__type, 'NotAuthorizedException');
});
