// Large request bodies compressed in gzip, a piece per task: the pieces,
// the service's say, and what the local service stores and refuses.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { demarrerService } from '../../support/service-local.mjs';
import { espion, compte, pause } from '../../support/cloud-service.mjs';
import { creerStockage, creerFacadeReglages } from '../../../src/cloud/stockage.js';
import { decouperReglages, accepteGzip, gzipParMorceaux, SEUIL_GZIP_OCTETS } from '../../../src/cloud/stockage-cloud.js';

// Waits for cond, doing `pas` (by default, nothing) between looks.
async function attendreQue(cond, quoi, pas = () => pause(10)) {
  for (let i = 0; i < 500; i++) {
    if (cond()) return;
    await pas();
  }
  assert.fail(quoi);
}

const texteDe = (o) => (typeof o === 'string' ? o : new TextDecoder().decode(o));

test('gzip par morceaux : chaque morceau dans sa tâche, texte coupé sans casser un caractère', async () => {
  // 7-character pieces: the emoji's two halves straddle a cut.
  const texte = '{"a":"é€😀x😀"}'.repeat(3);
  const octets = new TextEncoder().encode(texte);
  const cas = [
    ['texte', texte, 7, Math.ceil(texte.length / 7)],
    ['octets', octets, 7, Math.ceil(octets.length / 7)],
    ['octets en un morceau', octets, 1 << 20, 1],
    ['vide', '', 7, 0],
  ];
  for (const [nom, corps, morceau, minimum] of cas) {
    let taches = 0;
    const gz = await gzipParMorceaux(corps, { morceau, suivante: async () => { taches++; } });
    assert.equal(zlib.gunzipSync(gz).toString('utf8'), texteDe(corps), nom);
    assert.ok(taches >= minimum && taches <= minimum + 1, `${nom} : ${taches} tâches`);
  }
});

test('Accept-Encoding d\'une réponse : gzip accepté ou non', () => {
  const cas = [
    ['gzip, deflate, br', true],
    ['br, GZIP;q=0.5', true],
    ['x-gzip', true],
    ['gzip;q=0', false],
    ['identity', false],
    ['', false],
    [null, false],
  ];
  for (const [entete, attendu] of cas) assert.equal(accepteGzip(entete), attendu, String(entete));
});

let service, e, admin;
before(async () => {
  service = await demarrerService();
  e = espion();
  admin = await compte(service, { email: 'gzip@exemple.fr', societe: 'Plâtrerie Test', fetch: e.fetch });
});
after(async () => { await service?.arreter(); });

// A price base's JSON of about n bytes, with letters beyond ASCII.
const base = (n) => JSON.stringify({ articles: Array.from({ length: Math.ceil(n / 60) },
  (_, i) => ({ ref: 'A' + i, lib: 'Enduit plâtre n°' + i, pu: (i % 97) + 0.5 })) });

const page = (fetch, options = {}) => creerStockage({ config: service.config, auth: admin.auth, fetch, notifier: () => {}, ...options });

test('grand corps envoyé en gzip une fois que le service l\'a dit : texte stocké à l\'identique, relu par une autre page', async () => {
  const texte = base(400_000);
  const s = page(e.fetch);
  const f = creerFacadeReglages(s.reglages);
  // Nothing heard from the service yet: the first body leaves as it is.
  e.vider();
  f.setItemJson('quilvor_avant_reponse', texte);
  await s.reglages.vider();
  const [premier] = e.vers('quilvor_avant_reponse', 'PUT');
  assert.equal(premier.entetes['Content-Encoding'], undefined);
  assert.equal(premier.status, 200);
  await s.reglages.charger();
  const formes = [
    ['quilvor_gz_texte', () => f.setItemJson('quilvor_gz_texte', texte)],
    ['quilvor_gz_octets', () => f.setItemJsonOctets('quilvor_gz_octets', new TextEncoder().encode(texte))],
  ];
  for (const [cle, ecrire] of formes) {
    e.vider();
    ecrire();
    await s.reglages.vider();
    const [put] = e.vers(cle, 'PUT');
    assert.equal(put.status, 200, cle);
    assert.equal(put.entetes['Content-Encoding'], 'gzip', cle);
    assert.ok(put.corps.length < texte.length / 4, `${cle} : ${put.corps.length} octets`);
    assert.equal(zlib.gunzipSync(put.corps).toString('utf8'), '{"valeur":' + texte + '}', cle);
  }
  // A small body stays as it is.
  e.vider();
  f.setItemJson('quilvor_gz_petit', '{"a":1}');
  await s.reglages.vider();
  assert.equal(e.vers('quilvor_gz_petit', 'PUT')[0].entetes['Content-Encoding'], undefined);
  // What the service gives back is the text, byte for byte.
  const r = await page().requete('GET', '/reglages', { octetsSeuls: true });
  const items = new Map(decouperReglages(r.octets).items);
  for (const cle of ['quilvor_avant_reponse', 'quilvor_gz_texte', 'quilvor_gz_octets']) {
    assert.equal(texteDe(items.get(cle)), texte, cle);
  }
  // A quote goes the same way and reads back as written.
  const id = '00000000-0000-4000-8000-0000000000a1';
  const doc = { schemaVersion: 5, devisNumero: 'BROUILLON', objet: 'Grand devis', sections: [{ lignes: JSON.parse(texte).articles }] };
  e.vider();
  await s.projets.ecrire(id, doc, null);
  assert.equal(e.vers('/projets/' + id, 'PUT')[0].entetes['Content-Encoding'], 'gzip');
  const lu = await page().projets.lire(id);
  assert.equal(lu.texte, JSON.stringify(doc));
});

test('gzip refusé (415, ou contrôle préalable refusé deux fois alors que le service répond) : envoyé tel quel ensuite ; coupure : recompressé au retour', async () => {
  const texte = base(200_000);
  const cas = [
    // [name, what a compressed request meets, cut everything for the first send, Content-Encoding of the
    //  acknowledged sends of the first and second key, compressed requests refused]
    ['415', () => new Response('', { status: 415, headers: { 'Accept-Encoding': 'identity' } }), false, [undefined, undefined], 1],
    ['contrôle préalable', () => { throw new TypeError('Failed to fetch'); }, false, [undefined, undefined], 2],
    ['coupure', null, true, ['gzip', 'gzip'], 0],
  ];
  for (const [k, [nom, refus, coupeAuDebut, attendus, refusAttendus]] of cas.entries()) {
    let refuses = 0;
    let coupe = false;
    const transport = async (url, init) => {
      if (coupe) throw new TypeError('Failed to fetch');
      if (refus && init.headers['Content-Encoding']) {
        refuses++;
        return refus();
      }
      return e.fetch(url, init);
    };
    const s = page(transport);
    const f = creerFacadeReglages(s.reglages);
    await s.reglages.charger();
    const acquittes = [];
    for (const [n, cle] of [`quilvor_refus${k}_a`, `quilvor_refus${k}_b`].entries()) {
      e.vider();
      coupe = coupeAuDebut && n === 0;
      f.setItemJson(cle, texte);
      await s.reglages.vider();
      coupe = false;
      // Any answer of the service sends again what could not leave.
      await attendreQue(() => s.reglages.enAttente().length === 0, `${nom} ${cle} en attente`,
        async () => { await s.sante(); await pause(10); });
      const puts = e.vers(cle, 'PUT').filter((p) => p.status === 200);
      assert.equal(puts.length, 1, `${nom} ${cle}`);
      acquittes.push(puts[0].entetes['Content-Encoding']);
      const corps = puts[0].entetes['Content-Encoding'] ? zlib.gunzipSync(puts[0].corps).toString('utf8') : texteDe(puts[0].corps);
      assert.equal(corps, '{"valeur":' + texte + '}', `${nom} ${cle}`);
    }
    assert.deepEqual(acquittes, attendus, nom);
    assert.equal(refuses, refusAttendus, nom);
  }
});

test('gzip de 17 Mio une fois décodé : refusé par le service, refus signalé', async () => {
  // 17 MiB once decoded, a few KiB sent: refused by the service, and said.
  const notes = [];
  const t = page(e.fetch, { notifier: (m, type) => notes.push([m, type]) });
  await t.reglages.charger();
  const bombe = '{"a":"' + ' '.repeat(17 * 1024 * 1024) + '"}';
  e.vider();
  creerFacadeReglages(t.reglages).setItemJson('quilvor_bombe', bombe);
  await t.reglages.vider();
  const [put] = e.vers('quilvor_bombe', 'PUT');
  assert.equal(put.entetes['Content-Encoding'], 'gzip');
  assert.ok(put.corps.length < 100_000, `${put.corps.length} octets`);
  assert.equal(put.status, 413);
  assert.deepEqual(notes, [['Réglage non enregistré (quilvor_bombe) : Corps de requête trop grand (16 Mio au plus).', 'erreur']]);
});

test('CORS pour la coquille : Content-Encoding permis au contrôle préalable, Accept-Encoding lisible, refus lisible', async () => {
  const origine = 'quilvor://localhost';
  const pre = await fetch(service.apiUrl + '/reglages/quilvor_cors', { method: 'OPTIONS', headers: {
    Origin: origine, 'Access-Control-Request-Method': 'PUT',
    'Access-Control-Request-Headers': 'authorization,content-encoding,content-type' } });
  assert.equal(pre.status, 204);
  const permis = pre.headers.get('access-control-allow-headers').split(',').map((h) => h.trim().toLowerCase());
  for (const h of ['authorization', 'content-encoding', 'content-type']) assert.ok(permis.includes(h), h);
  const jeton = await admin.auth.jetonId();
  // Both bodies compressed before the first request: compressing 17 MiB
  // holds this process for seconds on a loaded machine, and a connection
  // left idle past the service's keep-alive time (5 s) meanwhile is closed
  // under the next request.
  const [petit, gros] = ['{"valeur":{"a":"' + 'x'.repeat(SEUIL_GZIP_OCTETS) + '"}}', '{"valeur":"' + ' '.repeat(17 * 1024 * 1024) + '"}']
    .map((texte) => zlib.gzipSync(texte));
  const envoyer = (corps) => fetch(service.apiUrl + '/reglages/quilvor_cors', { method: 'PUT', headers: {
    Origin: origine, Authorization: 'Bearer ' + jeton, 'Content-Type': 'application/json', 'Content-Encoding': 'gzip' },
  body: corps });
  const ok = await envoyer(petit);
  assert.equal(ok.status, 200, await ok.clone().text());
  assert.equal(ok.headers.get('access-control-allow-origin'), origine);
  assert.ok(accepteGzip(ok.headers.get('accept-encoding')));
  assert.match(ok.headers.get('access-control-expose-headers'), /Accept-Encoding/);
  const trop = await envoyer(gros);
  assert.equal(trop.status, 413);
  assert.equal(trop.headers.get('access-control-allow-origin'), origine);
  assert.equal((await trop.json()).message, 'Corps de requête trop grand (16 Mio au plus).');
});
