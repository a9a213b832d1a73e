// Update prompts inside the desktop shell, its updater played by a double
// of the shell's bridge: the start-up question, the hourly card, and a
// failed install that brings back the list, the card and the message; in a
// browser, the desktop program's download link.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { nouveauContexte, creerCompte } from './outils.mjs';
import { attendreQue, barriereRequetes } from '../../support/attente.mjs';

let service, navigateur;
before(async () => { service = await demarrerService(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await service?.arreter(); });

// The shell's bridge objects: files kept in memory for the offline cache,
// and an updater offering `version` whose install fails with the updater's
// message; calls counted on window.
function pontAvecMiseAJour(version) {
  window.__appels = { verifications: 0, installations: 0 };
  window.__QUILVOR_INTERNE__ = Object.freeze({ os: 'linux' });
  const fichiers = new Map();
  const dossiers = new Set(['']);
  const absent = (p) => Promise.reject(new Error(`« ${p} » introuvable`));
  window.__QUILVOR__ = Object.freeze({
    fs: Object.freeze({
      BaseDirectory: { AppLocalData: 'AppLocalData' },
      exists: async (p) => fichiers.has(p) || dossiers.has(p),
      mkdir: async (p) => { const s = p.split('/'); for (let i = 1; i <= s.length; i++) dossiers.add(s.slice(0, i).join('/')); return null; },
      readTextFile: async (p) => (fichiers.has(p) ? fichiers.get(p) : absent(p)),
      writeTextFile: async (p, t) => { fichiers.set(p, t); return null; },
      remove: async (p) => (fichiers.delete(p) ? null : absent(p)),
      readDir: async (d) => [...fichiers.keys()].filter((p) => p.startsWith(d + '/') && !p.slice(d.length + 1).includes('/'))
        .map((p) => ({ name: p.slice(d.length + 1), isFile: true, isDirectory: false, isSymlink: false })),
    }),
    updater: Object.freeze({
      check: async () => {
        window.__appels.verifications++;
        return {
          version, currentVersion: '1.1.9', available: true,
          downloadAndInstall: async () => {
            window.__appels.installations++;
            throw new Error('The signature was created with a different key than the one provided');
          },
        };
      },
    }),
  });
}

test('question au démarrage, carte à la vérification horaire, échec d’installation dit et reproposé', async () => {
  const chef = await creerCompte(service, { email: 'chef@maj.fr', nom: 'Chef', societe: 'Mises à jour' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons });
  const page = await contexte.newPage();
  await page.addInitScript(pontAvecMiseAJour, '1.1.10');
  const questions = [];
  page.on('dialog', (d) => { questions.push([d.type(), d.message()]); d.dismiss(); });
  await page.goto(service.url);
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.waitForFunction(() => window.__appels.verifications === 1);
  await attendreQue(() => questions.length > 0, 10000, 'question de mise à jour');
  assert.deepEqual(questions, [['confirm', 'Une mise à jour de QUILVOR (1.1.10) est disponible.\n\nL\'installer maintenant ? ' +
    'L\'application redémarrera.\n(Annuler : elle vous sera reproposée dans une heure.)']]);
  // Cancel: nothing more until the next check.
  assert.equal(await page.locator('#quilvor-maj').count(), 0);
  assert.equal(await page.evaluate(() => window.__appels.installations), 0);

  // The hourly check shows the card.
  await page.evaluate(() => window.QUILVOR.ui.verifierMiseAJour());
  const carte = page.locator('#quilvor-maj');
  await carte.waitFor({ state: 'visible' });
  assert.match(await carte.innerText(), /Nouvelle version de QUILVOR \(1\.1\.10\) disponible/);

  // Installing fails: the message, the list, the card again.
  await carte.locator('[data-maj="installer"]').click();
  await page.waitForSelector('.qe-toast-erreur:has-text("Mise à jour impossible : The signature was created with a different key than the one provided")');
  assert.ok(await page.locator('.qe-toast:has-text("Téléchargement de la mise à jour…")').count() >= 1);
  await carte.waitFor({ state: 'visible' });
  assert.equal(await page.evaluate(() => window.__appels.installations), 1);
  assert.ok(await page.locator('.qe-liste').isVisible());
  // "Plus tard" hides the card.
  await carte.locator('[data-maj="plus-tard"]').click();
  await carte.waitFor({ state: 'hidden' });
  await contexte.close();
});

test('« Installer maintenant » avec des modifications non enregistrées : Annuler garde le devis ouvert, ne télécharge rien et rend la carte', async () => {
  const chef = await creerCompte(service, { email: 'chef@maj-devis.fr', nom: 'Chef', societe: 'Devis ouvert' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons });
  const page = await contexte.newPage();
  await page.addInitScript(pontAvecMiseAJour, '1.1.10');
  const questions = [];
  page.on('dialog', (d) => { questions.push(d.message()); d.dismiss(); });
  await page.goto(service.url);
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.waitForFunction(() => window.__appels.verifications === 1);
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  await page.evaluate(() => __editeur.modifier('objet', 'Façade modifiée'));
  await page.evaluate(() => window.QUILVOR.ui.verifierMiseAJour());
  const carte = page.locator('#quilvor-maj');
  await carte.waitFor({ state: 'visible' });
  const ouvert = await page.evaluate(() => window.QUILVOR.courant.id);
  const avant = questions.length;
  await carte.locator('[data-maj="installer"]').click();
  await carte.waitFor({ state: 'visible' });
  await attendreQue(() => questions.length > avant, 10000, 'question avant installation');
  assert.match(questions.at(-1), /^Des modifications de ce devis ne sont pas enregistrées\./);
  assert.equal(await page.evaluate(() => window.__appels.installations), 0, 'rien n’est téléchargé');
  assert.equal(await page.evaluate(() => window.QUILVOR.courant && window.QUILVOR.courant.id), ouvert, 'le devis reste ouvert');
  await contexte.close();
});

test('hors de la coquille, aucune question ni carte', async () => {
  const chef = await creerCompte(service, { email: 'chef@navigateur-maj.fr', nom: 'Chef', societe: 'Navigateur' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons });
  const page = await contexte.newPage();
  const questions = [];
  page.on('dialog', (d) => { questions.push(d.message()); d.dismiss(); });
  await page.goto(service.url);
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.evaluate(() => window.QUILVOR.ui.verifierMiseAJour());  // resolves once the answer is handled
  assert.deepEqual(questions, []);
  assert.equal(await page.locator('#quilvor-maj:visible').count(), 0);
  await contexte.close();
});

test('dans un navigateur sous Linux, le lien de téléchargement du programme de bureau, lu une fois par chargement', async () => {
  const publications = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-publications-'));
  const avec = await demarrerService({ publications });
  try {
    for (const [srv, publie] of [[service, false], [avec, true]]) {
      if (publie) {
        fs.writeFileSync(path.join(publications, 'latest.json'), JSON.stringify({ version: '1.1.10',
          platforms: { 'linux-x86_64': { url: `${avec.url}releases/quilvor-1.1.10-linux-x86_64`, signature: 'x' } } }));
      }
      const chef = await creerCompte(srv, { email: `chef-${publie}@lien.fr`, nom: 'Chef', societe: 'Lien' });
      const contexte = await nouveauContexte(navigateur, srv, { jetons: chef.jetons });
      const page = await contexte.newPage();
      let lectures = 0;
      page.on('request', (r) => { if (r.url().endsWith('/releases/latest.json')) lectures++; });
      await page.goto(srv.url);
      await page.waitForSelector('.qe-liste', { timeout: 60000 });
      await page.click('[data-action="equipe"]');
      await page.waitForSelector('text=Équipe');
      await barriereRequetes(page);
      assert.equal(lectures, 1, 'le flux est lu une fois par chargement de la page');
      const lien = page.locator('#qe-bureau');
      if (!publie) {
        assert.equal(await lien.count(), 0);
      } else {
        assert.equal(await lien.textContent(), '⬇ Application Linux');
        assert.equal(await lien.getAttribute('href'), `${avec.url}releases/quilvor-1.1.10-linux-x86_64`);
        assert.equal(await lien.getAttribute('title'), 'Télécharger QUILVOR pour Linux (version 1.1.10) : vos devis aussi hors connexion, synchronisés avec votre compte');
        // Placed just before "Se déconnecter".
        assert.equal(await page.evaluate(() => document.getElementById('qe-bureau').nextElementSibling.dataset.action), 'deconnecter');
      }
      await contexte.close();
    }
  } finally {
    await avec.arreter();
    fs.rmSync(publications, { recursive: true, force: true });
  }
});
