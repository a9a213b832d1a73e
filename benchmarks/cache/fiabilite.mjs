// Reliability of the offline desktop cache against the real local service,
// at length (tests/support/fiabilite-cache.mjs; the tests run a few runs of
// it): the service killed at a random moment while a quote is saved,
// restarted, the cache synchronised; no save may be lost. Prints the
// figures; exits 1 when work was lost.
//
//   node benchmarks/cache/fiabilite.mjs [--runs N] [--saves K] [--graine G]
//
// Needs the built service (QV_BUILD, default build).
import { fiabiliteCache } from '../../tests/support/fiabilite-cache.mjs';

const arg = (nom, defaut) => {
  const i = process.argv.indexOf(nom);
  return i > 0 ? Number(process.argv[i + 1]) : defaut;
};
const enregistrements = arg('--saves', 8);
const graine = arg('--graine', 1);

try {
  const f = await fiabiliteCache({
    passages: arg('--runs', 200), enregistrements, graine,
    progres: (n) => process.stderr.write(`${n} passages…\n`),
  });
  console.log(`passages                         ${f.runs} (${enregistrements} enregistrements chacun, service tué au hasard, graine ${graine})`);
  console.log(`enregistrements réussis          ${f.enregistrements} (dont ${f.horsLigne} hors ligne), ${f.echecs} signalés en échec`);
  console.log(`enregistrements perdus           ${f.perdus} (objectif 0)`);
  console.log(`copies de conflit                ${f.copies}`);
  console.log(`doublons                         ${f.doublons}`);
  console.log(`entrées restées en attente       ${f.restes}`);
  console.log(`durée                            ${f.duree.toFixed(1)} s`);
  process.exit(f.perdus === 0 ? 0 : 1);
} catch (e) {
  console.error(e);
  process.exit(1);
}
