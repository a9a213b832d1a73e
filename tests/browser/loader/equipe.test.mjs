// The team screen against the local service: members, invitation with its
// checks, the invited colleague's first password, removal with its
// question, controls hidden from members, "interdit" refusals.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { nouveauContexte, ouvrirPage, creerCompte } from './outils.mjs';
import { barriereRequetes } from '../../support/attente.mjs';

let service, navigateur;
before(async () => { service = await demarrerService(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await service?.arreter(); });

const lignesEquipe = (page) => page.locator('.qe-equipe tbody tr').evaluateAll((l) => l.map((tr) => tr.innerText.replace(/\s+/g, ' ').trim()));

test('inviter, accueillir puis retirer un collègue', async () => {
  const chef = await creerCompte(service, { email: 'chef@equipe.fr', nom: 'Chef', societe: 'Équipe & Cie' });
  const ca = await nouveauContexte(navigateur, service, { jetons: chef.jetons });
  const pa = await ouvrirPage(ca, service);
  const questions = [];
  let reponse = false;
  pa.on('dialog', (d) => { questions.push(d.message()); return reponse ? d.accept() : d.dismiss(); });
  await pa.waitForSelector('.qe-liste');
  await pa.click('.qe-entete-droite button:text-is("Équipe")');
  await pa.waitForSelector('.qe-equipe table');
  assert.deepEqual(await lignesEquipe(pa), ['Chef (vous) chef@equipe.fr Administrateur Actif']);
  assert.equal(await pa.locator('.qe-equipe button:has-text("Retirer")').count(), 0);

  // Local checks before any call.
  const cas = [
    [['collegue@exemple', 'Camille'], 'Saisissez une adresse e-mail valide.'],
    [['col legue@exemple.fr', 'Camille'], 'Saisissez une adresse e-mail valide.'],
    [['collegue@exemple.fr', '  '], 'Saisissez le nom de votre collègue.'],
  ];
  const appels = [];
  pa.on('request', (r) => { if (r.url().includes('/equipe/invitations')) appels.push(r.url()); });
  for (const [[email, nom], message] of cas) {
    await pa.fill('input[name=email]', email);
    await pa.fill('input[name=nom]', nom);
    await pa.click('button:has-text("Envoyer l\'invitation")');
    assert.equal(await pa.locator('.qe-equipe form .qe-erreur').textContent(), message);
  }
  assert.deepEqual(appels, []);
  assert.equal(await pa.getAttribute('input[name=email]', 'autocomplete'), 'off');
  assert.equal(await pa.inputValue('select[name=role]'), 'membre');

  await pa.fill('input[name=email]', ' camille@equipe.fr ');
  await pa.fill('input[name=nom]', 'Camille <C>');
  await pa.click('button:has-text("Envoyer l\'invitation")');
  await pa.waitForSelector('.qe-toast-succes:has-text("Invitation envoyée à camille@equipe.fr.")');
  await pa.waitForFunction(() => document.querySelectorAll('.qe-equipe tbody tr').length === 2);
  assert.equal(await pa.inputValue('input[name=email]'), '', 'le formulaire est vidé après l’envoi');
  assert.deepEqual((await lignesEquipe(pa))[1], 'Camille <C> camille@equipe.fr Membre Invitation envoyée Retirer');

  // The colleague signs in with the temporary password and chooses their own.
  const courrier = await service.lireCourrier('camille@equipe.fr');
  const temporaire = courrier[courrier.length - 1].motDePasseTemporaire;
  const cb = await nouveauContexte(navigateur, service);
  const pb = await ouvrirPage(cb, service);
  await pb.fill('input[name=email]', 'camille@equipe.fr');
  await pb.fill('input[name=motDePasse]', temporaire);
  await pb.click('button[type=submit]');
  await pb.waitForSelector('text=Bienvenue');
  assert.equal(await pb.inputValue('input[name=nom]'), 'Camille <C>');
  await pb.fill('input[name=motDePasse]', 'Camille-Secret-2024');
  await pb.fill('input[name=confirmation]', 'Camille-Secret-2025');
  await pb.click('button[type=submit]');
  assert.equal(await pb.locator('form .qe-erreur').textContent(), 'Les deux mots de passe diffèrent.');
  await pb.fill('input[name=confirmation]', 'Camille-Secret-2024');
  await pb.click('button[type=submit]');
  await pb.waitForSelector('.qe-liste');
  assert.match(await pb.locator('.qe-liste-titre').textContent(), /société « Équipe & Cie »/);

  // A member sees the team without any removal button nor invitation form.
  await pb.click('.qe-entete-droite button:text-is("Équipe")');
  await pb.waitForSelector('.qe-equipe table');
  await pb.waitForFunction(() => document.querySelectorAll('.qe-equipe tbody tr').length === 2);
  assert.equal(await pb.locator('.qe-equipe button:has-text("Retirer")').count(), 0);
  assert.equal(await pb.locator('.qe-equipe form').count(), 0);
  assert.match((await lignesEquipe(pb))[1], /^Camille <C> \(vous\) camille@equipe\.fr Membre Actif$/);
  await pb.click('text=← Retour aux devis');
  await pb.waitForSelector('.qe-liste');

  // Removal: Cancel sends nothing; OK removes and hides the member.
  await pa.waitForSelector('.qe-equipe button:has-text("Retirer")');
  const suppressions = [];
  pa.on('request', (r) => { if (r.method() === 'DELETE' && r.url().includes('/equipe/')) suppressions.push(r.url()); });
  await pa.click('.qe-equipe button:has-text("Retirer")');
  assert.equal(questions[0], 'Retirer Camille <C> de la société ?\n\nSon accès est coupé immédiatement ; les devis qu\'il a créés restent dans la société.');
  await barriereRequetes(pa);
  assert.deepEqual(suppressions, []);
  reponse = true;
  await pa.click('.qe-equipe button:has-text("Retirer")');
  await pa.waitForSelector('.qe-toast-succes:has-text("Accès retiré.")');
  await pa.waitForFunction(() => document.querySelectorAll('.qe-equipe tbody tr').length === 1);
  assert.equal(suppressions.length, 1);

  // The removed colleague's next request is refused.
  await pb.click('text=⟳ Actualiser');
  await pb.waitForSelector('.qe-toast-erreur:has-text("Liste des devis indisponible : ")');
  assert.deepEqual(pa.erreurs, []);
  await ca.close();
  await cb.close();
});

test('un refus « interdit » donne le message réservé aux administrateurs et réactive le bouton', async () => {
  const chef = await creerCompte(service, { email: 'chef@interdit.fr', nom: 'Chef', societe: 'Interdit' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons });
  const page = await ouvrirPage(contexte, service);
  page.on('dialog', (d) => d.accept());
  await page.waitForSelector('.qe-liste');
  await page.click('.qe-entete-droite button:text-is("Équipe")');
  await page.waitForSelector('.qe-equipe table');
  await page.fill('input[name=email]', 'dan@interdit.fr');
  await page.fill('input[name=nom]', 'Dan');
  await page.click('button:has-text("Envoyer l\'invitation")');
  await page.waitForSelector('.qe-equipe button:has-text("Retirer")');

  // The service answers as it does when the signed-in user is no longer an administrator.
  const refus = { status: 403, contentType: 'application/json', body: JSON.stringify({ code: 'interdit', message: 'Action réservée.' }) };
  await page.route(/\/api\/equipe\/(?!invitations)[^/]+$/, (r) => (r.request().method() === 'DELETE' ? r.fulfill(refus) : r.continue()));
  await page.route(/\/api\/equipe\/invitations$/, (r) => r.fulfill(refus));
  await page.click('.qe-equipe button:has-text("Retirer")');
  await page.waitForSelector('.qe-toast-erreur:has-text("Seul un administrateur de la société peut faire cette action.")');
  assert.equal(await page.isEnabled('.qe-equipe button:has-text("Retirer")'), true);

  await page.fill('input[name=email]', 'eve@interdit.fr');
  await page.fill('input[name=nom]', 'Eve');
  await page.click('button:has-text("Envoyer l\'invitation")');
  await page.waitForFunction(() => document.querySelector('.qe-equipe form .qe-erreur').textContent !== '');
  assert.equal(await page.locator('.qe-equipe form .qe-erreur').textContent(), 'Seul un administrateur de la société peut faire cette action.');
  await contexte.close();
});

test('ce qui est saisi dans l’invitation survit au redessin qui suit la lecture des membres', async () => {
  const chef = await creerCompte(service, { email: 'chef@saisie.fr', nom: 'Chef', societe: 'Saisie' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons });
  const page = await ouvrirPage(contexte, service);
  await page.waitForSelector('.qe-liste');
  let relacher;
  const retenue = new Promise((r) => { relacher = r; });
  await page.route(/\/api\/equipe$/, async (r) => { await retenue; await r.continue(); });
  await page.click('.qe-entete-droite button:text-is("Équipe")');
  await page.waitForSelector('text=Chargement de l\'équipe…');
  await page.fill('input[name=email]', 'gil@saisie.fr');
  await page.selectOption('select[name=role]', 'admin');
  await page.fill('input[name=nom]', 'Gil');
  relacher();
  await page.waitForSelector('.qe-equipe table');
  assert.deepEqual([await page.inputValue('input[name=email]'), await page.inputValue('input[name=nom]'),
    await page.inputValue('select[name=role]'), await page.evaluate(() => document.activeElement.name)],
  ['gil@saisie.fr', 'Gil', 'admin', 'nom']);
  await contexte.close();
});
