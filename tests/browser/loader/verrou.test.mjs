// Opening quotes under their edit lock, two users in two browser contexts:
// read-only banner with the holder's name, retry, release on leaving, the
// lock lost at renewal, the leave question, new quote, import, reopening
// after a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { attendreQue, barriereRequetes } from '../../support/attente.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import {
  nouveauContexte, ouvrirPage, creerCompte, inviterCollegue, accepterInvitation, seConnecter, documentDevis, ecrireDevis,
} from './outils.mjs';

let service, navigateur, alice, bruno;
before(async () => {
  service = await demarrerService({ horloge: true });
  navigateur = await lancerNavigateur();
  alice = await creerCompte(service, { email: 'alice@verrou.fr', nom: 'Alice', societe: 'Verrou BTP' });
  const tmp = await inviterCollegue(service, alice, { email: 'bruno@verrou.fr', nom: 'Bruno' });
  // Bruno takes up the invitation through the page once; his tokens then serve every test.
  await accepterInvitation(navigateur, service, {
    email: 'bruno@verrou.fr', temporaire: tmp, motDePasse: 'Bruno-Secret-2024', attente: 'text=Verrou BTP',
  });
  bruno = { jetons: await seConnecter(service, 'bruno@verrou.fr', 'Bruno-Secret-2024') };
});
after(async () => { await navigateur?.close(); await service?.arreter(); });

async function pageDe(utilisateur) {
  const contexte = await nouveauContexte(navigateur, service, { jetons: utilisateur.jetons });
  const page = await ouvrirPage(contexte, service);
  await page.waitForSelector('.qe-liste');
  page.on('dialog', (d) => (page.reponseDialogue === false ? d.dismiss() : d.accept()));
  return page;
}

async function ouvrir(page, id) {
  await page.click(`tr[data-id="${id}"]`);
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x && !document.getElementById('quilvor-ecrans').offsetParent, id);
}

const bandeau = (page) => page.evaluate(() => {
  const b = document.getElementById('quilvor-bandeau');
  return b && !b.hidden ? b.textContent : null;
});

test('un devis ouvert par Alice s’ouvre en lecture seule chez Bruno, jusqu’à ce qu’elle le ferme', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2024-1', client: 'Client A', objet: 'Cuisine' }));
  const pa = await pageDe(alice);
  const pb = await pageDe(bruno);

  await ouvrir(pa, id);
  assert.deepEqual(await pa.evaluate(() => ({ ...QUILVOR.courant, version: typeof QUILVOR.courant.version })),
    { id, version: 'string', verrouPris: true });
  assert.equal(await pa.evaluate(() => document.documentElement.dataset.saveMsg), 'Devis ouvert');
  assert.equal(await bandeau(pa), null);
  assert.equal(await pa.locator('#quilvor-barre').isVisible(), true);
  assert.equal(await pa.evaluate(() => __editeur.doc().objet), 'Cuisine');
  assert.equal(await pa.evaluate(() => JSON.parse(QUILVOR_APP.snapshot()).objet), 'Cuisine');
  assert.deepEqual(await pa.evaluate(() => __editeur.journal.filter((x) => /^(loadFromData|majTitreFichier|tryRestoreAutosave)$/.test(x))),
    ['loadFromData', 'majTitreFichier', 'tryRestoreAutosave']);

  await pb.click('text=⟳ Actualiser');
  await pb.waitForSelector(`tr[data-id="${id}"] .qe-pill-verrou:has-text("en cours d'édition par Alice")`);
  await ouvrir(pb, id);
  const lecture = await bandeau(pb);
  assert.match(lecture, /^Lecture seule : ce devis est en cours d'édition par Alice \(jusqu'à \d\d\/\d\d\/\d{4} \d\d:\d\d\)\. Vos modifications ne pourront pas être enregistrées\.Réessayer$/);
  assert.equal(await pb.evaluate(() => QUILVOR.courant.verrouPris), false);
  assert.match(await pb.evaluate(() => QUILVOR.lectureSeuleRaison), /^ce devis est en cours d'édition par Alice \(jusqu'à /);
  assert.equal(await pb.evaluate(() => document.documentElement.dataset.saveMsg), 'Devis ouvert en lecture seule');

  await pb.click('#quilvor-bandeau-action');
  await pb.waitForSelector('.qe-toast-alerte:has-text("Toujours en lecture seule : ce devis est en cours d\'édition par Alice")');

  // Alice goes back to the list: no unsaved change, no question; her lock is released.
  const liberations = [];
  pa.on('request', (r) => { if (r.method() === 'DELETE' && r.url().endsWith('/verrou')) liberations.push(r.url()); });
  await pa.click('#quilvor-barre >> text=← Mes devis');
  await pa.waitForSelector('.qe-liste');
  assert.equal(await pa.evaluate(() => QUILVOR.courant), null);
  assert.equal(liberations.length, 1);

  await pb.click('#quilvor-bandeau-action');
  await pb.waitForSelector('.qe-toast-succes:has-text("Vous pouvez de nouveau enregistrer ce devis.")');
  assert.equal(await bandeau(pb), null);
  assert.deepEqual(await pb.evaluate(() => [QUILVOR.courant.verrouPris, QUILVOR.lectureSeuleRaison]), [true, null]);

  // Leaving Bruno's page releases the lock with keep-alive: Alice can take it.
  await pb.reload();
  await pb.waitForSelector('.qe-liste');
  await ouvrir(pa, id);
  assert.equal(await bandeau(pa), null);
  assert.equal(await pa.evaluate(() => QUILVOR.courant.verrouPris), true);
  // 423: the refused lock; 412: the two users' first start-ups may both fill the company's
  // supplier directory, and the second settings write meets the first one's version.
  assert.deepEqual([...pa.erreurs, ...pb.erreurs].filter((e) => !/423|412/.test(e)), []);
  await pa.context().close();
  await pb.context().close();
});

test('le verrou perdu au renouvellement passe le devis en lecture seule, une seule fois', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2024-2', objet: 'Salle de bains' }));
  const pa = await pageDe(alice);
  await pa.clock.install();
  await ouvrir(pa, id);
  // The service lets the lock go after 120 s without renewal; Bruno takes it.
  await service.avancerHorloge(130);
  const pb = await pageDe(bruno);
  await ouvrir(pb, id);
  assert.equal(await bandeau(pb), null);

  await pa.clock.runFor(60000);
  await pa.waitForSelector('.qe-toast-alerte:has-text("Verrou perdu : ce devis est passé en édition chez Bruno.")');
  assert.equal(await bandeau(pa), 'Lecture seule : ce devis est passé en édition chez Bruno. Vos modifications ne pourront pas être enregistrées.Réessayer');
  assert.equal(await pa.evaluate(() => QUILVOR.courant.verrouPris), false);
  const relances = [];
  pa.on('request', (r) => { if (r.method() === 'POST' && r.url().endsWith('/verrou')) relances.push(r.url()); });
  await pa.clock.runFor(180000);
  await barriereRequetes(pa);
  assert.deepEqual(relances, [], 'la relance s’est arrêtée');
  await pa.context().close();
  await pb.context().close();
});

test('question avant de quitter un devis modifié ; nouveau devis sans verrou', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2024-3', objet: 'Façade' }));
  const pa = await pageDe(alice);
  const questions = [];
  pa.on('dialog', (d) => questions.push(d.message()));
  await ouvrir(pa, id);
  await pa.evaluate(() => __editeur.modifier('objet', 'Façade modifiée'));

  pa.reponseDialogue = false;
  await pa.click('#quilvor-barre >> text=← Mes devis');
  await attendreQue(() => questions.length > 0, 10000, 'question avant de quitter');
  assert.deepEqual(questions, ['Des modifications de ce devis ne sont pas enregistrées.\n\nQuitter sans les enregistrer ?\n(Une sauvegarde automatique vous sera proposée à sa prochaine ouverture.)']);
  assert.deepEqual(await pa.evaluate(() => [QUILVOR.courant && QUILVOR.courant.verrouPris, document.getElementById('quilvor-ecrans').hidden]), [true, true]);
  assert.ok(await pa.evaluate(() => __editeur.journal.includes('autosave')));

  pa.reponseDialogue = true;
  await pa.click('#quilvor-barre >> text=← Mes devis');
  await pa.waitForSelector('.qe-liste');
  assert.equal(questions.length, 2);

  const liberations = [];
  pa.on('request', (r) => { if (r.method() === 'DELETE' && r.url().endsWith('/verrou')) liberations.push(r.url()); });
  await pa.click('text=+ Nouveau devis');
  await pa.waitForFunction(() => QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
  const courant = await pa.evaluate(() => QUILVOR.courant);
  assert.match(courant.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.deepEqual([courant.version, courant.verrouPris], [null, false]);
  assert.equal(await pa.evaluate(() => document.documentElement.dataset.saveMsg), 'Nouveau devis — il recevra son numéro au premier enregistrement');
  await pa.click('#quilvor-barre >> text=← Mes devis');
  await pa.waitForSelector('.qe-liste');
  assert.deepEqual(liberations, [], 'un devis jamais enregistré n’a pas de verrou à rendre');
  await pa.context().close();
});

test('import de fichiers .json, devis illisible, réouverture après un rechargement', async () => {
  const pa = await pageDe(alice);
  const doc = documentDevis({ numero: '', client: 'Importé', objet: 'Depuis un fichier' });
  await pa.setInputFiles('[data-role="fichier"]', [
    { name: 'bon.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) },
    { name: 'liste.json', mimeType: 'application/json', buffer: Buffer.from('[1,2]') },
    { name: 'casse.json', mimeType: 'application/json', buffer: Buffer.from('{"sections": ') },
  ]);
  await pa.waitForSelector('.qe-toast-succes:has-text("1 devis importé dans la société.")');
  const refus = await pa.locator('.qe-toast-erreur').textContent();
  assert.match(refus, /^Non importé : liste\.json \(ce n'est pas un devis QUILVOR\), casse\.json \(.+\)$/);
  await pa.waitForSelector('tr:has-text("Importé")');

  // A document that the editor refuses leads back to the list and gives the lock back.
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, { schemaVersion: 5, sections: [], refuse: true });
  await pa.evaluate(() => {
    const charger = QUILVOR_APP.loadFromData;
    QUILVOR_APP.loadFromData = (d) => { if (d && d.refuse) throw new Error('Fichier illisible ou format non reconnu.'); return charger(d); };
  });
  await pa.click('text=⟳ Actualiser');
  await pa.click(`tr[data-id="${id}"]`);
  await pa.waitForSelector('.qe-toast-erreur:has-text("Ce devis n\'a pas pu être chargé : Fichier illisible ou format non reconnu.")');
  await pa.waitForSelector('.qe-liste');
  assert.equal(await pa.evaluate(() => QUILVOR.courant), null);
  const pb = await pageDe(bruno);
  await ouvrir(pb, id);
  assert.equal(await bandeau(pb), null, 'le verrou a été rendu');
  await pb.context().close();

  // A tender import that the user declines is a load that did not happen:
  // back to the list, lock given back, no error shown.
  const idRefuse = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, idRefuse, { ...documentDevis({ objet: 'DCE décliné' }), decline: true });
  await pa.evaluate(() => {
    const charger = QUILVOR_APP.loadFromData;
    QUILVOR_APP.loadFromData = (d) => {
      if (d && d.decline) {
        window.__decline = true;
        throw Object.assign(new Error('Import du DCE abandonné'), { dceDecline: true });
      }
      return charger(d);
    };
  });
  await pa.click('text=⟳ Actualiser');
  const liberation = pa.waitForResponse((r) => r.request().method() === 'DELETE' && r.url().endsWith(`/projets/${idRefuse}/verrou`));
  await pa.click(`tr[data-id="${idRefuse}"]`);
  await liberation;
  await pa.waitForFunction(() => window.__decline && QUILVOR.courant === null);
  await pa.waitForSelector('.qe-liste');
  assert.equal(await pa.locator('.qe-toast-erreur:has-text("Import du DCE abandonné")').count(), 0);
  const pc = await pageDe(bruno);
  await ouvrir(pc, idRefuse);
  assert.equal(await bandeau(pc), null, 'le verrou a été rendu après le refus');
  await pc.context().close();

  // The tender marker counts as a completed opening.
  const idDce = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, idDce, { ...documentDevis({ objet: 'Appel d\'offres' }), dceSource: 'marqueur' });
  await pa.click('text=⟳ Actualiser');
  await ouvrir(pa, idDce);
  assert.equal(await pa.evaluate(() => document.documentElement.dataset.saveMsg), 'Devis ouvert');

  // Reload that left the quote to reopen: it is opened, and the key removed.
  await pa.evaluate((x) => sessionStorage.setItem('quilvor_rouvrir_projet', x), idDce);
  await pa.reload();
  await pa.waitForFunction((x) => window.QUILVOR && QUILVOR.courant && QUILVOR.courant.id === x, idDce);
  assert.equal(await pa.evaluate(() => sessionStorage.getItem('quilvor_rouvrir_projet')), null);
  await pa.reload();
  await pa.waitForSelector('.qe-liste');
  await pa.context().close();
});

test('après un changement de pays, un devis jamais enregistré repart sous son identité et sa sauvegarde est proposée', async () => {
  const pa = await pageDe(alice);
  await pa.waitForSelector('.qe-liste');
  const id = crypto.randomUUID();
  await pa.evaluate((x) => sessionStorage.setItem('quilvor_rouvrir_projet', x), id);
  await pa.reload();
  await pa.waitForFunction((x) => window.QUILVOR && QUILVOR.courant && QUILVOR.courant.id === x, id);
  assert.deepEqual(await pa.evaluate(() => QUILVOR.courant), { id, version: null, verrouPris: false });
  const journal = await pa.evaluate(() => window.__editeur.journal);
  assert.ok(journal.includes('reinitialiserDevis'), journal.join(', '));
  assert.ok(journal.indexOf('tryRestoreAutosave') > journal.indexOf('reinitialiserDevis'), journal.join(', '));
  assert.equal(await pa.evaluate(() => sessionStorage.getItem('quilvor_rouvrir_projet')), null);
  // Neither the lock nor the reading of a quote that the service never had is reported.
  assert.equal(await pa.locator('.qe-toast-erreur, .qe-toast-alerte').count(), 0);
  await pa.context().close();
});
