// A source file's name says its role on the page (README, "Writing code
// here"): C++ that touches the page sits in dom/ and ends in _page, the
// JavaScript an area adds to the page's glue is glue-<subject>.js, and the
// code free of the page stays out of dom/ and reaches for no page header.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const src = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../src');

// Every file under src/, as a path relative to it.
function fichiers(dossier = src) {
  return fs.readdirSync(dossier, { withFileTypes: true }).flatMap((e) => {
    const chemin = path.join(dossier, e.name);
    return e.isDirectory() ? fichiers(chemin) : [path.relative(src, chemin)];
  });
}

const tous = fichiers();
const cpp = tous.filter((f) => /\.(cpp|h)$/.test(f));
const dansDom = (f) => f.split(path.sep).includes('dom');
// The page's own folder is page-side as a whole.
const dansPage = (f) => f.startsWith(`page${path.sep}`);

test('le C++ de dom/ finit en _page (ui/dom/page, l’accès à la page, excepté)', () => {
  const mal = cpp.filter(dansDom).filter((f) => !/_page\.(cpp|h)$/.test(f) && !/^ui\/dom\/page\.(cpp|h)$/.test(f));
  assert.deepEqual(mal, []);
});

test('hors de dom/ et de page/, le C++ n’inclut ni emscripten ni un en-tête de dom/ sans garde', () => {
  const mal = [];
  for (const f of cpp.filter((f) => !dansDom(f) && !dansPage(f))) {
    // The open #if blocks, each marked when it is the WebAssembly build's.
    const blocs = [];
    for (const ligne of fs.readFileSync(path.join(src, f), 'utf8').split('\n')) {
      if (/^#\s*if/.test(ligne)) blocs.push(/__EMSCRIPTEN__/.test(ligne));
      else if (/^#\s*endif/.test(ligne)) blocs.pop();
      else if (!blocs.includes(true) && /^#include [<"](emscripten\/|[a-z-]+\/dom\/)/.test(ligne)) mal.push(`${f}: ${ligne}`);
    }
  }
  assert.deepEqual(mal, []);
});

test('le JavaScript d’un domaine joint à la page s’appelle glue-<sujet>.js', () => {
  // Areas whose JavaScript is the loader's or the cloud storage's, not the
  // module's glue.
  const horsModule = new Set(['loader', 'cloud', 'page']);
  const mal = tous.filter((f) => f.endsWith('.js') && !horsModule.has(f.split(path.sep)[0]))
    .filter((f) => !/^[a-z-]+\/glue-[a-z-]+\.js$/.test(f));
  assert.deepEqual(mal, []);
});
