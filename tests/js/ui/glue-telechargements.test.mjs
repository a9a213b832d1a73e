// The page's downloads inside the desktop shell (src/ui/glue-telechargements.js),
// loaded in a stand-in page: links, object addresses, timers and the
// shell's "quilvor-telechargement" events are played by the test.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

const SOURCE = fs.readFileSync(new URL('../../../src/ui/glue-telechargements.js', import.meta.url), 'utf8');

// A page with the glue loaded; `coquille`: the shell's bridge is there.
function page({ coquille = true } = {}) {
  const clics = [];
  const liberees = [];
  const statuts = [];
  const ecoutes = [];
  const minuteries = new Map();
  let maintenant = 0;
  let numero = 0;
  const fenetre = {
    addEventListener: (type, f) => ecoutes.push({ type, f }),
    setTimeout: (f, ms) => { minuteries.set(++numero, { f, t: maintenant + ms }); return numero; },
    clearTimeout: (n) => minuteries.delete(n),
    URL: {
      createObjectURL: (blob) => `blob:quilvor://localhost/${blob.contenu}-${++numero}`,
      revokeObjectURL: (a) => liberees.push(a),
    },
    document: {
      body: { appendChild: () => {} },
      createElement: () => {
        const lien = { style: {}, remove: () => {} };
        lien.click = () => clics.push({ adresse: lien.href, nom: lien.download });
        return lien;
      },
    },
    QUILVOR_MODULE: { statutTelechargement: (t) => statuts.push(t) },
    console,
  };
  fenetre.window = fenetre;
  if (coquille) fenetre.__QUILVOR_INTERNE__ = Object.freeze({ os: 'linux' });
  vm.runInNewContext(SOURCE, fenetre);
  const glue = fenetre.QUILVOR_TELECHARGEMENTS_GLUE;
  return {
    clics, liberees, statuts,
    telecharger: (contenu, nom, statut) => glue.telecharger({ contenu }, nom, statut),
    // The shell's word on the download of `adresse`.
    avis: (adresse, etat, message = '') => {
      for (const e of ecoutes) if (e.type === 'quilvor-telechargement') e.f({ detail: { adresse, etat, fichier: '', message } });
    },
    avancer: (ms) => {
      maintenant += ms;
      for (const [n, m] of [...minuteries]) {
        if (m.t <= maintenant && minuteries.has(n)) {
          minuteries.delete(n);
          m.f();
        }
      }
    },
  };
}

test('hors du bureau, la page télécharge elle-même : rien n’est pris', () => {
  const p = page({ coquille: false });
  assert.equal(p.telecharger('a', 'a.xlsx', 'Classeur Excel téléchargé : a.xlsx'), false);
  assert.deepEqual(p.clics, []);
  assert.deepEqual(p.statuts, []);
});

test('les fichiers demandés d’affilée partent un à un, chacun après la fin ou l’échec du précédent', () => {
  const p = page();
  assert.equal(p.telecharger('a', 'a.xlsx', 'Classeur Excel téléchargé : a.xlsx'), true);
  p.telecharger('b', 'b.docx', 'Document Word téléchargé : b.docx');
  p.telecharger('c', 'c.json', '');
  p.telecharger('d', 'd.xlsx', 'Classeur Excel téléchargé : d.xlsx');
  assert.deepEqual(p.clics.map((c) => c.nom), ['a.xlsx'], 'un seul lien cliqué tant que le premier n’est pas fini');
  const [a] = p.clics;
  // A word on another address, and the start, change nothing.
  p.avis('blob:quilvor://localhost/autre', 'fin');
  p.avis(a.adresse, 'debut');
  assert.deepEqual(p.clics.length, 1);
  assert.deepEqual(p.statuts, []);
  assert.deepEqual(p.liberees, []);

  p.avis(a.adresse, 'fin');
  assert.deepEqual(p.statuts, ['Classeur Excel téléchargé : a.xlsx']);
  assert.deepEqual(p.liberees, [a.adresse]);
  assert.deepEqual(p.clics.map((c) => c.nom), ['a.xlsx', 'b.docx']);
  // A second word on a download already ended is not taken for the next one.
  p.avis(a.adresse, 'fin');
  assert.equal(p.clics.length, 2);

  const echec = 'Téléchargement impossible : « b.docx » — le disque est plein.';
  p.avis(p.clics[1].adresse, 'echec', echec);
  assert.deepEqual(p.statuts.slice(1), [echec], 'l’échec dit, jamais « téléchargé »');
  assert.deepEqual(p.clics.map((c) => c.nom), ['a.xlsx', 'b.docx', 'c.json']);

  // No text given: the status line is left as it is.
  p.avis(p.clics[2].adresse, 'fin');
  assert.equal(p.statuts.length, 2);
  p.avis(p.clics[3].adresse, 'fin');
  assert.deepEqual(p.statuts.slice(2), ['Classeur Excel téléchargé : d.xlsx']);
  assert.deepEqual(p.liberees, p.clics.map((c) => c.adresse), 'chaque adresse libérée à la fin de son fichier');
  // Idle again: the next file leaves at once.
  p.telecharger('e', 'e.json', '');
  assert.equal(p.clics.length, 5);
});

test('un téléchargement que le bureau ne prend jamais est dit en échec, et le suivant part', () => {
  const p = page();
  p.telecharger('a', 'a.xlsx', 'Classeur Excel téléchargé : a.xlsx');
  p.telecharger('b', 'b.docx', 'Document Word téléchargé : b.docx');
  p.avancer(29999);
  assert.equal(p.clics.length, 1);
  p.avancer(1);
  assert.deepEqual(p.statuts, ['Téléchargement impossible : « a.xlsx » — le téléchargement n\'a pas démarré.']);
  assert.deepEqual(p.clics.map((c) => c.nom), ['a.xlsx', 'b.docx']);
  // Its late word is not taken for the next one's.
  p.avis(p.clics[0].adresse, 'fin');
  assert.equal(p.statuts.length, 1);
  // Once the shell has taken a download, however long it takes to write.
  p.avis(p.clics[1].adresse, 'debut');
  p.avancer(120000);
  assert.equal(p.statuts.length, 1);
  p.avis(p.clics[1].adresse, 'fin');
  assert.deepEqual(p.statuts.slice(1), ['Document Word téléchargé : b.docx']);
});
