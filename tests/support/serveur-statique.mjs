// Serves dist/ on loopback the way the product does: the policy header of
// dist/csp.txt on .html answers, application/wasm for the module, and the
// page for any address that names no file.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const DIST = path.resolve(process.env.QV_DIST || path.join(racine, 'dist'));

export const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.ico': 'image/vnd.microsoft.icon', '.wasm': 'application/wasm',
};

// Listens on a free loopback port: the server's address and its closing.
export function ecouter(serveur) {
  return new Promise((resolve) => {
    serveur.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${serveur.address().port}/`, fermer: () => new Promise((r) => serveur.close(r)) });
    });
  });
}

// Answers with that file and the type of its extension, 404 when there is
// no such file (or no file named).
export function envoyerFichier(res, fichier) {
  if (!fichier || !fs.existsSync(fichier)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { 'Content-Type': TYPES[path.extname(fichier)] || 'application/octet-stream' });
  res.end(fs.readFileSync(fichier));
}

export function demarrerServeurStatique() {
  const csp = fs.readFileSync(path.join(DIST, 'csp.txt'), 'utf8').trim();
  const serveur = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (p.endsWith('/')) p += 'index.html';
    let fichier = path.join(DIST, path.normalize(p));
    if (!fichier.startsWith(DIST + path.sep) || !fs.existsSync(fichier) || fs.statSync(fichier).isDirectory()) {
      fichier = path.join(DIST, 'index.html');
    }
    const ext = path.extname(fichier);
    const entetes = { 'Content-Type': TYPES[ext] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    if (ext === '.html') entetes['Content-Security-Policy'] = csp;
    res.writeHead(200, entetes);
    res.end(fs.readFileSync(fichier));
  });
  return ecouter(serveur);
}
