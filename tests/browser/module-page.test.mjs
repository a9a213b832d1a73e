// The page, served with its policy, loads the WebAssembly module: the module
// reaches the DOM, handles C++ exceptions, gets synchronous answers from
// confirm, and the loader sees the readiness promise resolve.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerServeurStatique } from '../support/serveur-statique.mjs';
import { lancerNavigateur, surveiller } from '../support/navigateur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerServeurStatique(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

test('le module démarre sous la politique de sécurité complète', async () => {
  const page = await navigateur.newPage();
  const journal = surveiller(page);
  const violations = [];
  await page.exposeFunction('__violation', (v) => violations.push(v));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => window.__violation(e.violatedDirective + ' ' + e.blockedURI));
  });
  const reponse = await page.goto(serveur.url);
  const csp = reponse.headers()['content-security-policy'];
  assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'( 'sha256-[A-Za-z0-9+/]{43}=')+;/);
  assert.equal(csp.match(/'sha256-/g).length, 9);
  assert.ok(!/unsafe-eval'/.test(csp.replace("'wasm-unsafe-eval'", '')), 'pas de unsafe-eval');

  await page.waitForFunction(() => document.documentElement.dataset.quilvor, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => document.documentElement.dataset.quilvor), 'pret', journal.erreurs.join('\n'));
  assert.equal(await page.textContent('#qvSondeModule'), 'module prêt');
  assert.equal(await page.evaluate(() => window.QUILVOR_MODULE.sondeExceptions()), 'ok:sonde');

  // confirm answered by the test: OK then Cancel, each known to C++ at once.
  const reponses = [true, false];
  page.on('dialog', (d) => (reponses.shift() ? d.accept() : d.dismiss()));
  assert.equal(await page.evaluate(() => window.QUILVOR_MODULE.sondeConfirm('Continuer ?')), true);
  assert.equal(await page.evaluate(() => window.QUILVOR_MODULE.sondeConfirm('Continuer ?')), false);

  // An inline script is refused by the policy.
  await page.evaluate(() => {
    const s = document.createElement('script');
    s.textContent = 'window.__inline = true;';
    document.body.appendChild(s);
  });
  assert.equal(await page.evaluate(() => window.__inline === true), false);
  assert.deepEqual(violations.filter((v) => !v.startsWith('script-src')), []);
  assert.deepEqual(journal.erreurs.filter((e) => !/Content Security Policy/.test(e)), []);
  await page.close();
});
