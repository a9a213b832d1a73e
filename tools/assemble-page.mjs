#!/usr/bin/env node
// Assembles dist/ from the sources and the WebAssembly build:
//   index.html, the nine scripts, quilvor.css, favicon.ico, app.wasm and
//   app.deferred.wasm (the module's two parts),
// and writes beside them csp.txt, the page's policy header with the script
// digests, for servers that serve dist/ (the local service, tests), and
// the compressed forms of every file that a server sends (name.br, brotli
// at its best; name.gz, gzip at its best), where they are smaller: the
// service sends them as the client accepts, instead of compressing on the
// requests' path.
//
// usage: node tools/assemble-page.mjs <wasm-build-dir> [deployment.json] [out-dir]
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { promisify } from 'node:util';
import { ecrireFavicon } from './favicon.mjs';
import { assemblerModule } from './assembler-module.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmDir = path.resolve(process.argv[2] || path.join(racine, 'build/wasm'));
const profilPath = path.resolve(process.argv[3] || path.join(racine, 'deploy/local.json'));
const dist = path.resolve(process.argv[4] || process.env.QV_DIST || path.join(racine, 'dist'));

function echec(msg) {
  console.error('assemblage de la page : ' + msg);
  process.exit(1);
}

const profil = JSON.parse(fs.readFileSync(profilPath, 'utf8'));
const version = fs.readFileSync(path.join(racine, 'VERSION'), 'utf8').trim();

// The nine scripts, in the order of the asset table, with their source.
const SCRIPTS = [
  ['config.js', null],
  ['boot.js', 'src/loader/boot.js'],
  ['app.js', null],
  ['auth.js', 'src/cloud/auth.js'],
  ['erreurs.js', 'src/cloud/erreurs.js'],
  ['stockage.js', 'src/cloud/stockage.js'],
  ['stockage-cloud.js', 'src/cloud/stockage-cloud.js'],
  ['cache-bureau.js', 'src/cloud/cache-bureau.js'],
  ['ecrans.js', 'src/loader/ecrans.js'],
];

function configScript() {
  const cfg = {
    mode: 'cloud',
    apiUrl: profil.apiUrl,
    version,
    cognito: {
      userPoolId: profil.cognito.userPoolId,
      clientId: profil.cognito.clientId,
      region: profil.cognito.region,
    },
  };
  if (profil.cognito.endpoint) cfg.cognito.endpoint = profil.cognito.endpoint;
  const date = new Date().toISOString().replace('T', ' ').replace(/\..*/, ' UTC');
  return `// QUILVOR — configuration écrite à la construction le ${date}\n` +
    `window.QUILVOR_CONFIG = ${JSON.stringify(cfg, null, 2)};\n`;
}

// Base64 SHA-256 of a script, taken over its text with CR LF turned into LF.
function empreinte(octets) {
  const texte = Buffer.from(octets).toString('latin1').replace(/\r\n/g, '\n');
  return "'sha256-" + crypto.createHash('sha256').update(Buffer.from(texte, 'latin1')).digest('base64') + "'";
}

// The policy of the page, directive by directive; the servers add the
// script digests to script-src. The desktop shell serves the page itself
// on quilvor://localhost ('self') and answers its bridge on the scheme
// quilvor-ipc:; it has no asset scheme and no http bridge origin.
function politique(profil) {
  const o = profil.origines;
  const uniques = (l) => [...new Set(l.filter(Boolean))];
  return [
    ["default-src", ["'self'"]],
    ["script-src", ["'self'", "'wasm-unsafe-eval'"]],
    ["style-src", ["'self'", "'unsafe-inline'"]],
    ["img-src", ["'self'", 'data:', 'blob:']],
    ["font-src", ["'self'", 'data:']],
    ["connect-src", uniques(["'self'", 'quilvor-ipc:', o.api, o.identite, o.stockageObjets, o.webapp])],
  ];
}

fs.rmSync(dist, { recursive: true, force: true });
fs.mkdirSync(dist, { recursive: true });

const copier = (src, nom) => {
  const p = path.join(racine, src);
  if (!fs.existsSync(p)) echec(`fichier source manquant : ${src}`);
  fs.copyFileSync(p, path.join(dist, nom));
};

copier('src/page/index.html', 'index.html');
copier('src/loader/quilvor.css', 'quilvor.css');
fs.writeFileSync(path.join(dist, 'config.js'), configScript());
// The screens layer is written as one module per screen (src/loader/ecrans/)
// and shipped as the one script ecrans.js.
const ASSEMBLES = { 'ecrans.js': 'src/loader/ecrans' };
// The sources import each other by their place in the tree; the page's
// scripts lie side by side, so each import becomes the shipped script's name.
const NOM_DIST = new Map(SCRIPTS.filter(([, src]) => src).map(([nom, src]) => [path.join(racine, src), nom]));
function adressesDeLaPage(texte, src) {
  return texte.replace(/(\bfrom\s+')(\.[^']*)(')/g, (tout, avant, adresse, apres) => {
    const nom = NOM_DIST.get(path.resolve(path.dirname(path.join(racine, src)), adresse));
    if (!nom) echec(`${src} importe ${adresse}, qui n'est pas un script de la page`);
    return avant + './' + nom + apres;
  });
}
for (const [nom, src] of SCRIPTS) {
  if (!src) continue;
  let texte;
  try {
    texte = ASSEMBLES[nom] ? assemblerModule(path.join(racine, src), path.join(racine, ASSEMBLES[nom]))
      : fs.readFileSync(path.join(racine, src), 'utf8');
  } catch (e) {
    echec(e.message);
  }
  fs.writeFileSync(path.join(dist, nom), adressesDeLaPage(texte, src));
}
// The module in its two parts (tools/decouper-module.mjs).
for (const [f, src] of [['app.js', 'app.js'], ['app.wasm', 'decoupe/app.wasm'], ['app.deferred.wasm', 'decoupe/app.deferred.wasm']]) {
  const p = path.join(wasmDir, 'src/page', src);
  if (!fs.existsSync(p)) echec(`module WebAssembly absent (${p}) : lancez d'abord la construction WebAssembly`);
  fs.copyFileSync(p, path.join(dist, f));
}
ecrireFavicon(path.join(dist, 'favicon.ico'));

const digests = SCRIPTS.map(([nom]) => empreinte(fs.readFileSync(path.join(dist, nom)))).sort();
const directives = politique(profil).map(([d, s]) => (d === 'script-src' ? [d, [...s, ...digests]] : [d, s]));
fs.writeFileSync(path.join(dist, 'csp.txt'), directives.map(([d, s]) => d + ' ' + s.join(' ')).join('; ') + '\n');
fs.writeFileSync(path.join(dist, 'policy-base.json'), JSON.stringify(politique(profil)) + '\n');
const servis = fs.readdirSync(dist).filter((n) => n !== 'csp.txt' && n !== 'policy-base.json');
await Promise.all(servis.map((n) => ecrireFormesCompressees(path.join(dist, n))));
console.log(`dist/ assemblé (${servis.length} fichiers servis, et leurs formes compressées)`);

// name.br and name.gz beside a file, each only where it is smaller. The
// brotli window is the largest browsers read (16 MiB), for the module.
async function ecrireFormesCompressees(fichier) {
  const octets = fs.readFileSync(fichier);
  const brotli = promisify(zlib.brotliCompress);
  const gzip = promisify(zlib.gzip);
  const formes = [
    ['.br', await brotli(octets, { params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: octets.length,
    } })],
    ['.gz', await gzip(octets, { level: zlib.constants.Z_BEST_COMPRESSION })],
  ];
  for (const [suffixe, forme] of formes) {
    if (forme.length < octets.length) fs.writeFileSync(fichier + suffixe, forme);
  }
}
