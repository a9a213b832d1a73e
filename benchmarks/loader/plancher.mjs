// The start-up's floor: a copy of a build's page folder without its module,
// whose app.js only says the application is ready (app.wasm and
// app.deferred.wasm are answered 404), served like the page itself.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const SANS_MODULE = 'window.QUILVOR_APP_PRET = Promise.resolve();\n';

// The floor's page folder (to remove once done).
export function dossierSansModule(dist) {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-plancher-'));
  fs.cpSync(dist, d, { recursive: true });
  for (const f of fs.readdirSync(d)) if (/^app\.(js|wasm|deferred\.wasm)(\.br|\.gz)?$/.test(f)) fs.rmSync(path.join(d, f));
  fs.writeFileSync(path.join(d, 'app.js'), SANS_MODULE);
  return d;
}
