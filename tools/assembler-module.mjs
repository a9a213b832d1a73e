// Assembles an ES module and the modules of its own folder that it imports
// into one script, so that the page keeps shipping one file per entry of its
// asset table while the sources are split by screen.
//
// What the sources may write (anything else is refused):
// - `import { a, b } from './x.js';` or `import * as m from './x.js';`;
//   `export { a, b } from './x.js';` in the entry only;
// - top-level `export function|const|let|class` declarations.
// The modules under `dossier` are inlined, each once, before the module that
// imports it; their exports become plain declarations. Imports of any other
// module are kept once, their address made relative to the entry. Two
// top-level declarations of the same name are refused.
import fs from 'node:fs';
import path from 'node:path';

const INSTRUCTION = /^(import|export)\s+([^;]*?)\s+from\s+'([^']+)';[ \t]*\n/gms;
const DECLARATION = /^(?:export\s+)?(?:async\s+)?(?:function\*?|const|let|class)\s+([A-Za-z_$][\w$]*)/gm;

export function assemblerModule(entree, dossier) {
  const racineEntree = path.dirname(entree);
  const vus = new Set();
  const externes = [];
  const parties = [];
  const refuser = (fichier, raison) => {
    throw new Error(`assemblage de ${path.basename(entree)} : ${path.relative(racineEntree, fichier)} : ${raison}`);
  };

  function lire(fichier, estEntree) {
    if (vus.has(fichier)) return;
    vus.add(fichier);
    let texte = fs.readFileSync(fichier, 'utf8');
    texte = texte.replace(INSTRUCTION, (tout, mot, liste, source) => {
      if (!source.startsWith('.')) refuser(fichier, `module non relatif ${source}`);
      const cible = path.resolve(path.dirname(fichier), source);
      if (cible.startsWith(dossier + path.sep)) {
        lire(cible, false);
        if (mot === 'import') return '';
        if (!estEntree) refuser(fichier, 'réexportation hors de l\'entrée');
        return `export ${liste};\n`;
      }
      if (mot === 'export') refuser(fichier, 'réexportation d\'un module extérieur');
      const ligne = `import ${liste} from './${path.relative(racineEntree, cible).split(path.sep).join('/')}';\n`;
      if (!externes.includes(ligne)) externes.push(ligne);
      return '';
    });
    if (/^\s*import\b/m.test(texte) || /^\s*export\b[^;\n]*\bfrom\b/m.test(texte)) refuser(fichier, 'import non reconnu');
    if (!estEntree) {
      texte = texte.replace(/^export\s+(?=(?:async\s+)?(?:function|const|let|class)\b)/gm, '');
      if (/^export\b/m.test(texte)) refuser(fichier, 'exportation non reconnue');
    }
    parties.push(`// ---- ${path.relative(racineEntree, fichier).split(path.sep).join('/')}\n` + texte.trimEnd() + '\n');
  }

  lire(path.resolve(entree), true);
  const noms = new Set();
  for (const p of parties) {
    for (const [, nom] of p.matchAll(DECLARATION)) {
      if (noms.has(nom)) throw new Error(`assemblage de ${path.basename(entree)} : « ${nom} » déclaré deux fois`);
      noms.add(nom);
    }
  }
  return externes.join('') + '\n' + parties.join('\n');
}
