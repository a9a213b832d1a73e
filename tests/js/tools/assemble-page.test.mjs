// The page folder's assembly writes beside every file a browser asks for
// its brotli and gzip forms (where smaller), each holding the file exactly;
// the service's own files get none.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

test('formes brotli et gzip écrites à côté de chaque fichier servi, identiques au fichier une fois décompressées', () => {
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-assemblage-'));
  try {
    // A stand-in for the WebAssembly build: the glue and the module's two parts.
    const page = path.join(temp, 'wasm/src/page');
    fs.mkdirSync(path.join(page, 'decoupe'), { recursive: true });
    fs.writeFileSync(path.join(page, 'app.js'), 'var QuilvorModule = 1;\n'.repeat(200));
    fs.writeFileSync(path.join(page, 'decoupe/app.wasm'), Buffer.from(Array.from({ length: 30000 }, (_, i) => (i * 31) % 7)));
    fs.writeFileSync(path.join(page, 'decoupe/app.deferred.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
    const dist = path.join(temp, 'dist');
    execFileSync(process.execPath, [path.join(racine, 'tools/assemble-page.mjs'), path.join(temp, 'wasm'),
      path.join(racine, 'deploy/local.json'), dist], { stdio: 'pipe' });

    const noms = fs.readdirSync(dist);
    const servis = noms.filter((n) => !/\.(br|gz)$/.test(n) && n !== 'csp.txt' && n !== 'policy-base.json');
    assert.equal(servis.length, 14, servis.join(' '));
    for (const n of servis) {
      const octets = fs.readFileSync(path.join(dist, n));
      for (const [suffixe, lire] of [['.br', zlib.brotliDecompressSync], ['.gz', zlib.gunzipSync]]) {
        const f = path.join(dist, n + suffixe);
        // A file that compressing does not make smaller has no form.
        if (!fs.existsSync(f)) {
          assert.ok(octets.length < 100, `${n}${suffixe} absent`);
          continue;
        }
        const forme = fs.readFileSync(f);
        assert.ok(forme.length < octets.length, `${n}${suffixe}`);
        assert.deepEqual(lire(forme), octets, `${n}${suffixe}`);
      }
    }
    assert.ok(fs.existsSync(path.join(dist, 'app.wasm.br')));
    assert.ok(!fs.existsSync(path.join(dist, 'app.deferred.wasm.br')));
    for (const propre of ['csp.txt', 'policy-base.json']) {
      assert.ok(!noms.includes(propre + '.br') && !noms.includes(propre + '.gz'), propre);
    }
  } finally {
    fs.rmSync(temp, { recursive: true, force: true });
  }
});
