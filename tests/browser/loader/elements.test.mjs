// Elements beside the editor: notifications, banner, conflict dialog, quote
// bar; none of them printed. The page runs without a service (sign-in
// screen), the elements are driven through QUILVOR.ui.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerServeurStatique } from '../../support/serveur-statique.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';

let serveur, navigateur, page;
const erreurs = [];
before(async () => {
  serveur = await demarrerServeurStatique();
  navigateur = await lancerNavigateur();
  page = await navigateur.newPage();
  page.on('pageerror', (e) => erreurs.push(String(e)));
  await page.goto(serveur.url);
  await page.waitForSelector('#quilvor-ecrans .qe-titre');
});
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

test('les notifications s’empilent, restent 4 s ou 7 s et montrent leur texte tel quel', async () => {
  await page.clock.install();
  await page.evaluate(() => {
    QUILVOR.ui.notifier('<b>Enregistré</b> & fini', 'succes');
    QUILVOR.ui.notifier('Échec', 'erreur');
    QUILVOR.ui.notifier('Sans type');
  });
  const toasts = page.locator('#quilvor-toasts .qe-toast');
  assert.deepEqual(await toasts.allTextContents(), ['<b>Enregistré</b> & fini', 'Échec', 'Sans type']);
  assert.equal(await page.locator('#quilvor-toasts b').count(), 0);
  assert.deepEqual(await toasts.evaluateAll((l) => l.map((t) => t.className)),
    ['qe-toast qe-toast-succes', 'qe-toast qe-toast-erreur', 'qe-toast']);
  // The newer one stands below the older.
  const [y1, y2] = await toasts.evaluateAll((l) => l.slice(0, 2).map((t) => t.getBoundingClientRect().top));
  assert.ok(y2 > y1);
  await page.clock.runFor(4001);
  assert.deepEqual(await toasts.allTextContents(), ['Échec']);
  await page.clock.runFor(3000);
  assert.equal(await toasts.count(), 0);
});

test('le bandeau s’affiche avec son bouton et disparaît sur un message vide', async () => {
  await page.evaluate(() => {
    QUILVOR.ui.ecrans.masquer();
    window.__clics = 0;
    QUILVOR.ui.bandeau('Lecture seule : <essai>.', 'lecture', { libelle: 'Réessayer', sur: () => { window.__clics++; } });
  });
  const b = page.locator('#quilvor-bandeau');
  assert.equal(await b.isVisible(), true);
  assert.equal(await page.textContent('#quilvor-bandeau-texte'), 'Lecture seule : <essai>.');
  assert.equal(await b.getAttribute('class'), 'qe-bandeau qe-lecture');
  await page.click('#quilvor-bandeau-action');
  assert.equal(await page.evaluate(() => window.__clics), 1);
  assert.equal(await page.evaluate(() => document.body.firstElementChild.id), 'quilvor-bandeau');

  await page.evaluate(() => QUILVOR.ui.bandeau('Hors ligne.', 'horsligne'));
  assert.equal(await b.getAttribute('class'), 'qe-bandeau qe-horsligne');
  assert.equal(await page.locator('#quilvor-bandeau-action').count(), 0);

  await page.evaluate(() => QUILVOR.ui.bandeau('Encore', undefined, { libelle: 'OK', sur: () => {} }));
  await page.evaluate(() => QUILVOR.ui.bandeau(''));
  assert.equal(await b.isVisible(), false);
  assert.equal(await page.locator('#quilvor-bandeau-action').count(), 0);
});

test('le dialogue de conflit ne se ferme que par ses boutons et rend le choix', async () => {
  await page.evaluate(() => { window.__choix = QUILVOR.ui.dialogueConflit({}); });
  const d = page.locator('#quilvor-dialogue');
  assert.equal(await d.isVisible(), true);
  assert.match(await d.textContent(), /Ce devis a été modifié par quelqu'un d'autre/);
  assert.match(await d.textContent(), /Une autre version a été enregistrée sur le serveur depuis votre ouverture\. Votre version ne peut pas remplacer la sienne sans choix de votre part\./);
  assert.equal(await page.getAttribute('#quilvor-dialogue [role="dialog"]', 'aria-modal'), 'true');
  // Neither the veil nor Escape closes it.
  await page.mouse.click(5, 5);
  await page.keyboard.press('Escape');
  assert.equal(await d.isVisible(), true);
  await page.click('text=Prendre la version du serveur');
  assert.equal(await page.evaluate(() => window.__choix), 'serveur');
  assert.equal(await d.isVisible(), false);

  for (const [bouton, choix] of [['Garder ma version comme nouveau devis', 'copie'], ['Décider plus tard', 'annuler']]) {
    await page.evaluate(() => { window.__choix = QUILVOR.ui.dialogueConflit({ par: 'Léa <Martin>' }); });
    assert.match(await d.textContent(), /Enregistré entre-temps par Léa <Martin>\. Votre version/);
    await page.click(`text=${bouton}`);
    assert.equal(await page.evaluate(() => window.__choix), choix);
  }
});

test('la barre du devis pousse la page et se cache ; rien de tout cela ne s’imprime', async () => {
  await page.evaluate(() => QUILVOR.ui.ecrans.barreDevis(null));
  assert.equal(await page.locator('#quilvor-barre').count(), 0, 'cacher une barre jamais montrée ne la crée pas');
  assert.equal(await page.evaluate(() => document.body.classList.contains('qe-avec-barre')), false);

  await page.evaluate(() => {
    QUILVOR.ui.ecrans.masquer();
    QUILVOR.ui.ecrans.barreDevis({ org: { nom: 'BTP <Nord>' }, user: { nom: '', email: 'lea@exemple.fr' } });
  });
  const barre = page.locator('#quilvor-barre');
  assert.equal(await barre.isVisible(), true);
  assert.match(await barre.textContent(), /← Mes devis.*QUILVOR.*BTP <Nord> · lea@exemple\.fr.*Équipe.*Se déconnecter/);
  assert.equal(await page.evaluate(() => document.body.classList.contains('qe-avec-barre')), true);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).paddingTop), '60px');

  await page.evaluate(() => {
    QUILVOR.ui.bandeau('Lecture seule : x.', 'lecture');
    QUILVOR.ui.notifier('Bonjour');
    QUILVOR.ui.dialogueConflit({});
    QUILVOR.ui.ecrans.barreDevis({ org: { nom: 'X' }, user: { nom: 'Y' } });
    QUILVOR.ui.ecrans.carteMiseAJour({ version: '2.0.0', installer: () => {} });
  });
  await page.emulateMedia({ media: 'print' });
  await page.evaluate(() => { document.getElementById('quilvor-ecrans').hidden = false; });
  const affiches = await page.evaluate(() => ['quilvor-ecrans', 'quilvor-toasts', 'quilvor-bandeau', 'quilvor-dialogue', 'quilvor-barre', 'quilvor-maj']
    .filter((id) => { const el = document.getElementById(id); return el && getComputedStyle(el).display !== 'none'; }));
  assert.deepEqual(affiches, []);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).paddingTop), '0px', 'la place de la barre est rendue');
  await page.emulateMedia({ media: 'screen' });
  // Showing a screen hides the bar.
  await page.evaluate(() => QUILVOR.ui.ecrans.afficherChargement());
  assert.equal(await barre.isVisible(), false);
  assert.deepEqual(erreurs, []);
});
