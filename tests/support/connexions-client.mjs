// The tests' HTTP client (node's fetch) and the service's idle connections.
//
// The service closes a kept-alive connection idle for 5 s and says so
// (Keep-Alive: timeout=5). Node's fetch keeps an idle connection until 1 s
// before that hint, checked by a timer of about a second: on a loaded
// machine it can pick a connection the service is closing at that very
// moment, and the request fails with "other side closed" (the client does
// not resend a PUT or a POST). Here fetch drops an idle connection after
// 2 s at most, well inside the service's 5 s; connections in use and their
// reuse within those 2 s are unchanged.
//
// Node exposes no constructor for its fetch's connection pool: the pool in
// place is found under the symbol that fetch reads, once a first fetch (of
// a data: address, no network) has made it, and one of the same class with
// the shorter idle time is put in its place. Without that pool (another
// runtime), nothing is changed.
const CLE = Symbol.for('undici.globalDispatcher.1');
const INACTIVITE_MAX_MS = 2000;

let reglage = null;

export function clientHttpCourt() {
  reglage ??= (async () => {
    await (await fetch('data:,')).arrayBuffer();
    const actuel = globalThis[CLE];
    const Pool = actuel?.constructor;
    if (typeof Pool !== 'function') return;
    globalThis[CLE] = new Pool({ keepAliveTimeout: INACTIVITE_MAX_MS, keepAliveMaxTimeout: INACTIVITE_MAX_MS });
    await actuel.close?.();
  })();
  return reglage;
}
