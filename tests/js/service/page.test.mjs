// The built page served by the service on the same origin.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { demarrerService } from '../../support/service-local.mjs';

let service, dist;
before(async () => {
  dist = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-dist-'));
  fs.writeFileSync(path.join(dist, 'index.html'), '<!DOCTYPE html><title>QUILVOR</title>');
  fs.writeFileSync(path.join(dist, 'boot.js'), 'export {};');
  fs.writeFileSync(path.join(dist, 'app.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  fs.writeFileSync(path.join(dist, 'csp.txt'), "  default-src 'self'; script-src 'self' 'wasm-unsafe-eval'\n");
  fs.writeFileSync(path.join(dist, 'policy-base.json'), '{"secret": "ne pas servir"}');
  fs.mkdirSync(path.join(dist, 'releases'));
  fs.writeFileSync(path.join(dist, 'releases', 'latest.json'), '{"version":"1.1.9"}');
  fs.writeFileSync(path.join(os.tmpdir(), 'quilvor-hors-dist.txt'), 'hors');
  service = await demarrerService({ dist });
});
after(async () => { await service?.arreter(); fs.rmSync(dist, { recursive: true, force: true }); });

test('page, politique de sécurité sur le HTML seulement, types, repli sur index.html', async () => {
  const csp = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
  const cas = [
    ['', 'text/html', csp, '<!DOCTYPE html>'],
    ['index.html', 'text/html', csp, '<!DOCTYPE html>'],
    ['devis/123', 'text/html', csp, '<!DOCTYPE html>'],
    ['boot.js', 'text/javascript', null, 'export'],
    ['app.wasm', 'application/wasm', null, null],
    ['releases/latest.json', 'application/json', null, '{"version"'],
    ['csp.txt', 'text/html', csp, '<!DOCTYPE html>'],
    ['policy-base.json', 'text/html', csp, '<!DOCTYPE html>'],
    ['..%2Fquilvor-hors-dist.txt', 'text/html', csp, '<!DOCTYPE html>'],
    ['%2e%2e/%2e%2e/etc/passwd', 'text/html', csp, '<!DOCTYPE html>'],
  ];
  for (const [chemin, type, politique, debut] of cas) {
    const r = await fetch(service.url + chemin);
    assert.equal(r.status, 200, chemin);
    assert.ok(r.headers.get('content-type').startsWith(type), `${chemin} : ${r.headers.get('content-type')}`);
    assert.equal(r.headers.get('content-security-policy'), politique, chemin);
    const texte = await r.text();
    if (debut) assert.ok(texte.startsWith(debut), chemin);
  }
  const r = await fetch(service.url + 'index.html', { method: 'POST' });
  assert.equal(r.status, 405);
});

// The raw answer, its body as sent (fetch would inflate it).
function brut(url, entetes) {
  return new Promise((resoudre, rejeter) => {
    http.get(url, { headers: entetes }, (r) => {
      const morceaux = [];
      r.on('data', (m) => morceaux.push(m));
      r.on('end', () => resoudre({ status: r.statusCode, entetes: r.headers, corps: Buffer.concat(morceaux) }));
    }).on('error', rejeter);
  });
}

// The answer once the file's compressed forms are ready (they are made off
// the requests' path; until then the file leaves as it is). A starved
// service may take seconds over them: looked for up to 60 s.
async function compresse(url, entetes) {
  for (const fin = Date.now() + 60000; ;) {
    const r = await brut(url, entetes);
    if (r.entetes['content-encoding'] || Date.now() > fin) return r;
    await new Promise((f) => setTimeout(f, 20));
  }
}

test('fichiers texte compressés une fois selon Accept-Encoding, identiques d’une requête à l’autre, refaits quand le fichier change', async () => {
  const script = path.join(dist, 'gros.js');
  const texte = Array.from({ length: 3000 }, (_, i) => `export const v${i} = ${i * 7};`).join('\n');
  fs.writeFileSync(script, texte);
  const url = service.url + 'gros.js';
  const premiere = await brut(url, { 'Accept-Encoding': 'br' });
  assert.equal(premiere.status, 200);
  if (!premiere.entetes['content-encoding']) assert.equal(premiere.corps.toString(), texte);
  await compresse(url, { 'Accept-Encoding': 'br' });
  const cas = [
    ['br', 'br'],
    ['gzip, deflate, br, zstd', 'br'],
    ['gzip, deflate', 'gzip'],
    ['br;q=0, gzip', 'gzip'],
    ['BR ; q=0.5', 'br'],
    ['br;q=0.0, gzip;q=0', undefined],
    ['identity', undefined],
    ['', undefined],
  ];
  for (const [accepte, codage] of cas) {
    const r = await brut(url, { 'Accept-Encoding': accepte });
    assert.equal(r.status, 200, accepte);
    assert.equal(r.entetes['content-encoding'], codage, accepte);
    assert.equal(r.entetes['vary'], 'Accept-Encoding', accepte);
    const corps = codage === 'br' ? zlib.brotliDecompressSync(r.corps) : codage === 'gzip' ? zlib.gunzipSync(r.corps) : r.corps;
    assert.equal(corps.toString(), texte, accepte);
    if (codage) assert.ok(r.corps.length < texte.length / 3, `${accepte} : ${r.corps.length}`);
  }
  const a = await brut(url, { 'Accept-Encoding': 'br' });
  const b = await brut(url, { 'Accept-Encoding': 'br' });
  assert.deepEqual(a.corps, b.corps);

  // A range is answered from the file as it is.
  const plage = await brut(url, { 'Accept-Encoding': 'br, gzip', Range: 'bytes=0-9' });
  assert.equal(plage.status, 206);
  assert.equal(plage.entetes['content-encoding'], undefined);
  assert.equal(plage.corps.toString(), texte.slice(0, 10));

  // The module is sent as it is, as before.
  const wasm = await brut(service.url + 'app.wasm', { 'Accept-Encoding': 'br' });
  assert.equal(wasm.entetes['content-encoding'], undefined);
  assert.equal(wasm.corps.length, 8);

  // A rebuilt file is compressed again.
  const nouveau = texte.replaceAll('export', 'export  ');
  fs.writeFileSync(script, nouveau);
  const apres = await compresse(url, { 'Accept-Encoding': 'br' });
  assert.equal(zlib.brotliDecompressSync(apres.corps).toString(), nouveau);
});

test('formes écrites à la construction envoyées telles quelles selon Accept-Encoding, module compris ; une forme périmée est refaite', async () => {
  // Bytes that compress, as a module does; their brotli form written at a
  // quality the service never uses, so that the bytes sent tell whose they are.
  const octets = Buffer.from(Array.from({ length: 40000 }, (_, i) => (i * 7) % 13));
  const module = path.join(dist, 'module.wasm');
  fs.writeFileSync(module, octets);
  const ecritBr = zlib.brotliCompressSync(octets, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 1 } });
  const ecritGz = zlib.gzipSync(octets, { level: 1 });
  fs.writeFileSync(module + '.br', ecritBr);
  fs.writeFileSync(module + '.gz', ecritGz);
  // A script whose gzip form is that of an older version of it.
  const script = path.join(dist, 'ancien.js');
  const texte = Array.from({ length: 2000 }, (_, i) => `export const w${i} = ${i};`).join('\n');
  fs.writeFileSync(script, texte);
  fs.writeFileSync(script + '.gz', zlib.gzipSync(texte.replace('w1 ', 'w1bis ')));

  const url = service.url + 'module.wasm';
  const br = await compresse(url, { 'Accept-Encoding': 'gzip, deflate, br' });
  assert.equal(br.entetes['content-type'], 'application/wasm');
  assert.equal(br.entetes['content-encoding'], 'br');
  assert.deepEqual(br.corps, ecritBr);
  const gz = await brut(url, { 'Accept-Encoding': 'gzip' });
  assert.equal(gz.entetes['content-encoding'], 'gzip');
  assert.deepEqual(gz.corps, ecritGz);
  const tel = await brut(url, {});
  assert.equal(tel.entetes['content-encoding'], undefined);
  assert.deepEqual(tel.corps, octets);

  const ancien = await compresse(service.url + 'ancien.js', { 'Accept-Encoding': 'gzip' });
  assert.equal(ancien.entetes['content-encoding'], 'gzip');
  assert.equal(zlib.gunzipSync(ancien.corps).toString(), texte);
});

test('étiquette de version et 304 : quelle que soit la forme reçue, changée avec le fichier ou la politique', async () => {
  const script = path.join(dist, 'valide.js');
  fs.writeFileSync(script, 'export const a = 1;\n'.repeat(500));
  const url = service.url + 'valide.js';
  const br = await compresse(url, { 'Accept-Encoding': 'br' });
  const identite = await brut(url, {});
  assert.match(br.entetes.etag, /^"[0-9a-f]{32}-br"$/);
  assert.equal(identite.entetes.etag, br.entetes.etag.replace('-br"', '"'));
  assert.equal(identite.entetes['cache-control'], 'no-cache');

  // Any form's tag names the file: the answer is 304, without a body.
  for (const [etiquette, accepte] of [[br.entetes.etag, 'br'], [identite.entetes.etag, 'br'], [br.entetes.etag, ''],
    [`"autre", W/${br.entetes.etag}`, 'gzip'], ['*', 'br']]) {
    const r = await brut(url, { 'Accept-Encoding': accepte, 'If-None-Match': etiquette });
    assert.equal(r.status, 304, etiquette);
    assert.equal(r.corps.length, 0, etiquette);
    assert.ok(r.entetes.etag, etiquette);
  }
  assert.equal((await brut(url, { 'If-None-Match': '"autre"' })).status, 200);

  // A changed file is a new version: its old tag gets the whole file.
  fs.writeFileSync(script, 'export const a = 2;\n'.repeat(500));
  const apres = await brut(url, { 'If-None-Match': identite.entetes.etag });
  assert.equal(apres.status, 200);
  assert.equal(apres.corps.toString(), 'export const a = 2;\n'.repeat(500));
  assert.notEqual(apres.entetes.etag, identite.entetes.etag);

  // The page's tag covers its policy header: a policy rebuilt alone
  // makes the browser take the page again with it.
  const page = await brut(service.url, {});
  assert.equal((await brut(service.url, { 'If-None-Match': page.entetes.etag })).status, 304);
  const politique = fs.readFileSync(path.join(dist, 'csp.txt'));
  try {
    fs.writeFileSync(path.join(dist, 'csp.txt'), "default-src 'self'\n");
    const nouvelle = await brut(service.url, { 'If-None-Match': page.entetes.etag });
    assert.equal(nouvelle.status, 200);
    assert.equal(nouvelle.entetes['content-security-policy'], "default-src 'self'");
  } finally {
    fs.writeFileSync(path.join(dist, 'csp.txt'), politique);
  }
});
