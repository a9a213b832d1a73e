// The module's start-up part (app.wasm) carries no large data that only the
// editor reads: every byte of it costs the page's thread while it arrives,
// before the quote list. The shipped price base and catalogue are held
// compressed, read back by the editor's start, and come with the editor's
// part (app.deferred.wasm), whose instantiation writes them in place; the
// tools' own writer of that form is checked against node's reader, and
// their move between the parts on small modules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import crypto from 'node:crypto';
import { fileURLToPath } from 'node:url';
import { sansBlancs } from '../../../tools/json-sans-blancs.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
// A JSON file's text without the whitespace between its tokens, as the
// module would hold it in clear.
function compact(f) {
  return sansBlancs(fs.readFileSync(path.join(racine, f)));
}

test('ni la base de prix ni le catalogue livrés en clair dans le module', { skip: !fs.existsSync(path.join(dist, 'app.wasm')) }, () => {
  for (const partie of ['app.wasm', 'app.deferred.wasm']) {
    const octets = fs.readFileSync(path.join(dist, partie));
    for (const f of ['data/prix/base-prix.json', 'data/prix/catalogue.json']) {
      // A stretch from the middle of the text, as the module would hold it.
      const texte = compact(f);
      const extrait = texte.subarray(texte.length >> 1, (texte.length >> 1) + 48);
      assert.equal(octets.indexOf(extrait), -1, `${partie} contient ${f} en clair`);
    }
  }
});

test('la forme compressée écrite par tools/embed.mjs se relit à l\'identique', () => {
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-embed-'));
  try {
    const sortie = path.join(dossier, 'embed.cpp');
    execFileSync(process.execPath, [path.join(racine, 'tools/embed.mjs'), '--deflate',
      path.join(racine, 'data/prix/base-prix.json'), sortie, 'base_prix']);
    const cpp = fs.readFileSync(sortie, 'utf8');
    const corps = /const char base_prix\[\] = \{([^}]*)\};/.exec(cpp)[1];
    const octets = Buffer.from(corps.split(',').map((x) => Number(/\d+/.exec(x)[0])));
    // The array ends with a NUL of its own, not counted in the size.
    const taille = Number(/base_prix_size = (\d+);/.exec(cpp)[1]);
    const tailleTexte = Number(/base_prix_taille_texte = (\d+);/.exec(cpp)[1]);
    assert.equal(octets.length, taille + 1);
    const texte = zlib.inflateRawSync(octets.subarray(0, taille));
    assert.equal(texte.length, tailleTexte);
    assert.deepEqual(JSON.parse(texte.toString()), JSON.parse(fs.readFileSync(path.join(racine, 'data/prix/base-prix.json'), 'utf8')));
  } finally {
    fs.rmSync(dossier, { recursive: true, force: true });
  }
});

// The embedded data's bytes as the module holds them (tools/embed.mjs).
function octetsEmbarques(f) {
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-embed-'));
  try {
    const octets = path.join(dossier, 'donnees.octets');
    execFileSync(process.execPath, [path.join(racine, 'tools/embed.mjs'), '--deflate', '--octets', octets,
      path.join(racine, f), path.join(dossier, 'embed.cpp'), 'donnees']);
    return fs.readFileSync(octets);
  } finally {
    fs.rmSync(dossier, { recursive: true, force: true });
  }
}

// The start-up part is instantiated before the quote list: the price data,
// read by the editor's start alone, come with the editor's part.
test('la base de prix et le catalogue compressés viennent avec la seconde partie, pas avec celle du démarrage',
  { skip: !fs.existsSync(path.join(dist, 'app.wasm')) }, () => {
    const demarrage = fs.readFileSync(path.join(dist, 'app.wasm'));
    const suite = fs.readFileSync(path.join(dist, 'app.deferred.wasm'));
    for (const f of ['data/prix/base-prix.json', 'data/prix/catalogue.json']) {
      const octets = octetsEmbarques(f);
      for (const debut of [0, octets.length >> 1, octets.length - 64]) {
        const extrait = octets.subarray(debut, debut + 64);
        assert.equal(demarrage.indexOf(extrait), -1, `app.wasm contient ${f} (octet ${debut})`);
      }
      assert.notEqual(suite.indexOf(octets), -1, `app.deferred.wasm sans ${f}`);
    }
  });

// Two small modules as wasm-split writes them: a first part with its
// memory and data, a second importing that memory.
const aWat = (() => { try { execFileSync('wasm-as', ['--version'], { stdio: 'ignore' }); return true; } catch { return false; } })();
const echappe = (b) => Array.from(b, (x) => '\\' + x.toString(16).padStart(2, '0')).join('');
function modules(dossier, segments) {
  const wat = (nom, texte) => {
    fs.writeFileSync(path.join(dossier, nom + '.wat'), texte);
    execFileSync('wasm-as', ['--enable-bulk-memory', path.join(dossier, nom + '.wat'), '-o', path.join(dossier, nom + '.wasm')]);
    return path.join(dossier, nom + '.wasm');
  };
  return {
    primaire: wat('primaire', `(module (memory (export "memoire") 1)
      ${segments.map(([adresse, octets]) => `(data (i32.const ${adresse}) "${echappe(octets)}")`).join('\n')}
      (func (export "f") (result i32) (i32.const 1)))`),
    secondaire: wat('secondaire', `(module (import "primary" "memoire" (memory 1))
      (func (export "g") (param i32) (result i32) (i32.load8_u (local.get 0))))`),
  };
}

test('données déplacées vers la seconde partie : écrites à la même adresse à son instanciation, le reste intact',
  { skip: !aWat }, async () => {
    const { deplacerDonnees } = await import('../../../tools/donnees-module.mjs');
    const bloc = crypto.randomBytes(300);
    const autre = crypto.randomBytes(100);
    const cas = [
      // [name, the first part's segments, the block's address, the blocks moved]
      ['au milieu d\'un segment', [[16, Buffer.concat([Buffer.from('avant'), bloc, Buffer.from('après')])]], 21, [bloc]],
      ['sur deux segments (des zéros entre eux)', [[100, bloc.subarray(0, 150)], [260, bloc.subarray(160)], [1000, Buffer.from('fin')]], 100,
        [Buffer.concat([bloc.subarray(0, 150), Buffer.alloc(10), bloc.subarray(160)])]],
      ['deux blocs d\'un segment', [[8, Buffer.concat([bloc, Buffer.from('entre'), autre, Buffer.from('fin')])]], 8, [bloc, autre]],
    ];
    for (const [nom, segments, adresse, blocs] of cas) {
      const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-donnees-'));
      try {
        const { primaire, secondaire } = modules(dossier, segments);
        const memoireAttendue = Buffer.alloc(65536);
        for (const [a, o] of segments) o.copy(memoireAttendue, a);
        const deplaces = deplacerDonnees(primaire, secondaire, blocs);
        assert.equal(deplaces, blocs.reduce((n, b) => n + b.length, 0), nom);
        const p = await WebAssembly.instantiate(fs.readFileSync(primaire));
        const memoire = Buffer.from(p.instance.exports.memoire.buffer);
        // Before the second part: the blocks' bytes are zeros, the rest as before.
        const sansBlocs = Buffer.from(memoireAttendue);
        let a = adresse;
        for (const b of blocs) {
          a = memoireAttendue.indexOf(b, a);
          sansBlocs.fill(0, a, a + b.length);
        }
        assert.ok(memoire.equals(sansBlocs), nom);
        await WebAssembly.instantiate(fs.readFileSync(secondaire), { primary: { memoire: p.instance.exports.memoire } });
        assert.ok(Buffer.from(p.instance.exports.memoire.buffer).equals(memoireAttendue), nom);
      } finally {
        fs.rmSync(dossier, { recursive: true, force: true });
      }
    }
  });

test('données introuvables ou en double dans la première partie : le découpage échoue', { skip: !aWat }, async () => {
  const { deplacerDonnees } = await import('../../../tools/donnees-module.mjs');
  const bloc = crypto.randomBytes(200);
  for (const [segments, attendu] of [
    [[[16, Buffer.from('rien')]], /absentes/],
    [[[16, bloc], [1024, bloc]], /deux fois/],
  ]) {
    const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-donnees-'));
    try {
      const { primaire, secondaire } = modules(dossier, segments);
      assert.throws(() => deplacerDonnees(primaire, secondaire, [bloc]), attendu);
    } finally {
      fs.rmSync(dossier, { recursive: true, force: true });
    }
  }
});
