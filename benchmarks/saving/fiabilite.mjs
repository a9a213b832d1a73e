// Reliability of saving between two colleagues through the real page and
// the local service, at length (tests/support/fiabilite-enregistrement.mjs
// describes the sessions; the tests run a few of them). Run by hand after
// `bash tools/build.sh all`:
//
//   node benchmarks/saving/fiabilite.mjs [sessions=100] [graine=1]
//
// Prints the counters; "travail perdu" must be 0, else the script exits 1.
import { fiabiliteEnregistrement } from '../../tests/support/fiabilite-enregistrement.mjs';

const sessions = Number(process.argv[2] || 100);
const graine = Number(process.argv[3] || 1);
const r = await fiabiliteEnregistrement({
  sessions, graine,
  progres: (s) => process.stderr.write(`… ${s} sessions\n`),
  signaler: (texte) => console.error(texte),
});
console.log(`Fiabilité de l'enregistrement à deux (page réelle, service local), graine ${graine}`);
console.log(`sessions                 ${sessions}`);
for (const [k, v] of Object.entries(r.compteurs)) console.log(`${k.padEnd(25)}${v}`);
console.log(`erreurs de page          ${r.erreursPage.length}`);
console.log(`durée                    ${r.duree.toFixed(0)} s`);
console.log(`travail perdu            ${r.perdus}`);
for (const p of r.pertes) console.log('  ' + p);
process.exit(r.perdus === 0 ? 0 : 1);
