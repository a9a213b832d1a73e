// A plain save (PUT of a quote with a simple head and a body of announced
// length) is read and answered by the service's own connection code; any
// other request by httplib's. Both must give the same bytes: each case is
// sent as it is, then with one more header whose value httplib decodes
// ('%'), which leaves the request to httplib, and the answers are compared
// whole once what differs by nature (ids, versions, dates) is replaced.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { randomUUID } from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { client, devis } from '../../support/client-service.mjs';

let service, c, alice, port;
before(async () => {
  service = await demarrerService();
  c = client(service);
  alice = await c.societe('octets@groupe.fr', 'BTP Octets');
  port = new URL(service.url).port;
});
after(async () => { await service?.arreter(); });

const DETOUR = 'X-Detour: a%62\r\n';

// Sends `requetes` one after the other on one connection, each once the
// answer before it is whole; gives the answers' text and whether the
// service closed the connection after the last one. `finir`: the client
// ends its side once the last request is sent.
function echanger(requetes, { finir = false } = {}) {
  return new Promise((resoudre, rejeter) => {
    const s = net.connect(port, '127.0.0.1');
    const reponses = [];
    let recu = Buffer.alloc(0);
    let ferme = false;
    let k = 0;
    const suivante = () => {
      if (k < requetes.length) s.write(requetes[k++]);
      if (finir && k === requetes.length) s.end();
    };
    s.on('connect', suivante);
    s.on('data', (d) => {
      recu = Buffer.concat([recu, d]);
      for (;;) {
        const fin = recu.indexOf('\r\n\r\n');
        if (fin < 0) return;
        const tete = recu.subarray(0, fin).toString('latin1');
        const longueur = Number(/\r\nContent-Length: (\d+)/i.exec(tete)?.[1] ?? 0);
        if (recu.length < fin + 4 + longueur) return;
        reponses.push(recu.subarray(0, fin + 4 + longueur).toString('utf8'));
        recu = recu.subarray(fin + 4 + longueur);
        if (reponses.length === requetes.length) {
          // Whether the service ends the connection now.
          setTimeout(() => { s.destroy(); resoudre({ reponses, ferme }); }, 300);
        } else {
          suivante();
        }
      }
    });
    s.on('end', () => { ferme = true; });
    s.on('error', rejeter);
  });
}

function put(id, { entetes = '', corps = JSON.stringify(devis()), jeton = alice.IdToken, hote, longueur } = {}) {
  const octets = Buffer.from(corps);
  return `PUT /api/projets/${id} HTTP/1.1\r\nHost: ${hote ?? `127.0.0.1:${port}`}\r\n` +
    `Authorization: Bearer ${jeton}\r\nContent-Type: application/json\r\n${entetes}` +
    `Content-Length: ${longueur ?? octets.length}\r\n\r\n${corps}`;
}

const sansDetour = (t) => t.replace(DETOUR, '');
const normaliser = (t, ids) => {
  for (const id of ids) t = t.replaceAll(id, '<id>');
  return t.replace(/\b\d+-[0-9a-f]{16}\b/g, '<version>').replace(/\d{4}-\d\d-\d\dT[\d:.]+Z/g, '<date>');
};

// Each case: the request for a quote id (the state it needs is made for
// each of the two ids) and the status it must answer.
const CAS = [
  { nom: 'création', statut: 201, requete: (id) => put(id, { entetes: 'If-None-Match: *\r\n' }) },
  {
    nom: 'enregistrement sur la bonne version', statut: 200,
    prepare: true, requete: (id, v) => put(id, { entetes: `If-Match: "${v}"\r\n` }),
  },
  {
    nom: 'version dépassée (412 et ses détails)', statut: 412,
    prepare: true, requete: (id) => put(id, { entetes: 'If-Match: "1-0000000000000000"\r\n' }),
  },
  {
    nom: 'origine de la coquille, keep-alive, codages acceptés', statut: 412, prepare: true,
    requete: (id) => put(id, {
      entetes: 'Origin: quilvor://localhost\r\nConnection: keep-alive\r\nAccept-Encoding: gzip, deflate, br\r\n' +
        'If-Match: "1-0000000000000000"\r\n',
    }),
  },
  { nom: 'sans condition (428)', statut: 428, requete: (id) => put(id) },
  { nom: 'JSON invalide', statut: 400, requete: (id) => put(id, { entetes: 'If-None-Match: *\r\n', corps: '{"a":' }) },
  { nom: 'corps qui n’est pas un objet', statut: 400, requete: (id) => put(id, { entetes: 'If-None-Match: *\r\n', corps: '[1]' }) },
  { nom: 'jeton refusé (401)', statut: 401, requete: (id) => put(id, { entetes: 'If-None-Match: *\r\n', jeton: 'abc.def.ghi' }) },
  { nom: 'identifiant qui n’en est pas un', statut: 404, requete: () => put('pas-un-uuid', { entetes: 'If-None-Match: *\r\n' }) },
  { nom: 'hôte étranger (421)', statut: 421, requete: (id) => put(id, { entetes: 'If-None-Match: *\r\n', hote: 'exemple.fr' }) },
  {
    nom: 'corps plus court que sa longueur, le client ayant fini', statut: 400, finir: true,
    requete: (id) => put(id, { entetes: 'If-None-Match: *\r\n', corps: '{"a":1', longueur: 100 }),
  },
];

for (const cas of CAS) {
  test(`réponse identique octet pour octet : ${cas.nom}`, async () => {
    const ids = [randomUUID(), randomUUID()];
    const versions = [];
    for (const id of ids) {
      if (!cas.prepare) { versions.push(null); continue; }
      const r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis(), entetes: { 'If-None-Match': '*' } });
      assert.equal(r.status, 201);
      versions.push(r.corps.version);
    }
    const direct = await echanger([cas.requete(ids[0], versions[0])], cas);
    const avecDetour = cas.requete(ids[1], versions[1]).replace('\r\n', '\r\n' + DETOUR);
    assert.notEqual(sansDetour(avecDetour), avecDetour);
    const parHttplib = await echanger([avecDetour], cas);
    assert.match(direct.reponses[0], new RegExp(`^HTTP/1\\.1 ${cas.statut} `));
    assert.equal(normaliser(direct.reponses[0], ids), normaliser(parHttplib.reponses[0], ids));
    assert.equal(direct.ferme, parHttplib.ferme);
  });
}

test('la dernière requête permise sur une connexion est fermée de la même façon', async () => {
  const ids = [randomUUID(), randomUUID()];
  const essais = [];
  for (const [k, id] of ids.entries()) {
    const r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis(), entetes: { 'If-None-Match': '*' } });
    assert.equal(r.status, 201);
    const requetes = Array.from({ length: 100 }, () => put(id, { entetes: `If-Match: "${r.corps.version}"\r\n` }));
    // The first save passes; the others are 412 against the version it left.
    essais.push(await echanger(k === 0 ? requetes : requetes.map((q) => q.replace('\r\n', '\r\n' + DETOUR))));
  }
  const [direct, parHttplib] = essais;
  assert.equal(direct.reponses.length, 100);
  assert.match(direct.reponses[0], /^HTTP\/1\.1 200 /);
  assert.match(direct.reponses[99], /^HTTP\/1\.1 412 [^]*\r\nConnection: close\r\n/);
  assert.ok(direct.ferme);
  for (const k of [0, 1, 98, 99]) {
    assert.equal(normaliser(direct.reponses[k], ids), normaliser(parHttplib.reponses[k], ids), `réponse ${k + 1}`);
  }
  assert.equal(parHttplib.ferme, true);
});
