// A small test module for the browser tests, linked by em++ from one test
// source and the WebAssembly libraries of the build folder (QV_BUILD,
// default build/), with the page's flags: exceptions, no eval, MODULARIZE
// as EssaiModule, memory growth.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const wasm = path.join(racine, process.env.QV_BUILD || 'build', 'wasm');

// Links `source` with the libraries qv_<zone> of `zones` (in link order)
// into `sortie` (a .js file, its .wasm beside it), with the page's own
// invokers of bound functions, as the page's module is linked.
export function compilerModuleEssai(source, zones, sortie) {
  const libs = zones.map((d) => path.join(wasm, 'src', d, `libqv_${d}.a`));
  execFileSync('em++', ['-std=c++20', '-O1', '-fwasm-exceptions', `-I${path.join(racine, 'src')}`, source,
    ...libs, '--bind', '-fwasm-exceptions', '-sMODULARIZE=1', '-sEXPORT_NAME=EssaiModule', '-sENVIRONMENT=web',
    '-sDYNAMIC_EXECUTION=0', '-sALLOW_MEMORY_GROWTH=1', '--js-library', path.join(racine, 'src/page/appels-cpp.js'),
    '-o', sortie],
  { env: { ...process.env, NODE_PATH: '/usr/share/nodejs' }, stdio: 'pipe' });
}
