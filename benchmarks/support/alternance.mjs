// Several builds of the page measured alternately in one run: each round
// runs the benchmark's own measuring process (`<script> --mesurer <engine>`,
// which prints its figures as a JSON line last) once per build and engine,
// the builds' order reversed every other round, so that a slow spell of a
// shared machine falls on every build alike.
//   const { tours, moteurs, dists } = optionsAlternance(process.argv.slice(2), 'chromium,webkit');
//   const mesures = alterner(ici, { tours, moteurs, dists }); // mesures[engine][build] = [figures of each round]
import { execFileSync } from 'node:child_process';
import path from 'node:path';

// The value after `nom` in args, taken out of them with it; `defaut` when
// absent.
export function prendreOption(args, nom, defaut) {
  const i = args.indexOf(nom);
  return i >= 0 ? args.splice(i, 2)[1] : defaut;
}
export const prendreNombre = (args, nom, defaut) => Number(prendreOption(args, nom, defaut));

// --tours N (default 5), --moteurs a,b and the builds' page folders (dist
// when none is named).
export function optionsAlternance(args, moteursParDefaut = 'chromium') {
  const reste = [...args];
  const tours = prendreNombre(reste, '--tours', 5);
  const moteurs = prendreOption(reste, '--moteurs', moteursParDefaut).split(',');
  const dists = (reste.length ? reste : ['dist']).map((d) => path.resolve(d));
  return { tours, moteurs, dists };
}

export function alterner(script, { tours, moteurs, dists, env = {} }) {
  const mesures = moteurs.map(() => dists.map(() => []));
  for (let t = 0; t < tours; t++) {
    const ordre = dists.map((d, k) => k);
    if (t % 2) ordre.reverse();
    for (const k of ordre) {
      moteurs.forEach((moteur, e) => {
        const sortie = execFileSync(process.execPath, [script, '--mesurer', moteur],
          { env: { ...process.env, ...env, QV_DIST: dists[k] } });
        mesures[e][k].push(JSON.parse(String(sortie).trim().split('\n').at(-1)));
      });
    }
  }
  return mesures;
}

// The rounds' figures by name ({name: [value of each round]}), absent
// values left out.
export function parCle(rounds) {
  const r = {};
  for (const m of rounds) for (const [cle, v] of Object.entries(m)) if (v !== undefined && v !== null) (r[cle] ??= []).push(v);
  return r;
}

export const mediane = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
export const nomMoteur = (moteur) => (moteur === 'webkit' ? 'WebKitGTK' : 'Chromium');
