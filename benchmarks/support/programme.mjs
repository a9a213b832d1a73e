// A benchmark's program built by the build (benchmarks/CMakeLists.txt): the
// target is brought up to date in the build folder (QV_BUILD, default
// build/) and its path returned.
//   const chemin = programmeBanc('webkit-page');            // native
//   const cjs = programmeBanc('demarrage_bench', 'wasm');   // <target>.cjs for node
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export function programmeBanc(cible, construction = 'native') {
  const dossier = path.resolve(racine, process.env.QV_BUILD || 'build', construction);
  if (!fs.existsSync(dossier)) throw new Error(`construction ${dossier} absente : lancez d'abord bash tools/build.sh all`);
  execFileSync('cmake', ['--build', dossier, '--target', cible], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, NODE_PATH: '/usr/share/nodejs', EM_COMPILER_WRAPPER: 'ccache' },
  });
  return path.join(dossier, 'benchmarks', construction === 'wasm' ? `${cible}.cjs` : cible);
}
