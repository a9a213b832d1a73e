// The built page served by the service on the same origin.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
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
