// Sign-in pieces that need no provider: the password rule, the token
// expiry and claims, the decoding of the provider's errors (through an
// injected transport) and the local refusals made before any call.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  creerAuth, problemeMotDePasse, REGLE_MOT_DE_PASSE, MESSAGES, jetonExpire, creerStockageMemoire, CLE_JETONS,
} from '../../../src/cloud/auth.js';
import { ErreurAuth } from '../../../src/cloud/erreurs.js';

const b64url = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
const jwt = (charge) => `${b64url({ alg: 'none' })}.${b64url(charge)}.sig`;
const config = { cognito: { clientId: 'client1', region: 'eu-west-3', endpoint: 'http://fournisseur.test/' } };

test('règle du mot de passe : les cinq contrôles dans l\'ordre', () => {
  const court = (n, s) => `Mot de passe trop court (${n} caractère${s}) : ${REGLE_MOT_DE_PASSE}`;
  const cas = [
    [undefined, court(0, '')],
    ['', court(0, '')],
    ['A', court(1, '')],
    ['Abcdefgh1!x', court(11, 's')],
    ['😀😀😀😀😀A', court(11, 's')], // counted in UTF-16 units
    ['😀😀😀😀😀A1', 'Ajoutez au moins une lettre minuscule (a à z) au mot de passe.'],
    ['abcdefghijk1', 'Ajoutez au moins une lettre majuscule (A à Z) au mot de passe.'],
    ['ÉÈÀÙÂÊÎÔÛÇa1', 'Ajoutez au moins une lettre majuscule (A à Z) au mot de passe.'],
    ['ABCDEFGHIJé1', 'Ajoutez au moins une lettre minuscule (a à z) au mot de passe.'],
    ['Abcdéfghijké', 'Ajoutez au moins un chiffre au mot de passe.'],
    ['Abcdefghij1 ', 'Le mot de passe ne doit pas commencer ni se terminer par une espace.'],
    ['\tAbcdefghij1', 'Le mot de passe ne doit pas commencer ni se terminer par une espace.'],
    ['Abcdefghij1\u00a0', 'Le mot de passe ne doit pas commencer ni se terminer par une espace.'],
    ['Abcdefghij1\u2009', 'Le mot de passe ne doit pas commencer ni se terminer par une espace.'],
    ['Abcde fghij1', null],
    ['Abcdefghijk1', null],
  ];
  for (const [mdp, attendu] of cas) assert.equal(problemeMotDePasse(mdp), attendu, JSON.stringify(mdp));
});

test('expiration du jeton d\'identité : (exp − 60) s', () => {
  const t = 1_700_000_000_000;
  const exp = (s) => jwt({ exp: t / 1000 + s });
  assert.equal(jetonExpire(exp(100), t), false);
  assert.equal(jetonExpire(exp(61), t), false);
  assert.equal(jetonExpire(exp(60), t), true);
  assert.equal(jetonExpire(exp(50), t), true);
  assert.equal(jetonExpire(jwt({ sub: 'x' }), t), true);
  assert.equal(jetonExpire('pas-un-jeton', t), true);
  assert.equal(jetonExpire('a.!!!.b', t), true);
  // padded base64url and UTF-8 claims are read
  const charge = Buffer.from(JSON.stringify({ exp: t / 1000 + 500, name: 'Zoé' })).toString('base64').replace(/\+/g, '-').replace(/\//g, '_');
  assert.equal(jetonExpire(`x.${charge}.y`, t), false);
});

test('utilisateurCourant lit les revendications, même expirées', () => {
  const storage = creerStockageMemoire();
  const auth = creerAuth({ config, storage });
  assert.equal(auth.utilisateurCourant(), null);
  assert.equal(auth.identifiantOrg(), null);
  storage.setItem(CLE_JETONS, JSON.stringify({
    email: 'a@b.fr', idToken: jwt({ sub: 's1', email: 'a@b.fr', name: 'Zoé', 'custom:orgId': 'o1', 'custom:role': 'admin', exp: 1 }),
  }));
  assert.deepEqual(auth.utilisateurCourant(), { sub: 's1', email: 'a@b.fr', nom: 'Zoé', orgId: 'o1', role: 'admin' });
  assert.equal(auth.identifiantOrg(), 'o1');
  storage.setItem(CLE_JETONS, JSON.stringify({ email: 'a@b.fr', idToken: jwt({ sub: 's1', email: 'a@b.fr' }) }));
  assert.deepEqual(auth.utilisateurCourant(), { sub: 's1', email: 'a@b.fr', nom: '', orgId: null, role: null });
  storage.setItem(CLE_JETONS, JSON.stringify({ email: 'a@b.fr', idToken: 'illisible' }));
  assert.deepEqual(auth.utilisateurCourant(), { sub: null, email: 'a@b.fr', nom: '', orgId: null, role: null });
  storage.setItem(CLE_JETONS, '{pas du json');
  assert.equal(auth.utilisateurCourant(), null);
  assert.equal(auth.mode, 'cognito');
  assert.equal(auth.storage, storage);
});

// A provider that always answers the given status, body and headers.
function fournisseur(status, corps, entetes = {}) {
  const appels = [];
  const fetch = async (url, init) => {
    appels.push({ url, init, corps: JSON.parse(init.body) });
    return new Response(typeof corps === 'string' ? corps : JSON.stringify(corps), { status, headers: entetes });
  };
  return { fetch, appels };
}

test('erreurs du fournisseur : code tiré de __type ou de x-amzn-ErrorType, message de la table ou du fournisseur', async () => {
  const cas = [
    [{ __type: 'com.amazonaws.cognito.identity.idp.model#NotAuthorizedException', message: 'Incorrect' }, {},
      'NotAuthorizedException', 'E-mail ou mot de passe incorrect.'],
    [{}, { 'x-amzn-ErrorType': 'UserNotFoundException:http://internal.amazon.com/coral/com.amazon.coral.validate/' },
      'UserNotFoundException', 'E-mail ou mot de passe incorrect.'],
    [{ __type: 'InternalErrorException', message: 'Panne interne' }, {}, 'InternalErrorException', 'Panne interne'],
    [{ __type: 'InternalErrorException' }, {}, 'InternalErrorException', 'Erreur d\'authentification.'],
    ['pas du json', {}, 'auth', 'Erreur d\'authentification.'],
    [{ __type: 'InvalidPasswordException', message: 'Password did not conform' }, {}, 'InvalidPasswordException',
      'Mot de passe trop faible : ' + REGLE_MOT_DE_PASSE],
  ];
  for (const [corps, entetes, code, message] of cas) {
    const f = fournisseur(400, corps, entetes);
    const auth = creerAuth({ config, storage: creerStockageMemoire(), fetch: f.fetch });
    await assert.rejects(auth.confirmer({ email: 'x@y.fr', code: ' 123456 ' }), (e) => {
      assert.ok(e instanceof ErreurAuth);
      assert.equal(e.code, code);
      assert.equal(e.message, message);
      return true;
    });
    const { url, init, corps: envoye } = f.appels[0];
    assert.equal(url, 'http://fournisseur.test/');
    assert.equal(init.method, 'POST');
    assert.equal(init.headers['Content-Type'], 'application/x-amz-json-1.1');
    assert.equal(init.headers['X-Amz-Target'], 'AWSCognitoIdentityProviderService.ConfirmSignUp');
    assert.deepEqual(envoye, { ClientId: 'client1', Username: 'x@y.fr', ConfirmationCode: '123456' });
  }
});

test('sans endpoint, le point d\'accès régional du fournisseur', async () => {
  const f = fournisseur(200, {});
  await creerAuth({ config: { cognito: { clientId: 'c' } }, storage: creerStockageMemoire(), fetch: f.fetch })
    .renvoyerCode({ email: 'a@b.fr' });
  assert.equal(f.appels[0].url, 'https://cognito-idp.eu-west-3.amazonaws.com/');
});

test('refus locaux avant tout appel, et fournisseur injoignable', async () => {
  const f = fournisseur(200, {});
  const auth = creerAuth({ config, storage: creerStockageMemoire(), fetch: f.fetch });
  await assert.rejects(auth.inscrire({ email: 'a@b.fr', motDePasse: 'court', nom: 'A' }),
    { name: 'ErreurAuth', code: 'InvalidPasswordException', message: problemeMotDePasse('court') });
  await assert.rejects(auth.nouveauMotDePasse({ email: 'a@b.fr', code: '1', motDePasse: 'abcdefghijk1' }),
    { code: 'InvalidPasswordException' });
  await assert.rejects(auth.terminerMotDePasseTemporaire({ nouveauMotDePasse: 'Abcdefghijk1' }),
    { code: 'defi_absent', message: 'Connectez-vous d\'abord avec le mot de passe temporaire.' });
  await assert.rejects(auth.jetonId(), { code: 'non_connecte', message: MESSAGES.non_connecte });
  assert.equal(f.appels.length, 0);

  const panne = new TypeError('fetch failed');
  const horsLigne = creerAuth({ config, storage: creerStockageMemoire(), fetch: async () => { throw panne; } });
  await assert.rejects(horsLigne.connecter({ email: 'a@b.fr', motDePasse: 'x' }),
    (e) => e instanceof ErreurAuth && e.code === 'NetworkError' && e.message === MESSAGES.NetworkError && e.cause === panne);
});

test('défis de connexion : nouveau mot de passe requis, défi inconnu, réponse sans résultat', async () => {
  const reponses = [
    { ChallengeName: 'NEW_PASSWORD_REQUIRED', Session: 'sess1',
      ChallengeParameters: { userAttributes: '{"email":"i@b.fr","name":"Invité"}' } },
    { ChallengeName: 'SMS_MFA', Session: 's' },
    { ChallengeName: 'NEW_PASSWORD_REQUIRED', Session: 'sess2', ChallengeParameters: { userAttributes: '{oups' } },
    {},
  ];
  const appels = [];
  const fetch = async (url, init) => {
    appels.push(JSON.parse(init.body));
    return new Response(JSON.stringify(reponses.shift() ?? {}), { status: 200 });
  };
  const auth = creerAuth({ config, storage: creerStockageMemoire(), fetch });
  assert.deepEqual(await auth.connecter({ email: ' I@B.fr ', motDePasse: 'Temp0raire!' }),
    { nouveauMotDePasseRequis: true, attributs: { email: 'i@b.fr', name: 'Invité' } });
  await assert.rejects(auth.connecter({ email: 'i@b.fr', motDePasse: 'x' }), {
    code: 'DefiNonPrisEnCharge', message: 'Ce compte demande une étape de connexion non prise en charge (SMS_MFA).',
  });
  assert.deepEqual(await auth.connecter({ email: 'i@b.fr', motDePasse: 'x' }), { nouveauMotDePasseRequis: true, attributs: {} });
  await assert.rejects(auth.terminerMotDePasseTemporaire({ nouveauMotDePasse: 'Nouveau-mdp-42', nom: '  Ines  ' }), {
    code: 'DefiNonPrisEnCharge', message: 'La connexion n\'a pas abouti : réessayez.',
  });
  assert.deepEqual(appels[3], {
    ClientId: 'client1', ChallengeName: 'NEW_PASSWORD_REQUIRED', Session: 'sess2',
    ChallengeResponses: { USERNAME: 'i@b.fr', NEW_PASSWORD: 'Nouveau-mdp-42', 'userAttributes.name': 'Ines' },
  });
  assert.equal(auth.utilisateurCourant(), null);
});

test('rafraîchissement : seule une réponse qui refuse la session déconnecte ; panne, saturation ou silence gardent les jetons', async () => {
  const expire = jwt({ sub: 's1', email: 'a@b.fr', exp: 1 });
  const cas = [
    // [status, body, signed out]
    [400, { __type: 'NotAuthorizedException', message: 'Refresh Token has expired' }, true],
    [400, { __type: 'UserNotFoundException' }, true],
    [500, { __type: 'InternalErrorException', message: 'Panne interne' }, false],
    [503, '<html>indisponible</html>', false],
    [400, { __type: 'TooManyRequestsException' }, false],
    [null, null, false], // no answer at all
  ];
  for (const [status, corps, deconnecte] of cas) {
    const storage = creerStockageMemoire();
    storage.setItem(CLE_JETONS, JSON.stringify({ email: 'a@b.fr', idToken: expire, refreshToken: 'r1' }));
    const fetch = status === null ? async () => { throw new TypeError('fetch failed'); } : fournisseur(status, corps).fetch;
    const auth = creerAuth({ config, storage, fetch });
    const quoi = `${status} ${JSON.stringify(corps)}`;
    if (deconnecte) {
      await assert.rejects(auth.jetonId(), { name: 'ErreurAuth', code: 'non_connecte' }, quoi);
      assert.equal(storage.getItem(CLE_JETONS), null, quoi);
    } else {
      await assert.rejects(auth.jetonId(), { name: 'ErreurAuth', code: 'NetworkError', message: MESSAGES.NetworkError }, quoi);
      assert.equal(JSON.parse(storage.getItem(CLE_JETONS)).refreshToken, 'r1', quoi);
      assert.equal(auth.utilisateurCourant().email, 'a@b.fr', quoi);
    }
  }
});
