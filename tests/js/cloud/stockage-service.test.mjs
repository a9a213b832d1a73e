// The online adapter and the settings store against the local company
// service: conditional reads served from memory, list memory, creation and
// conditional writes, locks, and the settings' delay, conflicts and waits.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerService } from '../../support/service-local.mjs';
import { creerStockage, creerFacadeReglages, ErreurConflit, ErreurVerrou, ErreurReseau } from '../../../src/cloud/stockage.js';
import { espion, compte, pause } from '../../support/cloud-service.mjs';
import { DELAI_REGLAGE_MS } from '../../../src/cloud/stockage-cloud.js';

let service, admin, e;
before(async () => {
  service = await demarrerService();
  e = espion();
  admin = await compte(service, { email: 'admin@exemple.fr', nom: 'Alice Admin', societe: 'Maçonnerie Test', fetch: e.fetch });
});
after(async () => { await service?.arreter(); });

// A second page of the same user: its own adapter and memory.
const autrePage = (options = {}) => creerStockage({ config: service.config, auth: admin.auth, notifier: () => {}, ...options });
const doc = (objet) => ({ schemaVersion: 5, devisNumero: 'BROUILLON', objet, sections: [], resume: { totalHT: 0, montantTVA: 0, totalTTC: 0, lignes: 0 } });
let numeroId = 0;
const nouvelId = () => `00000000-0000-4000-8000-${String(++numeroId).padStart(12, '0')}`;

test('session de l\'utilisateur avec sa société', async () => {
  const s = await admin.stockage.session();
  assert.equal(s.user.email, 'admin@exemple.fr');
  assert.equal(s.org.nom, 'Maçonnerie Test');
  assert.equal(s.org.pays, 'FR');
  assert.equal(s.droits.admin, true);
  assert.ok(!s.orgManquante);
});

test('création avec If-None-Match "*", puis lecture servie de la mémoire (304, nonModifie)', async () => {
  const s = admin.stockage;
  const id = nouvelId();
  const d = doc('Création');
  e.vider();
  const w = await s.projets.ecrire(id, d, null);
  const [put] = e.vers('/projets/' + id, 'PUT');
  assert.equal(put.entetes['If-None-Match'], '*');
  assert.ok(!('If-Match' in put.entetes));
  assert.ok(w.version);
  assert.equal(w.entree.id, id);
  d.objet = 'changé après l\'envoi';
  const r = await s.projets.lire(id);
  const [get] = e.vers('/projets/' + id, 'GET');
  assert.equal(get.entetes['If-None-Match'], w.version);
  assert.equal(get.status, 304);
  assert.deepEqual(r, { data: doc('Création'), version: w.version, verrou: null, nonModifie: true });
  r.data.objet = 'modifié par l\'appelant';
  assert.equal((await s.projets.lire(id)).data.objet, 'Création');
  // creating the same identity again is refused as a conflict
  await assert.rejects(s.projets.ecrire(id, doc('Doublon'), null), ErreurConflit);
  // another page reads it in full
  const lu = await autrePage().projets.lire(id);
  assert.equal(lu.nonModifie, undefined);
  assert.deepEqual(lu.data, doc('Création'));
  assert.equal(lu.version, w.version);
});

test('liste : 304 servi de la mémoire, lue en entier après toute écriture', async () => {
  const s = autrePage({ fetch: e.fetch });
  const id = nouvelId();
  const v1 = (await s.projets.ecrire(id, doc('Liste'), null)).version;
  e.vider();
  const l1 = await s.projets.lister();
  assert.ok(!('If-None-Match' in e.appels[0].entetes));
  assert.ok(l1.items.some((x) => x.id === id && x.objet === 'Liste'));
  const l2 = await s.projets.lister();
  assert.equal(e.appels[1].entetes['If-None-Match'], l1.version);
  assert.equal(e.appels[1].status, 304);
  assert.deepEqual(l2, { items: l1.items, version: l1.version, nonModifie: true });
  await s.projets.ecrire(id, doc('Liste modifiée'), v1);
  e.vider();
  const l3 = await s.projets.lister();
  assert.ok(!('If-None-Match' in e.appels[0].entetes));
  assert.equal(l3.nonModifie, undefined);
  assert.equal(l3.items.find((x) => x.id === id).objet, 'Liste modifiée');
  // so does a deletion
  await s.projets.lister();
  await s.projets.supprimer(id);
  e.vider();
  const l4 = await s.projets.lister();
  assert.ok(!('If-None-Match' in e.appels[0].entetes));
  assert.ok(!l4.items.some((x) => x.id === id));
  // a version given by the caller is sent even after a write
  await s.projets.ecrire(id, doc('Recréé'), null);
  e.vider();
  await s.projets.lister({ versionConnue: l3.version });
  assert.equal(e.appels[0].entetes['If-None-Match'], l3.version);
});

test('écriture sur une version périmée : ErreurConflit, la mémoire reste', async () => {
  const s = admin.stockage;
  const id = nouvelId();
  const v1 = (await s.projets.ecrire(id, doc('v1'), null)).version;
  const p2 = autrePage();
  const v2 = (await p2.projets.ecrire(id, doc('v2 ailleurs'), v1)).version;
  assert.notEqual(v2, v1);
  await assert.rejects(s.projets.ecrire(id, doc('v2 ici'), v1), ErreurConflit);
  const r = await s.projets.lire(id);
  assert.equal(r.version, v2);
  assert.equal(r.data.objet, 'v2 ailleurs');
});

test('verrou : pris, refusé à un autre membre avec son nom, libéré', async () => {
  const s = admin.stockage;
  const id = nouvelId();
  await s.projets.ecrire(id, doc('Verrou'), null);
  const v = await s.projets.verrouiller(id);
  assert.equal(v.par.nom, 'Alice Admin');
  assert.ok(v.expireLe);
  await admin.stockage.equipe.inviter({ email: 'membre@exemple.fr', nom: 'Marc Membre', role: 'membre' });
  const { creerAuth, creerStockageMemoire } = await import('../../../src/cloud/auth.js');
  const auth = creerAuth({ config: service.config, storage: creerStockageMemoire() });
  const tmp = (await service.lireCourrier('membre@exemple.fr')).at(-1).motDePasseTemporaire;
  await auth.connecter({ email: 'membre@exemple.fr', motDePasse: tmp });
  await auth.terminerMotDePasseTemporaire({ nouveauMotDePasse: 'Membre-Mdp-2025' });
  const m = creerStockage({ config: service.config, auth });
  await assert.rejects(m.projets.verrouiller(id), (err) => err instanceof ErreurVerrou &&
    err.par.nom === 'Alice Admin' && err.message === 'Ce devis est en cours d\'édition par Alice Admin.' && !!err.expireLe);
  const lu = await m.projets.lire(id);
  assert.equal(lu.verrou.par.nom, 'Alice Admin');
  await s.projets.liberer(id, { keepalive: true });
  assert.equal((await m.projets.verrouiller(id)).par.nom, 'Marc Membre');
  await assert.rejects(m.equipe.inviter({ email: 'x@exemple.fr', nom: 'X', role: 'membre' }),
    (err) => err.constructor.name === 'ErreurApi' && err.status === 403 && err.code === 'interdit');
});

test('numéro suivant de l\'année', async () => {
  const a = await admin.stockage.numero.suivant(2031);
  const b = await admin.stockage.numero.suivant(2031);
  assert.equal(a.annee, 2031);
  assert.equal(b.numero, a.numero + 1);
});

// --- settings ---

test('trois écritures d\'une clé en 100 ms : un seul PUT, troisième valeur, dernière version connue', async (t) => {
  const s = autrePage({ fetch: e.fetch });
  await s.reglages.charger();
  s.reglages.ecrire('quilvor_essai_v1', 'premier');
  await s.reglages.vider();
  const version = s.reglages.tout().versions.quilvor_essai_v1;
  assert.ok(version);
  e.vider();
  const evenements = [];
  let envoye;
  const acquitte = new Promise((ok) => { envoye = ok; });
  s.reglages.surChangement((ev) => {
    evenements.push(ev.type);
    if (ev.type === 'envoye') envoye();
  });
  // What is checked holds while the writes come within the send's delay of
  // each other: a loaded machine that stretched a pause past it made
  // another case, whose checks are left out (said in the test's output).
  const moments = [];
  s.reglages.ecrire('quilvor_essai_v1', 'a');
  moments.push(Date.now());
  await pause(40);
  s.reglages.ecrire('quilvor_essai_v1', 'b');
  moments.push(Date.now());
  await pause(40);
  s.reglages.ecrire('quilvor_essai_v1', 'c');
  moments.push(Date.now());
  assert.deepEqual(s.reglages.enAttente(), ['quilvor_essai_v1']);
  await pause(400);
  const ecrites = e.appels.length;
  const tenu = moments.every((m, i) => i === 0 || m - moments[i - 1] < DELAI_REGLAGE_MS) && Date.now() - moments[2] < DELAI_REGLAGE_MS;
  if (tenu) assert.equal(ecrites, 0);
  // The send, once the service's answer is read.
  await acquitte;
  const puts = e.vers('/reglages/', 'PUT');
  if (!tenu) {
    t.diagnostic(`écritures à ${moments.map((m) => m - moments[0]).join(', ')} ms, vérifiées ${ecrites} envoi(s) plus tard : machine trop chargée pour le cas`);
    return;
  }
  assert.equal(puts.length, 1);
  assert.deepEqual(JSON.parse(puts[0].corps), { valeur: 'c' });
  assert.equal(puts[0].entetes['If-Match'], version);
  assert.deepEqual(s.reglages.enAttente(), []);
  assert.deepEqual(evenements, ['ecrit', 'ecrit', 'ecrit', 'envoye']);
  const p = autrePage();
  await p.reglages.charger();
  assert.equal(p.reglages.lire('quilvor_essai_v1'), 'c');
});

test('changement fait ailleurs puis écriture locale : alerte, valeur du serveur gardée, autres clés en attente', async () => {
  const notes = [];
  // the other key cannot leave: it stays pending through the conflict
  const transport = async (url, init) => {
    if (init.method === 'PUT' && String(url).includes('quilvor_autre_v1')) throw new TypeError('fetch failed');
    return fetch(url, init);
  };
  const a = autrePage({ fetch: transport, notifier: (m, t) => notes.push([m, t]) });
  const b = autrePage();
  await a.reglages.charger();
  await b.reglages.charger();
  b.reglages.ecrire('quilvor_conflit_v1', { pays: 'BE' });
  await b.reglages.vider();
  const evenements = [];
  a.reglages.surChangement(() => { throw new Error('écouteur en panne'); });
  a.reglages.surChangement((ev) => evenements.push(ev));
  a.reglages.ecrire('quilvor_autre_v1', 'reste en attente');
  await a.reglages.vider();
  a.reglages.ecrire('quilvor_conflit_v1', { pays: 'FR' });
  // The send after its delay, refused, then the server's value read again.
  for (const fin = Date.now() + 30000; !(notes.length && evenements.some((ev) => ev.type === 'conflit')) && Date.now() < fin;) await pause(10);
  assert.deepEqual(notes, [['Le réglage « quilvor_conflit_v1 » a été modifié par un autre utilisateur : la valeur du serveur a été conservée.', 'alerte']]);
  assert.deepEqual(a.reglages.lire('quilvor_conflit_v1'), { pays: 'BE' });
  // The other key's send is tried again each time the service answers (it
  // is still out of reach for that key here): more 'attente', never lost.
  const types = evenements.map((ev) => ev.type);
  assert.deepEqual(types.filter((t, i) => t !== 'attente' || i === 1), ['ecrit', 'attente', 'ecrit', 'charge', 'conflit']);
  assert.ok(evenements.filter((ev) => ev.type === 'attente').every((ev) => ev.cle === 'quilvor_autre_v1'));
  assert.equal(evenements.find((ev) => ev.type === 'conflit').cle, 'quilvor_conflit_v1');
  assert.equal(a.reglages.lire('quilvor_autre_v1'), 'reste en attente');
  assert.deepEqual(a.reglages.enAttente(), ['quilvor_autre_v1']);
  // the next write of the key goes through with the server's version
  a.reglages.ecrire('quilvor_conflit_v1', { pays: 'LU' });
  await a.reglages.vider();
  await b.reglages.charger();
  assert.deepEqual(b.reglages.lire('quilvor_conflit_v1'), { pays: 'LU' });
});

test('pendant le rechargement qui suit un conflit, la copie périmée d\'une clé ne repart pas', async () => {
  let retarderChargement = false;
  let ecrirePendant = null;
  const transport = async (url, init) => {
    if (retarderChargement && (!init.method || init.method === 'GET') && String(url).endsWith('/reglages')) {
      ecrirePendant?.();
      await pause(300);
    }
    return fetch(url, init);
  };
  const a = autrePage({ fetch: transport, notifier: () => {} });
  const b = autrePage();
  await a.reglages.charger();
  await b.reglages.charger();
  b.reglages.ecrire('quilvor_catalogue_v1', ['serveur']);
  await b.reglages.vider();
  retarderChargement = true;
  // the stale copy is written again while the server's value is reloaded
  ecrirePendant = () => { ecrirePendant = null; a.reglages.ecrire('quilvor_catalogue_v1', ['périmé']); };
  a.reglages.ecrire('quilvor_catalogue_v1', ['local']);
  await a.reglages.vider();
  await pause(900);
  retarderChargement = false;
  assert.deepEqual(a.reglages.lire('quilvor_catalogue_v1'), ['serveur']);
  assert.deepEqual(a.reglages.enAttente(), []);
  await b.reglages.charger();
  assert.deepEqual(b.reglages.lire('quilvor_catalogue_v1'), ['serveur']);
});

test('un envoi acquitté pendant un chargement garde sa valeur et sa version : l\'écriture suivante passe sans conflit', async () => {
  const lent = espion();
  const notes = [];
  const s = autrePage({ fetch: lent.fetch, notifier: (m, t) => notes.push([m, t]) });
  await s.reglages.charger();
  s.reglages.ecrire('quilvor_course_v1', 'avant');
  await s.reglages.vider();
  // The list is read by the service now; its answer is held back while a newer value is acknowledged.
  lent.retard = (a) => (a.methode === 'GET' && a.url.endsWith('/reglages') ? 400 : 0);
  const lectures = lent.vers('/reglages', 'GET').length;
  const chargement = s.reglages.charger();
  const lue = () => { const g = lent.vers('/reglages', 'GET'); return g.length > lectures && g.at(-1).status !== undefined; };
  while (!lue()) await pause(5);
  lent.retard = null;
  s.reglages.ecrire('quilvor_course_v1', 'après');
  await s.reglages.vider();
  await chargement;
  assert.equal(s.reglages.lire('quilvor_course_v1'), 'après');
  s.reglages.ecrire('quilvor_course_v1', 'encore');
  await s.reglages.vider();
  assert.deepEqual(notes, []);
  const p = autrePage();
  await p.reglages.charger();
  assert.equal(p.reglages.lire('quilvor_course_v1'), 'encore');
});

test('deux envois d\'une même clé qui se chevauchent ne se heurtent pas', async () => {
  const lent = espion();
  lent.retard = (a) => (a.methode === 'PUT' ? 700 : 0);
  const notes = [];
  const s = autrePage({ fetch: lent.fetch, notifier: (m, t) => notes.push([m, t]) });
  await s.reglages.charger();
  const envois = () => lent.vers('/reglages/', 'PUT').length;
  s.reglages.ecrire('quilvor_chaine_v1', 'un');
  // the first send is under way
  for (const fin = Date.now() + 30000; envois() < 1 && Date.now() < fin;) await pause(10);
  s.reglages.ecrire('quilvor_chaine_v1', 'deux');
  // the second one is due while the first is still waiting for its answer
  // (held 700 ms); until it is answered the key is pending
  for (const fin = Date.now() + 30000; envois() < 2 && Date.now() < fin;) await pause(10);
  assert.deepEqual(s.reglages.enAttente(), ['quilvor_chaine_v1']);
  await s.reglages.vider();
  assert.deepEqual(notes, []);
  const puts = lent.vers('/reglages/', 'PUT');
  assert.equal(puts.length, 2);
  assert.equal(puts.every((p) => p.status === 200 || p.status === 201), true);
  assert.notEqual(puts[1].entetes['If-Match'], puts[0].entetes['If-Match']);
  const p = autrePage();
  await p.reglages.charger();
  assert.equal(p.reglages.lire('quilvor_chaine_v1'), 'deux');
});

test('service injoignable : écriture en attente sans nouvel essai ; vider l\'envoie avec la version de la clé', async () => {
  const c = espion();
  const s = autrePage({ fetch: c.fetch });
  await s.reglages.charger();
  s.reglages.ecrire('quilvor_attente_v1', 1);
  await s.reglages.vider();
  const version = s.reglages.tout().versions.quilvor_attente_v1;
  const evenements = [];
  s.reglages.surChangement((ev) => evenements.push(ev.type));
  c.coupe = true;
  c.vider();
  s.reglages.ecrire('quilvor_attente_v1', 2);
  // The send fails; then no new try of its own for a while.
  for (const fin = Date.now() + 30000; !evenements.includes('attente') && Date.now() < fin;) await pause(10);
  await pause(800);
  assert.equal(c.appels.length, 1);
  assert.deepEqual(evenements, ['ecrit', 'attente']);
  assert.deepEqual(s.reglages.enAttente(), ['quilvor_attente_v1']);
  assert.deepEqual(s.reglages.valeursEnAttente(), { quilvor_attente_v1: 2 });
  c.coupe = false;
  c.vider();
  await s.reglages.vider();
  assert.equal(c.appels.length, 1);
  assert.equal(c.appels[0].entetes['If-Match'], version);
  assert.deepEqual(s.reglages.enAttente(), []);
  // a reload keeps a value still pending over the server's
  c.coupe = true;
  s.reglages.ecrire('quilvor_attente_v1', 3);
  await s.reglages.vider();
  c.coupe = false;
  await s.reglages.charger();
  assert.equal(s.reglages.lire('quilvor_attente_v1'), 3);
  await s.reglages.vider();
});

test('refus du service (400 avec message) : « Réglage non enregistré », la valeur reste en mémoire', async () => {
  const notes = [];
  const refus = async (url, init) => (init.method === 'PUT'
    ? new Response(JSON.stringify({ code: 'invalide', message: 'Valeur refusée.' }), { status: 400 })
    : fetch(url, init));
  const s = autrePage({ fetch: refus, notifier: (m, t) => notes.push([m, t]) });
  await s.reglages.charger();
  const evenements = [];
  s.reglages.surChangement((ev) => evenements.push(ev));
  s.reglages.ecrire('quilvor_refus_v1', 'x');
  await s.reglages.vider();
  assert.deepEqual(notes, [['Réglage non enregistré (quilvor_refus_v1) : Valeur refusée.', 'erreur']]);
  assert.equal(s.reglages.lire('quilvor_refus_v1'), 'x');
  assert.deepEqual(s.reglages.enAttente(), []);
  const echec = evenements.find((ev) => ev.type === 'echec');
  assert.equal(echec.erreur.status, 400);
});

test('façade : textes JSON stockés lisiblement, autres textes tels quels, null à l\'effacement', async () => {
  const s = autrePage({ fetch: e.fetch });
  await s.reglages.charger();
  const f = creerFacadeReglages(s.reglages);
  const cas = [
    // [key, value given to setItem, value stored, getItem]
    ['quilvor_f_liste', '[1, "deux", {"a": null}]', [1, 'deux', { a: null }], '[1,"deux",{"a":null}]'],
    ['quilvor_f_crochet', '[pas du json', '[pas du json', '[pas du json'],
    ['quilvor_f_record', '  \n {"nom": "Zoé", "n": 2}', { nom: 'Zoé', n: 2 }, '{"nom":"Zoé","n":2}'],
    ['quilvor_f_nombre', 5, '5', '5'],
    ['quilvor_f_texte', 'BE', 'BE', 'BE'],
    ['quilvor_f_json_texte', '"x"', '"x"', '"x"'],
  ];
  for (const [cle, donne] of cas) f.setItem(cle, donne);
  f.setItem('quilvor_f_efface', 'à effacer');
  f.removeItem('quilvor_f_efface');
  for (const [cle, , stocke, lu] of cas) {
    assert.deepEqual(s.reglages.lire(cle), stocke, cle);
    assert.equal(f.getItem(cle), lu, cle);
  }
  assert.equal(f.getItem('quilvor_f_efface'), null);
  assert.equal(f.getItem('quilvor_jamais_ecrit'), null);
  e.vider();
  await s.reglages.vider();
  assert.deepEqual(JSON.parse(e.vers('quilvor_f_efface', 'PUT')[0].corps), { valeur: null });
  const p = autrePage();
  await p.reglages.charger();
  for (const [cle, , stocke] of cas) assert.deepEqual(p.reglages.lire(cle), stocke, cle);
  assert.equal(creerFacadeReglages(p).getItem('quilvor_f_efface'), null);
});

test('façade : le texte JSON de l\'écrivain, en texte ou en octets UTF-8, gardé, envoyé et relu tel quel, lu comme valeur à la demande', async () => {
  const s = autrePage({ fetch: e.fetch });
  await s.reglages.charger();
  const f = creerFacadeReglages(s.reglages);
  // Integer-like keys, an escape, a number written long, a letter beyond
  // ASCII: a parse and a write would change the first three.
  const texte = '{"b":[1.50,"\\u00e9"],"10":{"x":null},"2":true,"c":"Négoce — é"}';
  const valeur = JSON.parse(texte);
  const { parse } = JSON;
  const { decode } = TextDecoder.prototype;
  const formes = [
    ['quilvor_j_texte', (cle) => f.setItemJson(cle, texte), (corps) => corps],
    // The caller's view reused after the call: the store holds a copy.
    ['quilvor_j_octets', (cle) => { const o = new TextEncoder().encode(texte); f.setItemJsonOctets(cle, o); o.fill(0); },
      (corps) => (assert.ok(corps instanceof Uint8Array), new TextDecoder().decode(corps))],
  ];
  for (const [cle, ecrire, texteDuCorps] of formes) {
    const lus = [];
    const evenements = [];
    const fin = s.reglages.surChangement((ev) => evenements.push(ev));
    JSON.parse = (t, ...r) => { if (t === texte) lus.push('parse'); return parse(t, ...r); };
    TextDecoder.prototype.decode = function (...a) { const t = decode.apply(this, a); if (t === texte) lus.push('decode'); return t; };
    try {
      ecrire(cle);
      e.vider();
      await s.reglages.vider();
      assert.deepEqual(lus, [], `${cle} : rien de lu jusqu'à l'envoi compris`);
    } finally {
      JSON.parse = parse;
      TextDecoder.prototype.decode = decode;
    }
    assert.equal(texteDuCorps(e.vers(cle, 'PUT')[0].corps), '{"valeur":' + texte + '}', cle);
    assert.equal(f.getItem(cle), texte, cle);
    // Read as a value: the value setItem would have stored, parsed once.
    assert.deepEqual(s.reglages.lire(cle), valeur, cle);
    assert.equal(s.reglages.lire(cle), s.reglages.lire(cle), cle);
    assert.deepEqual(s.reglages.tout().items[cle], valeur, cle);
    assert.deepEqual(evenements.map((ev) => [ev.type, ev.valeur]), [['ecrit', valeur], ['envoye', valeur]], cle);
    fin();
  }
  const p = autrePage();
  await p.reglages.charger();
  for (const [cle] of formes) assert.deepEqual(p.reglages.lire(cle), valeur, cle);
  // What is no record or list goes the way of setItem; a later setItem
  // replaces the kept text.
  f.setItemJson('quilvor_j_autre', 'BE');
  f.setItemJsonOctets('quilvor_j_autre_o', new TextEncoder().encode('"é"'));
  assert.equal(s.reglages.lire('quilvor_j_autre'), 'BE');
  assert.equal(s.reglages.lire('quilvor_j_autre_o'), '"é"');
  f.setItem('quilvor_j_texte', '{"a": 1}');
  assert.equal(f.getItem('quilvor_j_texte'), '{"a":1}');
  await s.reglages.vider();
});

test('remplissage sans réseau (copie du bureau) : mémoire, versions et écritures en attente sans minuterie', async () => {
  const source = autrePage();
  source.reglages.ecrire('quilvor_copie_v1', { n: 1 });
  await source.reglages.vider();
  const { items, versions } = source.reglages.tout();
  const c = espion();
  const s = autrePage({ fetch: c.fetch });
  assert.equal(s.reglages.chargees(), false);
  s.reglages.remplir(items, versions, { quilvor_copie_v1: { n: 2 }, quilvor_neuf_v1: 'x' });
  assert.equal(s.reglages.chargees(), true);
  assert.deepEqual(s.reglages.lire('quilvor_copie_v1'), { n: 2 });
  assert.deepEqual(s.reglages.valeursEnAttente(), { quilvor_copie_v1: { n: 2 }, quilvor_neuf_v1: 'x' });
  const copie = s.reglages.tout();
  copie.items.quilvor_copie_v1.n = 99;
  assert.deepEqual(s.reglages.lire('quilvor_copie_v1'), { n: 2 });
  await pause(600);
  assert.equal(c.appels.length, 0);
  await s.reglages.vider();
  assert.equal(c.vers('quilvor_copie_v1', 'PUT')[0].entetes['If-Match'], versions.quilvor_copie_v1);
  assert.ok(!('If-Match' in c.vers('quilvor_neuf_v1', 'PUT')[0].entetes));
  assert.deepEqual(s.reglages.enAttente(), []);
});
