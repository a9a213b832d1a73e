// The start-up's floor: a copy of a build's page folder without its module,
// whose app.js only says the application is ready (app.wasm and
// app.deferred.wasm are answered 404), served like the page itself.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { servirPage } from '../support/page-service.mjs';

const SANS_MODULE = 'window.QUILVOR_APP_PRET = Promise.resolve();\n';

// The floor's page folder (to remove once done).
export function dossierSansModule(dist) {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-plancher-'));
  fs.cpSync(dist, d, { recursive: true });
  for (const f of fs.readdirSync(d)) if (/^app\.(js|wasm|deferred\.wasm)(\.br|\.gz)?$/.test(f)) fs.rmSync(path.join(d, f));
  fs.writeFileSync(path.join(d, 'app.js'), SANS_MODULE);
  return d;
}

// Each build's page and its floor, each served by a service of its own
// (`binaires[k]` for `dists[k]`); `arreter()` stops them all and removes
// the floors' folders.
export async function servirPagesEtPlanchers(dists, binaires) {
  const services = [];
  const planchers = [];
  const dossiers = dists.map(dossierSansModule);
  const arreter = async () => {
    for (const s of [...services, ...planchers]) await s.arreter();
    for (const d of dossiers) fs.rmSync(d, { recursive: true, force: true });
  };
  try {
    for (const [k, d] of dists.entries()) {
      services.push(await servirPage({ binaire: binaires[k], dist: d }));
      planchers.push(await servirPage({ binaire: binaires[k], dist: dossiers[k] }));
    }
  } catch (e) {
    await arreter();
    throw e;
  }
  return { services, planchers, arreter };
}
