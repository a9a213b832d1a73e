// The real page served by a build of the local service, for the benchmarks
// of the page over the wire and of its start-up: a copy of the build's page
// folder whose configuration names that service, a signed-in company
// administrator with a few quotes, and browser contexts that open the page
// signed in, with the Chrome DevTools protocol's network figures.
//   const s = await servirPage({ binaire, dist });   // ... await s.arreter();
//   const { page, reseau } = await ouvrirConnecte(navigateur, s, { latence });
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { lancer } from '../service/lancer.mjs';
import { creerCompte, nouveauContexte, ecrireDevis } from '../../tests/support/comptes-service.mjs';
import { devis } from '../../tests/support/client-service.mjs';

// The page's files that a browser asks for (csp.txt and policy-base.json
// are the service's own).
export const FICHIERS_PAGE = ['index.html', 'config.js', 'boot.js', 'app.js', 'auth.js', 'erreurs.js', 'stockage.js',
  'stockage-cloud.js', 'cache-bureau.js', 'ecrans.js', 'quilvor.css', 'favicon.ico', 'app.wasm', 'app.deferred.wasm'];

export async function servirPage({ binaire, dist, devisEcrits = 5 }) {
  const copie = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-bench-page-'));
  fs.cpSync(dist, copie, { recursive: true });
  const s = await lancer({ binaire, dist: copie });
  // The configuration of the copy names this service (its digest is not in
  // the policy's need: the scripts are allowed as files of the origin).
  const port = new URL(s.url).port;
  const config = fs.readFileSync(path.join(copie, 'config.js'), 'utf8').replace(/http:\/\/127\.0\.0\.1:\d+/g, `http://127.0.0.1:${port}`);
  for (const f of ['config.js.br', 'config.js.gz']) fs.rmSync(path.join(copie, f), { force: true });
  fs.writeFileSync(path.join(copie, 'config.js'), config);
  const service = {
    url: s.url + '/', apiUrl: s.url + '/api', cognitoEndpoint: s.url + '/cognito',
    clientId: 'quilvorlocalclient00000001',
    config: JSON.parse(/window\.QUILVOR_CONFIG = ([\s\S]*);\s*$/.exec(config)[1]),
    dernierCode: async (email) => {
      const dossier = path.join(s.donnees, 'courrier');
      const messages = fs.readdirSync(dossier).filter((n) => n.endsWith('.txt')).sort()
        .map((n) => fs.readFileSync(path.join(dossier, n), 'utf8'))
        .filter((t) => t.toLowerCase().includes(email.toLowerCase()));
      return /Code : (\S+)/.exec(messages.at(-1))[1];
    },
  };
  const chef = await creerCompte(service, { email: `chef-${crypto.randomUUID().slice(0, 8)}@mesure.fr`, nom: 'Chef', societe: 'Mesure BTP' });
  for (let i = 0; i < devisEcrits; i++) {
    await ecrireDevis(service, chef.jetons, crypto.randomUUID(), devis({ numero: `D-${i + 1}`, lignes: 20 }));
  }
  return {
    ...service, chef, dist: copie,
    async arreter() {
      await s.arreter();
      fs.rmSync(copie, { recursive: true, force: true });
    },
  };
}

// A new browser context (empty cache) on the page, signed in; `reseau`
// counts what crosses the wire (encoded bytes, headers included) per
// request, from the protocol's loadingFinished events; `latence` (ms) adds
// that much to every round trip.
export async function ouvrirConnecte(navigateur, service, { latence = 0, routes = async () => {} } = {}) {
  const contexte = await nouveauContexte(navigateur, service, { jetons: service.chef.jetons, fauxApp: false });
  // The test helper answers config.js itself; here the copy's own file goes
  // over the wire like the others.
  await contexte.unroute(/\/config\.js$/);
  await routes(contexte);
  const page = await contexte.newPage();
  const cdp = await contexte.newCDPSession(page);
  const reseau = { requetes: new Map(), enCours: 0 };
  cdp.on('Network.requestWillBeSent', (e) => {
    if (!reseau.requetes.has(e.requestId)) reseau.enCours++;
    reseau.requetes.set(e.requestId, { url: e.request.url, octets: 0, statut: 0, fini: false });
  });
  cdp.on('Network.responseReceived', (e) => {
    const r = reseau.requetes.get(e.requestId);
    if (r) { r.statut = e.response.status; r.codage = e.response.headers['content-encoding'] || e.response.headers['Content-Encoding']; }
  });
  const finir = (e, octets) => {
    const r = reseau.requetes.get(e.requestId);
    if (r && !r.fini) { r.fini = true; r.octets = octets; reseau.enCours--; }
  };
  cdp.on('Network.loadingFinished', (e) => finir(e, e.encodedDataLength));
  cdp.on('Network.loadingFailed', (e) => finir(e, 0));
  await cdp.send('Network.enable');
  if (latence) {
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: latence, downloadThroughput: -1, uploadThroughput: -1 });
  }
  // The requests so far, then forgotten: bytes of page files and of the API.
  reseau.releve = () => {
    const r = { page: 0, api: 0, fichiers: {} };
    for (const q of reseau.requetes.values()) {
      const u = new URL(q.url);
      if (u.protocol === 'data:') continue;
      if (u.pathname.startsWith('/api/') || u.pathname.startsWith('/cognito')) r.api += q.octets;
      else {
        r.page += q.octets;
        r.fichiers[u.pathname] = `${q.statut} ${q.codage ?? '-'} ${q.octets}`;
      }
    }
    reseau.requetes.clear();
    return r;
  };
  reseau.calme = async () => {
    while (reseau.enCours > 0) await new Promise((r) => setTimeout(r, 10));
  };
  return { contexte, page, reseau, cdp };
}
