// Reliability of the offline desktop cache against the real local service.
// Each run saves one quote several times in a row, as the editor does (each
// save based on the version the previous one returned), while the service is
// killed (SIGKILL) at a moment drawn from the seed; then the service starts
// again on the same data and the cache synchronises. A save is lost when the
// last document the user saved is neither the service's quote nor an
// offline copy of it; a conflict copy is counted for every new quote the run
// made, a duplicate for every copy whose document the service already held.
//
//   const f = await fiabiliteCache({ passages: 200, enregistrements: 8, graine: 1 });
//   f.perdus must be 0.
//
// Run briefly by tests/js/cloud/fiabilite-cache.test.mjs, at length by
// benchmarks/cache/fiabilite.mjs. Needs the built service (QV_BUILD).
import { spawn } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { demarrerService, BINAIRE_SERVICE } from './service-local.mjs';
import { compte } from './cloud-service.mjs';
import { creerHasard } from './hasard.mjs';
import { creerStockageCloud } from '../../src/cloud/stockage-cloud.js';
import { creerCacheBureau } from '../../src/cloud/cache-bureau.js';

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The cache's file operations over a folder, each file written whole
// (temporary file, then rename), as the shell does.
function fsDisque(racine) {
  const plein = (c) => path.join(racine, c);
  return {
    async lire(c) { try { return await fsp.readFile(plein(c), 'utf8'); } catch { return null; } },
    async ecrire(c, t) {
      const p = plein(c);
      await fsp.mkdir(path.dirname(p), { recursive: true });
      const tmp = `${p}.${process.pid}.${randomUUID()}.tmp`;
      await fsp.writeFile(tmp, t);
      await fsp.rename(tmp, p);
    },
    async supprimer(c) { try { await fsp.unlink(plein(c)); } catch { /* gone */ } },
    async lister(d) {
      try { return (await fsp.readdir(plein(d), { withFileTypes: true })).filter((e) => e.isFile()).map((e) => e.name); } catch { return []; }
    },
    async existe(c) { try { await fsp.access(plein(c)); return true; } catch { return false; } },
  };
}

async function relancer(service) {
  for (let essai = 0; ; essai++) {
    const p = spawn(BINAIRE_SERVICE, ['--port', String(service.port), '--dist', '/nonexistent', '--donnees', service.dossierDonnees],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    let sortie = '';
    const ok = await new Promise((resolve) => {
      const m = setTimeout(() => resolve(false), 10000);
      p.on('exit', () => { clearTimeout(m); resolve(false); });
      p.stdout.on('data', (d) => {
        sortie += d;
        if (sortie.includes(`127.0.0.1:${service.port}/`)) { clearTimeout(m); resolve(true); }
      });
    });
    if (ok) {
      p.removeAllListeners('exit');
      p.stdout.resume();
      return p;
    }
    if (essai > 20) throw new Error('le service ne redémarre pas');
    await pause(100);
  }
}

async function tuer(p) {
  if (p.exitCode !== null || p.signalCode !== null) return;
  const fin = new Promise((r) => p.once('exit', r));
  p.kill('SIGKILL');
  await fin;
}

const canon = (v) => JSON.stringify(v);

// Runs `passages` runs of `enregistrements` saves each; `progres(n)` is told
// every 20 runs. Returns the figures.
export async function fiabiliteCache({ passages = 200, enregistrements = 8, graine = 1, progres = () => {} } = {}) {
  const hasard = creerHasard(graine);
  const service = await demarrerService({});
  const dossier = await fsp.mkdtemp(path.join(os.tmpdir(), 'quilvor-fiabilite-'));
  const { auth } = await compte(service, { email: 'fiabilite@bati.fr', nom: 'Chef Fiable', societe: 'Bâti Fiable' });
  const cloud = creerStockageCloud({ config: service.config, auth, notifier: () => {}, fenetre: null });
  const notes = [];
  const cache = creerCacheBureau({ cloud, fs: fsDisque(dossier), auth, fenetre: null, notifier: (m, t) => notes.push([t, m]) });
  await cache.session();
  let proc = service.processus;
  const f = { runs: 0, enregistrements: 0, horsLigne: 0, echecs: 0, perdus: 0, copies: 0, doublons: 0, restes: 0 };
  const t0 = Date.now();
  for (let run = 0; run < passages; run++) {
    const id = randomUUID();
    const prefixe = `essai ${run} `;
    let base = null;
    let dernier = null;
    const moment = hasard() * enregistrements * 12;
    const mort = pause(moment).then(() => tuer(proc));
    for (let k = 0; k < enregistrements; k++) {
      const doc = { objet: prefixe + 'enregistrement ' + k, devisNumero: '2026-' + run, clientNom: 'Client', sections: [] };
      try {
        const r = await cache.projets.ecrire(id, doc, base);
        base = r.version;
        dernier = doc;
        f.enregistrements++;
        if (r.horsLigne) f.horsLigne++;
      } catch {
        f.echecs++; // reported to the user: not counted as saved
      }
      await pause(hasard() * 12);
    }
    await mort;
    proc = await relancer(service);
    for (let i = 0; i < 5 && (cache.etat.attente > 0 || !cache.etat.enLigne); i++) await cache.synchroniser();
    f.restes += cache.etat.attente;

    // What the service holds for this run.
    const liste = (await cloud.requete('GET', '/projets')).corps.items.filter((e) => String(e.objet || '').startsWith(prefixe));
    const docs = new Map();
    for (const e of liste) docs.set(e.id, (await cloud.requete('GET', '/projets/' + e.id)).corps.data);
    const principalDoc = docs.get(id);
    const copies = [...docs.entries()].filter(([k]) => k !== id);
    f.copies += copies.length;
    if (dernier) {
      const garde = (principalDoc && canon(principalDoc) === canon(dernier)) ||
        copies.some(([, d]) => d.objet.startsWith(dernier.objet + ' (copie hors ligne de '));
      if (!garde) f.perdus++;
    }
    // A copy is a duplicate when its document (title and number aside) is
    // the service's quote or another copy of the run.
    const cle = (d, objet) => canon({ ...d, devisNumero: null, objet });
    const vus = new Set(principalDoc ? [cle(principalDoc, principalDoc.objet)] : []);
    for (const [, d] of copies) {
      const k = cle(d, d.objet.replace(/ \(copie hors ligne de .*\)$/, ''));
      if (vus.has(k)) f.doublons++;
      vus.add(k);
    }
    f.runs++;
    if ((run + 1) % 20 === 0) progres(run + 1);
  }
  const duree = (Date.now() - t0) / 1000;
  await tuer(proc);
  await service.arreter();
  await pause(300); // the settings copy written 100 ms after the last change
  await fsp.rm(dossier, { recursive: true, force: true });
  return { ...f, duree };
}
