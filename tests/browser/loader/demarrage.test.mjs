// The real page served by the local service under its full policy: after
// sign-in the loader adds the application script once, the WebAssembly
// module starts and publishes the editor's bridge; confirm stays
// synchronous; inline script stays refused; no policy violation otherwise.
// The order of the start: module asked during the session, list during the
// settings, the list drawn once when it is in before the module, the
// editor prepared and drawn under it once it is on screen. A module that
// cannot be had says « Application indisponible »; « Réessayer » asks for
// it again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import crypto from 'node:crypto';
import { nouveauContexte, creerCompte, ecrireDevis, documentDevis } from './outils.mjs';

let service, navigateur;
before(async () => { service = await demarrerService(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await service?.arreter(); });

test('après la connexion, le module démarre une fois sous la politique complète', async () => {
  const chef = await creerCompte(service, { email: 'chef@demarrage.fr', nom: 'Chef', societe: 'Démarrage' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
  const page = await contexte.newPage();
  const erreurs = [];
  const violations = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') erreurs.push(m.text()); });
  await page.exposeFunction('__violation', (v) => violations.push(v));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => window.__violation(e.violatedDirective + ' ' + e.blockedURI));
  });
  const reponse = await page.goto(service.url);
  const csp = reponse.headers()['content-security-policy'];
  assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'( 'sha256-[A-Za-z0-9+/]{43}=')+;/);
  assert.ok(!/unsafe-eval'/.test(csp.replace("'wasm-unsafe-eval'", '')), 'pas de unsafe-eval');
  assert.equal(csp.match(/'sha256-/g).length, 9);

  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  assert.equal(await page.evaluate(() => document.documentElement.dataset.quilvor), 'pret');
  assert.equal(await page.evaluate(() => typeof window.QUILVOR_APP.loadFromData), 'function');
  assert.equal(await page.locator('script[src="./app.js"]').count(), 1);
  assert.equal(await page.evaluate(() => window.QUILVOR_MODULE.sondeExceptions()), 'ok:sonde');
  assert.equal(await page.textContent('#qvSondeModule'), 'module prêt');

  // The probe lies with the editor, in the module's second part.
  await page.evaluate(() => window.QUILVOR_APP.editeurPret());
  const reponses = [true, false];
  page.on('dialog', (d) => (reponses.shift() ? d.accept() : d.dismiss()));
  assert.equal(await page.evaluate(() => window.QUILVOR_MODULE.sondeConfirm('Continuer ?')), true);
  assert.equal(await page.evaluate(() => window.QUILVOR_MODULE.sondeConfirm('Continuer ?')), false);

  await page.evaluate(() => {
    const s = document.createElement('script');
    s.textContent = 'window.__inline = true;';
    document.body.appendChild(s);
  });
  assert.equal(await page.evaluate(() => window.__inline === true), false);
  assert.deepEqual(violations.filter((v) => !v.startsWith('script-src')), []);
  assert.deepEqual(erreurs.filter((e) => !/Content Security Policy/.test(e)), []);
  await contexte.close();
});

test('le module est demandé et compilé pendant la lecture de la session, une fois, et ne démarre qu\'après les réglages', async () => {
  const chef = await creerCompte(service, { email: 'chef@parallele.fr', nom: 'Chef', societe: 'Parallèle' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
  const demandes = [];
  contexte.on('request', (r) => demandes.push(new URL(r.url()).pathname));
  // The session's answer held until the module has been asked for (at
  // most 30 s, after which the test fails below).
  let moduleDemande;
  const module = new Promise((r) => { moduleDemande = r; });
  contexte.on('request', (r) => { if (r.url().endsWith('/app.wasm')) moduleDemande(true); });
  let pendantSession = null;
  await contexte.route('**/api/session', async (route) => {
    let minuterie;
    pendantSession = await Promise.race([module, new Promise((r) => { minuterie = setTimeout(() => r(false), 30000); })]);
    clearTimeout(minuterie);
    await route.continue();
  });
  let demarreAvantReglages = null;
  await contexte.route('**/api/reglages', async (route) => {
    demarreAvantReglages = await route.request().frame().evaluate(() => !!window.QUILVOR_APP || !!window.QUILVOR_MODULE);
    await route.continue();
  });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') erreurs.push(m.text()); });
  // The worker that fetches the module's second part runs the same script.
  const taches = [];
  page.on('worker', (w) => taches.push(new URL(w.url()).pathname));
  await page.goto(service.url);
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  await page.evaluate(() => window.QUILVOR_APP.editeurPret());
  assert.equal(pendantSession, true, 'module demandé pendant la lecture de la session');
  assert.equal(demarreAvantReglages, false, 'module démarré avant les réglages');
  assert.equal(await page.evaluate(() => typeof window.QUILVOR_APP.loadFromData), 'function');
  assert.equal(demandes.filter((p) => p === '/app.wasm').length, 1, demandes.join(' '));
  assert.equal(demandes.filter((p) => p === '/app.js').length, 1 + taches.filter((p) => p === '/app.js').length, demandes.join(' '));
  assert.deepEqual(erreurs, []);
  await contexte.close();
});

test('le module est instancié pendant la lecture des réglages et ne démarre qu\'à leur arrivée', async () => {
  const chef = await creerCompte(service, { email: 'chef@instance.fr', nom: 'Chef', societe: 'Instance' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
  // The page reports each instantiation of a module.
  let instancie;
  const instance = new Promise((r) => { instancie = r; });
  await contexte.exposeFunction('__instancie', () => instancie(true));
  await contexte.addInitScript(() => {
    const instancier = WebAssembly.instantiate;
    WebAssembly.instantiate = function (...args) {
      const p = instancier.apply(this, args);
      p.then(() => window.__instancie(), () => {});
      return p;
    };
  });
  // The settings' answer held until the module is instantiated (at most
  // 30 s, after which the test fails below); what the page had published
  // by then is noted.
  const ordre = [];
  let avantReponse = null;
  await contexte.route('**/api/reglages', async (route) => {
    let minuterie;
    const vu = await Promise.race([instance, new Promise((r) => { minuterie = setTimeout(() => r(false), 30000); })]);
    clearTimeout(minuterie);
    ordre.push(vu ? 'instancié' : 'pas instancié');
    avantReponse = await route.request().frame().evaluate(() => ({
      module: !!window.QUILVOR_MODULE, passerelle: !!window.QUILVOR_APP, pret: document.documentElement.dataset.quilvor || null,
    }));
    ordre.push('réglages');
    await route.continue();
  });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') erreurs.push(m.text()); });
  await page.goto(service.url);
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  assert.deepEqual(ordre, ['instancié', 'réglages']);
  assert.deepEqual(avantReponse, { module: false, passerelle: false, pret: null }, 'le module démarre sans les réglages');
  assert.equal(await page.evaluate(() => typeof window.QUILVOR_APP.loadFromData), 'function');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.quilvor), 'pret');
  assert.deepEqual(erreurs, []);
  await contexte.close();
});

// The quote list at start-up: drawn once with its rows when its answer is
// in before the module is ready (the usual case: it is asked for with the
// settings), or comes in after it but before the next frame (its bytes
// often arrive while the module starts); as « loading » first only while its
// answer is still on the way at that frame.
test('au démarrage, la liste arrivée avant le module ou avant l\'image suivante est dessinée une fois avec ses lignes ; en route, d\'abord « Lecture des devis »', async () => {
  const chef = await creerCompte(service, { email: 'chef@liste-une-fois.fr', nom: 'Chef', societe: 'Liste une fois' });
  const id = crypto.randomUUID();
  await ecrireDevis(service, chef.jetons, id, documentDevis({ numero: 'D-2026-0011', client: 'Petit',
    lignes: [{ id: 'l1', designation: 'Peinture', unite: 'm²', quantite: '8', pu: '14' }] }));
  const cas = [
    // The settings' answer held until the list's has come in whole.
    { liste: 'avant les réglages', vus: ['lignes'] },
    // The list's answer held until the application is ready, the page's
    // frames held until the rows are in: its answer comes after the
    // module's start, before the next frame.
    { liste: 'après le module, avant l\'image suivante', vus: ['lignes'], imagesTenues: true },
    // The list's answer held until the page has drawn the list without it.
    { liste: 'en route', vus: ['chargement', 'lignes'] },
  ];
  for (const c of cas) {
    const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
    // What the list screen showed, in order: its « loading » frame, its rows.
    await contexte.addInitScript((imagesTenues) => {
      window.__vus = [];
      const raf = window.requestAnimationFrame;
      const tenues = [];
      if (imagesTenues) window.requestAnimationFrame = (f) => tenues.push(f);
      new MutationObserver(() => {
        const vu = document.querySelector('.qe-liste tr.qe-ligne') ? 'lignes'
          : /Lecture des devis/.test(document.querySelector('.qe-liste')?.textContent || '') ? 'chargement' : null;
        if (vu && window.__vus.at(-1) !== vu) window.__vus.push(vu);
        if (document.documentElement.dataset.quilvor === 'pret' && window.__qvPret) window.__qvPret();
        if (vu === 'lignes' && imagesTenues && window.requestAnimationFrame !== raf) {
          window.requestAnimationFrame = raf;
          for (const f of tenues.splice(0)) raf(f);
        }
      }).observe(document, { childList: true, subtree: true, attributes: true });
    }, !!c.imagesTenues);
    const page = await contexte.newPage();
    if (c.liste === 'en route') {
      await contexte.route('**/api/projets', async (route) => {
        await page.waitForSelector('text=Lecture des devis', { timeout: 60000 });
        await route.continue();
      });
    } else if (c.imagesTenues) {
      let pret;
      const appPrete = new Promise((r) => { pret = r; });
      await page.exposeFunction('__qvPret', () => pret());
      await contexte.route('**/api/projets', async (route) => { await appPrete; await route.continue(); });
    } else {
      let listeRecue;
      const recue = new Promise((r) => { listeRecue = r; });
      contexte.on('requestfinished', (r) => { if (new URL(r.url()).pathname.endsWith('/api/projets')) listeRecue(); });
      await contexte.route('**/api/reglages', async (route) => { await recue; await route.continue(); });
    }
    await page.goto(service.url);
    await page.waitForSelector(`.qe-liste tr[data-id="${id}"]`, { timeout: 60000 });
    assert.deepEqual(await page.evaluate(() => window.__vus), c.vus, c.liste);
    await contexte.close();
  }
});

test('le script de l\'application refusé : « Application indisponible » après les réglages, puis « Réessayer » démarre le module', async () => {
  const chef = await creerCompte(service, { email: 'chef@refus.fr', nom: 'Chef', societe: 'Refus' });
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
  const demandes = [];
  contexte.on('request', (r) => demandes.push(new URL(r.url()).pathname));
  let refuser = true;
  await contexte.route(/\/app\.js$/, (route) => (refuser ? route.fulfill({ status: 404, body: '' }) : route.continue()));
  const page = await contexte.newPage();
  await page.goto(service.url);
  await page.waitForSelector('text=Application indisponible', { timeout: 60000 });
  assert.match(await page.textContent('#quilvor-ecrans'), /Le script de l'application \(app\.js\) n'a pas pu être chargé\./);
  assert.ok(demandes.includes('/api/reglages'), demandes.join(' '));
  assert.equal(await page.evaluate(() => document.documentElement.dataset.quilvor || null), null);
  refuser = false;
  await page.click('button[data-action="reessayer"]');
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  assert.equal(await page.evaluate(() => typeof window.QUILVOR_APP.loadFromData), 'function');
  assert.equal(await page.locator('script[src="./app.js"]').count(), 1);
  await contexte.close();
});

test('la liste des devis est lue pendant la lecture des réglages ; l\'éditeur, dans la seconde partie du module, démarre et se dessine une fois la liste affichée', async () => {
  const chef = await creerCompte(service, { email: 'chef@liste-avant.fr', nom: 'Chef', societe: 'Liste avant' });
  const id = crypto.randomUUID();
  await ecrireDevis(service, chef.jetons, id, documentDevis({ numero: 'D-2026-0007', client: 'Martin',
    lignes: [{ id: 'l1', designation: 'Chape « ciment »', unite: 'm²', quantite: '12', pu: '31.5' }] }));
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
  // The settings' answer held until the list has been asked for (at most
  // 30 s, after which the test fails below).
  let listeDemandee;
  const liste = new Promise((r) => { listeDemandee = r; });
  contexte.on('request', (r) => { if (new URL(r.url()).pathname.endsWith('/api/projets')) listeDemandee(true); });
  let listeAvantReglages = null;
  await contexte.route('**/api/reglages', async (route) => {
    let minuterie;
    listeAvantReglages = await Promise.race([liste, new Promise((r) => { minuterie = setTimeout(() => r(false), 30000); })]);
    clearTimeout(minuterie);
    await route.continue();
  });
  // What the editor held when the list's rows came on screen; then the
  // bridge's currency (the list's), then a member that needs the editor,
  // which is not there yet: its code comes with the module's second part.
  // The page's beforeunload listeners counted as they are added: one there
  // makes the browser wait for the page's thread before it may leave it.
  await contexte.addInitScript(() => {
    window.__avantDepart = 0;
    const ajouter = EventTarget.prototype.addEventListener;
    EventTarget.prototype.addEventListener = function (type, ...reste) {
      if (this === window && type === 'beforeunload') window.__avantDepart++;
      return ajouter.call(this, type, ...reste);
    };
    new MutationObserver(() => {
      if (window.__sousListe === undefined && document.querySelector('.qe-liste tr.qe-ligne')) {
        const badge = () => document.getElementById('produitBadge').textContent;
        // The windows' hosts are made by the editor's preparation (with the
        // default prices and catalogue), which waits for its start.
        const vu = { lots: document.getElementById('sectionsContainer').childElementCount, badge: badge(),
          hotes: !!document.getElementById('societeContainer') };
        vu.devise = window.QUILVOR_APP.devise().sym;
        vu.badgeApresDevise = badge();
        try {
          vu.contenu = window.QUILVOR_APP.devisHasContent();
        } catch (e) {
          vu.contenu = String(e.message).slice(0, 23);
        }
        vu.badgeApresPasserelle = badge() !== '';
        vu.avantDepart = window.__avantDepart;
        window.__sousListe = vu;
      }
    }).observe(document, { childList: true, subtree: true });
  });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') erreurs.push(m.text()); });
  await page.goto(service.url);
  await page.waitForSelector(`.qe-liste tr[data-id="${id}"]`, { timeout: 60000 });
  assert.equal(listeAvantReglages, true, 'liste demandée pendant la lecture des réglages');
  // The editor neither started nor drawn under the list's first frame; the
  // list's currency from the module without it; the bridge's other members
  // that answer a value say that the editor is not there yet; nothing to
  // write or warn about when the page is left, so no beforeunload listener.
  assert.deepEqual(await page.evaluate(() => window.__sousListe),
    { lots: 0, badge: '', hotes: false, devise: '€', badgeApresDevise: '', contenu: 'éditeur pas encore prêt', badgeApresPasserelle: false,
      avantDepart: 0 });
  // The blank quote drawn under the list once it is on screen, the windows'
  // hosts made, the page's leaving listened to.
  await page.waitForFunction(() => document.getElementById('sectionsContainer').childElementCount > 0);
  assert.equal(await page.evaluate(() => !!document.getElementById('societeContainer')), true);
  assert.ok(await page.evaluate(() => window.__avantDepart) > 0, 'beforeunload écouté une fois l\'éditeur démarré');
  assert.equal(await page.locator('#quilvor-ecrans .qe-liste').isVisible(), true);
  // The quote opened from the list shows its own lines, and a late first
  // drawing changes nothing.
  await page.click(`tr[data-id="${id}"]`);
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x &&
    !document.getElementById('quilvor-ecrans').offsetParent, id);
  const lignes = () => page.evaluate(() => Array.from(document.querySelectorAll('#sectionsContainer [data-field="designation"]'),
    (c) => c.value ?? c.textContent));
  assert.deepEqual(await lignes(), ['Chape « ciment »']);
  await page.evaluate(() => window.QUILVOR_APP.premierDessin());
  assert.deepEqual(await lignes(), ['Chape « ciment »']);
  assert.equal(await page.inputValue('#devisNumero'), 'D-2026-0007');
  assert.deepEqual(erreurs, []);
  await contexte.close();
});

test('module introuvable : « Application indisponible » après les réglages, puis « Réessayer » le redemande et démarre', async () => {
  const chef = await creerCompte(service, { email: 'chef@module-absent.fr', nom: 'Chef', societe: 'Module absent' });
  const id = crypto.randomUUID();
  await ecrireDevis(service, chef.jetons, id, documentDevis({ numero: 'D-2026-0042', client: 'Bernard',
    lignes: [{ id: 'l1', designation: 'Enduit', unite: 'm²', quantite: '3', pu: '20' }] }));
  const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
  const demandes = [];
  contexte.on('request', (r) => demandes.push(new URL(r.url()).pathname));
  let refuser = true;
  await contexte.route(/\/app\.wasm$/, (route) => (refuser ? route.fulfill({ status: 404, body: '' }) : route.continue()));
  const page = await contexte.newPage();
  await page.goto(service.url);
  await page.waitForSelector('text=Application indisponible', { timeout: 60000 });
  assert.match(await page.textContent('#quilvor-ecrans'), /app\.wasm\) : HTTP 404/);
  assert.ok(demandes.includes('/api/reglages'), demandes.join(' '));
  assert.equal(await page.evaluate(() => document.documentElement.dataset.quilvor || null), null);
  refuser = false;
  await page.click('button[data-action="reessayer"]');
  await page.waitForSelector(`.qe-liste tr[data-id="${id}"]`, { timeout: 60000 });
  assert.equal(await page.evaluate(() => typeof window.QUILVOR_APP.loadFromData), 'function');
  assert.equal(await page.locator('script[src="./app.js"]').count(), 1);
  // The module works: the quote opens in the editor.
  await page.click(`tr[data-id="${id}"]`);
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x, id);
  assert.equal(await page.inputValue('#devisNumero'), 'D-2026-0042');
  await contexte.close();
});
