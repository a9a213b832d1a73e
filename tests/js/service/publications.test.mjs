// The desktop releases served under /releases/ from the folder given by
// --publications: the files as they are, nothing outside the folder, no
// page in place of a missing file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';

let service, publications;
before(async () => {
  publications = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-publications-'));
  fs.writeFileSync(path.join(publications, 'latest.json'), '{"version":"1.1.10"}');
  fs.writeFileSync(path.join(publications, 'quilvor-1.1.10-linux-x86_64'), Buffer.from([0x7f, 0x45, 0x4c, 0x46, 2]));
  fs.writeFileSync(path.join(publications, '.cle-secrete'), 'secret');
  fs.writeFileSync(path.join(os.tmpdir(), 'quilvor-hors-publications.txt'), 'hors');
  service = await demarrerService({ publications });
});
after(async () => { await service?.arreter(); fs.rmSync(publications, { recursive: true, force: true }); });

test('le flux et l’installateur sont servis tels quels ; rien d’autre', async () => {
  let r = await fetch(service.url + 'releases/latest.json');
  assert.equal(r.status, 200);
  assert.match(r.headers.get('content-type'), /^application\/json/);
  assert.equal(r.headers.get('cache-control'), 'no-cache');
  assert.deepEqual(await r.json(), { version: '1.1.10' });
  r = await fetch(service.url + 'releases/quilvor-1.1.10-linux-x86_64');
  assert.equal(r.status, 200);
  assert.deepEqual([...new Uint8Array(await r.arrayBuffer())], [0x7f, 0x45, 0x4c, 0x46, 2]);
  for (const chemin of ['releases/absent.json', 'releases/', 'releases/.cle-secrete']) {
    r = await fetch(service.url + chemin);
    assert.equal(r.status, 404, chemin);
    assert.doesNotMatch(await r.text(), /secret|<!DOCTYPE/, chemin);
  }
  // Climbing out is normalised away before the folder is looked at.
  r = await fetch(service.url + 'releases/%2e%2e/quilvor-hors-publications.txt');
  assert.notEqual(await r.text(), 'hors');
});
