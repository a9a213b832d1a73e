// The oracles of tests/cpp/model (number display and reading, JSON writer,
// text tools) run in both builds: the native program, and the same source
// built over the WebAssembly qv_model (tests/wasm), which is what the page
// ships (the reader uses strtod there, from_chars natively). Both must answer
// every case alike; the tests then compare that answer with node.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.join(racine, process.env.QV_BUILD || 'build');

// The output of oracle `nom` ("json_oracle", "model_oracle") for `entree`,
// the same in both builds.
export function executerOracle(nom, args, entree) {
  const options = { input: entree, maxBuffer: 1 << 30 };
  const natif = execFileSync(path.join(build, 'native/tests/cpp/model', nom), args, options).toString();
  const wasm = execFileSync(process.execPath,
    ['--no-experimental-fetch', path.join(build, 'wasm/tests/wasm', nom + '.cjs'), ...args], options).toString();
  if (wasm !== natif) {
    const a = natif.split('\n');
    const b = wasm.split('\n');
    const i = a.findIndex((l, k) => l !== b[k]);
    const entrees = entree.split('\n');
    assert.equal(b[i], a[i], `${nom} ${args.join(' ')} : WebAssembly et natif diffèrent pour « ${entrees[i]} »`);
    assert.equal(b.length, a.length);
  }
  return natif;
}
