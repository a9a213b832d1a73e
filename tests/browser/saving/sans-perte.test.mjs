// No work lost between two colleagues, through the real page and the local
// service, each user in a browser context of their own: a restored backup
// meets a colleague's save as a conflict, backups of quotes never saved are
// offered from the list, taking the lock back reloads a newer version, a
// save whose answer was lost is recognised as this page's own, imports run
// the opening's checks, settings written offline leave when the service
// answers again, and the list writes its amounts like the editor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import {
  nouveauContexte, creerCompte, inviterCollegue, accepterInvitation, seConnecter, documentDevis, ecrireDevis, api, ouvrirDepuisListe,
} from '../loader/outils.mjs';

let service, navigateur, alice, bruno;
before(async () => {
  service = await demarrerService({ horloge: true });
  navigateur = await lancerNavigateur();
  alice = await creerCompte(service, { email: 'alice@perte.fr', nom: 'Alice', societe: 'Bâti Sud' });
  const tmp = await inviterCollegue(service, alice, { email: 'bruno@perte.fr', nom: 'Bruno' });
  await accepterInvitation(navigateur, service, {
    email: 'bruno@perte.fr', temporaire: tmp, motDePasse: 'Bruno-Secret-2024', attente: '.qe-liste', options: { fauxApp: false },
  });
  bruno = { jetons: await seConnecter(service, 'bruno@perte.fr', 'Bruno-Secret-2024') };
});
after(async () => { await navigateur?.close(); await service?.arreter(); });

// A page of the real editor; boxes answered from `page.reponses` (true: OK,
// false: Cancel; OK by default) and recorded in `page.boites`; the service's
// "Devis enregistré" status texts recorded in `page.enregistres`.
async function pageDe(utilisateur, contexte = null, { liste = true, reponses = [] } = {}) {
  const c = contexte || await nouveauContexte(navigateur, service, { fauxApp: false, jetons: utilisateur.jetons });
  const page = await c.newPage();
  page.erreurs = [];
  page.on('pageerror', (e) => page.erreurs.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') page.erreurs.push(m.text()); });
  page.reponses = reponses;
  page.boites = [];
  page.on('dialog', (d) => {
    if (d.type() === 'beforeunload') return d.accept();
    page.boites.push(d.message());
    const r = page.reponses.length ? page.reponses.shift() : true;
    return r === false ? d.dismiss() : d.accept();
  });
  await page.goto(service.url);
  if (liste) await page.waitForSelector('.qe-liste');
  return page;
}

const ouvrir = ouvrirDepuisListe;

async function versListe(page) {
  await page.click('#quilvor-barre >> text=← Mes devis');
  await page.waitForSelector('.qe-liste');
}

async function enregistrer(page) {
  await page.click('#btnFichier');
  await page.click('#menuFichier [data-mf="save"]');
}

const statut = (page, texte) => page.waitForFunction((t) => document.getElementById('saveMsg').textContent === t, texte);
const toast = (page, type, texte) => page.waitForSelector(`.qe-toast-${type}:has-text(${JSON.stringify(texte)})`);
const dialogueConflit = (page) => page.waitForSelector('#quilvor-dialogue:not([hidden]) [data-choix="copie"]');
const cleSauvegarde = (id) => 'quilvor_devis_autosave_v1_' + id;
const sauvegarde = async (page, id) => JSON.parse(await page.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)));
const lireServeur = async (id) => (await api(service, alice.jetons, 'GET', '/projets/' + id)).corps;
const enregistre = (page) => page.evaluate(() => QUILVOR_APP.snapshot() === JSON.stringify(QUILVOR_APP.serializeState()));
const flou = (page) => page.evaluate(() => window.dispatchEvent(new Event('blur')));

// Every status text the page shows, to prove that no save was claimed.
async function suivreStatuts(page) {
  await page.evaluate(() => {
    window.__statuts = [];
    new MutationObserver(() => window.__statuts.push(document.getElementById('saveMsg').textContent))
      .observe(document.getElementById('saveMsg'), { childList: true, characterData: true, subtree: true });
  });
}
const statutsVus = (page) => page.evaluate(() => window.__statuts);

// The renderer of the page is killed: no leaving handler runs.
async function tuer(contexte, page) {
  const cdp = await contexte.newCDPSession(page);
  const crash = page.waitForEvent('crash', { timeout: 10000 });
  cdp.send('Page.crash').catch(() => {});
  await crash;
  await Promise.race([page.close().catch(() => {}), new Promise((r) => setTimeout(r, 2000))]);
}

test('une sauvegarde restaurée ne remplace pas l’enregistrement d’une collègue : conflit et ses trois choix', async () => {
  const id = crypto.randomUUID();
  const cree = await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2024-11', client: 'Client initial', objet: 'Salle de bain' }));
  const pa = await pageDe(alice);
  const pb = await pageDe(bruno);
  await ouvrir(pa, id);
  await ouvrir(pb, id);
  assert.match(await pb.evaluate(() => QUILVOR.lectureSeuleRaison), /^ce devis est en cours d'édition par Alice/);
  await pb.fill('#clientNom', 'Client de Bruno');

  await pa.fill('#objet', 'Salle de bain complète');
  await enregistrer(pa);
  await statut(pa, 'Devis enregistré (2024-11)');
  await versListe(pa);

  // Bruno leaves, accepting that his work is kept as a backup; the backup
  // names the version he was working from.
  await versListe(pb);
  assert.match(pb.boites.at(-1), /^Des modifications de ce devis ne sont pas enregistrées\./);
  const s = await sauvegarde(pb, id);
  assert.equal(s.devis.clientNom, 'Client de Bruno');
  assert.equal(s.version, cree.corps.version);

  await ouvrir(pb, id);
  await pb.waitForFunction(() => document.getElementById('clientNom').value === 'Client de Bruno');
  assert.match(pb.boites.at(-1), /^Une version non enregistrée de ce devis a été retrouvée \(n° 2024-11,/);
  assert.equal(await pb.evaluate(() => QUILVOR.courant.version), cree.corps.version);
  await suivreStatuts(pb);
  await enregistrer(pb);
  await dialogueConflit(pb);
  assert.equal((await statutsVus(pb)).some((t) => /^Devis enregistré/.test(t)), false, 'aucun enregistrement annoncé');
  assert.equal((await lireServeur(id)).data.objet, 'Salle de bain complète', 'l’enregistrement d’Alice est intact');

  // Bruno keeps his version as a copy: both works are on the service.
  await pb.click('[data-choix="copie"]');
  await toast(pb, 'succes', 'Votre version a été enregistrée comme nouveau devis « Salle de bain (copie) » ; la version du serveur est intacte.');
  const copie = await pb.evaluate(() => QUILVOR.courant.id);
  const serveur = (await lireServeur(id)).data;
  assert.equal(serveur.objet, 'Salle de bain complète');
  assert.equal(serveur.clientNom, 'Client initial');
  assert.equal((await lireServeur(copie)).data.clientNom, 'Client de Bruno');
  assert.deepEqual([...pa.erreurs, ...pb.erreurs].filter((e) => !/412|423/.test(e)), []);
  await pa.context().close();
  await pb.context().close();
});

test('reprendre la main : sans modification la version enregistrée entre-temps est rechargée, avec modifications le conflit attend', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2024-12', client: 'M. Roux', objet: 'Toiture' }));
  const pa = await pageDe(alice);
  const pb = await pageDe(bruno);
  await ouvrir(pa, id);
  await ouvrir(pb, id);
  await pa.fill('#objet', 'Toiture et zinguerie');
  await enregistrer(pa);
  await statut(pa, 'Devis enregistré (2024-12)');
  await versListe(pa);

  // Bruno changed nothing: taking the lock back brings Alice's version.
  await pb.click('#quilvor-bandeau-action');
  await toast(pb, 'succes', 'Vous pouvez de nouveau enregistrer ce devis : la version enregistrée entre-temps a été rechargée.');
  assert.equal(await pb.inputValue('#objet'), 'Toiture et zinguerie');
  assert.equal(await enregistre(pb), true);
  await pb.fill('#clientNom', 'M. et Mme Roux');
  await enregistrer(pb);
  await statut(pb, 'Devis enregistré (2024-12)');
  let serveur = (await lireServeur(id)).data;
  assert.equal(serveur.objet, 'Toiture et zinguerie');
  assert.equal(serveur.clientNom, 'M. et Mme Roux');
  await versListe(pb);

  // Now Bruno has typed before taking over: his work stays on screen, and
  // his save meets Alice's as a conflict.
  await ouvrir(pa, id);
  await ouvrir(pb, id);
  await pb.fill('#objet', 'Toiture (Bruno)');
  await pa.fill('#clientNom', 'Famille Roux');
  await enregistrer(pa);
  await statut(pa, 'Devis enregistré (2024-12)');
  await versListe(pa);
  await pb.click('#quilvor-bandeau-action');
  await toast(pb, 'succes', 'Vous pouvez de nouveau enregistrer ce devis.');
  assert.equal(await pb.inputValue('#objet'), 'Toiture (Bruno)');
  await suivreStatuts(pb);
  await enregistrer(pb);
  await dialogueConflit(pb);
  await pb.click('[data-choix="annuler"]');
  await statut(pb, 'Enregistrement annulé — conflit non résolu');
  assert.equal((await statutsVus(pb)).some((t) => /^Devis enregistré/.test(t)), false);
  serveur = (await lireServeur(id)).data;
  assert.equal(serveur.clientNom, 'Famille Roux');
  assert.equal(serveur.objet, 'Toiture et zinguerie');
  await pa.context().close();
  await pb.context().close();
});

test('réponse perdue : la sauvegarde est écrite à l’avis hors connexion, puis l’enregistrement suivant reconnaît le sien', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '2024-13', objet: 'Véranda' }));
  const pa = await pageDe(alice);
  await ouvrir(pa, id);
  // The service stores the write, the page sees a network failure.
  let perdre = true;
  await pa.route(`**/projets/${id}`, async (route) => {
    if (route.request().method() !== 'PUT' || !perdre) return route.continue();
    perdre = false;
    await route.fetch();
    await route.abort('failed');
  });
  await pa.fill('#objet', 'Véranda 1');
  assert.equal(await pa.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)), null);
  await enregistrer(pa);
  await toast(pa, 'erreur', 'Connexion impossible : le devis n\'a pas été enregistré. Réessayez dans un instant (une sauvegarde automatique est conservée sur ce poste).');
  // The notice is true at once: the backup holds what was typed.
  assert.equal((await sauvegarde(pa, id)).devis.objet, 'Véranda 1');
  assert.equal((await lireServeur(id)).data.objet, 'Véranda 1');
  assert.equal(await enregistre(pa), false);

  // Saved again unchanged: the service holds this very document.
  await suivreStatuts(pa);
  await enregistrer(pa);
  await statut(pa, 'Devis enregistré (2024-13)');
  assert.equal(await pa.locator('#quilvor-dialogue:not([hidden]) [data-choix]').count(), 0);
  assert.equal(await pa.evaluate(() => QUILVOR.courant.version), (await lireServeur(id)).version);
  assert.equal(await pa.evaluate((k) => localStorage.getItem(k), cleSauvegarde(id)), null);

  // Lost again, then typed further before the next save: it goes on from the
  // version of its own earlier write.
  perdre = true;
  await pa.fill('#objet', 'Véranda 2');
  await enregistrer(pa);
  await toast(pa, 'erreur', 'Connexion impossible');
  await pa.fill('#objet', 'Véranda 3');
  await enregistrer(pa);
  await pa.waitForFunction(() => window.__statuts.filter((t) => t === 'Devis enregistré (2024-13)').length >= 2);
  assert.equal(await pa.locator('#quilvor-dialogue:not([hidden]) [data-choix]').count(), 0);
  assert.equal((await lireServeur(id)).data.objet, 'Véranda 3');
  assert.equal(await enregistre(pa), true);

  // A colleague's save is still a conflict.
  const lu = await api(service, alice.jetons, 'GET', '/projets/' + id);
  await api(service, alice.jetons, 'PUT', '/projets/' + id, { ...lu.corps.data, objet: 'Véranda (collègue)' }, { 'If-Match': lu.etag });
  await pa.fill('#objet', 'Véranda 4');
  await enregistrer(pa);
  await dialogueConflit(pa);
  await pa.click('[data-choix="annuler"]');
  assert.equal((await lireServeur(id)).data.objet, 'Véranda (collègue)');
  await pa.context().close();
});

test('devis jamais enregistrés : la sauvegarde est proposée depuis la liste, acceptée elle s’ouvre, refusée elle disparaît', async () => {
  const contexte = await nouveauContexte(navigateur, service, { fauxApp: false, jetons: alice.jetons });
  let pa = await pageDe(alice, contexte);
  const nouveau = async (client) => {
    await pa.click('text=+ Nouveau devis');
    await pa.waitForFunction(() => QUILVOR.courant && QUILVOR.courant.version === null);
    await pa.fill('#clientNom', client);
    await flou(pa);
    return pa.evaluate(() => QUILVOR.courant.id);
  };
  const id = await nouveau('Client du brouillon');
  await tuer(contexte, pa);

  pa = await pageDe(alice, contexte, { liste: false });
  await pa.waitForFunction((x) => QUILVOR.courant && QUILVOR.courant.id === x, id);
  assert.equal(pa.boites.length, 1);
  assert.match(pa.boites[0], /^Une version non enregistrée de ce devis a été retrouvée \(n° BROUILLON, sauvegarde du \d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d\)\.\n\nVoulez-vous la restaurer \?\n\n\(Ce devis n'a jamais été enregistré dans la société : Annuler supprime cette sauvegarde\.\)$/);
  assert.equal(await pa.inputValue('#clientNom'), 'Client du brouillon');
  assert.equal(await pa.evaluate(() => QUILVOR.courant.version), null);
  await enregistrer(pa);
  await pa.waitForFunction(() => /^Devis enregistré \(\d\d\/\d{6}\)$/.test(document.getElementById('saveMsg').textContent));
  assert.equal((await lireServeur(id)).data.clientNom, 'Client du brouillon');
  await versListe(pa);
  assert.equal(pa.boites.length, 1, 'rien de plus n’est proposé');

  // Declined: removed, and never offered again.
  const refuse = await nouveau('Client refusé');
  await tuer(contexte, pa);
  pa = await pageDe(alice, contexte, { reponses: [false] });
  await pa.waitForFunction((k) => localStorage.getItem(k) === null, cleSauvegarde(refuse));
  assert.equal(pa.boites.length, 1);
  assert.equal(await pa.evaluate(() => QUILVOR.courant), null);

  // Left with the leaving question: not asked again by the list shown right
  // after, but offered when the page starts again.
  const laisse = await nouveau('Client laissé');
  await versListe(pa);
  assert.equal(pa.boites.length, 2);
  assert.match(pa.boites[1], /^Des modifications de ce devis ne sont pas enregistrées\./);
  await pa.click('text=⟳ Actualiser');
  assert.equal(pa.boites.length, 2);
  pa.reponses = [false];
  await pa.reload();
  await pa.waitForFunction((k) => localStorage.getItem(k) === null, cleSauvegarde(laisse));
  assert.equal(pa.boites.length, 3);
  assert.match(pa.boites[2], /^Une version non enregistrée de ce devis a été retrouvée/);
  assert.deepEqual(pa.erreurs, []);

  // Bruno, of the same company on another computer, sees nothing of it.
  const pb = await pageDe(bruno);
  await pb.click('text=⟳ Actualiser');
  assert.equal(pb.boites.length, 0);
  await contexte.close();
  await pb.context().close();
});

test('import .json : les fichiers qui ne s’ouvriraient pas sont refusés avec le message de l’ouverture, rien n’est envoyé', async () => {
  const pa = await pageDe(alice);
  const avant = (await api(service, alice.jetons, 'GET', '/projets')).corps.items.length;
  const ecritures = [];
  // Only quotes count: settings synced in the background may go out at any time.
  pa.on('request', (r) => { if (r.method() === 'PUT' && r.url().includes('/api/projets/')) ecritures.push(r.url()); });
  const fichier = (name, doc) => ({ name, mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });
  await pa.setInputFiles('[data-role="fichier"]', [
    fichier('v6.json', { schemaVersion: 6, sections: [] }),
    fichier('abc.json', { schemaVersion: 'abc', sections: [] }),
    fichier('moins.json', { schemaVersion: -1 }),
    fichier('lots.json', { schemaVersion: 5, sections: 'lots' }),
    fichier('lignes.json', { schemaVersion: 5, sections: [{ id: 'a', numero: 1, lignes: 'lignes' }] }),
  ]);
  await toast(pa, 'erreur', 'Non importé : v6.json (Version de fichier de devis non prise en charge.), ' +
    'abc.json (Version de fichier de devis non prise en charge.), moins.json (Version de fichier de devis non prise en charge.), ' +
    'lots.json (Fichier de devis abime : la liste des lots est illisible.), ' +
    'lignes.json (Fichier de devis abime : les lignes du lot 1 sont illisibles.)');
  assert.equal(await pa.locator('.qe-toast-succes').count(), 0);
  assert.deepEqual(ecritures, []);
  assert.equal((await api(service, alice.jetons, 'GET', '/projets')).corps.items.length, avant);

  // A document that opens is imported and opens.
  await pa.setInputFiles('[data-role="fichier"]', [fichier('bon.json', documentDevis({ numero: 'IMP-1', objet: 'Importé' }))]);
  await toast(pa, 'succes', '1 devis importé dans la société.');
  assert.equal((await api(service, alice.jetons, 'GET', '/projets')).corps.items.length, avant + 1);
  await pa.context().close();
});

test('réglages écrits hors connexion : la ligne d’état le dit, ils partent dès que le service répond', async () => {
  const pa = await pageDe(alice);
  const pb = await pageDe(bruno);
  const societe = async (page) => {
    const r = await api(service, bruno.jetons, 'GET', '/reglages');
    const v = r.corps.items.quilvor_societe_v1;
    return typeof v === 'string' ? JSON.parse(v) : v;
  };
  const changerNom = async (nom) => {
    await pa.click('#btnReglages');
    await pa.click('[data-rg="societe"]');
    await pa.fill('#soc_nom', nom);
    await pa.click('#socSave');
  };
  await pa.click('text=+ Nouveau devis');
  await pa.waitForFunction(() => QUILVOR.courant);

  // Offline, then the browser's online event.
  await pa.context().setOffline(true);
  await changerNom('Bâti Sud Hors Ligne');
  await statut(pa, 'Réglages en attente d\'envoi : le service est injoignable, ils partiront dès qu\'il répondra');
  assert.deepEqual(await pa.evaluate(() => QUILVOR.stockage.reglages.enAttente()), ['quilvor_societe_v1']);
  await pa.context().setOffline(false);
  await statut(pa, 'Réglages en attente envoyés au service');
  assert.equal((await societe()).nom, 'Bâti Sud Hors Ligne');

  // Out of reach without an online event: the next answer of the service
  // (here, the list read when going back to it) sends it.
  await pa.route('**/reglages/**', (r) => r.abort('failed'));
  await changerNom('Bâti Sud Retour');
  await statut(pa, 'Réglages en attente d\'envoi : le service est injoignable, ils partiront dès qu\'il répondra');
  await pa.unroute('**/reglages/**');
  await versListe(pa);
  await pa.waitForFunction(() => QUILVOR.stockage.reglages.enAttente().length === 0);
  assert.equal((await societe()).nom, 'Bâti Sud Retour');
  await pb.reload();
  await pb.waitForSelector('.qe-liste');
  assert.equal(await pb.evaluate(() => JSON.parse(QUILVOR.reglages.getItem('quilvor_societe_v1')).nom), 'Bâti Sud Retour');
  await pa.context().close();
  await pb.context().close();
});

test('montants de la liste écrits comme dans l’éditeur, même très grands', async () => {
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, {
    ...documentDevis({ numero: 'GRAND-1', objet: 'Très grand' }),
    resume: { totalHT: 1e42, montantTVA: 2e41, totalTTC: 1.2e42, lignes: 1 },
  });
  const pa = await pageDe(alice, await nouveauContexte(navigateur, service, { fauxApp: false, jetons: alice.jetons, viewport: { width: 1280, height: 800 } }));
  await pa.click('text=⟳ Actualiser');
  const ligne = await pa.textContent(`tr[data-id="${id}"]`);
  assert.doesNotMatch(await pa.textContent('.qe-liste'), /e\+/);
  const attendu = await pa.evaluate(() => QUILVOR_APP_LISTE.montant(1e42));
  // The exact binary value, grouped by three, as every amount of the editor.
  assert.equal(attendu, BigInt(1e42).toString().replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F') + ',00');
  assert.ok(ligne.includes(attendu + ' €'));
  await pa.screenshot({ path: '/tmp/qv-liste-grands-montants.png' });
  // Amounts never wrap: where such an amount makes the table wider than its
  // frame, the frame scrolls sideways so that every column stays in reach.
  assert.equal(await pa.evaluate(() => {
    const c = document.querySelector('.qe-table-cadre');
    return c.scrollWidth <= c.clientWidth || ['auto', 'scroll'].includes(getComputedStyle(c).overflowX);
  }), true);
  await pa.context().close();
});
