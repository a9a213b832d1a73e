// The offline desktop cache: its files, the routing of reads and writes
// between the service and the files, and its refusals, over the real online
// adapter with an in-memory file system, clock and service.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ErreurAuth, ErreurConflit, ErreurReseau } from '../../../src/cloud/erreurs.js';
import { creerFsCoquille, creerCacheBureau, VALIDITE_SESSION_MS } from '../../../src/cloud/cache-bureau.js';
import { creerStockage, creerFacadeReglages } from '../../../src/cloud/stockage.js';
import { ORG, monter, doc, fsMemoire, authFaux, serviceMemoire, pause } from './bureau-outils.mjs';

const C = `cache/${ORG}`;

// A first program run online (session, list, one quote read), then a
// second run over the same files, started while the service is away.
async function relanceHorsLigne(o = {}) {
  const premier = monter(o);
  premier.service.ecrireAutre('d1', doc('Villa'));
  await premier.cache.session();
  await premier.cache.projets.lister();
  await premier.cache.projets.lire('d1');
  premier.service.coupe = true;
  return monter({ fs: premier.fs, service: premier.service, horloge: premier.horloge, auth: o.authRelance });
}

test('premier démarrage : le pointeur et le dossier de la société, les autres dossiers avec leur premier fichier', async () => {
  const { cache, fs, horloge } = monter();
  const s = await cache.session();
  assert.equal(s.org.id, ORG);
  assert.deepEqual([...fs.fichiers.keys()].sort(), [`${C}/session.json`, 'cache/session.json']);
  const p = fs.json('cache/session.json');
  assert.deepEqual([p.orgId, p.email, p.date, p.session.user.nom], [ORG, 'marie@bati.fr', new Date(horloge.t).toISOString(), 'Marie Curie']);
  assert.deepEqual(Object.keys(fs.json(`${C}/session.json`)), ['date', 'session']);
  assert.equal(fs.fichiers.get('cache/session.json').includes('\n'), false, 'JSON compact');
});

test('hors ligne avec un pointeur récent : session, liste et devis depuis les copies, enregistrements dans la boîte d’envoi', async () => {
  const { cache, horloge, fs, service } = await relanceHorsLigne();
  const s = await cache.session();
  assert.equal(s.horsLigne, true);
  assert.equal(s.user.email, 'marie@bati.fr');
  assert.equal(cache.etat.enLigne, false);
  const liste = await cache.projets.lister();
  assert.equal(liste.horsLigne, true);
  assert.deepEqual(liste.items.map((x) => x.id), ['d1']);
  const lu = await cache.projets.lire('d1');
  assert.deepEqual([lu.data.objet, lu.horsLigne, lu.verrou], ['Villa', true, null]);
  assert.deepEqual(await cache.projets.verrouiller('d1'), { expireLe: null, par: null, horsLigne: true });
  const avant = service.appels.length;
  await cache.projets.liberer('d1');
  assert.equal(service.appels.length, avant, 'libérer hors ligne ne tente rien');

  // Saved twice offline: one outbox file, the second document, its base.
  const r1 = await cache.projets.ecrire('d1', doc('Villa B'), lu.version);
  assert.deepEqual([r1.version, r1.horsLigne, r1.entree.horsLigne], [lu.version, true, true]);
  horloge.t += 60000;
  await cache.projets.ecrire('d1', doc('Villa C'), r1.version);
  assert.deepEqual(fs.noms(`${C}/attente`), ['d1.json']);
  const a = fs.json(`${C}/attente/d1.json`);
  const date = new Date(horloge.t).toISOString();
  assert.deepEqual([a.id, a.data.objet, a.versionBase, a.date], ['d1', 'Villa C', lu.version, date]);
  assert.deepEqual(fs.json(`${C}/etat/d1.json`), { modifieHorsLigne: true, date, versionBase: lu.version });
  const copieLocale = fs.json(`${C}/projets/d1.json`);
  assert.deepEqual([copieLocale.version, copieLocale.majLe, copieLocale.horsLigne], [lu.version, date, true]);
  assert.equal(cache.etat.attente, 1);
  // The waiting document is what a read gives and what the list shows.
  assert.equal((await cache.projets.lire('d1')).data.objet, 'Villa C');
  const l2 = await cache.projets.lister();
  assert.deepEqual([l2.items[0].objet, l2.items[0].horsLigne, l2.items.length], ['Villa C', true, 1]);
  // Merged over the service's list, the entry keeps the service's amounts.
  service.coupe = false;
  cache.forcerEnLigne(true);
  service.ecrireAutre('d2', doc('Garage'));
  const l3 = await cache.projets.lister();
  const e = l3.items.find((x) => x.id === 'd1');
  assert.deepEqual([e.objet, e.client, e.statut, e.majLe, e.horsLigne, e.totalHT], ['Villa C', 'DUPONT', 'envoye', date, true, 100]);
  assert.equal(l3.horsLigne, false);
});

test('session hors ligne refusée : sans pointeur, autre utilisateur, pointeur de plus de 30 jours', async () => {
  const cas = [
    ['sans pointeur', (fs) => fs.fichiers.delete('cache/session.json'), 0, 'Connexion au serveur impossible.'],
    ['pointeur sans date', (fs) => { const p = fs.json('cache/session.json'); delete p.date; fs.fichiers.set('cache/session.json', JSON.stringify(p)); }, 0, 'Connexion au serveur impossible.'],
    ['autre adresse', null, 0, 'Connexion au serveur impossible.', authFaux({ email: 'Paul@Bati.fr' })],
    ['même adresse, casse différente', null, 0, null, authFaux({ email: 'MARIE@bati.fr' })],
    ['30 jours pile', null, VALIDITE_SESSION_MS, null],
    ['30 jours et 1 ms', null, VALIDITE_SESSION_MS + 1, 'Session hors ligne expirée (30 jours) : reconnectez-vous en ligne.'],
  ];
  for (const [nom, abimer, age, attendu, auth] of cas) {
    const m = await relanceHorsLigne({ authRelance: auth });
    if (abimer) abimer(m.fs);
    m.horloge.t += age;
    if (attendu === null) {
      assert.equal((await m.cache.session()).horsLigne, true, nom);
    } else {
      await assert.rejects(m.cache.session(), (e) => e instanceof ErreurReseau && e.message === attendu, nom);
    }
  }
});

test('un refus du fournisseur d’identité n’est pas « hors ligne » : il va à l’appelant, les fichiers restent', async () => {
  const m = await relanceHorsLigne();
  const auth = authFaux();
  auth.jetonId = async () => { throw new ErreurAuth('NotAuthorizedException', 'Jeton révoqué.'); };
  const n = monter({ fs: m.fs, service: m.service, auth });
  await assert.rejects(n.cache.session(), ErreurAuth);
  assert.equal(n.cache.etat.enLigne, true);
  assert.ok(n.fs.fichiers.has('cache/session.json'));
});

test('jeton expiré et fournisseur d’identité injoignable : la session hors ligne tient, rien n’est effacé', async () => {
  const m = await relanceHorsLigne();
  // The company service would answer; only the identity provider is away.
  m.service.coupe = false;
  const auth = authFaux();
  auth.jetonId = async () => { throw new ErreurAuth('NetworkError', 'Connexion impossible : vérifiez votre accès à internet.'); };
  const n = monter({ fs: m.fs, service: m.service, auth, horloge: m.horloge });
  const avant = m.service.appels.length;
  const s = await n.cache.session();
  assert.equal(s.horsLigne, true);
  assert.equal(n.cache.etat.enLigne, false);
  assert.equal(m.service.appels.length, avant, 'rien n’est envoyé sans jeton');
  assert.deepEqual((await n.cache.projets.lister()).items.map((x) => x.id), ['d1']);
  assert.equal((await n.cache.projets.lire('d1')).data.objet, 'Villa');
});

test('hors ligne : les messages des opérations impossibles, toutes en ErreurReseau', async () => {
  const { cache } = await relanceHorsLigne();
  await cache.session();
  const cas = [
    [() => cache.projets.lire('inconnu'), 'Ce devis n\'est pas disponible hors ligne.'],
    [() => cache.projets.supprimer('d1'), 'Suppression impossible hors ligne.'],
    [() => cache.projets.versions('d1'), 'Historique indisponible hors ligne.'],
    [() => cache.projets.lireVersion('d1', 'v1'), 'Historique indisponible hors ligne.'],
    [() => cache.numero.suivant(2026), 'Hors ligne : le numéro définitif sera attribué à la prochaine connexion.'],
    [() => cache.fichiers.televerser({ name: 'a.pdf' }), 'Téléversement impossible hors ligne.'],
    [() => cache.fichiers.url('f1'), 'Fichier indisponible hors ligne.'],
  ];
  for (const [f, message] of cas) {
    await assert.rejects(f(), (e) => e instanceof ErreurReseau && e.message === message, message);
  }
});

test('société inconnue hors ligne : ni mémoire, ni pointeur, ni jeton', async () => {
  const service = serviceMemoire();
  service.coupe = true;
  const { cache } = monter({ service, auth: authFaux({ orgId: null }) });
  await assert.rejects(cache.projets.lister(),
    (e) => e instanceof ErreurReseau && e.message === 'Société inconnue hors ligne : connectez-vous une première fois en ligne.');
});

test('en ligne : seules les pannes de réseau font passer hors ligne ; un conflit va à l’appelant', async () => {
  const m = monter();
  await m.cache.session();
  const v = m.service.ecrireAutre('d1', doc('Villa'));
  await assert.rejects(m.cache.projets.ecrire('d1', doc('Mienne'), 'v-perimee'), ErreurConflit);
  assert.equal(m.cache.etat.enLigne, true);
  assert.equal(m.fs.noms(`${C}/attente`).length, 0);
  const r = await m.cache.projets.ecrire('d1', doc('Mienne'), v);
  assert.notEqual(r.version, v);
  assert.equal(r.horsLigne, undefined);
  assert.equal(m.fs.json(`${C}/projets/d1.json`).version, r.version);
  assert.deepEqual(m.fs.json(`${C}/index.json`), { items: [r.entree], version: null });
  m.service.coupe = true;
  const r2 = await m.cache.projets.ecrire('d1', doc('Hors ligne'), r.version);
  assert.equal(r2.horsLigne, true);
  assert.equal(m.cache.etat.enLigne, false);
  // Offline, nothing but the session tries the service.
  const avant = m.service.appels.length;
  await m.cache.projets.lister();
  await m.cache.projets.lire('d1');
  assert.equal(m.service.appels.length, avant);
  assert.equal((await m.cache.session()).horsLigne, true);
  assert.equal(m.service.appels.length, avant + 1);
  // The next run of the program counts what the outbox holds from the start.
  const n = monter({ fs: m.fs, service: m.service, horloge: m.horloge });
  assert.equal(n.cache.etat.attente, 0);
  await n.cache.session();
  assert.deepEqual([n.cache.etat.enLigne, n.cache.etat.attente], [false, 1]);
});

test('une lecture en ligne d’un devis en attente l’envoie d’abord, puis lit la version du serveur', async () => {
  const m = monter();
  await m.cache.session();
  const v = m.service.ecrireAutre('d1', doc('Villa'));
  m.service.coupe = true;
  await m.cache.projets.ecrire('d1', doc('Villa hors ligne'), v);
  m.service.coupe = false;
  m.cache.forcerEnLigne(true);
  const lu = await m.cache.projets.lire('d1');
  assert.equal(lu.horsLigne, undefined);
  assert.equal(lu.data.objet, 'Villa hors ligne');
  assert.equal(lu.version, m.service.projets.get('d1').version);
  assert.deepEqual(m.fs.noms(`${C}/attente`), []);
  assert.deepEqual(m.evts.map((e) => e.type), ['pousse']);
});

test('identités dangereuses refusées avant tout chemin : rien n’est écrit ni lu', async () => {
  const m = monter();
  await m.cache.session();
  const avant = new Map(m.fs.fichiers);
  for (const id of ['../x', 'a/b', '', '.', 'x'.repeat(65), 'devis é', 'a\\b', null]) {
    await assert.rejects(m.cache.projets.ecrire(id, doc('X'), null), /refusée/, String(id));
    await assert.rejects(m.cache.projets.lire(id), /refusée/, String(id));
  }
  assert.deepEqual(m.fs.fichiers, avant);
  assert.equal(m.service.appels.filter((a) => a.chemin.startsWith('/projets')).length, 0);
  // A company identity that could climb out of the cache folder gets no file.
  const n = monter();
  n.service.org = { id: '../../etc', nom: 'X' };
  await assert.rejects(n.cache.session(), /refusée/);
  assert.equal(n.fs.fichiers.size, 0);
});

test('fichiers endommagés : mis de côté, signalés une fois, jamais bloquants, jamais à la place du serveur', async () => {
  const cas = [
    ['index tronqué', `${C}/index.json`, '{"items":[{"id":"d1"'],
    ['index d’une autre forme', `${C}/index.json`, '{"items":{"id":"d1"}}'],
    ['copie non JSON', `${C}/projets/d1.json`, 'pas du JSON'],
    ['copie d’une autre forme', `${C}/projets/d1.json`, '[1,2]'],
    ['entrée d’envoi tronquée', `${C}/attente/d1.json`, '{"id":"d1","data":{"obj'],
    ['pointeur non JSON', 'cache/session.json', '\u0000\u0000'],
  ];
  for (const [nom, chemin, texte] of cas) {
    const m = await relanceHorsLigne();
    m.fs.fichiers.set(chemin, texte);
    // Offline start: nothing throws but what the damage means.
    const essais = [() => m.cache.session(), () => m.cache.projets.lister(), () => m.cache.projets.lister(),
      () => m.cache.projets.lire('d1'), () => m.cache.projets.lire('d1')];
    for (const f of essais) {
      try {
        await f();
      } catch (e) {
        assert.ok(e instanceof ErreurReseau, `${nom} : ${e}`);
      }
    }
    assert.equal(m.fs.fichiers.has(chemin), false, nom);
    assert.equal(m.fs.fichiers.get(chemin + '.abime'), texte, nom);
    const alertes = m.notes.filter((x) => x.message.includes('endommagé'));
    assert.equal(alertes.length, 1, nom);
    assert.equal(alertes[0].type, 'alerte');
    // Back online: the service's copy is what the quote reads.
    m.service.coupe = false;
    m.cache.forcerEnLigne(true);
    await m.cache.session();
    const lu = await m.cache.projets.lire('d1');
    assert.equal(lu.data.objet, 'Villa', nom);
    assert.equal(m.service.projets.get('d1').data.objet, 'Villa', nom);
  }
});

test('le service a accepté : une copie locale qui échoue n’est qu’un avertissement', async () => {
  const m = monter();
  await m.cache.session();
  m.fs.echecEcriture = (c) => c.includes('/projets/') || c.endsWith('index.json');
  const avert = [];
  const orig = console.warn;
  console.warn = (...a) => avert.push(a.join(' '));
  try {
    const r = await m.cache.projets.ecrire('d1', doc('Villa'), null);
    assert.equal(r.version, m.service.projets.get('d1').version);
  } finally {
    console.warn = orig;
  }
  assert.match(avert[0], /copie locale du devis non écrite/);
  // Offline, a failing write fails the save with the disk's message.
  m.service.coupe = true;
  await assert.rejects(m.cache.projets.ecrire('d1', doc('Villa 2'), null), /disque plein/);
});

test('index : les mises à jour simultanées passent l’une après l’autre, aucune ne se perd', async () => {
  const m = await relanceHorsLigne();
  await m.cache.session();
  await Promise.all(['a1', 'a2', 'a3', 'a4'].map((id) => m.cache.projets.ecrire(id, doc('Devis ' + id), null)));
  const ids = m.fs.json(`${C}/index.json`).items.map((x) => x.id).sort();
  assert.deepEqual(ids, ['a1', 'a2', 'a3', 'a4', 'd1']);
  assert.equal(m.cache.etat.attente, 4);
});

test('réglages hors ligne : la relance retrouve la mémoire et les envois en attente', async () => {
  const m = monter();
  await m.cache.session();
  m.service.reglages.set('quilvor_pays_v1', { valeur: 'BE', version: 'r1' });
  await m.cache.reglages.charger();
  assert.deepEqual(m.fs.json(`${C}/reglages/index.json`), { items: { quilvor_pays_v1: 'BE' }, versions: { quilvor_pays_v1: 'r1' } });
  m.service.coupe = true;
  m.cache.reglages.ecrire('quilvor_theme', 'sombre');
  m.cache.reglages.ecrire('quilvor_theme', 'clair');
  await pause(40);
  assert.deepEqual(m.fs.json(`${C}/reglages/attente.json`), {}, 'pas avant 100 ms');
  await pause(100);
  assert.deepEqual(m.fs.json(`${C}/reglages/attente.json`), { quilvor_theme: 'clair' });
  await pause(600); // the store's own send fails offline: the write stays pending

  const n = monter({ fs: m.fs, service: m.service, horloge: m.horloge });
  await n.cache.session();
  await n.cache.reglages.charger();
  assert.equal(n.cache.reglages.lire('quilvor_pays_v1'), 'BE');
  assert.equal(n.cache.reglages.lire('quilvor_theme'), 'clair');
  assert.deepEqual(n.cache.reglages.enAttente(), ['quilvor_theme']);
  // Back online, the flush sends it with no version (the key is new).
  n.service.coupe = false;
  await n.cache.reglages.vider();
  assert.equal(n.service.reglages.get('quilvor_theme').valeur, 'clair');
  assert.deepEqual(n.fs.json(`${C}/reglages/attente.json`), {});
});

// Calls of JSON.parse on a text holding `marque`, and of JSON.stringify
// that give one, while `f` runs.
async function espionJson(marque, f) {
  const { parse, stringify } = JSON;
  const vus = { parse: 0, stringify: 0 };
  JSON.parse = function (t, ...r) {
    if (typeof t === 'string' && t.includes(marque)) vus.parse += 1;
    return parse.call(this, t, ...r);
  };
  JSON.stringify = function (v, ...r) {
    const t = stringify.call(this, v, ...r);
    if (typeof t === 'string' && t.includes(marque)) vus.stringify += 1;
    return t;
  };
  try {
    await f();
  } finally {
    Object.assign(JSON, { parse, stringify });
  }
  return vus;
}

test('réglages : la copie garde le texte de l’écrivain tel quel, sans le lire ni le réécrire, et se relit hors ligne', async () => {
  const cas = [
    ['octets', (f, cle, texte) => { const o = new TextEncoder().encode(texte); f.setItemJsonOctets(cle, o); o.fill(0); }],
    ['texte', (f, cle, texte) => f.setItemJson(cle, texte)],
  ];
  for (const [nom, ecrire] of cas) {
    // Spaces, escapes and key order that a parse and a write out would
    // change; a mark of this case alone (the runs before may still write).
    const marque = 'MARQUE-' + nom;
    const texte = ' {"F": [ {"code":"F001", "prix":12.50, "d":"\\u00e9 ' + marque + '"} ], "10":1, "2":"é€"}';
    const valeur = JSON.parse(texte);
    const m = monter();
    await m.cache.session();
    m.service.reglages.set('quilvor_pays_v1', { valeur: 'BE', version: 'r1' });
    m.service.reglages.set('quilvor_base', { valeur: { ancien: true }, version: 'r2' });
    await m.cache.reglages.charger();
    m.service.coupe = true;
    const f = creerFacadeReglages(m.cache);
    const ecrits = new Set();
    let signal;
    const ecrit = new Promise((r) => { signal = r; });
    const ecrireFichier = m.fs.ecrire; // bytes are written through it too
    m.fs.ecrire = async (c, t) => {
      await ecrireFichier(c, t);
      ecrits.add(c);
      if (ecrits.has(`${C}/reglages/index.json`) && ecrits.has(`${C}/reglages/attente.json`)) signal();
    };
    const vus = await espionJson(marque, async () => {
      ecrire(f, 'quilvor_base', texte);
      await ecrit;
    });
    assert.deepEqual(vus, { parse: 0, stringify: 0 }, nom + ' : ni lu ni réécrit');
    assert.deepEqual(m.fs.octets.slice(-2), [`${C}/reglages/index.json`, `${C}/reglages/attente.json`], nom + ' : écrits comme octets');
    const index = m.fs.fichiers.get(`${C}/reglages/index.json`);
    const attente = m.fs.fichiers.get(`${C}/reglages/attente.json`);
    assert.ok(index.includes('"quilvor_base":' + texte), nom + ' : index ' + index);
    assert.equal(attente, '{"quilvor_base":' + texte + '}', nom);
    assert.deepEqual(JSON.parse(index), { items: { quilvor_pays_v1: 'BE', quilvor_base: valeur }, versions: { quilvor_pays_v1: 'r1', quilvor_base: 'r2' } }, nom);

    // The files as they are read back by an offline start.
    const n = monter({ fs: m.fs, service: m.service, horloge: m.horloge });
    await n.cache.session();
    await n.cache.reglages.charger();
    assert.deepEqual(n.cache.reglages.lire('quilvor_base'), valeur, nom);
    assert.equal(n.cache.reglages.lire('quilvor_pays_v1'), 'BE', nom);
    assert.deepEqual(n.cache.reglages.enAttente(), ['quilvor_base'], nom);
    n.service.coupe = false;
    await n.cache.reglages.vider();
    assert.deepEqual(n.service.reglages.get('quilvor_base').valeur, valeur, nom);
  }
});

test('réglages : un texte donné pour du JSON qui n’en est pas, une fois lu, est copié comme le texte qu’il se lit', async () => {
  const m = monter();
  await m.cache.session();
  await m.cache.reglages.charger();
  m.service.coupe = true;
  const f = creerFacadeReglages(m.cache);
  f.setItemJson('quilvor_x', '{pas du JSON');
  assert.equal(m.cache.reglages.lire('quilvor_x'), '{pas du JSON');
  f.setItem('quilvor_y', '{"a":[1, 2]}');
  await pause(150);
  assert.deepEqual(m.fs.json(`${C}/reglages/index.json`).items, { quilvor_x: '{pas du JSON', quilvor_y: { a: [1, 2] } });
  assert.deepEqual(m.fs.json(`${C}/reglages/attente.json`), { quilvor_x: '{pas du JSON', quilvor_y: { a: [1, 2] } });
});

test('réglages : une copie endommagée est mise de côté, signalée, et la relance hors ligne démarre sans elle', async () => {
  const m = monter();
  await m.cache.session();
  m.service.reglages.set('quilvor_pays_v1', { valeur: 'BE', version: 'r1' });
  await m.cache.reglages.charger();
  const tronque = m.fs.fichiers.get(`${C}/reglages/index.json`).slice(0, -3);
  m.fs.fichiers.set(`${C}/reglages/index.json`, tronque);
  m.fs.fichiers.set(`${C}/reglages/attente.json`, '{"quilvor_theme":"clair"}');
  m.service.coupe = true;
  const n = monter({ fs: m.fs, service: m.service, horloge: m.horloge });
  await n.cache.session();
  await n.cache.reglages.charger();
  assert.equal(n.cache.reglages.lire('quilvor_pays_v1'), undefined);
  assert.equal(n.cache.reglages.lire('quilvor_theme'), 'clair');
  assert.equal(n.fs.fichiers.get(`${C}/reglages/index.json.abime`), tronque);
  assert.equal(n.notes.filter((x) => x.message.includes('endommagé')).length, 1);
});

// A large setting at a low bound, so that small fixtures are set apart.
const SEUIL = 64;
const V = `${C}/reglages/valeurs`;
const texteBase = (marque, n = 1) => ' {"F": [ {"code":"F00' + n + '", "prix":12.50, "d":"\\u00e9 ' + marque + '"} ], "2":"é€", "remplissage":"' + 'x'.repeat(80) + '"}';
// The settings' files written while `f` runs (paths under reglages/).
async function ecritsPendant(m, f) {
  const n = m.fs.ecritures.length;
  await f();
  return m.fs.ecritures.slice(n).filter((c) => c.includes('/reglages/')).map((c) => c.slice(C.length + 10));
}
const valeursSurDisque = (m) => m.fs.noms(V);

test('réglages : une grande valeur a son propre fichier, écrit une fois par valeur ; un réglage voisin ne le réécrit pas', async () => {
  const m = monter({ seuilFichierSepare: SEUIL });
  await m.cache.session();
  m.service.reglages.set('quilvor_pays_v1', { valeur: 'BE', version: 'r1' });
  await m.cache.reglages.charger();
  const f = creerFacadeReglages(m.cache);
  const b1 = texteBase('B1');
  const premiers = await ecritsPendant(m, async () => {
    const o = new TextEncoder().encode(b1);
    f.setItemJsonOctets('quilvor_base', o);
    o.fill(0);
    await m.cache.reglages.vider();
  });
  const [id1] = valeursSurDisque(m);
  assert.equal(premiers.filter((c) => c.startsWith('valeurs/')).length, 1, premiers.join());
  assert.equal(m.fs.fichiers.get(`${V}/${id1}`), b1, 'le texte de l’écrivain tel quel');
  assert.deepEqual(m.fs.json(`${C}/reglages/index.json`), {
    items: { quilvor_pays_v1: 'BE' },
    versions: { quilvor_pays_v1: 'r1', quilvor_base: m.service.reglages.get('quilvor_base').version },
    separes: { quilvor_base: id1.slice(0, -5) },
    separesEnAttente: [],
  });
  assert.deepEqual(m.fs.json(`${C}/reglages/attente.json`), {});

  // The same state again: nothing is written; a neighbouring setting: the
  // index, never the large value.
  assert.deepEqual(await ecritsPendant(m, () => m.cache.reglages.vider()), []);
  const voisins = await ecritsPendant(m, async () => {
    m.cache.reglages.ecrire('quilvor_theme', 'clair');
    await m.cache.reglages.vider();
  });
  assert.ok(voisins.length > 0 && voisins.every((c) => !c.startsWith('valeurs/')), voisins.join());
  assert.equal(m.fs.json(`${C}/reglages/index.json`).items.quilvor_theme, 'clair');

  // A new value: a new file; the old one goes once the index names the new.
  const b2 = texteBase('B2', 2);
  f.setItemJson('quilvor_base', b2);
  await m.cache.reglages.vider();
  const [id2] = valeursSurDisque(m);
  assert.notEqual(id2, id1);
  assert.deepEqual(valeursSurDisque(m), [id2]);
  assert.equal(m.fs.fichiers.get(`${V}/${id2}`), b2);
  assert.equal(m.fs.json(`${C}/reglages/index.json`).separes.quilvor_base, id2.slice(0, -5));
});

test('réglages : une grande valeur passe au disque par morceaux, un appel chacun, et l’index ne la nomme qu’entière', async () => {
  const m = monter({ seuilFichierSepare: SEUIL, morceauFichier: 16 });
  await m.cache.session();
  await m.cache.reglages.charger();
  const f = creerFacadeReglages(m.cache);
  const b1 = texteBase('B1');
  const taille = new TextEncoder().encode(b1).length;
  const ecrits = await ecritsPendant(m, async () => {
    f.setItemJson('quilvor_base', b1);
    await m.cache.reglages.vider();
  });
  const [id1] = valeursSurDisque(m);
  // Pieces cut anywhere, inside « é » and « € » too: the file is the text.
  assert.equal(m.fs.fichiers.get(`${V}/${id1}`), b1);
  const ajouts = m.fs.ajouts.filter(([c]) => c === `${V}/${id1}`).map(([, n]) => n);
  assert.equal(ajouts.length, Math.ceil(taille / 16) - 1, 'le premier morceau écrit, les autres ajoutés');
  assert.ok(ajouts.every((n) => n <= 16), ajouts.join());
  const dernier = ecrits.lastIndexOf(`valeurs/${id1}`);
  assert.ok(dernier >= 0 && ecrits.indexOf('index.json') > dernier, 'l’index après le dernier morceau : ' + ecrits.join());

  // A copy that stops half-way leaves the index on the whole file; the
  // next one writes the new value whole and removes the part-written one.
  const b2 = texteBase('B2', 2);
  let appels = 0;
  m.fs.echecEcriture = (c) => c.startsWith(V) && ++appels === 3;
  f.setItemJson('quilvor_base', b2);
  await m.cache.reglages.vider();
  assert.equal(m.fs.json(`${C}/reglages/index.json`).separes.quilvor_base, id1.slice(0, -5));
  assert.equal(valeursSurDisque(m).length, 2, 'le fichier à moitié écrit, que rien ne nomme');
  m.fs.echecEcriture = null;
  m.cache.reglages.ecrire('quilvor_theme', 'clair');
  await m.cache.reglages.vider();
  const [id2] = valeursSurDisque(m);
  assert.deepEqual(valeursSurDisque(m), [id2]);
  assert.equal(m.fs.fichiers.get(`${V}/${id2}`), b2);
  assert.equal(m.fs.json(`${C}/reglages/index.json`).separes.quilvor_base, id2.slice(0, -5));
  m.service.coupe = true;
  const n = monter({ fs: m.fs, service: m.service, horloge: m.horloge, seuilFichierSepare: SEUIL });
  await n.cache.session();
  await n.cache.reglages.charger();
  assert.equal(creerFacadeReglages(n.cache).getItem('quilvor_base'), b2);
});

test('réglages : des octets pris dans un tampon plus grand sont copiés une fois et envoyés tels quels, cadre compris', async () => {
  const texte = texteBase('VUE');
  const o = new TextEncoder().encode(texte);
  // Where the bytes sit in the caller's buffer (the module's memory):
  // with room around them, at its very start, at its very end.
  for (const [quoi, avant, apres] of [['au milieu', 40, 40], ['au début', 0, 40], ['à la fin', 40, 0]]) {
    const service = serviceMemoire();
    const envoi = service.fetch;
    const corps = [];
    service.fetch = (url, init = {}) => {
      if (init.method === 'PUT') corps.push(new TextDecoder().decode(init.body));
      return envoi(url, init);
    };
    const m = monter({ service, seuilFichierSepare: SEUIL });
    await m.cache.session();
    await m.cache.reglages.charger();
    const tampon = new Uint8Array(avant + o.length + apres).fill(0x41);
    tampon.set(o, avant);
    creerFacadeReglages(m.cache).setItemJsonOctets('quilvor_base', tampon.subarray(avant, avant + o.length));
    tampon.fill(0x42);
    await m.cache.reglages.vider();
    assert.deepEqual(corps, ['{"valeur":' + texte + '}'], quoi);
    assert.equal(creerFacadeReglages(m.cache).getItem('quilvor_base'), texte, quoi);
    assert.equal(m.fs.fichiers.get(`${V}/${valeursSurDisque(m)[0]}`), texte, quoi);
  }
});

test('réglages : une synchronisation dont la réponse n’a pas changé ne lit ni n’écrit la grande valeur', async () => {
  const m = monter({ seuilFichierSepare: SEUIL });
  await m.cache.session();
  await m.cache.reglages.charger();
  const f = creerFacadeReglages(m.cache);
  const b1 = texteBase('SYNC');
  f.setItemJsonOctets('quilvor_base', new TextEncoder().encode(b1));
  await m.cache.reglages.vider();
  const [id] = valeursSurDisque(m);
  // The service holds it written out its own way, at the version it gave:
  // that version's content is the writer's text already held.
  assert.notEqual(JSON.stringify(m.service.reglages.get('quilvor_base').valeur), b1.trim());
  for (const tour of ['première', 'même réponse']) {
    let ecrits;
    const vus = await espionJson('SYNC', async () => {
      ecrits = await ecritsPendant(m, () => m.cache.synchroniser());
    });
    assert.equal(vus.parse, 0, tour + ' : jamais lue');
    assert.ok(ecrits.every((c) => !c.startsWith('valeurs/')), tour + ' : ' + ecrits.join());
    assert.deepEqual(valeursSurDisque(m), [id], tour);
    assert.equal(f.getItem('quilvor_base'), b1, tour);
  }
  assert.deepEqual(await ecritsPendant(m, () => m.cache.synchroniser()), [], 'rien de changé, rien d’écrit');

  // Another user's value: kept as the service's text, read only when asked
  // for, copied once.
  const autre = { F: [{ code: 'F009', d: 'AUTRE' }], remplissage: 'y'.repeat(80) };
  m.service.reglages.set('quilvor_base', { valeur: autre, version: 'r-autre' });
  let ecrits;
  const vus = await espionJson('AUTRE', async () => {
    ecrits = await ecritsPendant(m, () => m.cache.synchroniser());
  });
  assert.equal(vus.parse, 0, 'la nouvelle valeur n’est lue qu’à la demande');
  assert.equal(ecrits.filter((c) => c.startsWith('valeurs/')).length, 1);
  const [nouveau] = valeursSurDisque(m);
  assert.equal(m.fs.fichiers.get(`${V}/${nouveau}`), JSON.stringify(autre));
  assert.deepEqual(m.cache.reglages.lire('quilvor_base'), autre);
  assert.deepEqual(await ecritsPendant(m, () => m.cache.synchroniser()), []);
});

test('réglages : les règles du magasin tiennent pour une grande valeur gardée telle quelle', async () => {
  const serveur = { F: [{ code: 'F001', d: 'SERVEUR' }], remplissage: 'z'.repeat(80) };
  // How the service answers the send of the writer's value.
  const cas = [
    ['refusée', (m) => { m.service.traiter = ((t) => (me, c, h, corps) => (me === 'PUT' ? { status: 400, headers: { get: () => null }, text: async () => '{"message":"trop grand"}' } : t(me, c, h, corps)))(m.service.traiter); }, 'echec'],
    ['conflit', (m) => { m.service.reglages.set('quilvor_base', { valeur: serveur, version: 'r-autre' }); }, 'conflit'],
  ];
  for (const [nom, preparer, evenement] of cas) {
    const m = monter({ seuilFichierSepare: SEUIL });
    await m.cache.session();
    m.service.reglages.set('quilvor_base', { valeur: serveur, version: 'r1' });
    await m.cache.reglages.charger();
    preparer(m);
    const evts = [];
    m.cache.reglages.surChangement((e) => evts.push(e.type));
    creerFacadeReglages(m.cache).setItemJson('quilvor_base', texteBase('LOCAL'));
    await m.cache.reglages.vider();
    assert.ok(evts.includes(evenement), nom + ' : ' + evts.join());
    await m.cache.reglages.charger();
    assert.deepEqual(m.cache.reglages.lire('quilvor_base'), serveur, nom + ' : la valeur du service');
    assert.deepEqual(m.cache.reglages.enAttente(), [], nom);
    const [id] = valeursSurDisque(m);
    assert.deepEqual(JSON.parse(m.fs.fichiers.get(`${V}/${id}`)), serveur, nom + ' : et sur le disque');
  }
});

test('réglages : une grande valeur à part se relit hors ligne, en attente ou non, et part au retour du service', async () => {
  const m = monter({ seuilFichierSepare: SEUIL });
  await m.cache.session();
  m.service.reglages.set('quilvor_pays_v1', { valeur: 'BE', version: 'r1' });
  await m.cache.reglages.charger();
  const f = creerFacadeReglages(m.cache);
  const envoyee = texteBase('ENVOYEE');
  f.setItemJson('quilvor_base', envoyee);
  await m.cache.reglages.vider();
  m.service.coupe = true;
  const enAttente = texteBase('ATTENTE', 3);
  f.setItemJsonOctets('quilvor_modele', new TextEncoder().encode(enAttente));
  await m.cache.reglages.vider();
  assert.deepEqual(m.fs.json(`${C}/reglages/index.json`).separesEnAttente, ['quilvor_modele']);
  assert.deepEqual(m.fs.json(`${C}/reglages/attente.json`), {}, 'la valeur en attente n’y est pas deux fois');

  const n = monter({ fs: m.fs, service: m.service, horloge: m.horloge, seuilFichierSepare: SEUIL });
  await n.cache.session();
  const avant = valeursSurDisque(n);
  await n.cache.reglages.charger();
  const g = creerFacadeReglages(n.cache);
  assert.deepEqual([g.getItem('quilvor_base'), g.getItem('quilvor_modele'), g.getItem('quilvor_pays_v1')], [envoyee, enAttente, 'BE']);
  assert.deepEqual(n.cache.reglages.enAttente(), ['quilvor_modele']);
  // Its next copy writes neither of them again.
  const ecrits = await ecritsPendant(n, async () => {
    n.cache.reglages.ecrire('quilvor_theme', 'clair');
    await n.cache.reglages.vider();
  });
  assert.ok(ecrits.every((c) => !c.startsWith('valeurs/')), ecrits.join());
  assert.deepEqual(valeursSurDisque(n), avant);
  n.service.coupe = false;
  await n.cache.reglages.vider();
  assert.deepEqual(n.service.reglages.get('quilvor_modele').valeur, JSON.parse(enAttente));
  assert.deepEqual(n.fs.json(`${C}/reglages/index.json`).separesEnAttente, []);
});

test('réglages : les fichiers écrits avant la mise à part se relisent ; la copie suivante les écrit à part', async () => {
  const m = monter({ seuilFichierSepare: SEUIL });
  const grande = { F: [{ code: 'F001', d: 'ANCIENNE' }], remplissage: 'w'.repeat(80) };
  const modele = { M: [{ code: 'M001' }], remplissage: 'v'.repeat(80) };
  m.service.reglages.set('quilvor_base', { valeur: grande, version: 'r1' });
  await m.cache.session();
  m.fs.fichiers.set(`${C}/reglages/index.json`, JSON.stringify({ items: { quilvor_base: grande, quilvor_modele: modele, quilvor_pays_v1: 'BE' }, versions: { quilvor_base: 'r1' } }));
  m.fs.fichiers.set(`${C}/reglages/attente.json`, JSON.stringify({ quilvor_modele: modele }));
  m.service.coupe = true;
  await m.cache.reglages.charger();
  assert.deepEqual([m.cache.reglages.lire('quilvor_base'), m.cache.reglages.lire('quilvor_modele'), m.cache.reglages.lire('quilvor_pays_v1')], [grande, modele, 'BE']);
  assert.deepEqual(m.cache.reglages.enAttente(), ['quilvor_modele']);

  m.service.coupe = false;
  await m.cache.synchroniser();
  const index = m.fs.json(`${C}/reglages/index.json`);
  assert.deepEqual(Object.keys(index.items), [], 'plus rien de grand dans l’index');
  assert.deepEqual(Object.keys(index.separes).sort(), ['quilvor_base', 'quilvor_modele']);
  assert.deepEqual(JSON.parse(m.fs.fichiers.get(`${V}/${index.separes.quilvor_base}.json`)), grande);
  assert.deepEqual(m.service.reglages.get('quilvor_modele').valeur, modele);
});

test('réglages : un fichier de valeur endommagé est mis de côté et signalé une fois ; un nom dangereux n’est jamais lu', async () => {
  const m = monter({ seuilFichierSepare: SEUIL });
  await m.cache.session();
  const tronque = '{"F":[{"code":"F0';
  m.fs.fichiers.set(`${C}/reglages/index.json`, JSON.stringify({
    items: { quilvor_pays_v1: 'BE' }, versions: {},
    separes: { quilvor_base: 'abime-1', quilvor_liste: 'liste-1', quilvor_fuite: '../../session', quilvor_scalaire: 'scalaire-1' },
    separesEnAttente: ['quilvor_base', 'quilvor_liste'],
  }));
  m.fs.fichiers.set(`${V}/abime-1.json`, tronque);
  m.fs.fichiers.set(`${V}/liste-1.json`, '[1,2]');
  m.fs.fichiers.set(`${V}/scalaire-1.json`, '"texte"');
  m.service.coupe = true;
  const lus = [];
  const lire = m.fs.lire;
  m.fs.lire = (c) => { lus.push(c); return lire(c); };
  for (let i = 0; i < 2; i++) await m.cache.reglages.charger();
  assert.equal(lus.some((c) => c.includes('..')), false, lus.join());
  assert.deepEqual([m.cache.reglages.lire('quilvor_base'), m.cache.reglages.lire('quilvor_liste'), m.cache.reglages.lire('quilvor_fuite'), m.cache.reglages.lire('quilvor_scalaire'), m.cache.reglages.lire('quilvor_pays_v1')],
    [undefined, [1, 2], undefined, undefined, 'BE']);
  assert.deepEqual(m.cache.reglages.enAttente(), ['quilvor_liste']);
  assert.equal(m.fs.fichiers.get(`${V}/abime-1.json.abime`), tronque);
  assert.equal(m.fs.fichiers.has(`${V}/abime-1.json`), false);
  assert.equal(m.fs.fichiers.get(`${V}/scalaire-1.json.abime`), '"texte"');
  assert.deepEqual(m.notes.filter((x) => x.message.includes('endommagé')).map((x) => x.message.split('/').pop()), ['abime-1.json', 'scalaire-1.json']);
});

test('fabrique : dans la coquille, creerStockage enveloppe l’adaptateur en ligne ; dans un navigateur, rien ne change', () => {
  const auth = authFaux();
  const config = { apiUrl: 'https://api.test' };
  assert.equal(creerStockage({ config, auth }).type, 'cloud');
  assert.equal(creerStockage({ config, auth, fs: fsMemoire(), forcerCache: true }).type, 'bureau');
  const avant = globalThis.window;
  globalThis.window = { __QUILVOR_INTERNE__: {}, __QUILVOR__: {} };
  try {
    const s = creerStockage({ config, auth });
    assert.equal(s.type, 'bureau');
    assert.equal(s.cloud.type, 'cloud');
  } finally {
    globalThis.window = avant;
  }
  assert.throws(() => creerCacheBureau({ cloud: {} }), /creerCacheBureau : adaptateur cloud et système de fichiers requis\./);
});

test('creerFsCoquille : le dossier de données locales, les dossiers parents créés, les échecs absorbés', async () => {
  const disque = new Map();
  const dossiers = new Set();
  const appels = [];
  const pont = {
    fs: {
      BaseDirectory: { AppLocalData: 14 },
      async exists(c, o) { appels.push(['exists', c, o.baseDir]); return disque.has(c) || dossiers.has(c); },
      async mkdir(c, o) { appels.push(['mkdir', c, o.recursive]); dossiers.add(c); return null; },
      async readTextFile(c) { if (!disque.has(c)) throw new Error('absent'); return disque.get(c); },
      async writeTextFile(c, t, o) {
        appels.push(['write', c, o.baseDir]);
        const parent = c.slice(0, c.lastIndexOf('/'));
        if (parent && !dossiers.has(parent)) throw new Error('dossier parent absent : ' + parent);
        disque.set(c, t);
        return null;
      },
      async writeFile(c, o, opt) {
        appels.push(['writeFile', c, opt.baseDir]);
        const parent = c.slice(0, c.lastIndexOf('/'));
        if (parent && !dossiers.has(parent)) throw new Error('dossier parent absent : ' + parent);
        disque.set(c, new TextDecoder().decode(o));
        return null;
      },
      async remove(c) { if (!disque.delete(c)) throw new Error('absent'); return null; },
      async readDir(d) {
        if (!dossiers.has(d)) throw new Error('absent');
        return [{ name: 'a.json', isFile: true, isDirectory: false }, { name: 'sous', isFile: false, isDirectory: true }];
      },
    },
  };
  const f = creerFsCoquille(pont);
  await f.ecrire('cache/org/attente/a.json', 'accentué €');
  assert.deepEqual(appels.find((a) => a[0] === 'mkdir'), ['mkdir', 'cache/org/attente', true]);
  assert.ok(appels.every((a) => a[0] === 'mkdir' || a[2] === 14), 'toujours le dossier de données locales');
  assert.equal(await f.lire('cache/org/attente/a.json'), 'accentué €');
  assert.equal(await f.lire('absent.json'), null);
  await f.ecrireOctets('cache/org/reglages/index.json', new TextEncoder().encode('{"a":"é"}'));
  assert.ok(appels.some((a) => a[0] === 'writeFile' && a[1] === 'cache/org/reglages/index.json'), 'les octets tels quels');
  assert.equal(await f.lire('cache/org/reglages/index.json'), '{"a":"é"}');
  assert.deepEqual(await f.lister('cache/org/attente'), ['a.json']);
  assert.deepEqual(await f.lister('nulle/part'), []);
  assert.equal(await f.existe('cache/org/attente/a.json'), true);
  await f.supprimer('cache/org/attente/a.json');
  await f.supprimer('cache/org/attente/a.json'); // already gone: no failure
  const sansPont = creerFsCoquille({});
  assert.equal(await sansPont.lire('x'), null);
  assert.deepEqual(await sansPont.lister('x'), []);
  assert.equal(await sansPont.existe('x'), false);
  await assert.rejects(sansPont.ecrire('x', 'y'), /__QUILVOR__\.fs/);
});
