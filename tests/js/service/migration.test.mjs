// A database left by an earlier version of the service is migrated at
// start: every quote, version and account reads back as before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { randomUUID } from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { client, devis } from '../../support/client-service.mjs';

const sql = (base, texte) => execFileSync('sqlite3', [base, '.timeout 5000', texte], { encoding: 'utf8' }).trim();

test('schéma 3 → 4 : les versions d\'un devis se relisent, s\'enregistrent et s\'effacent comme avant', async (t) => {
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-migration-'));
  t.after(() => fs.rmSync(dossier, { recursive: true, force: true }));
  const base = path.join(dossier, 'quilvor.sqlite');
  const id = randomUUID();
  const versions = [];
  let service = await demarrerService({ donnees: dossier });
  try {
    const c = client(service);
    const alice = await c.societe('alice@migration.fr', 'BTP Migration');
    let entetes = { 'If-None-Match': '*' };
    for (const objet of ['Premier', 'Deuxième', 'Troisième']) {
      const r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis({ objet }), entetes });
      versions.push(r.corps.version);
      entetes = { 'If-Match': `"${r.corps.version}"` };
    }
  } finally {
    await service.arreter();
  }
  // The versions table as schema 3 had it: keyed by the quote and the tag.
  sql(base, `BEGIN;
    CREATE TABLE v3 (projet_id TEXT NOT NULL, version TEXT NOT NULL, revision INTEGER NOT NULL, donnees TEXT NOT NULL,
      maj_le INTEGER NOT NULL, maj_par_id TEXT NOT NULL, maj_par_nom TEXT NOT NULL, PRIMARY KEY (projet_id, version));
    INSERT INTO v3 SELECT projet_id, version, revision, donnees, maj_le, maj_par_id, maj_par_nom FROM versions;
    DROP TABLE versions;
    ALTER TABLE v3 RENAME TO versions;
    CREATE INDEX versions_par_revision ON versions(projet_id, revision);
    PRAGMA user_version = 3;
    COMMIT;`);

  service = await demarrerService({ donnees: dossier });
  try {
    assert.equal(sql(base, 'PRAGMA user_version'), '4');
    assert.equal(sql(base, "SELECT count(*) FROM sqlite_schema WHERE tbl_name = 'versions' AND type = 'index'"), '1');
    const c = client(service);
    const alice = await c.connecter('alice@migration.fr');
    const lire = (chemin) => c.api('GET', `/projets/${id}${chemin}`, { jeton: alice.IdToken });
    let r = await lire('');
    assert.deepEqual([r.status, r.corps.version, r.corps.data.objet], [200, versions[2], 'Troisième']);
    r = await lire('/versions');
    assert.deepEqual(r.corps.versions.map((v) => [v.version, v.revision]), [[versions[2], 3], [versions[1], 2], [versions[0], 1]]);
    r = await lire(`/versions/${versions[1]}`);
    assert.deepEqual([r.status, r.corps.revision, r.corps.data.objet], [200, 2, 'Deuxième']);
    // A tag with the right revision and another random part is not a version.
    const autre = versions[1].replace(/-.*/, '-' + '0'.repeat(16));
    assert.equal((await lire(`/versions/${autre}`)).status, 404);
    r = await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis({ objet: 'Quatrième' }), entetes: { 'If-Match': `"${versions[2]}"` } });
    assert.equal(r.status, 200);
    assert.equal((await lire('')).corps.data.objet, 'Quatrième');
    assert.equal((await c.api('DELETE', `/projets/${id}`, { jeton: alice.IdToken })).status, 204);
    assert.equal(sql(base, `SELECT count(*) FROM versions WHERE projet_id = '${id}'`), '0');
  } finally {
    await service.arreter();
  }
});
