// A signed-in page in the test build of the shell: the opening of the script
// it runs in the page (QUILVOR_ESSAI_SCRIPT), which stores the account's
// tokens and the quote to reopen on the first load only, the program's
// environment over a home folder of its own, and the lines the script
// writes to the console.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { CLE_JETONS } from '../../browser/loader/outils.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
// The service origin the page was built with, which the test build sends
// to the test's local service.
const ORIGINE_CONSTRUITE = JSON.parse(fs.readFileSync(path.join(racine, 'deploy/local.json'), 'utf8')).origines.api;

// Script text: on the page's first load, the account's tokens stored and,
// given `id`, the quote the loader reopens.
export function ouvertureSession(jetons, id) {
  return `if (!sessionStorage.getItem('__essai')) {
    sessionStorage.setItem('__essai', '1');
    localStorage.setItem(${JSON.stringify(CLE_JETONS)}, ${JSON.stringify(JSON.stringify(jetons))});
    ${id ? `sessionStorage.setItem('quilvor_rouvrir_projet', ${JSON.stringify(id)});` : ''}
  }`;
}

// The program's environment: home and XDG folders under `m` (data, config
// and cache made here), the page's script `script`, the service at `service`.
export function environnementEssai(m, script, service) {
  for (const d of ['data', 'config', 'cache']) fs.mkdirSync(path.join(m, d), { recursive: true });
  return {
    ...process.env, HOME: m, XDG_DATA_HOME: `${m}/data`, XDG_CONFIG_HOME: `${m}/config`, XDG_CACHE_HOME: `${m}/cache`,
    QUILVOR_ESSAI_SCRIPT: script,
    QUILVOR_ESSAI_SERVICE: `${ORIGINE_CONSTRUITE} ${service.url.replace(/\/$/, '')}`,
  };
}

// What the page's script wrote as console.log('ESSAI <genre>\t<texte>'),
// in order: the texts.
export const ligneEssai = (s, genre) => [...s.lignes, ...s.erreurs.split('\n')]
  .map((l) => /CONSOLE LOG ESSAI (\S+)\t(.*)$/.exec(l)).filter((m) => m && m[1] === String(genre)).map((m) => m[2]);
