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
// the requests' path; until then the file leaves as it is).
async function compresse(url, entetes) {
  for (let i = 0; ; i++) {
    const r = await brut(url, entetes);
    if (r.entetes['content-encoding'] || i === 100) return r;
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
