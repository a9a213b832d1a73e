// A signed-in page in the test build of the shell: the opening of the script
// it runs in the page (QUILVOR_ESSAI_SCRIPT), which stores the account's
// tokens and the quote to reopen on the first load only, the program's
// environment over a home folder of its own, and the lines the script
// writes to the console.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { CLE_JETONS } from './comptes-service.mjs';
import { attendreQue } from './coquille-processus.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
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
// in order: the texts. Only whole lines of the error output count: a long
// message arrives in several pieces, and its first ones are not its text.
const lignesEntieres = (texte) => texte.split('\n').slice(0, -1);
export const ligneEssai = (s, genre) => [...s.lignes, ...lignesEntieres(s.erreurs)]
  .map((l) => /CONSOLE LOG ESSAI (\S+)\t(.*)$/.exec(l)).filter((m) => m && m[1] === String(genre)).map((m) => m[2]);

// Script text: once the page is ready with its quote open and no box or
// window holds it (the editor is inert then), the quote written to the
// console ("ESSAI document", then "ESSAI document-fin" with its length), then
// the script text `suite` run. `choisir(item)` picks Sorties ▸ item.
export function quandDevisOuvert(suite) {
  return `const choisir = (item) => {
    document.getElementById('btnSorties').click();
    document.querySelector('#menuSorties [data-ms="' + item + '"]').click();
  };
  const minuterie = setInterval(() => {
    const ecrans = document.getElementById('quilvor-ecrans');
    if (document.documentElement.dataset.quilvor !== 'pret' || !window.QUILVOR || !QUILVOR.courant || (ecrans && !ecrans.hidden) ||
        document.querySelector('[inert]')) return;
    clearInterval(minuterie);
    // The quote in parts of 1000 characters: a line shorter than the pipe's
    // atomic write never mixes with another process's output.
    const texte = JSON.stringify(QUILVOR_APP.serializeState());
    for (let i = 0; i * 1000 < texte.length; i++) console.log('ESSAI document\\t' + texte.slice(i * 1000, (i + 1) * 1000));
    console.log('ESSAI document-fin\\t' + texte.length);
    ${suite}
  }, 200);`;
}

// The quote the script of quandDevisOuvert wrote, once written whole.
export async function devisOuvert(s) {
  await attendreQue(() => ligneEssai(s, 'document-fin')[0], 60000, 'devis ouvert dans la page', s);
  const doc = ligneEssai(s, 'document').join('');
  if (doc.length !== Number(ligneEssai(s, 'document-fin')[0])) throw new Error('devis incomplet dans la console');
  return doc;
}
