// Each area declares its build facts once, in its own CMakeLists.txt, through
// qv_app_folder: a file named in a size or on-demand list that is not one of
// the area's sources (renamed, moved, misspelt) stops the configuration
// instead of silently losing its setting; what is declared on demand is
// written for the module's splitter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// A project of one area, zone/, holding a.cpp and dom/b.cpp, whose
// CMakeLists.txt calls qv_app_folder with `declaration`.
async function configurer(declaration) {
  const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-zones-'));
  const ecrire = (f, t) => {
    fs.mkdirSync(path.dirname(path.join(dossier, f)), { recursive: true });
    fs.writeFileSync(path.join(dossier, f), t);
  };
  ecrire('CMakeLists.txt', `cmake_minimum_required(VERSION 3.20)
project(essai LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
include(${racine}/cmake/QuilvorFlags.cmake)
add_subdirectory(src/zone)
qv_ecrire_a_la_demande(\${CMAKE_BINARY_DIR}/a-la-demande.json)
`);
  ecrire('src/zone/CMakeLists.txt', declaration + '\n');
  ecrire('src/zone/a.cpp', 'int a() { return 1; }\n');
  ecrire('src/zone/dom/b.cpp', 'int b() { return 2; }\n');
  const r = await new Promise((resolve) => {
    execFile('cmake', ['-S', dossier, '-B', path.join(dossier, 'build')],
      (erreur, stdout, stderr) => resolve({ status: erreur ? 1 : 0, stdout, stderr }));
  });
  const json = path.join(dossier, 'build/a-la-demande.json');
  const declare = fs.existsSync(json) ? JSON.parse(fs.readFileSync(json, 'utf8')) : null;
  fs.rmSync(dossier, { recursive: true, force: true });
  return { ok: r.status === 0, sortie: r.stdout + r.stderr, declare };
}

test('les fichiers déclarés à la demande sont écrits pour le découpage du module', async () => {
  const [r, entier] = await Promise.all([
    configurer('qv_app_folder(qv_zone A_LA_DEMANDE_FICHIERS a.cpp dom/b.cpp TAILLE_FICHIERS dom/b.cpp)'),
    configurer('qv_app_folder(qv_zone A_LA_DEMANDE TAILLE)'),
  ]);
  assert.ok(r.ok, r.sortie);
  assert.deepEqual(r.declare, { dossiers: [], fichiers: [['zone', 'a.cpp'], ['zone', 'b.cpp']], donnees: [] });
  assert.ok(entier.ok, entier.sortie);
  assert.deepEqual(entier.declare, { dossiers: ['zone'], fichiers: [], donnees: [] });
});

test('un fichier inconnu, un mot mal écrit ou un nom en double arrête la configuration', async () => {
  const cas = [
    ['qv_app_folder(qv_zone TAILLE_FICHIERS a.cpp ancien.cpp)', /TAILLE_FICHIERS nomme « ancien\.cpp »/],
    ['qv_app_folder(qv_zone A_LA_DEMANDE_FICHIERS b.cpp)', /A_LA_DEMANDE_FICHIERS nomme « b\.cpp »/],
    // A header is not a source: its code is compiled where it is included.
    ['qv_app_folder(qv_zone TAILLE_FICHIERS a.h)', /TAILLE_FICHIERS nomme « a\.h »/],
    ['qv_app_folder(qv_zone DEPS qv_model A_LA_DEMANDE_FICHIER a.cpp)', /« A_LA_DEMANDE_FICHIER » n'est ni un mot/],
    ['qv_app_folder(qv_zone A_LA_DEMANDE_FICHIERS a.cpp a.cpp)', /deux fichiers a\.cpp/],
  ];
  const resultats = await Promise.all(cas.map(([declaration]) => configurer(declaration)));
  for (const [i, [declaration, attendu]] of cas.entries()) {
    const r = resultats[i];
    assert.equal(r.ok, false, declaration);
    assert.match(r.sortie.replace(/\s+/g, ' '), attendu, declaration);
  }
});
