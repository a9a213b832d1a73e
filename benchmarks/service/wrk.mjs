// Throughput of the local service against nginx on the same machine, both
// measured by one load generator (Debian's wrk): nginx serving the quote's
// text as a static file (the ceiling of the PUT) and answering 304 itself to
// a GET naming its ETag (the peer of the service's 304), the service's
// conditional GET of the quote (304) and its PUT with If-Match (a 200-line
// quote). The series alternate (nginx 200, nginx 304, then for each build
// given: 304, PUT; nginx 200, ...) and each prints its minimum and median;
// the ratios are the medians over nginx's: the service's 304 over nginx's
// 304, everything else over nginx's 200. Each connection count of --connexions gets its own series
// (default 8 and 64). Beside each series: the service's CPU time per
// request (user and system, all its threads), and for PUT the share of the
// service's named threads (writer, syncs, log copies), and the length of
// its write-ahead log after the series (a log that only grows makes every
// sync write the file's own record as well).
//
// A save is answered once it is on disk, and a connection waits for its
// answer before its next request: with C connections the PUT series
// cannot pass C saves per sync of the disk. The script measures that sync
// (fdatasync of 16 KiB in the data folder's file system: 10th percentile,
// median, 90th) and prints the bound it sets beside the figures: a loose
// one, as if every sync covered C saves and none waited for a sync under
// way. What the disk really allows servers that do nothing but save
// durably is measured by plancher.mjs.
//
//   node benchmarks/service/wrk.mjs [--binaire CHEMIN[,CHEMIN...]] [--tours N] [--duree S] [--connexions 8,64]
//
// --binaire: the service builds to measure, alternated in each round
// (default: the build folder's); e.g. a floor build and this one.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { randomUUID } from 'node:crypto';
import http from 'node:http';
import { lancer, societe } from './lancer.mjs';
import { devis } from '../../tests/support/client-service.mjs';
import { arg, borneLache, demarrerNginx, wrk as lancerWrk, tempsSync, centile as centileDe, min, mediane } from './wrk-commun.mjs';

const TOURS = Number(arg('--tours', 5));
const DUREE = Number(arg('--duree', 3));
const LISTE_CONNEXIONS = arg('--connexions', '8,64').split(',').map(Number);
let CONNEXIONS = LISTE_CONNEXIONS[0];
const binaires = arg('--binaire', '').split(',').filter(Boolean);
if (!binaires.length) binaires.push(undefined);

// One wrk run at the current connection count.
const wrk = (url, script, env) => lancerWrk(url, { connexions: CONNEXIONS, duree: DUREE, script, env });

function lireSansPool(url, headers) {
  return new Promise((resoudre, rejeter) => {
    http.get(url, { headers, agent: false }, (r) => {
      let t = '';
      r.on('data', (d) => { t += d; });
      r.on('end', () => resoudre(JSON.parse(t)));
    }).on('error', rejeter);
  });
}

// CPU time of a process so far (user and system, all threads), in µs.
function tempsCpu(pid) {
  const champs = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(champs[11]) + Number(champs[12])) * 1e6 / 100;
}

// CPU time so far of the service's named threads (writer, syncs, log
// copies), in µs, by name; connection threads come and go and are the rest.
// Length of the service's write-ahead log, in MB.
function tailleJournal(dossier) {
  const f = fs.readdirSync(dossier).find((n) => n.endsWith('-wal'));
  return f ? fs.statSync(path.join(dossier, f)).size / 1e6 : 0;
}

function tempsFils(pid) {
  const parNom = {};
  for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
    let stat;
    try { stat = fs.readFileSync(`/proc/${pid}/task/${t}/stat`, 'utf8'); } catch { continue; }
    const nom = /\((.*)\)/.exec(stat)[1];
    if (!nom.startsWith('qv-')) continue;
    const champs = stat.split(') ')[1].split(' ');
    parNom[nom] = (parNom[nom] ?? 0) + (Number(champs[11]) + Number(champs[12])) * 1e6 / 100;
  }
  return parNom;
}

const services = [];
let nginx;
const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-wrk-'));
try {
  const doc = JSON.stringify(devis({ numero: 'D2025-200', lignes: 200 }));
  fs.writeFileSync(path.join(temp, 'corps.json'), doc);
  let texte;
  for (const [k, binaire] of binaires.entries()) {
    const service = await lancer({ binaire });
    services.push(service);
    service.nom = binaires.length > 1 ? `[${k + 1}] ` : '';
    service.jeton = await societe(service);
    const auth = { Authorization: 'Bearer ' + service.jeton, 'Content-Type': 'application/json' };
    const creer = async () => {
      const id = randomUUID();
      const r = await fetch(`${service.url}/api/projets/${id}`, { method: 'PUT', headers: { ...auth, 'If-None-Match': '*' }, body: doc });
      return { id, version: (await r.json()).version };
    };
    service.auth = auth;
    service.lu = await creer();
    texte ??= await (await fetch(`${service.url}/api/projets/${service.lu.id}`, { headers: auth })).text();
    service.ecrits = [];
    for (let k = 0; k < Math.max(...LISTE_CONNEXIONS); k++) service.ecrits.push(await creer());
  }
  nginx = await demarrerNginx(texte);
  const sync = tempsSync(services[0].donnees);
  const centile = (p) => centileDe(sync, p);
  console.log(`wrk, ${TOURS} tours alternés de ${DUREE} s ; devis de ${texte.length} octets`);
  binaires.forEach((b, k) => console.log(`service ${services[k].nom || ''}: ${b ?? 'build/native/service/quilvor-service'}`));
  console.log(`fdatasync de 16 Kio dans le dossier des données : ${centile(0.1).toFixed(2)} / ` +
    `${centile(0.5).toFixed(2)} / ${centile(0.9).toFixed(2)} ms (10e centile / médiane / 90e)`);
  let refus = 0;
  for (CONNEXIONS of LISTE_CONNEXIONS) {
    const series = { nginx: { rps: [], cpu: [] }, nginx304: { rps: [], cpu: [] } };
    for (const s of services) series[s.nom + '304'] = { rps: [], cpu: [] }, series[s.nom + 'PUT'] = { rps: [], cpu: [] };
    // One series of wrk runs against a service, with its CPU per request.
    const mesurer = (service, cle, url, script, env) => {
      const avant = tempsCpu(service.pid);
      const filsAvant = tempsFils(service.pid);
      const r = wrk(url, script, env);
      series[cle].rps.push(r.rps);
      const total = (tempsCpu(service.pid) - avant) / (r.rps * DUREE);
      series[cle].cpu.push(total);
      const fils = tempsFils(service.pid);
      series[cle].fils ??= {};
      let nommes = 0;
      for (const [nom, t] of Object.entries(fils)) {
        const parRequete = (t - (filsAvant[nom] ?? 0)) / (r.rps * DUREE);
        nommes += parRequete;
        (series[cle].fils[nom] ??= []).push(parRequete);
      }
      (series[cle].fils['connexions et autres'] ??= []).push(total - nommes);
      refus += r.refus;
    };
    for (let t = 0; t < TOURS; t++) {
      series.nginx.rps.push(wrk(nginx.url).rps);
      const n304 = wrk(nginx.url, 'nginx-304.lua', { QV_ETAG: nginx.etag });
      series.nginx304.rps.push(n304.rps);
      refus += n304.refus;
      for (const s of services) {
        mesurer(s, s.nom + '304', `${s.url}/api/projets/${s.lu.id}`, 'conditionnel.lua', { QV_JETON: s.jeton, QV_VERSION: s.lu.version });
        // Each round starts from the versions the quotes have now.
        const actuels = [];
        for (const e of s.ecrits.slice(0, CONNEXIONS)) {
          // A connection of its own: the pool's may have idled past the
          // service's keep-alive time during the series.
          actuels.push(`${e.id} ${(await lireSansPool(`${s.url}/api/projets/${e.id}`, s.auth)).version}`);
        }
        fs.writeFileSync(path.join(temp, 'devis.txt'), actuels.join('\n') + '\n');
        mesurer(s, s.nom + 'PUT', s.url, 'ecriture.lua', {
          QV_JETON: s.jeton, QV_DEVIS: path.join(temp, 'devis.txt'), QV_CORPS: path.join(temp, 'corps.json'),
        });
        (series[s.nom + 'PUT'].journal ??= []).push(tailleJournal(s.donnees));
      }
    }
    console.log(`\n${CONNEXIONS} connexions`);
    console.log('série'.padEnd(40) + 'min req/s'.padStart(12) + 'médiane'.padStart(12) + '  / nginx' + '  CPU µs/req');
    const plafond = mediane(series.nginx.rps);
    const plafond304 = mediane(series.nginx304.rps);
    const lignes = [['nginx, fichier statique (200)', 'nginx', plafond], ['nginx, GET conditionnel → 304', 'nginx304', plafond]];
    for (const s of services) {
      lignes.push([`${s.nom}service, GET conditionnel → 304`, s.nom + '304', plafond304],
        [`${s.nom}service, PUT avec If-Match`, s.nom + 'PUT', plafond]);
    }
    for (const [nom, cle, reference] of lignes) {
      const { rps, cpu } = series[cle];
      console.log(nom.padEnd(40) + min(rps).toFixed(0).padStart(12) + mediane(rps).toFixed(0).padStart(12) +
        (mediane(rps) / reference).toFixed(2).padStart(9) + (cpu.length ? mediane(cpu).toFixed(0) : '').padStart(12));
    }
    console.log('(304 du service rapporté au 304 de nginx ; PUT et nginx 304 rapportés au 200 de nginx)');
    for (const s of services) {
      const { fils } = series[s.nom + 'PUT'];
      console.log(`${s.nom}CPU par PUT, médianes par fil (µs) : ` +
        Object.entries(fils).map(([nom, v]) => `${nom} ${mediane(v).toFixed(0)}`).join(', '));
      const journal = series[s.nom + 'PUT'].journal;
      console.log(`${s.nom}journal d'écriture anticipée après chaque série de PUT (Mo) : ` +
        journal.map((t) => t.toFixed(0)).join(', '));
    }
    console.log(`${borneLache(CONNEXIONS, centile(0.5), plafond)} (ce que permet le disque : benchmarks/service/plancher.mjs)`);
  }
  console.log(`réponses hors 2xx/3xx côté service : ${refus}`);
  if (refus) process.exitCode = 1;
} finally {
  await nginx?.arreter();
  for (const s of services) await s.arreter();
  fs.rmSync(temp, { recursive: true, force: true });
}
