// Saving the open quote with the real page and the local service, two users
// in two browser contexts: lock and read-only refusal, definitive number and
// list summary, the three conflict choices, the automatic backup after a
// killed page, the .json copy re-imported, quitting a read-only quote.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import {
  nouveauContexte, ouvrirPage, creerCompte, inviterCollegue, accepterInvitation, seConnecter, documentDevis, ecrireDevis, api, ouvrirDepuisListe,
} from '../loader/outils.mjs';

let service, navigateur, alice, bruno;
before(async () => {
  service = await demarrerService({ horloge: true });
  navigateur = await lancerNavigateur();
  alice = await creerCompte(service, { email: 'alice@sauve.fr', nom: 'Alice', societe: 'Bâti Sud' });
  const tmp = await inviterCollegue(service, alice, { email: 'bruno@sauve.fr', nom: 'Bruno' });
  await accepterInvitation(navigateur, service, {
    email: 'bruno@sauve.fr', temporaire: tmp, motDePasse: 'Bruno-Secret-2024', attente: '.qe-liste', options: { fauxApp: false },
  });
  bruno = { jetons: await seConnecter(service, 'bruno@sauve.fr', 'Bruno-Secret-2024') };
});
after(async () => { await navigateur?.close(); await service?.arreter(); });

// A page of the real editor. Boxes are answered from `page.reponses` (true:
// OK, false: Cancel, a text: typed into the prompt; OK by default) and
// recorded in `page.boites`.
async function pageDe(utilisateur, contexte = null) {
  const c = contexte || await nouveauContexte(navigateur, service, { fauxApp: false, jetons: utilisateur.jetons });
  const page = await ouvrirPage(c, service);
  page.reponses = [];
  page.boites = [];
  // Refused writes of quotes, by address: two pages starting together may
  // both write a one-time setting, and the later one is refused (412) on
  // /reglages, which says nothing of the quotes.
  page.refusProjets = [];
  page.on('response', (r) => { if (r.status() === 412 && /\/projets\//.test(r.url())) page.refusProjets.push(r.url()); });
  page.on('dialog', (d) => {
    if (d.type() === 'beforeunload') return d.accept();
    page.boites.push(d.message());
    const r = page.reponses.length ? page.reponses.shift() : true;
    if (r === false) return d.dismiss();
    return d.type() === 'prompt' ? d.accept(typeof r === 'string' ? r : d.defaultValue()) : d.accept();
  });
  await page.waitForSelector('.qe-liste');
  return page;
}

const ouvrir = ouvrirDepuisListe;

async function menuFichier(page, action) {
  await page.click('#btnFichier');
  await page.click(`#menuFichier [data-mf="${action}"]`);
}

const statut = (page, texte) => page.waitForFunction((t) => document.getElementById('saveMsg').textContent === t, texte);
const toast = (page, type, texte) => page.waitForSelector(`.qe-toast-${type}:has-text(${JSON.stringify(texte)})`);
const cleSauvegarde = (id) => 'quilvor_devis_autosave_v1_' + id;
const lireServeur = async (id, jetons = alice.jetons) => (await api(service, jetons, 'GET', '/projets/' + id)).corps;

test('deux utilisateurs : verrou, lecture seule refusée, puis enregistrement après la fermeture', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2024-1', client: 'Client A', objet: 'Cuisine' }));
  const pa = await pageDe(alice);
  const pb = await pageDe(bruno);
  await ouvrir(pa, id);
  await pa.fill('#objet', 'Cuisine équipée');
  await menuFichier(pa, 'save');
  await statut(pa, 'Devis enregistré (2024-1)');
  assert.equal((await lireServeur(id)).data.objet, 'Cuisine équipée');
  assert.match(await pa.textContent('#fichierCourant'), /^☁ Bâti Sud · DEVIS 2024-1 — Cuisine équipée$/);
  assert.equal(await pa.evaluate(() => QUILVOR_APP.snapshot() === JSON.stringify(QUILVOR_APP.serializeState())), true);

  await ouvrir(pb, id);
  assert.match(await pb.evaluate(() => QUILVOR.lectureSeuleRaison), /^ce devis est en cours d'édition par Alice/);
  await pb.fill('#clientNom', 'Client B');
  const ecritures = [];
  // Settings synced in the background (the supplier directory seeded at start-up) may go out at
  // any time; only the quote itself must not be written.
  pb.on('request', (r) => { if (r.method() === 'PUT' && r.url().includes('/api/projets/')) ecritures.push(r.url()); });
  await menuFichier(pb, 'save');
  await toast(pb, 'erreur', "Lecture seule : ce devis est en cours d'édition par Alice");
  assert.deepEqual(ecritures, [], 'rien n’est envoyé pour un devis en lecture seule');

  // Alice closes; Bruno takes the lock back and may save.
  await pa.click('#quilvor-barre >> text=← Mes devis');
  await pa.waitForSelector('.qe-liste');
  await pb.click('#quilvor-bandeau-action');
  await toast(pb, 'succes', 'Vous pouvez de nouveau enregistrer ce devis.');
  await menuFichier(pb, 'save');
  await statut(pb, 'Devis enregistré (2024-1)');
  const serveur = await lireServeur(id);
  assert.equal(serveur.data.clientNom, 'Client B');
  assert.equal(serveur.data.objet, 'Cuisine équipée');
  assert.deepEqual([...pa.erreurs, ...pb.erreurs].filter((e) => !/423|412/.test(e)), []);
  assert.deepEqual([...pa.refusProjets, ...pb.refusProjets], [], 'aucun conflit sur le devis');
  await pa.context().close();
  await pb.context().close();
});

test('nouveau devis : numéro définitif au premier enregistrement, résumé chez le service, sauvegarde retirée', async () => {
  const pa = await pageDe(alice);
  await pa.evaluate(() => QUILVOR.ui.nouveauDevis());
  await pa.waitForFunction(() => QUILVOR.courant && QUILVOR.courant.version === null);
  const id = await pa.evaluate(() => QUILVOR.courant.id);
  // Nothing typed: nothing worth a backup.
  await pa.evaluate(() => window.dispatchEvent(new Event('blur')));
  assert.equal(await pa.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)), null);
  await pa.fill('#clientNom', 'Mme Lefèvre');
  await pa.fill('[data-role="ligne"][data-field="designation"] >> nth=0', 'Chape');
  await pa.fill('[data-role="ligne"][data-field="quantite"] >> nth=0', '10');
  await pa.fill('[data-role="ligne"][data-field="pu"] >> nth=0', '25,5');
  await pa.evaluate(() => window.dispatchEvent(new Event('blur')));
  const sauvegarde = JSON.parse(await pa.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)));
  assert.equal(sauvegarde.projetId, id);
  assert.equal(sauvegarde.devis.clientNom, 'Mme Lefèvre');
  assert.match(sauvegarde.savedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.match(await pa.textContent('#autosaveInfo'), /^⟳ sauvegarde auto \d\d:\d\d:\d\d$/);

  await menuFichier(pa, 'save');
  await pa.waitForFunction(() => /^Devis enregistré \(\d\d\/\d{6}\)$/.test(document.getElementById('saveMsg').textContent));
  const numero = await pa.inputValue('#devisNumero');
  assert.match(numero, /^01\/\d{6}$/);
  assert.equal(await pa.textContent('#saveMsg'), `Devis enregistré (${numero})`);
  const serveur = await lireServeur(id);
  assert.equal(serveur.data.devisNumero, numero);
  assert.deepEqual(serveur.data.resume, { totalHT: 255, montantTVA: 25.5, totalTTC: 280.5, lignes: 1 });
  assert.equal(await pa.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)), null);
  // The first save took the lock; the next tick writes nothing.
  await pa.waitForFunction(() => QUILVOR.courant.verrouPris === true);
  await pa.evaluate(() => window.dispatchEvent(new Event('blur')));
  assert.equal(await pa.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)), null);

  // Two saves asked at once: the second waits for the first and sends the
  // version it received, so it meets no conflict.
  await pa.fill('#objet', 'Premier envoi');
  const fin = pa.evaluate(() => {
    const a = QUILVOR_APP.saveToComputer();
    document.getElementById('objet').value = 'Second envoi';
    document.getElementById('objet').dispatchEvent(new Event('input', { bubbles: true }));
    return Promise.all([a, QUILVOR_APP.saveToComputer()]);
  });
  await fin;
  assert.equal(await pa.locator('#quilvor-dialogue:not([hidden]) [data-choix]').count(), 0);
  assert.equal((await lireServeur(id)).data.objet, 'Second envoi');
  assert.equal(await pa.evaluate(() => QUILVOR_APP.snapshot() === JSON.stringify(QUILVOR_APP.serializeState())), true);

  // Browser storage full: the red warning, and the editor goes on.
  await pa.evaluate(() => { Storage.prototype.setItem = () => { throw new DOMException('plein', 'QuotaExceededError'); }; });
  await pa.fill('#objet', 'Sans place');
  await pa.evaluate(() => window.dispatchEvent(new Event('blur')));
  assert.equal(await pa.textContent('#autosaveInfo'), '⚠ Stockage du navigateur saturé — enregistrez votre devis (bouton Enregistrer)');
  assert.equal(await pa.evaluate(() => getComputedStyle(document.getElementById('autosaveInfo')).color), 'rgb(192, 39, 45)');
  assert.deepEqual(pa.erreurs, []);
  await pa.context().close();
});

test('conflit : décider plus tard, garder sa version en copie numérotée, reprendre la version du serveur', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2024-7', objet: 'Villa' }));
  const pa = await pageDe(alice);
  await ouvrir(pa, id);
  await pa.fill('#clientNom', 'Ma version');
  // Someone saves meanwhile (outside this page).
  const lu = await api(service, alice.jetons, 'GET', '/projets/' + id);
  const r = await api(service, alice.jetons, 'PUT', '/projets/' + id,
    { ...lu.corps.data, clientNom: 'Version du serveur' }, { 'If-Match': lu.etag });
  assert.equal(r.status < 300, true);

  await menuFichier(pa, 'save');
  await pa.waitForSelector('#quilvor-dialogue:not([hidden]) [data-choix="annuler"]');
  await pa.click('[data-choix="annuler"]');
  await statut(pa, 'Enregistrement annulé — conflit non résolu');
  await menuFichier(pa, 'save');
  await pa.click('[data-choix="copie"]');
  await toast(pa, 'succes', 'Votre version a été enregistrée comme nouveau devis « Villa (copie) » ; la version du serveur est intacte.');
  const copie = await pa.evaluate(() => QUILVOR.courant.id);
  assert.notEqual(copie, id);
  const numero = await pa.inputValue('#devisNumero');
  assert.match(numero, /^\d\d\/\d{6}$/, 'la copie reçoit son propre numéro');
  assert.equal((await lireServeur(copie)).data.objet, 'Villa (copie)');
  assert.equal((await lireServeur(copie)).data.clientNom, 'Ma version');
  assert.equal((await lireServeur(id)).data.clientNom, 'Version du serveur');

  // On the copy: another change meanwhile, and this time the server's version wins.
  await pa.fill('#clientNom', 'Encore moi');
  const lu2 = await api(service, alice.jetons, 'GET', '/projets/' + copie);
  await api(service, alice.jetons, 'PUT', '/projets/' + copie, { ...lu2.corps.data, clientNom: 'Serveur 2' }, { 'If-Match': lu2.etag });
  await menuFichier(pa, 'save');
  await pa.click('[data-choix="serveur"]');
  await statut(pa, 'Version du serveur rechargée — vos modifications ont été abandonnées');
  assert.equal(await pa.inputValue('#clientNom'), 'Serveur 2');
  assert.equal(await pa.evaluate(() => QUILVOR_APP.snapshot() === JSON.stringify(QUILVOR_APP.serializeState())), true);
  // The version read back is the base of the next save: no conflict.
  await pa.fill('#clientNom', 'Après reprise');
  await menuFichier(pa, 'save');
  await statut(pa, `Devis enregistré (${numero})`);
  assert.equal((await lireServeur(copie)).data.clientNom, 'Après reprise');
  await pa.context().close();
});

// The renderer of the page is killed: no leaving handler runs.
async function tuer(contexte, page) {
  const cdp = await contexte.newCDPSession(page);
  const crash = page.waitForEvent('crash', { timeout: 10000 });
  cdp.send('Page.crash').catch(() => {});
  await crash;
  await Promise.race([page.close().catch(() => {}), new Promise((r) => setTimeout(r, 2000))]);
}

test('page tuée en cours de saisie : la sauvegarde automatique est proposée, refusée puis acceptée', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2024-3', objet: 'Garage' }));
  const contexte = await nouveauContexte(navigateur, service, { fauxApp: false, jetons: alice.jetons });
  let pa = await pageDe(alice, contexte);
  await ouvrir(pa, id);
  await pa.fill('#objet', 'Garage double');
  await pa.evaluate(() => window.dispatchEvent(new Event('blur')));
  await tuer(contexte, pa);
  // The lock taken by the dead page lapses at the service.
  await service.avancerHorloge(130);

  // Refused: the server's version stays and the backup is removed.
  pa = await pageDe(alice, contexte);
  pa.reponses = [false];
  await ouvrir(pa, id);
  await pa.waitForFunction(() => document.getElementById('saveMsg').textContent !== '');
  assert.equal(pa.boites.length, 1);
  assert.match(pa.boites[0], /^Une version non enregistrée de ce devis a été retrouvée \(n° 2024-3, sauvegarde du \d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d\)\.\n\nVoulez-vous la restaurer \?\n\n\(Annuler = garder la version enregistrée sur le serveur\.\)$/);
  assert.equal(await pa.inputValue('#objet'), 'Garage');
  assert.equal(await pa.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)), null);

  // A new backup, then accepted after another crash.
  await pa.fill('#objet', 'Garage et atelier');
  await pa.evaluate(() => window.dispatchEvent(new Event('blur')));
  await tuer(contexte, pa);
  await service.avancerHorloge(130);
  pa = await pageDe(alice, contexte);
  pa.reponses = [true];
  await ouvrir(pa, id);
  // (the loader's "Devis ouvert" follows the restore's own status text)
  await pa.waitForFunction(() => document.getElementById('objet').value === 'Garage et atelier');
  assert.equal(pa.boites.length, 1);
  assert.equal(await pa.evaluate(() => QUILVOR_APP.snapshot() === JSON.stringify(QUILVOR_APP.serializeState())), false,
    'le devis restauré n’est pas marqué enregistré');
  assert.notEqual(await pa.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)), null);
  await contexte.close();
});

test('copie .json téléchargée puis importée à l’identique ; quitter un devis en lecture seule', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({
    numero: '03/092026', objet: 'Extension', lignes: [{ id: 'l1', designation: 'Dalle', unite: 'm2', quantite: '12', pu: '80' }],
  }));
  const pa = await pageDe(alice);
  await ouvrir(pa, id);
  pa.reponses = ['3'];
  await menuFichier(pa, 'saveas');
  await pa.waitForFunction(() => true);
  assert.deepEqual(pa.boites.slice(-2), [
    'Format de la copie à télécharger :\n\n1 — Devis (.json) : format de travail, importable depuis l\'écran Projets\n2 — Document Word (.docx) : devis client, modifiable avant envoi\n\nSaisissez 1 ou 2 :',
    'Choix invalide : saisissez 1 ou 2.',
  ]);
  pa.reponses = [' 1 '];
  const telechargement = pa.waitForEvent('download');
  await menuFichier(pa, 'saveas');
  const fichier = await telechargement;
  assert.equal(fichier.suggestedFilename(), 'DEVIS_03-092026.json');
  const texte = fs.readFileSync(await fichier.path(), 'utf8');
  const doc = await pa.evaluate(() => QUILVOR_APP.serializeState());
  assert.equal(texte, JSON.stringify(doc, null, 2));
  assert.equal('resume' in JSON.parse(texte), false);
  await statut(pa, 'Copie du devis téléchargée : DEVIS_03-092026.json');

  // Imported back from the list as a new quote of the company.
  await pa.click('#quilvor-barre >> text=← Mes devis');
  await pa.waitForSelector('.qe-liste');
  const avant = (await api(service, alice.jetons, 'GET', '/projets')).corps.items.length;
  await pa.setInputFiles('[data-role="fichier"]', [{ name: fichier.suggestedFilename(), mimeType: 'application/json', buffer: Buffer.from(texte) }]);
  await toast(pa, 'succes', '1 devis importé dans la société.');
  const items = (await api(service, alice.jetons, 'GET', '/projets')).corps.items;
  assert.equal(items.length, avant + 1);
  const nouveau = items.find((x) => x.id !== id && x.objet === 'Extension');
  assert.ok(nouveau);
  const importe = (await lireServeur(nouveau.id)).data;
  const { resume, ...sansResume } = importe;
  assert.equal(JSON.stringify(sansResume, null, 2), texte);
  assert.deepEqual(resume, { totalHT: 960, montantTVA: 96, totalTTC: 1056, lignes: 1 });

  // Bruno opens the quote Alice holds, changes it and quits: his work is
  // backed up, never claimed saved.
  await ouvrir(pa, id);
  const pb = await pageDe(bruno);
  await ouvrir(pb, id);
  await pb.fill('#objet', 'Extension (Bruno)');
  await menuFichier(pb, 'quit');
  await pb.waitForSelector('#btnFermerFinal');
  const ecran = await pb.textContent('body');
  assert.match(ecran, /Vous pouvez fermer cette fenêtre\./);
  assert.doesNotMatch(ecran, /Votre travail est enregistré\./);
  const s = JSON.parse(await pb.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)));
  assert.equal(s.devis.objet, 'Extension (Bruno)');
  assert.equal((await lireServeur(id)).data.objet, 'Extension');
  await pa.context().close();
  await pb.context().close();
});
