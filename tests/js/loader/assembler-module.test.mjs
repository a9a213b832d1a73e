// The assembling of a module split in files into the one script the page
// ships: each inner module inlined once before its importers, exports kept
// for the entry only, outer imports kept once; what would change the meaning
// of the code is refused. And the screens layer, assembled, offers what its
// source offers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { assemblerModule } from '../../../tools/assembler-module.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

function dossierEssai(fichiers) {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-assemblage-'));
  for (const [nom, texte] of Object.entries(fichiers)) {
    fs.mkdirSync(path.dirname(path.join(d, nom)), { recursive: true });
    fs.writeFileSync(path.join(d, nom), texte);
  }
  return d;
}

test('modules intérieurs insérés une fois, exportations de l\'entrée seules, import extérieur gardé une fois', async () => {
  const d = dossierEssai({
    'ext.js': 'export const BASE = 40;\n',
    'parties/commun.js': "import * as ext from '../ext.js';\nexport const deux = () => ext.BASE + 2;\n",
    'parties/a.js': "import { deux } from './commun.js';\nexport function a() { return deux(); }\n",
    'parties/b.js': "import * as ext from '../ext.js';\nimport { deux } from './commun.js';\nexport const b = () => deux() + ext.BASE;\n",
    'entree.js': "import { a } from './parties/a.js';\nimport { b } from './parties/b.js';\n" +
      "export {\n  deux,\n} from './parties/commun.js';\nexport function somme() { return a() + b(); }\n",
  });
  const texte = assemblerModule(path.join(d, 'entree.js'), path.join(d, 'parties'));
  assert.equal(texte.match(/^import /gm).length, 1);
  assert.equal(texte.match(/\/\/ ---- parties\/commun\.js/g).length, 1);
  assert.ok(texte.indexOf('parties/commun.js') < texte.indexOf('parties/a.js'));
  fs.writeFileSync(path.join(d, 'assemble.js'), texte);
  const m = await import(pathToFileURL(path.join(d, 'assemble.js')));
  assert.deepEqual(Object.keys(m).sort(), ['deux', 'somme']);
  assert.equal(m.somme(), 42 + 82);
});

test('refusés : un nom déclaré deux fois, une exportation par défaut, une réexportation intérieure', () => {
  const cas = [
    [{ 'p/x.js': 'export const n = 1;\n', 'e.js': "import { n } from './p/x.js';\nconst n2 = n;\nfunction n() {}\n" }, /déclaré deux fois/],
    [{ 'p/x.js': "import y from './y.js';\nexport const n = y;\n", 'p/y.js': 'export default 1;\n', 'e.js': "import { n } from './p/x.js';\n" }, /exportation non reconnue/],
    [{ 'p/x.js': "export { y } from './y.js';\n", 'p/y.js': 'export const y = 1;\n', 'e.js': "import { y } from './p/x.js';\n" }, /réexportation hors de l'entrée/],
  ];
  for (const [fichiers, attendu] of cas) {
    const d = dossierEssai(fichiers);
    assert.throws(() => assemblerModule(path.join(d, 'e.js'), path.join(d, 'p')), attendu);
  }
});

test('la couche des écrans assemblée offre ce qu\'offrent ses sources', async () => {
  const cloud = path.join(racine, 'src/cloud');
  // The assembled script beside the cloud layer, as in the source tree.
  const d = dossierEssai(Object.fromEntries(fs.readdirSync(cloud).filter((f) => f.endsWith('.js'))
    .map((f) => ['cloud/' + f, fs.readFileSync(path.join(cloud, f), 'utf8')])));
  const texte = assemblerModule(path.join(racine, 'src/loader/ecrans.js'), path.join(racine, 'src/loader/ecrans'));
  fs.mkdirSync(path.join(d, 'loader'));
  fs.writeFileSync(path.join(d, 'loader/ecrans.js'), texte);
  const m = await import(pathToFileURL(path.join(d, 'loader/ecrans.js')));
  assert.deepEqual(Object.keys(m).sort(), ['PAYS', 'STATUTS_DEFAUT', 'VERSION_CGVU', 'creerEcrans', 'dateFr', 'dateHeureFr',
    'emailValide', 'esc', 'messageErreur', 'montantFr']);
  assert.equal(m.esc('<a href="x">'), '&lt;a href=&quot;x&quot;&gt;');
});
