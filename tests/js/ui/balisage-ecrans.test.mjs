// The screens and printed documents write their markup through the escaping writer (src/ui/balisage.h):
// a string literal holding the start of an element ("<div", "</td>", "<span ")
// in their C++ is markup put together by hand, where a forgotten esc() shows a
// user's text as markup. This check reads the string literals of the
// converted folders (comments and character literals skipped, raw strings
// read whole) and fails on any such literal, naming the file and line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { litteraux, balisesALaMain } from '../../support/balises-cpp.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// Folders whose screens and printed documents are written through the
// writer, with the model below them (it gives texts, never markup) and the
// writer's own folder (the writer itself, which writes the tags, aside).
const DOSSIERS = [
  'src/model',
  'src/ui',
  'src/billing',
  'src/schedule',
  'src/takeoff',
  'src/tender',
  'src/company',
  'src/needs',
  'src/prices',
  'src/print',
  'src/internal-docs',
  'src/saving',
  'src/editor',
];

const REDACTEUR = 'src/ui/balisage.cpp';

function sources(dossier) {
  const liste = [];
  for (const e of fs.readdirSync(dossier, { withFileTypes: true })) {
    const p = path.join(dossier, e.name);
    if (e.isDirectory()) liste.push(...sources(p));
    else if (/\.(cpp|h)$/.test(e.name)) liste.push(p);
  }
  return liste;
}

test('le repérage des balises dans les chaînes C++', () => {
  const cas = [
    ['h += "<div class=\\"a\\">";', 1],
    ['h += "</td>";', 1],
    ['h += "<td";', 1],
    ['const char* s = R"(<span>x</span>)";', 1],
    ['// "<div>" in a comment\nint a;', 0],
    ['/* "<td>" */ int b;', 0],
    ["char c = '<'; auto d = \"x\";", 0],
    ['balise::ouvrir(h, "div", {{"class", "a"}});', 0],
    ['std::string s = "a < b, c <= d, <<";', 0],
    ['h += " style=\\"color:red\\"";', 1],
    ['b::ouvrir(h, "div", {{"style", "left:" + pc(x)}});', 0],
    ['dialogue("Bâtiment « A » < 3 \\"x\\"");', 0],
  ];
  for (const [source, attendu] of cas) assert.equal(balisesALaMain('x.cpp', source).length, attendu, source);
  assert.deepEqual(litteraux('a\n"x"\n/*\n*/ "y"').map((l) => l.ligne), [2, 4]);
});

test('les écrans et les documents imprimés écrivent leurs balises par le rédacteur échappant', () => {
  const trouvees = [];
  for (const dossier of DOSSIERS) {
    for (const f of sources(path.join(racine, dossier))) {
      const relatif = path.relative(racine, f);
      if (relatif === REDACTEUR) continue;
      trouvees.push(...balisesALaMain(relatif, fs.readFileSync(f, 'utf8')));
    }
  }
  assert.deepEqual(trouvees, []);
});
