// Synchronisation of the offline desktop cache: pushes of the outbox and
// their outcomes (accepted, conflict copy, lock held, refused, answer lost),
// the settings, the pulls, the pass's own rules and its timer and events.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ORG, JOUR, monter, doc, serviceMemoire, pause } from './bureau-outils.mjs';

const C = `cache/${ORG}`;

// Online start, then saves made while the service is away.
async function avecAttente(sauvegardes, o = {}) {
  const m = monter(o);
  await m.cache.session();
  const versions = {};
  for (const [id, objet] of sauvegardes) versions[id] = m.service.ecrireAutre(id, doc(objet));
  m.service.coupe = true;
  for (const [id, objet] of sauvegardes) await m.cache.projets.ecrire(id, doc(objet + ' modifié'), versions[id]);
  m.service.coupe = false;
  m.cache.forcerEnLigne(true);
  return { ...m, versions };
}

const dateDuJour = (t) => {
  const d = new Date(t);
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
};

test('deux envois : le premier rencontre une version plus récente et devient une copie, le second est accepté', async () => {
  const m = await avecAttente([['d1', 'Villa'], ['d2', 'Garage']]);
  const vAutre = m.service.ecrireAutre('d1', doc('Villa (collègue)'));
  await m.cache.synchroniser();

  const titre = `Villa modifié (copie hors ligne de Marie, ${dateDuJour(m.horloge.t)})`;
  const copie = m.service.projets.get('copie-1');
  assert.deepEqual([copie.data.objet, copie.data.devisNumero, copie.data.clientNom], [titre, 'BROUILLON', 'DUPONT']);
  assert.equal(m.service.projets.get('d1').data.objet, 'Villa (collègue)', 'la version du serveur reste');
  assert.equal(m.service.projets.get('d1').version, vAutre);
  assert.equal(m.service.projets.get('d2').data.objet, 'Garage modifié');
  assert.deepEqual(m.fs.noms(`${C}/attente`), []);
  assert.deepEqual(m.fs.noms(`${C}/etat`), []);
  assert.equal(m.cache.etat.attente, 0);
  // The local copy of d1 is the service's; the copy has its own.
  assert.equal(m.fs.json(`${C}/projets/d1.json`).data.objet, 'Villa (collègue)');
  assert.equal(m.fs.json(`${C}/projets/copie-1.json`).version, copie.version);
  const types = m.evts.map((e) => e.type);
  assert.deepEqual(types, ['conflit', 'pousse', 'synchro']);
  assert.deepEqual(m.evts[0], { type: 'conflit', id: 'd1', copieId: 'copie-1', copieVersion: copie.version, objet: titre, devisNumero: 'BROUILLON' });
  assert.deepEqual(m.evts[1], { type: 'pousse', id: 'd2', version: m.service.projets.get('d2').version });
  assert.deepEqual(m.notes, [{
    type: 'alerte',
    message: `Conflit sur « Villa modifié » : la version du serveur a été conservée ; votre version hors ligne est enregistrée comme nouveau devis « ${titre} ».`,
  }]);
  const ids = (await m.cache.projets.lister()).items.map((x) => x.id).sort();
  assert.deepEqual(ids, ['copie-1', 'd1', 'd2']);
});

test('le prénom du titre de la copie : premier mot du nom, sinon l’adresse entière, sinon « moi »', async () => {
  const cas = [
    [{ id: 'u1', email: 'jp@bati.fr', nom: '  Jean-Pierre   Martin ' }, 'Jean-Pierre'],
    [{ id: 'u1', email: 'marie.curie@bati.fr', nom: '' }, 'marie.curie@bati.fr'],
    [{ id: 'u1', email: 'marie.curie@bati.fr' }, 'marie.curie@bati.fr'],
    [{ id: 'u1', email: '', nom: '' }, 'moi'],
  ];
  for (const [utilisateur, prenom] of cas) {
    const m = await avecAttente([['d1', 'Villa']], { service: serviceMemoire({ utilisateur }) });
    m.service.ecrireAutre('d1', doc('Autre'));
    await m.cache.synchroniser();
    assert.equal(m.service.projets.get('copie-1').data.objet, `Villa modifié (copie hors ligne de ${prenom}, ${dateDuJour(m.horloge.t)})`);
  }
});

test('devis verrouillé par un autre utilisateur : avis qui le nomme, l’entrée reste et repart au passage suivant', async () => {
  for (const [par, nom] of [[{ userId: 'u2', nom: 'Paul Durand' }, 'Paul Durand'], [{ userId: 'u2' }, 'un autre utilisateur']]) {
    const m = await avecAttente([['d1', 'Villa']]);
    m.service.projets.get('d1').verrou = { par };
    await m.cache.synchroniser();
    assert.deepEqual(m.notes, [{ type: 'alerte', message: `Devis « Villa modifié » en cours d'édition par ${nom} : envoi reporté.` }]);
    assert.deepEqual(m.evts.slice(0, 1), [{ type: 'verrou', id: 'd1', par }]);
    assert.deepEqual(m.fs.noms(`${C}/attente`), ['d1.json']);
    assert.equal(m.cache.etat.attente, 1);
    m.service.projets.get('d1').verrou = null;
    await m.cache.synchroniser();
    assert.equal(m.service.projets.get('d1').data.objet, 'Villa modifié');
    assert.equal(m.cache.etat.attente, 0);
  }
});

test('entrée restée en attente puis devis enregistré en ligne sur la même base : l’entrée part, sans copie ni conflit', async () => {
  // The push put off (lock held, refusal), the user saves the quote again
  // once the service takes it: that save carries the waiting one's changes.
  for (const empecher of [
    (m) => { m.service.projets.get('d1').verrou = { par: { userId: 'u2', nom: 'Paul Durand' } }; return () => { m.service.projets.get('d1').verrou = null; }; },
    (m) => {
      const traiter = m.service.traiter;
      m.service.traiter = (methode, chemin, ...r) => (methode === 'PUT' && chemin === '/projets/d1'
        ? { status: 500, headers: { get: () => null }, text: async () => '{"message":"Service indisponible."}' }
        : traiter(methode, chemin, ...r));
      return () => { m.service.traiter = traiter; };
    },
  ]) {
    const m = await avecAttente([['d1', 'Villa']]);
    const lever = empecher(m);
    await m.cache.synchroniser();
    assert.equal(m.cache.etat.attente, 1);
    lever();
    m.notes.length = 0;
    m.evts.length = 0;
    const r = await m.cache.projets.ecrire('d1', doc('Villa définitive'), m.versions.d1);
    assert.equal(m.cache.etat.attente, 0);
    assert.deepEqual(m.fs.noms(`${C}/attente`), []);
    assert.deepEqual(m.fs.noms(`${C}/etat`), []);
    assert.equal((await m.cache.projets.lister()).items.find((x) => x.id === 'd1').objet, 'Villa définitive');
    await m.cache.synchroniser();
    assert.deepEqual(m.notes, []);
    assert.deepEqual(m.evts.map((e) => e.type), ['synchro']);
    assert.deepEqual([...m.service.projets.keys()], ['d1']);
    assert.equal(m.service.projets.get('d1').data.objet, 'Villa définitive');
    assert.equal(m.service.projets.get('d1').version, r.version);
  }
});

test('envoi d’une entrée et enregistrement en ligne du même devis sur la même base au même instant : l’enregistrement arrive, sans copie ni conflit', async () => {
  // The pass's push is on its way when the user saves the quote again:
  // the service takes the push first (its answer still on the way back), or
  // would take the save first (the push's request not there yet).
  for (const premier of ['envoi', 'enregistrement']) {
    const m = await avecAttente([['d1', 'Villa']]);
    let ouvrir;
    const porte = new Promise((r) => { ouvrir = r; });
    let retenu = false;
    const traiter = m.service.traiter;
    m.service.traiter = (methode, chemin, ...r) => {
      if (retenu || methode !== 'PUT' || chemin !== '/projets/d1') return traiter(methode, chemin, ...r);
      retenu = true;
      if (premier === 'envoi') { const rep = traiter(methode, chemin, ...r); return porte.then(() => rep); }
      return porte.then(() => traiter(methode, chemin, ...r));
    };
    const passage = m.cache.synchroniser();
    while (!retenu) await new Promise(setImmediate);
    const enregistrement = m.cache.projets.ecrire('d1', doc('Villa définitive'), m.versions.d1);
    for (let i = 0; i < 50; i++) await new Promise(setImmediate);
    ouvrir();
    const [r] = await Promise.all([enregistrement, passage]);
    const d1 = m.service.projets.get('d1');
    assert.equal(d1.data.objet, 'Villa définitive', premier);
    assert.equal(r.version, d1.version, premier);
    assert.deepEqual([...m.service.projets.keys()], ['d1'], premier + ' : aucune copie');
    assert.deepEqual(m.notes, [], premier);
    assert.equal(m.evts.some((e) => e.type === 'conflit'), false, premier);
    assert.equal(m.fs.json(`${C}/projets/d1.json`).data.objet, 'Villa définitive', premier);
    assert.equal(m.cache.etat.attente, 0, premier);
  }
});

test('envoi refusé pour une autre raison : avis « erreur », événement « echec », l’entrée reste', async () => {
  const m = await avecAttente([['d1', 'Villa']]);
  const traiter = m.service.traiter;
  m.service.traiter = (methode, chemin, ...r) => (methode === 'PUT' && chemin === '/projets/d1'
    ? { status: 400, headers: { get: () => null }, text: async () => '{"message":"Document invalide."}' }
    : traiter(methode, chemin, ...r));
  await m.cache.synchroniser();
  assert.deepEqual(m.notes, [{ type: 'erreur', message: 'Envoi du devis « Villa modifié » impossible : Document invalide.' }]);
  assert.deepEqual(m.evts.map((e) => e.type), ['echec', 'synchro']);
  assert.equal(m.cache.etat.attente, 1);
});

test('réponse perdue après un envoi accepté : le passage suivant le reconnaît, sans copie', async () => {
  const m = await avecAttente([['d1', 'Villa']]);
  let perdues = 0;
  m.service.perdreReponse = (methode, chemin) => methode === 'PUT' && chemin === '/projets/d1' && perdues++ === 0;
  await m.cache.synchroniser();
  assert.equal(m.cache.etat.enLigne, false);
  assert.equal(m.cache.etat.attente, 1);
  assert.equal(m.service.projets.get('d1').data.objet, 'Villa modifié');
  m.cache.forcerEnLigne(true);
  await m.cache.synchroniser();
  assert.equal(m.cache.etat.attente, 0);
  assert.equal(m.service.projets.size, 1, 'aucune copie');
  assert.deepEqual(m.evts.map((e) => e.type), ['pousse', 'synchro']);
});

test('réponse perdue d’un enregistrement en ligne, puis d’autres hors ligne : le dernier arrive, sans copie', async () => {
  const m = monter();
  await m.cache.session();
  const r0 = await m.cache.projets.ecrire('d1', doc('v0'), null);
  let perdues = 0;
  m.service.perdreReponse = (methode, chemin) => methode === 'PUT' && chemin === '/projets/d1' && perdues++ === 0;
  const r1 = await m.cache.projets.ecrire('d1', doc('v1'), r0.version); // reaches the service, answer lost
  assert.equal(r1.horsLigne, true);
  m.service.coupe = true;
  await m.cache.projets.ecrire('d1', doc('v2'), r1.version);
  await m.cache.projets.ecrire('d1', doc('v3'), r1.version);
  assert.equal(m.fs.json(`${C}/attente/d1.json`).incertains.length, 1);
  m.service.coupe = false;
  m.cache.forcerEnLigne(true);
  await m.cache.synchroniser();
  assert.equal(m.service.projets.get('d1').data.objet, 'v3');
  assert.equal(m.service.projets.size, 1, 'aucune copie');
  assert.equal(m.cache.etat.attente, 0);
  // Another user's version is never taken for one's own.
  const n = monter();
  await n.cache.session();
  const v = (await n.cache.projets.ecrire('d1', doc('v0'), null)).version;
  n.service.coupe = true;
  await n.cache.projets.ecrire('d1', doc('mien'), v);
  n.service.coupe = false;
  n.service.ecrireAutre('d1', doc('collègue'));
  n.cache.forcerEnLigne(true);
  await n.cache.synchroniser();
  assert.equal(n.service.projets.get('d1').data.objet, 'collègue');
  assert.equal(n.service.projets.size, 2);
});

test('un enregistrement hors ligne fait pendant l’envoi de la même entrée n’est ni effacé ni écrasé', async () => {
  const m = await avecAttente([['d1', 'Villa']]);
  const base = m.fs.json(`${C}/attente/d1.json`).versionBase;
  const traiter = m.service.traiter;
  m.service.traiter = (methode, chemin, ...r) => {
    const rep = traiter(methode, chemin, ...r);
    if (methode === 'PUT' && chemin === '/projets/d1') {
      // Meanwhile the user saved again, offline, on the same base.
      m.fs.fichiers.set(`${C}/attente/d1.json`, JSON.stringify({ id: 'd1', data: doc('Villa encore'), versionBase: base, date: '2026-03-10T09:30:00.000Z' }));
    }
    return rep;
  };
  await m.cache.synchroniser();
  assert.equal(m.fs.json(`${C}/attente/d1.json`).data.objet, 'Villa encore');
});

test('enregistrement hors ligne fait pendant l’envoi de la même entrée sur la même base : au passage suivant il suit l’envoi, accepté ou sans réponse, sans copie', async () => {
  for (const reponse of ['reçue', 'perdue']) {
    // Saved while the cache already knew the service out of reach: the
    // entry was never sent.
    const m = monter();
    await m.cache.session();
    const versions = { d1: m.service.ecrireAutre('d1', doc('Villa')) };
    m.cache.forcerEnLigne(false);
    await m.cache.projets.ecrire('d1', doc('Villa modifié'), versions.d1);
    m.cache.forcerEnLigne(true);
    let ouvrir;
    const porte = new Promise((r) => { ouvrir = r; });
    let retenu = false;
    const traiter = m.service.traiter;
    m.service.traiter = (methode, chemin, ...r) => {
      if (retenu || methode !== 'PUT' || chemin !== '/projets/d1') return traiter(methode, chemin, ...r);
      retenu = true;
      const rep = traiter(methode, chemin, ...r);
      return porte.then(() => { if (reponse === 'perdue') throw new TypeError('connexion interrompue'); return rep; });
    };
    const passage = m.cache.synchroniser();
    while (!retenu) await new Promise(setImmediate);
    // The service is out of reach for the page meanwhile (a lock renewal
    // failed): the user's next save of the open quote, a minute later,
    // waits in the outbox.
    m.cache.forcerEnLigne(false);
    m.horloge.t += 60000;
    await m.cache.projets.ecrire('d1', doc('Villa encore'), versions.d1);
    ouvrir();
    await passage;
    m.cache.forcerEnLigne(true);
    m.notes.length = 0;
    await m.cache.synchroniser();
    assert.equal(m.service.projets.get('d1').data.objet, 'Villa encore', reponse);
    assert.deepEqual([...m.service.projets.keys()], ['d1'], reponse + ' : aucune copie');
    assert.deepEqual(m.notes, [], reponse);
    assert.equal(m.cache.etat.attente, 0, reponse);
  }
});

test('réponse perdue à la création de la copie : le passage suivant retrouve la même copie, sans doublon', async () => {
  const m = await avecAttente([['d1', 'Villa']]);
  m.service.ecrireAutre('d1', doc('Autre'));
  let perdues = 0;
  m.service.perdreReponse = (methode, chemin) => methode === 'PUT' && chemin === '/projets/copie-1' && perdues++ === 0;
  await m.cache.synchroniser();
  assert.equal(m.cache.etat.attente, 1);
  assert.equal(m.fs.json(`${C}/attente/d1.json`).copieId, 'copie-1');
  m.cache.forcerEnLigne(true);
  await m.cache.synchroniser();
  assert.equal(m.cache.etat.attente, 0);
  assert.deepEqual([...m.service.projets.keys()].sort(), ['copie-1', 'd1']);
  assert.deepEqual(m.evts.filter((e) => e.type === 'conflit').length, 1);
});

test('réponse perdue à la création de la copie, puis nouvel enregistrement hors ligne sur la même base : une seule copie, qui porte le dernier, sauf si elle a changé depuis', async () => {
  for (const changee of [false, true]) {
    const m = await avecAttente([['d1', 'Villa']]);
    m.service.ecrireAutre('d1', doc('Autre'));
    let perdues = 0;
    m.service.perdreReponse = (methode, chemin) => methode === 'PUT' && chemin === '/projets/copie-1' && perdues++ === 0;
    await m.cache.synchroniser();
    assert.equal(m.cache.etat.enLigne, false);
    // The quote stays open on its base: the user saves it again, offline.
    await m.cache.projets.ecrire('d1', doc('Villa encore'), m.versions.d1);
    // Meanwhile someone may have opened the copy from the list and saved it.
    if (changee) m.service.ecrireAutre('copie-1', doc('Copie reprise'));
    m.cache.forcerEnLigne(true);
    await m.cache.synchroniser();
    const titre = /^Villa encore \(copie hors ligne de Marie, /;
    assert.equal(m.service.projets.get('d1').data.objet, 'Autre');
    if (changee) {
      assert.deepEqual([...m.service.projets.keys()].sort(), ['copie-1', 'copie-2', 'd1']);
      assert.equal(m.service.projets.get('copie-1').data.objet, 'Copie reprise');
      assert.match(m.service.projets.get('copie-2').data.objet, titre);
    } else {
      assert.deepEqual([...m.service.projets.keys()].sort(), ['copie-1', 'd1']);
      assert.match(m.service.projets.get('copie-1').data.objet, titre);
    }
    assert.deepEqual(m.evts.filter((e) => e.type === 'conflit').map((e) => e.copieId), [changee ? 'copie-2' : 'copie-1']);
    assert.equal(m.cache.etat.attente, 0);
  }
});

test('enregistrement hors ligne fait pendant la création de la copie : il devient un envoi de la copie, qui reste l’unique, et l’enregistrement suivant de la copie passe', async () => {
  const m = await avecAttente([['d1', 'Villa']]);
  m.service.ecrireAutre('d1', doc('Autre'));
  let ouvrir;
  const porte = new Promise((r) => { ouvrir = r; });
  let retenu = false;
  const traiter = m.service.traiter;
  m.service.traiter = (methode, chemin, ...r) => {
    if (retenu || methode !== 'PUT' || chemin !== '/projets/copie-1') return traiter(methode, chemin, ...r);
    retenu = true;
    const rep = traiter(methode, chemin, ...r);
    return porte.then(() => rep);
  };
  // The open quote as the loader follows it: a conflict makes the copy the
  // open quote, a push of the open quote gives it its version.
  let ouvert = { id: 'd1', version: m.versions.d1 };
  m.cache.surEvenement((e) => {
    if (e.type === 'conflit' && e.id === ouvert.id) ouvert = { id: e.copieId, version: e.copieVersion };
    if (e.type === 'pousse' && e.id === ouvert.id) ouvert = { ...ouvert, version: e.version };
  });
  const passage = m.cache.synchroniser();
  while (!retenu) await new Promise(setImmediate);
  m.cache.forcerEnLigne(false);
  m.horloge.t += 60000;
  await m.cache.projets.ecrire('d1', doc('Villa encore'), m.versions.d1);
  ouvrir();
  await passage;
  assert.deepEqual(m.fs.noms(`${C}/attente`), ['copie-1.json']);
  m.cache.forcerEnLigne(true);
  await m.cache.synchroniser();
  assert.deepEqual([...m.service.projets.keys()].sort(), ['copie-1', 'd1']);
  assert.equal(m.service.projets.get('d1').data.objet, 'Autre');
  assert.equal(m.fs.json(`${C}/projets/d1.json`).data.objet, 'Autre');
  const copie = m.service.projets.get('copie-1').data;
  assert.match(copie.objet, /^Villa encore \(copie hors ligne de Marie, /);
  assert.equal(copie.devisNumero, 'BROUILLON');
  assert.deepEqual(m.evts.filter((e) => e.type === 'conflit').length, 1);
  assert.equal(m.notes.length, 1);
  assert.equal(m.cache.etat.attente, 0);
  assert.equal(ouvert.id, 'copie-1');
  const r = await m.cache.projets.ecrire('copie-1', doc('Villa suite'), ouvert.version);
  assert.equal(m.service.projets.get('copie-1').version, r.version);
});

test('échec (hors réseau) de la création de la copie : l’entrée reste, « echecSynchro », la copie locale est celle du serveur', async () => {
  const m = await avecAttente([['d1', 'Villa']]);
  m.service.ecrireAutre('d1', doc('Autre'));
  const traiter = m.service.traiter;
  m.service.traiter = (methode, chemin, ...r) => (chemin === '/projets/copie-1'
    ? { status: 500, headers: { get: () => null }, text: async () => '' }
    : traiter(methode, chemin, ...r));
  await m.cache.synchroniser();
  assert.deepEqual(m.evts.map((e) => e.type), ['echecSynchro']);
  assert.equal(m.cache.etat.attente, 1);
  assert.equal(m.fs.json(`${C}/projets/d1.json`).data.objet, 'Autre');
  assert.equal(m.cache.etat.synchroEnCours, false);
});

test('envoi accepté dont la copie locale échoue : l’entrée d’envoi part d’abord, simple avertissement', async () => {
  const m = await avecAttente([['d1', 'Villa']]);
  m.fs.echecEcriture = (c) => c.includes('/projets/');
  const avert = [];
  const orig = console.warn;
  console.warn = (...a) => avert.push(a.join(' '));
  try {
    await m.cache.synchroniser();
  } finally {
    console.warn = orig;
  }
  m.fs.echecEcriture = null;
  assert.equal(m.cache.etat.attente, 0);
  assert.match(avert.join('\n'), /copie locale du devis non écrite/);
  m.service.ecrireAutre('x', doc('rien')); // a later pass sends nothing again
  await m.cache.synchroniser();
  assert.equal(m.service.projets.size, 2);
  assert.equal(m.evts.filter((e) => e.type === 'conflit').length, 0);
});

test('tirage : 90 jours, lectures conditionnelles, rien pour une copie à jour', async () => {
  const m = monter();
  await m.cache.session();
  const t = m.horloge.t;
  const cas = [['sans', undefined, true], ['j89', t - 89 * JOUR, true], ['j91', t - 91 * JOUR, false]];
  for (const [id, majLe] of cas) {
    m.service.ecrireAutre(id, doc(id));
    m.service.projets.get(id).majLe = majLe === undefined ? undefined : new Date(majLe).toISOString();
  }
  await m.cache.synchroniser();
  for (const [id, , tire] of cas) assert.equal(m.fs.fichiers.has(`${C}/projets/${id}.json`), tire, id);
  // A second pass reads nothing: every local copy has the listed version.
  m.service.appels.length = 0;
  await m.cache.synchroniser();
  assert.deepEqual(m.service.appels.filter((a) => a.chemin.startsWith('/projets/')), []);
  // A stale local copy is read with its version.
  const v = m.fs.json(`${C}/projets/j89.json`).version;
  m.service.ecrireAutre('j89', doc('j89 bis'));
  m.service.appels.length = 0;
  await m.cache.synchroniser();
  const lectures = m.service.appels.filter((a) => a.chemin === '/projets/j89');
  assert.deepEqual(lectures.map((a) => a.h['If-None-Match']), [v]);
  assert.equal(m.fs.json(`${C}/projets/j89.json`).data.objet, 'j89 bis');
});

test('copie locale mise de côté comme endommagée : le passage suivant retire le document entier, sans If-None-Match', async () => {
  const m = monter();
  await m.cache.session();
  m.service.ecrireAutre('d1', doc('Villa'));
  await m.cache.synchroniser();
  const chemin = `${C}/projets/d1.json`;
  assert.equal(m.fs.json(chemin).data.objet, 'Villa');
  // The copy is damaged on disk; a read sets it aside (the online adapter
  // still remembers the document's version).
  m.fs.fichiers.set(chemin, '{"data": [tronqué');
  m.service.coupe = true;
  m.cache.forcerEnLigne(false);
  await assert.rejects(m.cache.projets.lire('d1'), { message: 'Ce devis n\'est pas disponible hors ligne.' });
  assert.equal(m.fs.fichiers.has(chemin), false);
  assert.ok(m.fs.fichiers.has(chemin + '.abime'));
  m.service.coupe = false;
  m.cache.forcerEnLigne(true);
  m.service.appels.length = 0;
  await m.cache.synchroniser();
  const lectures = m.service.appels.filter((a) => a.chemin === '/projets/d1');
  assert.deepEqual(lectures.map((a) => a.h['If-None-Match']), [undefined]);
  assert.equal(m.fs.json(chemin).data.objet, 'Villa', 'copie locale rétablie');
});

test('la passe envoie les réglages en attente puis les recharge, et écrit leur copie', async () => {
  const m = monter();
  await m.cache.session();
  await m.cache.reglages.charger();
  m.service.coupe = true;
  m.cache.reglages.ecrire('quilvor_theme', 'clair');
  await pause(600);
  m.service.coupe = false;
  m.service.reglages.set('quilvor_pays_v1', { valeur: 'CH', version: 'r9' });
  await m.cache.synchroniser();
  assert.equal(m.service.reglages.get('quilvor_theme').valeur, 'clair');
  assert.equal(m.cache.reglages.lire('quilvor_pays_v1'), 'CH');
  assert.deepEqual(m.fs.json(`${C}/reglages/index.json`).items, { quilvor_theme: 'clair', quilvor_pays_v1: 'CH' });
  assert.deepEqual(m.fs.json(`${C}/reglages/attente.json`), {});
});

test('règles de la passe : jamais deux à la fois, fenêtre sans réseau, service injoignable, écouteur qui échoue', async () => {
  // A second call while a pass runs returns at once and changes nothing.
  const m = await avecAttente([['d1', 'Villa']]);
  m.service.appels.length = 0;
  let premiereFinie = false;
  const p1 = m.cache.synchroniser().then(() => { premiereFinie = true; });
  await m.cache.synchroniser();
  assert.equal(premiereFinie, false, 'la seconde n’attend pas la première');
  await p1;
  assert.equal(m.evts.filter((e) => e.type === 'synchro').length, 1);
  assert.equal(m.service.appels.filter((a) => a.chemin === '/session').length, 1);

  // The window reports no network: only offline, no request.
  const fenetre = Object.assign(new EventTarget(), { navigator: { onLine: false } });
  const n = monter({ fenetre });
  await n.cache.synchroniser();
  assert.deepEqual([n.cache.etat.enLigne, n.service.appels.length, n.evts.length], [false, 0, 0]);

  // Out of reach: offline, silently; the entries wait.
  const o = await avecAttente([['d1', 'Villa']]);
  o.service.coupe = true;
  await o.cache.synchroniser();
  assert.deepEqual([o.cache.etat.enLigne, o.cache.etat.attente, o.evts.length, o.notes.length], [false, 1, 0, 0]);

  // A listener that throws stops neither the others nor the pass.
  const q = await avecAttente([['d1', 'Villa']]);
  const recus = [];
  q.cache.surEvenement(() => { throw new Error('écouteur cassé'); });
  q.cache.surEvenement((e) => recus.push(e.type));
  q.cache.surChangement(() => { throw new Error('écouteur d’état cassé'); });
  await q.cache.synchroniser();
  assert.deepEqual(recus, ['pousse', 'synchro']);
  assert.equal(q.cache.etat.attente, 0);
});

test('démarrer : une passe à chaque période, à l’événement « online » ; « offline » met hors ligne ; arrêter', async (t) => {
  const fenetre = Object.assign(new EventTarget(), { navigator: { onLine: true } });
  const periode = 30;
  const m = monter({ fenetre, periodeSynchroMs: periode });
  await m.cache.session();
  // A failed check must not leave the passes running: the file would never end.
  t.after(() => m.cache.arreter());
  const etats = [];
  m.cache.surChangement((e) => etats.push(e));
  const debut = Date.now();
  m.cache.demarrer();
  m.cache.demarrer(); // a second call does nothing
  assert.equal(m.evts.length, 0, 'aucune passe tout de suite');
  // Passes keep coming, one a period: four take at least four periods (a
  // second timer would bring them twice as fast). A loaded machine only
  // spaces them further.
  const passes = () => m.evts.filter((e) => e.type === 'synchro').length;
  for (const fin = Date.now() + 30000; passes() < 4 && Date.now() < fin;) await pause(5);
  const duree = Date.now() - debut;
  assert.ok(passes() >= 4, `${passes()} passes en ${duree} ms`);
  assert.ok(duree >= 4 * periode - 10, `${passes()} passes en ${duree} ms`);
  fenetre.dispatchEvent(new Event('offline'));
  assert.equal(m.cache.etat.enLigne, false);
  m.cache.arreter();
  const avant = m.evts.length;
  await pause(80);
  assert.equal(m.evts.length, avant, 'plus de passe après arrêter');
  m.cache.demarrer();
  fenetre.dispatchEvent(new Event('online'));
  assert.equal(m.cache.etat.enLigne, true);
  assert.equal(m.cache.etat.synchroEnCours, true, 'la passe part à l’événement');
  m.cache.arreter();
  await pause(20);
  assert.ok(etats.every((e) => 'enLigne' in e && 'synchroEnCours' in e && 'attente' in e), 'chaque écouteur reçoit tout l’état');
});

test('un devis en attente lu pendant le passage (la liste qui complète ses montants) : un seul envoi, un seul « pousse »', async () => {
  for (const ordre of ['passage d’abord', 'lecture d’abord']) {
    const m = await avecAttente([['d1', 'Villa']]);
    const avant = m.service.appels.length;
    // The service answers a save only after the other caller has had many
    // turns of the event loop: enough to read the outbox and send it too.
    m.service.retarder = async (methode) => {
      if (methode === 'PUT') for (let i = 0; i < 50; i++) await new Promise(setImmediate);
    };
    const passage = () => m.cache.synchroniser();
    const lecture = () => m.cache.projets.lire('d1');
    const [a, b] = ordre === 'passage d’abord' ? [passage, lecture] : [lecture, passage];
    const r = await Promise.all([a(), b()]);
    const lu = ordre === 'passage d’abord' ? r[1] : r[0];
    const envois = m.service.appels.slice(avant).filter((x) => x.methode === 'PUT' && x.chemin === '/projets/d1');
    assert.equal(envois.length, 1, ordre);
    assert.deepEqual(m.evts.filter((e) => e.type === 'pousse').map((e) => e.id), ['d1'], ordre);
    assert.equal(lu.data.objet, 'Villa modifié', ordre);
    assert.notEqual(lu.horsLigne, true, ordre);
    assert.equal(m.cache.etat.attente, 0, ordre);
    assert.equal(m.service.projets.size, 1, ordre + ' : aucune copie');
  }
});
