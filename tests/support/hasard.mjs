// A seeded generator of numbers in [0, 1) (xorshift32): the same seed
// replays the same run of choices, so that a failing fault-injection run can
// be replayed.
export function creerHasard(graine = 1) {
  let x = (Number(graine) >>> 0) || 1;
  return () => {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    return x / 4294967296;
  };
}
