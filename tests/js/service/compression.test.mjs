// The company API's documents leave compressed when the client accepts it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import http from 'node:http';
import zlib from 'node:zlib';
import { demarrerService } from '../../support/service-local.mjs';
import { client, devis } from '../../support/client-service.mjs';

let service, c, admin;
before(async () => {
  service = await demarrerService({});
  c = client(service);
  admin = await c.societe('compression@exemple.fr');
});
after(async () => { await service?.arreter(); });

// The raw answer of the API, its body as sent (fetch would inflate it).
function brut(chemin, entetes) {
  return new Promise((resoudre, rejeter) => {
    http.get(service.apiUrl + chemin, { headers: { Authorization: 'Bearer ' + admin.IdToken, ...entetes } }, (r) => {
      const morceaux = [];
      r.on('data', (m) => morceaux.push(m));
      r.on('end', () => resoudre({ status: r.statusCode, entetes: r.headers, corps: Buffer.concat(morceaux) }));
    }).on('error', rejeter);
  });
}

const lire = (r) => JSON.parse((r.entetes['content-encoding'] === 'br' ? zlib.brotliDecompressSync(r.corps)
  : r.entetes['content-encoding'] === 'gzip' ? zlib.gunzipSync(r.corps) : r.corps).toString('utf8'));

test('un devis et ses versions compressés selon Accept-Encoding ; 304 inchangé ; petite réponse telle quelle', async () => {
  const id = crypto.randomUUID();
  const doc = devis({ numero: 'D-GROS', lignes: 2000 });
  const ecrit = await c.api('PUT', `/projets/${id}`, { jeton: admin.IdToken, corps: doc, entetes: { 'If-None-Match': '*' } });
  assert.ok(ecrit.status === 200 || ecrit.status === 201, String(ecrit.status));
  const texte = JSON.stringify(doc);

  const cas = [
    ['gzip, deflate, br, zstd', 'br'],
    ['gzip', 'gzip'],
    ['br;q=0, gzip', 'gzip'],
    ['identity', undefined],
    [undefined, undefined],
  ];
  for (const [accepte, codage] of cas) {
    const r = await brut(`/projets/${id}`, accepte === undefined ? {} : { 'Accept-Encoding': accepte });
    assert.equal(r.status, 200, accepte);
    assert.equal(r.entetes['content-encoding'], codage, accepte);
    assert.equal(r.entetes.vary, 'Accept-Encoding', accepte);
    assert.equal(r.entetes['cache-control'], 'no-store', accepte);
    assert.ok(r.entetes['content-type'].startsWith('application/json'), accepte);
    const lu = lire(r);
    assert.deepEqual(lu.data, doc, accepte);
    assert.equal(lu.version, ecrit.corps.version, accepte);
    if (codage) assert.ok(r.corps.length * 5 < texte.length, `${accepte} : ${r.corps.length} octets`);
  }

  // The same quote read as one of its versions.
  const versions = await c.api('GET', `/projets/${id}/versions`, { jeton: admin.IdToken });
  const v = await brut(`/projets/${id}/versions/${versions.corps.versions[0].id}`, { 'Accept-Encoding': 'br' });
  assert.equal(v.entetes['content-encoding'], 'br');
  assert.deepEqual(lire(v).data, doc);

  // A conditional read that matches still answers 304, without a body.
  const pas = await brut(`/projets/${id}`, { 'Accept-Encoding': 'br', 'If-None-Match': `"${ecrit.corps.version}"` });
  assert.equal(pas.status, 304);
  assert.equal(pas.corps.length, 0);

  // A small answer leaves as it is.
  const sante = await brut('/sante', { 'Accept-Encoding': 'br' });
  assert.equal(sante.entetes['content-encoding'], undefined);
});
