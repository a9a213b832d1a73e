// Acknowledged writes after kill -9: writers save quotes (PUT with
// If-Match) as fast as they can, the service is killed at a random moment,
// restarted on the same data, and every quote must hold at least the last
// save that was acknowledged (a save under way when the service died may
// or may not be there). Prints the acknowledged saves lost (must be 0).
//
//   node benchmarks/service/durabilite.mjs [--tours 200] [--binaire CHEMIN]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { randomUUID } from 'node:crypto';
import { connecter, lancer, societe } from './lancer.mjs';

const arg = (nom, defaut) => {
  const i = process.argv.indexOf(nom);
  return i > 0 ? process.argv[i + 1] : defaut;
};
const TOURS = Number(arg('--tours', 200));
const binaire = arg('--binaire', undefined);
const ECRIVAINS = 4;

const dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-durabilite-'));
let service = await lancer({ binaire, dossier });
let jeton = await societe(service);
const entetes = () => ({ Authorization: 'Bearer ' + jeton, 'Content-Type': 'application/json' });
const remplissage = 'x'.repeat(4000);

const devis = [];
for (let k = 0; k < ECRIVAINS; k++) {
  const id = randomUUID();
  const r = await fetch(`${service.url}/api/projets/${id}`, {
    method: 'PUT', headers: { ...entetes(), 'If-None-Match': '*' }, body: JSON.stringify({ n: 0, remplissage }),
  });
  devis.push({ id, version: (await r.json()).version, acquis: 0 });
}

let perdus = 0, acquis = 0, tues = 0;
for (let t = 0; t < TOURS; t++) {
  let actif = true;
  const ecrire = async (d) => {
    while (actif) {
      const n = d.acquis + 1;
      try {
        const r = await fetch(`${service.url}/api/projets/${d.id}`, {
          method: 'PUT', headers: { ...entetes(), 'If-Match': `"${d.version}"` }, body: JSON.stringify({ n, remplissage }),
        });
        if (r.status !== 200) throw new Error(`statut ${r.status}`);
        const corps = await r.json();
        d.version = corps.version;
        d.acquis = n;
        acquis++;
      } catch {
        return;  // the service died under this request
      }
    }
  };
  const ecrivains = devis.map(ecrire);
  await new Promise((r) => setTimeout(r, 20 + Math.random() * 150));
  await service.tuer();
  tues++;
  actif = false;
  await Promise.all(ecrivains);
  service = await lancer({ binaire, dossier });
  // The tokens name the service's address, whose port changes.
  jeton = await connecter(service.url, 'bench@exemple.fr');
  for (const d of devis) {
    const r = await fetch(`${service.url}/api/projets/${d.id}`, { headers: entetes() });
    const corps = await r.json();
    if (!(corps.data?.n >= d.acquis)) { perdus++; if (process.env.QV_DEBUG) console.log(r.status, JSON.stringify(corps).slice(0, 200), d.acquis); }
    d.version = corps.version;
    d.acquis = corps.data?.n ?? d.acquis;
  }
}
await service.arreter();
fs.rmSync(dossier, { recursive: true, force: true });
console.log(`${tues} arrêts kill -9, ${acquis} enregistrements acquittés, ${perdus} perdu(s)` + (binaire ? ` ; service : ${binaire}` : ''));
if (perdus) process.exitCode = 1;
