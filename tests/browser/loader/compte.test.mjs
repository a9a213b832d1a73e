// Account screens and the loader's start-up against the local service:
// sign-up → code from the mail sink → confirmation → sign-in → company →
// empty list; local checks; expired session; forgotten password.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, MOT_DE_PASSE, CLE_JETONS } from './outils.mjs';

let service, navigateur;
before(async () => { service = await demarrerService(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await service?.arreter(); });

const titre = (page) => page.locator('#quilvor-ecrans .qe-titre').first().textContent();
const zoneErreur = (page) => page.locator('#quilvor-ecrans form .qe-erreur').textContent();

test('inscription complète jusqu’à la liste vide de la nouvelle société', async () => {
  const contexte = await nouveauContexte(navigateur, service);
  const page = await ouvrirPage(contexte, service);
  await page.waitForSelector('text=Créer un compte');
  assert.equal(await titre(page), 'Connexion');
  await page.click('a:has-text("Créer un compte")');

  await page.fill('input[name=email]', '  Paul.Durand@Exemple.FR ');
  await page.fill('input[name=nom]', 'Paul Durand');
  await page.fill('input[name=motDePasse]', MOT_DE_PASSE);
  await page.fill('input[name=societe]', 'Maçonnerie <Durand> & Fils');
  await page.selectOption('select[name=pays]', 'BE');
  await page.check('input[name=cgvu]');
  await page.click('button[type=submit]');

  await page.waitForSelector('text=Confirmez votre e-mail');
  assert.match(await page.locator('.qe-sous-titre').textContent(), /Un code vous a été envoyé à Paul\.Durand@Exemple\.FR\./);
  const pre = JSON.parse(await page.evaluate(() => localStorage.getItem('quilvor_preinscription_v1')));
  assert.deepEqual(pre, { societe: 'Maçonnerie <Durand> & Fils', pays: 'BE', cguVersion: '1.0' });

  await page.fill('input[name=code]', ` ${await service.dernierCode('paul.durand@exemple.fr')} `);
  await page.click('button[type=submit]');
  await page.waitForSelector('text=Adresse confirmée : connectez-vous pour commencer.');
  assert.equal(await page.inputValue('input[name=email]'), 'Paul.Durand@Exemple.FR');
  assert.equal(await page.evaluate(() => document.activeElement.name), 'motDePasse');

  await page.fill('input[name=motDePasse]', MOT_DE_PASSE);
  await page.click('button[type=submit]');
  await page.waitForSelector('text=Créer votre société');
  assert.match(await page.locator('.qe-entete-droite').textContent(), /Connecté : Paul Durand/);
  assert.equal(await page.inputValue('input[name=nom]'), 'Maçonnerie <Durand> & Fils');
  assert.equal(await page.inputValue('select[name=pays]'), 'BE');
  assert.equal(await page.isChecked('input[name=cgvu]'), true);

  await page.click('button:has-text("Créer la société")');
  await page.waitForSelector('text=Aucun devis pour l\'instant dans « Maçonnerie <Durand> & Fils ».');
  assert.match(await page.locator('.qe-liste-titre').textContent(), /📋 Mes devis — société « Maçonnerie <Durand> & Fils »/);
  assert.equal(await page.evaluate(() => localStorage.getItem('quilvor_preinscription_v1')), null);
  assert.ok(await page.evaluate(() => QUILVOR.auth.identifiantOrg()), 'le jeton porte la société');
  assert.equal(await page.evaluate(() => QUILVOR.reglages.getItem('quilvor_pays_v1')), 'BE');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.quilvor), 'pret');
  assert.equal(await page.locator('#quilvor-ecrans .qe-pied').textContent(), 'QUILVOR 1.1.9');
  const membres = Object.keys(await page.evaluate(() => QUILVOR)).sort();
  assert.deepEqual(membres, ['auth', 'config', 'courant', 'erreurs', 'lectureSeuleRaison', 'reglages', 'session', 'stockage', 'tacheSuivante', 'ui', 'version']);

  // A reload goes straight to the company, without the sign-in screen, and
  // does not load the application script twice.
  await page.reload();
  await page.waitForSelector('text=Aucun devis pour l\'instant');
  assert.equal(await page.locator('text=Se connecter').count(), 0);
  assert.equal(await page.locator('script[src="./app.js"]').count(), 1);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('les contrôles locaux de l’inscription passent avant tout appel', async () => {
  const contexte = await nouveauContexte(navigateur, service);
  const page = await ouvrirPage(contexte, service);
  const appels = [];
  page.on('request', (r) => { if (r.url().includes('/cognito')) appels.push(r.url()); });
  await page.click('a:has-text("Créer un compte")');
  const cas = [
    [{ email: 'a@b.fr', nom: '', motDePasse: 'court', societe: 'S', cgvu: true }, 'Tous les champs sont obligatoires.'],
    [{ email: 'a@b.fr', nom: 'A', motDePasse: MOT_DE_PASSE, societe: 'S', cgvu: false }, 'Vous devez accepter les conditions générales de vente et d\'utilisation.'],
    [{ email: 'a@b.fr', nom: 'A', motDePasse: 'motdepasse-sans-maj1', societe: 'S', cgvu: true }, 'Ajoutez au moins une lettre majuscule (A à Z) au mot de passe.'],
  ];
  for (const [champs, message] of cas) {
    for (const nom of ['email', 'nom', 'motDePasse', 'societe']) await page.fill(`input[name=${nom}]`, champs[nom]);
    await page.setChecked('input[name=cgvu]', champs.cgvu);
    await page.click('button[type=submit]');
    assert.equal(await zoneErreur(page), message);
    assert.equal(await page.textContent('button[type=submit]'), 'Créer un compte');
  }
  assert.deepEqual(appels, []);
  await contexte.close();
});

test('connexion : mauvais mot de passe, adresse non confirmée, autre ordinateur', async () => {
  await creerCompte(service, { email: 'lea@exemple.fr', nom: 'Léa' });
  const contexte = await nouveauContexte(navigateur, service);
  const page = await ouvrirPage(contexte, service);
  await page.fill('input[name=email]', 'lea@exemple.fr');
  await page.fill('input[name=motDePasse]', 'Mauvais-mot-2024');
  await page.click('button[type=submit]');
  await page.waitForSelector('text=E-mail ou mot de passe incorrect.');
  assert.equal(await page.inputValue('input[name=email]'), 'lea@exemple.fr');

  // The button reads "Un instant…" and cannot be pressed while the action runs.
  await page.route('**/cognito', async (r) => { await new Promise((x) => setTimeout(x, 400)); await r.continue(); });
  await page.fill('input[name=motDePasse]', MOT_DE_PASSE);
  await page.click('button[type=submit]');
  assert.equal(await page.textContent('button[type=submit]'), 'Un instant…');
  assert.equal(await page.isDisabled('button[type=submit]'), true);

  // On this computer no pre-registration: empty name, France, box unchecked.
  await page.waitForSelector('text=Créer votre société');
  assert.equal(await page.inputValue('input[name=nom]'), '');
  assert.equal(await page.inputValue('select[name=pays]'), 'FR');
  assert.equal(await page.isChecked('input[name=cgvu]'), false);
  await page.click('button:has-text("Créer la société")');
  assert.equal(await zoneErreur(page), 'Indiquez le nom de votre société.');
  await page.fill('input[name=nom]', 'Léa Rénovation');
  await page.click('button:has-text("Créer la société")');
  assert.equal(await zoneErreur(page), 'Vous devez accepter les conditions générales de vente et d\'utilisation.');

  // Signing out from the company-creation screen.
  await page.click('a:has-text("Se déconnecter")');
  await page.waitForSelector('text=Accédez aux devis de votre société.');
  assert.equal(await page.evaluate((c) => localStorage.getItem(c), CLE_JETONS), null);

  // An address whose confirmation is pending leads to the confirmation screen.
  await fetch(service.cognitoEndpoint, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': 'AWSCognitoIdentityProviderService.SignUp' },
    body: JSON.stringify({ ClientId: service.clientId, Username: 'marc@exemple.fr', Password: MOT_DE_PASSE, UserAttributes: [{ Name: 'email', Value: 'marc@exemple.fr' }] }),
  });
  await page.fill('input[name=email]', 'marc@exemple.fr');
  await page.fill('input[name=motDePasse]', MOT_DE_PASSE);
  await page.click('button[type=submit]');
  await page.waitForSelector('text=Confirmez votre e-mail');
  assert.match(await page.locator('.qe-sous-titre').textContent(), /envoyé à marc@exemple\.fr\./);
  await page.click('text=Renvoyer le code');
  await page.waitForSelector('.qe-toast-succes:has-text("Nouveau code envoyé.")');
  assert.deepEqual(page.erreurs.filter((e) => !/status of 400/.test(e)), []);
  await contexte.close();
});

test('une session expirée ramène à la connexion avec son message', async () => {
  const jetons = { email: 'x@exemple.fr', idToken: 'a.eyJleHAiOjF9.b', accessToken: 'a', refreshToken: 'jeton-inconnu' };
  const contexte = await nouveauContexte(navigateur, service, { jetons });
  const page = await ouvrirPage(contexte, service);
  await page.waitForSelector('text=Votre session a expiré : reconnectez-vous.');
  assert.equal(await titre(page), 'Connexion');
  assert.equal(await page.evaluate((c) => localStorage.getItem(c), CLE_JETONS), null);
  await contexte.close();
});

test('mot de passe oublié : code reçu, nouveau mot de passe, connexion', async () => {
  await creerCompte(service, { email: 'oubli@exemple.fr', nom: 'Oubli', societe: 'Oubli SARL' });
  const contexte = await nouveauContexte(navigateur, service);
  const page = await ouvrirPage(contexte, service);
  await page.fill('input[name=email]', 'oubli@exemple.fr');
  await page.click('text=Mot de passe oublié ?');
  assert.equal(await page.inputValue('input[name=email]'), 'oubli@exemple.fr');
  await page.click('button:has-text("Envoyer le code")');
  await page.waitForSelector('text=Saisissez le code reçu par e-mail et votre nouveau mot de passe.');
  await page.fill('input[name=code]', await service.dernierCode('oubli@exemple.fr'));
  await page.fill('input[name=motDePasse]', 'Nouveau-Secret-99');
  await page.click('button:has-text("Changer le mot de passe")');
  await page.waitForSelector('text=Mot de passe modifié : connectez-vous.');
  await page.fill('input[name=motDePasse]', 'Nouveau-Secret-99');
  await page.click('button[type=submit]');
  await page.waitForSelector('text=Aucun devis pour l\'instant dans « Oubli SARL ».');
  await contexte.close();
});
