// Saves that arrive together share one commit: each is still checked
// against the version left by the one before it, a refused one undoes
// only itself, and what is stored reads back as the text that was sent.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import zlib from 'node:zlib';
import { randomBytes, randomUUID } from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { client, devis } from '../../support/client-service.mjs';

let service, c, alice;
before(async () => {
  service = await demarrerService();
  c = client(service);
  alice = await c.societe('alice@groupe.fr', 'BTP Groupe');
});
after(async () => { await service?.arreter(); });

const ecrire = (id, corps, entetes) =>
  c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps, entetes });

async function creer(corps = devis()) {
  const id = randomUUID();
  const r = await ecrire(id, corps, { 'If-None-Match': '*' });
  assert.equal(r.status, 201);
  return { id, version: r.corps.version };
}

test('écritures simultanées sur la même version : une seule passe, chaque autre a son 412', async () => {
  const { id, version } = await creer();
  const n = 40;
  const reponses = await Promise.all(Array.from({ length: n }, (_, k) =>
    ecrire(id, { ...devis({ objet: 'Essai ' + k }), k }, { 'If-Match': `"${version}"` })));
  const passees = reponses.map((r, k) => [r.status, k]).filter(([s]) => s === 200);
  assert.equal(passees.length, 1, JSON.stringify(reponses.map((r) => r.status)));
  const [, gagnant] = passees[0];
  const nouvelle = reponses[gagnant].corps.version;
  for (const r of reponses) {
    if (r === reponses[gagnant]) continue;
    assert.deepEqual([r.status, r.corps.code, r.corps.version], [412, 'conflit', nouvelle]);
  }
  const lu = await c.api('GET', `/projets/${id}`, { jeton: alice.IdToken });
  assert.deepEqual([lu.corps.version, lu.corps.data.k, lu.corps.data.objet], [nouvelle, gagnant, 'Essai ' + gagnant]);
  // The refused ones left nothing behind: the creation and the winner.
  const versions = await c.api('GET', `/projets/${id}/versions`, { jeton: alice.IdToken });
  assert.deepEqual(versions.corps.versions.map((v) => v.version), [nouvelle, version]);
});

test('chaînes concurrentes : chaque succès part du précédent, aucun n\'est perdu', async () => {
  // Several writers race on each quote, each retrying from the version a
  // refusal names; the successes must form one chain per quote, and the
  // quote's version history is exactly that chain.
  const devisEnJeu = await Promise.all(Array.from({ length: 4 }, () => creer()));
  const succes = new Map(devisEnJeu.map((d) => [d.id, []]));
  const ecrivain = async (d, nom) => {
    let base = d.version;
    for (let essai = 0, faits = 0; faits < 6 && essai < 200; essai++) {
      const r = await ecrire(d.id, { ...devis(), ecrivain: nom, faits }, { 'If-Match': `"${base}"` });
      if (r.status === 200) {
        succes.get(d.id).push({ depuis: base, vers: r.corps.version, ecrivain: nom, faits });
        base = r.corps.version;
        faits++;
      } else {
        assert.equal(r.status, 412, JSON.stringify(r.corps));
        base = r.corps.version;
      }
    }
  };
  await Promise.all(devisEnJeu.flatMap((d) => [0, 1, 2].map((k) => ecrivain(d, 'e' + k))));
  for (const d of devisEnJeu) {
    const chaine = succes.get(d.id);
    assert.equal(chaine.length, 18);
    const suivant = new Map();
    for (const s of chaine) {
      assert.ok(!suivant.has(s.depuis), 'deux succès depuis la même version');
      suivant.set(s.depuis, s);
    }
    let v = d.version;
    const ordre = [v];
    while (suivant.has(v)) { v = suivant.get(v).vers; ordre.push(v); }
    assert.equal(ordre.length, 19, 'la chaîne des succès est continue');
    const lu = await c.api('GET', `/projets/${d.id}`, { jeton: alice.IdToken });
    const dernier = suivant.get(ordre.at(-2));
    assert.deepEqual([lu.corps.version, lu.corps.data.ecrivain, lu.corps.data.faits], [v, dernier.ecrivain, dernier.faits]);
    const versions = await c.api('GET', `/projets/${d.id}/versions`, { jeton: alice.IdToken });
    assert.deepEqual(versions.corps.versions.map((x) => x.version), ordre.reverse());
  }
});

test('le document relu est le texte envoyé, au caractère près ; seuls les champs de premier niveau font l\'entrée', async () => {
  const id = randomUUID();
  const lignes = Array.from({ length: 3000 }, (_, i) => `{"objet":"imbriqué ${i}","pu":"1e-7","x":"\\u00e9\\ud83d\\ude00 ${'ü'.repeat(i % 7)}"}`);
  // An entry field with escapes, and one without but not in ASCII.
  const texte = `{"objet":"Premier","clientNom":"DUR\\u00c9 \\"A\\" \\\\","devisNumero":"N° 7","lignes":[${lignes.join(',')}],` +
    `"resume":{"totalHT":12.5,"montantTVA":2.5,"totalTTC":15,"totalHT":100},"objet":"Dernier"}`;
  let r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, texte, entetes: { 'If-None-Match': '*' } });
  assert.equal(r.status, 201);
  assert.deepEqual([r.corps.entree.objet, r.corps.entree.client, r.corps.entree.numero, r.corps.entree.totalHT,
    r.corps.entree.totalTTC], ['Dernier', 'DURÉ "A" \\', 'N° 7', 100, 15]);
  const brut = await fetch(`${service.apiUrl}/projets/${id}`, { headers: { Authorization: 'Bearer ' + alice.IdToken } });
  const recu = await brut.text();
  assert.ok(recu.startsWith('{"data":' + texte + ',"version":'), 'le texte stocké est rendu tel quel');
  r = await c.api('GET', `/projets/${id}/versions/${r.corps.version}`, { jeton: alice.IdToken });
  assert.equal(r.corps.data.lignes.length, 3000);
  assert.equal(r.corps.data.objet, 'Dernier');
});

test('des enregistrements qui ne se compressent pas, 300 Ko chacun, ensemble : chacun se relit aussitôt tel quel', async () => {
  // Their commit writes well over 128 KiB to the write-ahead log at once;
  // another connection reads each one as soon as it is answered.
  const docs = Array.from({ length: 6 }, (_, k) => ({ ...devis({ objet: 'Gros ' + k }), bruit: randomBytes(225_000).toString('base64') }));
  const crees = await Promise.all(docs.map(async (d) => {
    const id = randomUUID();
    const r = await ecrire(id, d, { 'If-None-Match': '*' });
    assert.equal(r.status, 201);
    const lu = await c.api('GET', `/projets/${id}`, { jeton: alice.IdToken });
    assert.deepEqual([lu.corps.version, lu.corps.data.bruit], [r.corps.version, d.bruit]);
    return { id, version: r.corps.version };
  }));
  const maj = await Promise.all(crees.map((x, k) => ecrire(x.id, { ...docs[k], objet: 'Encore ' + k }, { 'If-Match': `"${x.version}"` })));
  assert.deepEqual(maj.map((r) => r.status), crees.map(() => 200));
  for (const [k, x] of crees.entries()) {
    const lu = await c.api('GET', `/projets/${x.id}`, { jeton: alice.IdToken });
    assert.deepEqual([lu.corps.version, lu.corps.data.objet, lu.corps.data.bruit], [maj[k].corps.version, 'Encore ' + k, docs[k].bruit]);
  }
});

test('la réponse d\'un enregistrement porte l\'entrée de la liste, octet pour octet', async () => {
  const id = randomUUID();
  const corps = {
    ...devis({ objet: 'Cuisine "A" \\ é\u0001\t\u007f 😀', client: 'DUPONT' }), devisNumero: '',
    resume: { totalHT: 0.1 + 0.2, montantTVA: -0, totalTTC: 1e21 },
  };
  const entetes = { Authorization: 'Bearer ' + alice.IdToken, 'Content-Type': 'application/json' };
  const ecrireBrut = (condition) => fetch(`${service.apiUrl}/projets/${id}`,
    { method: 'PUT', headers: { ...entetes, ...condition }, body: JSON.stringify(corps) });
  let r = await ecrireBrut({ 'If-None-Match': '*' });
  assert.equal(r.status, 201);
  // With its author's lock held, which the entry shows.
  assert.equal((await c.api('POST', `/projets/${id}/verrou`, { jeton: alice.IdToken })).status, 200);
  r = await ecrireBrut({ 'If-Match': (await r.json()).version });
  const reponse = await r.text();
  const entree = reponse.slice(reponse.indexOf(',"entree":') + ',"entree":'.length, -1);
  assert.ok(JSON.parse(entree).verrou.par.userId);
  const liste = await (await fetch(`${service.apiUrl}/projets`, { headers: entetes })).text();
  assert.ok(liste.includes(entree), `${entree}\nabsente de\n${liste}`);
});

test('un document enregistré par une version antérieure, en clair ou compressé par zlib, se relit tel quel', async () => {
  const base = path.join(service.dossierDonnees, 'quilvor.sqlite');
  const texte = '{"ancien":true,"objet":"é"}';
  for (const valeur of [`'${texte}'`, `X'${zlib.deflateSync(Buffer.from(texte)).toString('hex')}'`]) {
    const { id, version } = await creer();
    execFileSync('sqlite3', [base, '.timeout 5000', `UPDATE versions SET donnees = ${valeur} WHERE projet_id = '${id}'`]);
    const r = await c.api('GET', `/projets/${id}`, { jeton: alice.IdToken });
    assert.deepEqual([r.status, r.corps.version, r.corps.data], [200, version, { ancien: true, objet: 'é' }], valeur);
    const suite = await ecrire(id, devis({ objet: 'Après' }), { 'If-Match': `"${version}"` });
    assert.equal(suite.status, 200);
    assert.equal((await c.api('GET', `/projets/${id}`, { jeton: alice.IdToken })).corps.data.objet, 'Après');
  }
});

test('ce que la lecture stricte refuse l\'est où qu\'il soit dans une longue chaîne, et la profondeur est bornée à 512', async () => {
  const id = randomUUID();
  const envoyer = (corps) => fetch(`${service.apiUrl}/projets/${id}`, {
    method: 'PUT', body: corps,
    headers: { Authorization: 'Bearer ' + alice.IdToken, 'Content-Type': 'application/json', 'If-None-Match': '*' },
  });
  // After 0 to 17 plain bytes, so that each byte of a word read at once is
  // the one that matters.
  const dans = (avant, b) => Buffer.concat([Buffer.from('{"x":"' + 'a'.repeat(avant)), Buffer.from(b), Buffer.from('"}')]);
  for (let avant = 0; avant < 18; avant++) {
    for (const b of [[0x01], [0x1f], [0x0a], [0xff], [0xc3], [0xed, 0xa0, 0x80], [0x80], [0x5c, 0x78]]) {
      assert.equal((await envoyer(dans(avant, b))).status, 400, `${avant} : ${b.join(' ')}`);
    }
  }
  // What is allowed at those places is kept, byte for byte.
  let n = 0;
  for (let avant = 0; avant < 18; avant += 5) {
    for (const b of [[0xc3, 0xa9], [0xe2, 0x82, 0xac], [0xf0, 0x9f, 0x98, 0x80], [0x5c, 0x22], [0x5c, 0x5c], [0x20, 0x7f]]) {
      const corps = Buffer.concat([dans(avant, b).subarray(0, -1), Buffer.from(`,"n":${n++}}`)]);
      const ident = randomUUID();
      const r = await fetch(`${service.apiUrl}/projets/${ident}`, {
        method: 'PUT', body: corps,
        headers: { Authorization: 'Bearer ' + alice.IdToken, 'Content-Type': 'application/json', 'If-None-Match': '*' },
      });
      assert.equal(r.status, 201, `${avant} : ${b.join(' ')}`);
      const lu = await fetch(`${service.apiUrl}/projets/${ident}`, { headers: { Authorization: 'Bearer ' + alice.IdToken } });
      assert.ok(Buffer.from(await lu.arrayBuffer()).includes(corps), `${avant} : ${b.join(' ')}`);
    }
  }
  const profond = (n) => '{"x":' + '['.repeat(n) + ']'.repeat(n) + '}';
  assert.equal((await envoyer(profond(511))).status, 201);
  const r = await envoyer(profond(512));
  assert.deepEqual([r.status, (await r.json()).code], [400, 'json_invalide']);
});

test('le corps d\'un devis est lu strictement : ce que JSON refuse est refusé, le reste accepté tel quel', async () => {
  const id = randomUUID();
  const enveloppe = (v) => `{"objet":"Essai","x":${v}}`;
  const refuses = ['1e999', '-', '01', '1.', '.5', '[1,]', '{"a":1,}',
    '"\u0001"', '"\\x"', 'tru', '[1 2]', '+1', 'NaN'];
  for (const v of refuses) {
    const r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, texte: enveloppe(v), entetes: { 'If-None-Match': '*' } });
    assert.deepEqual([r.status, r.corps.code], [400, 'json_invalide'], v);
  }
  // The message names the member where the text goes wrong.
  const nomme = [
    ['{"objet":"Essai","lots":[{"lignes":[{"designation":"ok"},{"designation":"a\u0001b"}]}]}', 'lots[0].lignes[1].designation'],
    ['{"objet":"Essai","x":[1,2,tru]}', 'x[2]'],
    ['{"objet":"Essai","client":{"nom":tru}}', 'client.nom'],
  ];
  for (const [texte, champ] of nomme) {
    const r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, texte, entetes: { 'If-None-Match': '*' } });
    assert.deepEqual([r.status, r.corps.code, r.corps.message],
      [400, 'json_invalide', `Corps de requête illisible : JSON invalide (champ « ${champ} »).`], texte);
  }
  const octets = (b) => Buffer.concat([Buffer.from('{"x":"'), Buffer.from(b), Buffer.from('"}')]);
  for (const b of [[0xed, 0xa0, 0x80], [0xc0, 0xaf], [0xe0, 0x80, 0xaf], [0xf4, 0x90, 0x80, 0x80], [0xc3]]) {
    const r = await fetch(`${service.apiUrl}/projets/${id}`, {
      method: 'PUT', body: octets(b),
      headers: { Authorization: 'Bearer ' + alice.IdToken, 'Content-Type': 'application/json', 'If-None-Match': '*' },
    });
    assert.equal(r.status, 400, b.join(' '));
  }
  for (const corps of ['[]', '"texte"', '12']) {
    const r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, texte: corps, entetes: { 'If-None-Match': '*' } });
    assert.deepEqual([r.status, r.corps.code], [400, 'corps_invalide'], corps);
  }
  let version = null;
  for (const v of ['"\\ud83d\\ude00 \u00e9\u20ac\ud83d\ude00"', '-0', '1E-5', '-1.5e+300', '1e-999', '[{}, [], {"a": [null, true, false]}]', '"\\u0000\\/\\b"']) {
    const texte = enveloppe(v);
    const r = await c.api('PUT', `/projets/${id}`, {
      jeton: alice.IdToken, texte, entetes: version ? { 'If-Match': `"${version}"` } : { 'If-None-Match': '*' },
    });
    assert.ok(r.status === 200 || r.status === 201, `${v} : ${r.status}`);
    version = r.corps.version;
    const lu = await fetch(`${service.apiUrl}/projets/${id}`, { headers: { Authorization: 'Bearer ' + alice.IdToken } });
    assert.ok((await lu.text()).startsWith(`{"data":${texte},`), v);
  }
});

test('un devis ou un réglage portant un demi-caractère (« \\ud800 », tel que JSON.stringify l\'écrit) est accepté, gardé en U+FFFD', async () => {
  const id = randomUUID();
  let version = null;
  const cas = [
    ['"Mur \\ud800 test"', '"Mur \\ufffd test"'],
    ['"\\udc00x"', '"\\ufffdx"'],
    ['"\\ud800\\u0041"', '"\\ufffd\\u0041"'],
    ['"\\uD83D\\uDE00\\uDBFF"', '"\\uD83D\\uDE00\\ufffd"'],
    ['"\\\\ud800"', '"\\\\ud800"'],  // an escaped backslash, then letters: nothing to replace
  ];
  for (const [envoye, garde] of cas) {
    const texte = `{"objet":"Essai","designation":${envoye}}`;
    assert.ok(JSON.parse(texte), envoye);
    const r = await c.api('PUT', `/projets/${id}`, {
      jeton: alice.IdToken, texte, entetes: version ? { 'If-Match': `"${version}"` } : { 'If-None-Match': '*' },
    });
    assert.ok(r.status === 200 || r.status === 201, `${envoye} : ${r.status} ${JSON.stringify(r.corps)}`);
    version = r.corps.version;
    const lu = await fetch(`${service.apiUrl}/projets/${id}`, { headers: { Authorization: 'Bearer ' + alice.IdToken } });
    assert.ok((await lu.text()).startsWith(`{"data":{"objet":"Essai","designation":${garde}},`), envoye);
  }
  // A setting made by the page from imported data, as JSON.stringify writes it.
  const valeur = { fournitures: [{ code: 'F1', designation: 'Sable \udc00' }], x: 'a\ud800' };
  const r = await c.api('PUT', '/reglages/quilvor_baseprix_v1', { jeton: alice.IdToken, texte: JSON.stringify({ valeur }) });
  assert.equal(r.status, 200, JSON.stringify(r.corps));
  const lus = await c.api('GET', '/reglages', { jeton: alice.IdToken });
  assert.deepEqual(lus.corps.items.quilvor_baseprix_v1, { fournitures: [{ code: 'F1', designation: 'Sable \ufffd' }], x: 'a\ufffd' });
});

test('les 50 dernières versions sont gardées, chacune lisible telle qu\'enregistrée, même après un trou dans l\'historique', async () => {
  const base = path.join(service.dossierDonnees, 'quilvor.sqlite');
  let { id, version } = await creer(devis({ objet: 'Révision 1' }));
  const parRevision = new Map([[1, version]]);
  const enregistrer = async (revision) => {
    const r = await ecrire(id, devis({ objet: 'Révision ' + revision }), { 'If-Match': `"${version}"` });
    assert.equal(r.status, 200);
    version = r.corps.version;
    parRevision.set(revision, version);
  };
  const verifier = async (premiere, derniere) => {
    const liste = (await c.api('GET', `/projets/${id}/versions`, { jeton: alice.IdToken })).corps.versions;
    const attendues = [];
    for (let n = derniere; n >= premiere; n--) attendues.push([parRevision.get(n), n]);
    assert.deepEqual(liste.map((v) => [v.version, v.revision]), attendues);
    for (const n of [premiere, Math.floor((premiere + derniere) / 2), derniere]) {
      const lue = await c.api('GET', `/projets/${id}/versions/${parRevision.get(n)}`, { jeton: alice.IdToken });
      assert.deepEqual([lue.status, lue.corps.revision, lue.corps.data.objet], [200, n, 'Révision ' + n]);
    }
    const partie = await c.api('GET', `/projets/${id}/versions/${parRevision.get(premiere - 1)}`, { jeton: alice.IdToken });
    assert.equal(partie.status, 404);
    assert.equal((await c.api('GET', `/projets/${id}`, { jeton: alice.IdToken })).corps.data.objet, 'Révision ' + derniere);
  };
  for (let n = 2; n <= 53; n++) await enregistrer(n);
  await verifier(4, 53);
  // A version missing from the middle of the history (a row lost or
  // written by another version of the service): the next saves still keep
  // the latest 50 at most, and never an older one than those.
  execFileSync('sqlite3', [base, '.timeout 5000', `DELETE FROM versions WHERE projet_id = '${id}' AND revision = 4`]);
  await enregistrer(54);
  await verifier(5, 54);
  execFileSync('sqlite3', [base, '.timeout 5000', `DELETE FROM versions WHERE projet_id = '${id}' AND revision = 20`]);
  await enregistrer(55);
  await enregistrer(56);
  const liste = (await c.api('GET', `/projets/${id}/versions`, { jeton: alice.IdToken })).corps.versions;
  assert.deepEqual(liste.map((v) => v.revision), Array.from({ length: 52 }, (_, k) => 56 - k).filter((n) => n !== 20 && n > 6));
});
