// The service under hostile requests: bodies that grow when decoded, byte
// ranges, bytes around the JSON value, other Host names, objects with many
// keys, and clients that trickle their request.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import net from 'node:net';
import zlib from 'node:zlib';
import { randomUUID } from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { client, devis } from '../../support/client-service.mjs';

const MIO = 1024 * 1024;
let service, c, alice, port;
before(async () => {
  service = await demarrerService({ horloge: true });
  port = Number(new URL(service.url).port);
  c = client(service);
  alice = await c.societe('alice@btp-a.fr', 'BTP A');
});
after(async () => { await service?.arreter(); });

// A raw request through node's http (Host and encodings as given).
function brut(methode, chemin, { entetes = {}, corps, morceaux } = {}) {
  return new Promise((resoudre, rejeter) => {
    const req = http.request({ host: '127.0.0.1', port, method: methode, path: chemin, headers: entetes, agent: false }, (r) => {
      const parts = [];
      r.on('data', (d) => parts.push(d));
      r.on('end', () => {
        const texte = Buffer.concat(parts).toString('utf8');
        let json = null;
        try { json = JSON.parse(texte); } catch { /* not JSON */ }
        resoudre({ status: r.statusCode, entetes: r.headers, texte, json });
      });
    });
    req.on('error', rejeter);
    if (morceaux) for (const m of morceaux) req.write(m);
    else if (corps !== undefined) req.write(corps);
    req.end();
  });
}

const auth = () => ({ Authorization: 'Bearer ' + alice.IdToken });

test('un corps refusé encore en cours d\'envoi : le client finit d\'écrire et lit le 413 et son message', async () => {
  // 40 MiB announced and sent, far beyond the cap and the sockets' buffers:
  // the client is still writing when the answer leaves. A connection closed
  // with unread bytes is reset, and the client's next write fails.
  const u = new URL(service.apiUrl);
  const s = net.connect(Number(u.port), u.hostname);
  await new Promise((ok, ko) => { s.once('connect', ok); s.once('error', ko); });
  let erreur = null;
  let recu = '';
  s.on('error', (e) => { erreur = e; });
  s.on('data', (d) => { recu += d; });
  const ferme = new Promise((ok) => s.once('close', ok));
  const bloc = Buffer.alloc(MIO, 0x20);
  s.write(`PUT ${u.pathname}/projets/${randomUUID()} HTTP/1.1\r\nHost: ${u.host}\r\nAuthorization: Bearer ${alice.IdToken}\r\n`
    + `Content-Type: application/json\r\nIf-None-Match: *\r\nContent-Length: ${40 * MIO}\r\n\r\n`);
  for (let i = 0; i < 40 && !erreur && !s.destroyed; i++) {
    if (!s.write(bloc)) await Promise.race([new Promise((ok) => s.once('drain', ok)), ferme]);
  }
  s.end();
  await ferme;
  assert.equal(erreur, null, `écriture coupée : ${erreur?.code}`);
  assert.match(recu, /^HTTP\/1\.1 413 /);
  assert.equal(JSON.parse(recu.slice(recu.indexOf('\r\n\r\n') + 4)).message, 'Corps de requête trop grand (16 Mio au plus).');
});

test('un client retenu un moment après le 413 finit d\'envoyer son corps sans que la connexion soit coupée', async () => {
  // A chunked body over the cap is answered before it is all read. This
  // client then stops writing for 2.5 s, as a client starved by a loaded
  // machine does, and sends the rest: the service is still reading and
  // dropping it, so no write of the client is refused.
  const u = new URL(service.apiUrl);
  const s = net.connect(Number(u.port), u.hostname);
  await new Promise((ok, ko) => { s.once('connect', ok); s.once('error', ko); });
  let erreur = null;
  let recu = '';
  let repondu;
  const reponse = new Promise((ok) => { repondu = ok; });
  s.on('error', (e) => { erreur = e; });
  s.on('data', (d) => { recu += d; if (/\r\n\r\n[^]*\}/.test(recu)) repondu(); });
  const ferme = new Promise((ok) => s.once('close', ok));
  const morceau = Buffer.concat([Buffer.from(MIO.toString(16) + '\r\n'), Buffer.alloc(MIO, 0x20), Buffer.from('\r\n')]);
  s.write(`PUT ${u.pathname}/projets/${randomUUID()} HTTP/1.1\r\nHost: ${u.host}\r\nAuthorization: Bearer ${alice.IdToken}\r\n`
    + 'Content-Type: application/json\r\nIf-None-Match: *\r\nTransfer-Encoding: chunked\r\n\r\n');
  let fini = false;
  reponse.then(() => { fini = true; });
  for (let i = 0; i < 40 && !fini && !erreur; i++) {
    if (!s.write(morceau)) await Promise.race([new Promise((ok) => s.once('drain', ok)), reponse, ferme]);
  }
  await reponse;
  assert.match(recu, /^HTTP\/1\.1 413 /);
  await new Promise((ok) => setTimeout(ok, 2500));
  for (let i = 0; i < 4; i++) s.write(morceau);
  s.end('0\r\n\r\n');
  await ferme;
  assert.equal(erreur, null, `écriture coupée : ${erreur?.code}`);
});

test('le plafond de 16 Mio vaut pour le corps décodé : gzip, brotli et morceaux, avant le jeton', async () => {
  const gros = Buffer.alloc(20 * MIO, 0x20);
  const texte = Buffer.concat([Buffer.from('{"valeur":"'), gros, Buffer.from('"}')]);
  const cas = [
    ['gzip', zlib.gzipSync(texte), { 'Content-Encoding': 'gzip' }],
    ['deflate', zlib.deflateSync(texte), { 'Content-Encoding': 'deflate' }],
    ['brotli', zlib.brotliCompressSync(texte), { 'Content-Encoding': 'br' }],
  ];
  for (const [nom, corps, entetes] of cas) {
    for (const avecJeton of [false, true]) {
      const r = await brut('PUT', '/api/reglages/gros', {
        corps, entetes: { ...entetes, 'Content-Type': 'application/json', ...(avecJeton ? auth() : {}) },
      });
      assert.equal(r.status, 413, `${nom} ${avecJeton}`);
      assert.equal(r.json.code, 'corps_trop_grand');
    }
  }
  // Chunked, on a write route and on the identity provider.
  const morceaux = Array.from({ length: 20 }, () => Buffer.alloc(MIO, 0x20));
  for (const chemin of ['/api/reglages/gros', '/cognito']) {
    const r = await brut(chemin === '/cognito' ? 'POST' : 'PUT', chemin, {
      morceaux, entetes: { 'Transfer-Encoding': 'chunked', 'Content-Type': 'application/json', ...auth() },
    });
    assert.equal(r.status, 413, chemin);
  }
  // A request that takes no body has none read.
  const g = await brut('GET', '/api/sante', { morceaux: [Buffer.alloc(1000)], entetes: { 'Transfer-Encoding': 'chunked' } });
  assert.equal(g.status, 400);
  // A small compressed body is read as its decoded text.
  const petit = zlib.gzipSync(JSON.stringify({ valeur: { a: 1 } }));
  const ok = await brut('PUT', '/api/reglages/petit', {
    corps: petit, entetes: { 'Content-Encoding': 'gzip', 'Content-Type': 'application/json', ...auth() },
  });
  assert.equal(ok.status, 200, ok.texte);
  const lu = await c.api('GET', '/reglages', { jeton: alice.IdToken });
  assert.deepEqual(lu.corps.items.petit, { a: 1 });
  assert.equal((await brut('GET', '/api/sante')).status, 200);
});

test('Range : ignoré sur l\'API, une seule plage satisfaisable sur les fichiers de la page', async () => {
  const plages = 'bytes=' + Array.from({ length: 700 }, () => '0-99999').join(',');
  let r = await brut('GET', '/api/sante', { entetes: { Range: 'bytes=0-3' } });
  assert.equal(r.status, 200);
  assert.equal(r.json.statut, 'ok');
  r = await brut('GET', '/api/sante', { entetes: { Range: plages } });
  assert.deepEqual([r.status, r.json.statut], [200, 'ok']);
  const id = randomUUID();
  await c.api('PUT', `/projets/${id}`, { jeton: alice.IdToken, corps: devis(), entetes: { 'If-None-Match': '*' } });
  r = await brut('GET', `/api/projets/${id}`, { entetes: { ...auth(), Range: 'bytes=0-10' } });
  assert.equal(r.status, 200);
  assert.equal(r.json.data.objet, 'Villa');
  assert.equal(r.entetes['content-range'], undefined);

  const entier = await brut('GET', '/index.html');
  assert.equal(entier.status, 200);
  const taille = Buffer.byteLength(entier.texte);
  r = await brut('GET', '/index.html', { entetes: { Range: 'bytes=0-9' } });
  assert.deepEqual([r.status, r.texte, r.entetes['content-range']], [206, entier.texte.slice(0, 10), `bytes 0-9/${taille}`]);
  r = await brut('GET', '/index.html', { entetes: { Range: 'bytes=-5' } });
  assert.deepEqual([r.status, r.texte], [206, entier.texte.slice(-5)]);
  for (const plage of [plages, 'bytes=0-1,5-6', `bytes=${taille}-`]) {
    r = await brut('GET', '/index.html', { entetes: { Range: plage } });
    assert.deepEqual([r.status, r.texte.length, r.entetes['content-range']], [200, entier.texte.length, undefined], plage.slice(0, 40));
  }
  // A header that does not parse is refused before any route (416), with
  // the short error answer, never a part of the file.
  for (const plage of ['bytes=9-2', 'octets=0-1', 'bytes=a-b']) {
    r = await brut('GET', '/index.html', { entetes: { Range: plage } });
    assert.deepEqual([r.status, r.json?.code, r.entetes['content-range']], [416, 'requete_invalide', undefined], plage);
  }
});

test('ce qui est enregistré est ce qui a été lu : rien après la valeur, marque d\'ordre lue et ôtée', async () => {
  const texte = JSON.stringify(devis({ objet: 'Lu' }));
  const id = randomUUID();
  const mettre = (corps, entetes = { 'If-None-Match': '*' }) => brut('PUT', `/api/projets/${id}`, {
    corps, entetes: { ...auth(), 'Content-Type': 'application/json', ...entetes },
  });
  for (const corps of [
    Buffer.concat([Buffer.from(texte), Buffer.from([0]), Buffer.from('déchets')]),
    Buffer.concat([Buffer.from(texte), Buffer.from([0])]),
    Buffer.from(texte + ' x'),
    Buffer.from(texte + '{}'),
    Buffer.from('\uFEFF\uFEFF' + texte),
  ]) {
    const r = await mettre(corps);
    assert.equal(r.status, 400, JSON.stringify(corps.subarray(-10).toString()));
    assert.equal(r.json.code, 'json_invalide');
  }
  const r = await mettre(Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF]), Buffer.from(texte + ' \n')]));
  assert.equal(r.status, 201);
  const lu = await brut('GET', `/api/projets/${id}`, { entetes: auth() });
  assert.equal(lu.json.data.objet, 'Lu');
  assert.ok(!lu.texte.includes('\uFEFF'));
  // The stored version too.
  const versions = await c.api('GET', `/projets/${id}/versions`, { jeton: alice.IdToken });
  const v = await brut('GET', `/api/projets/${id}/versions/${versions.corps.versions[0].version}`, { entetes: auth() });
  assert.equal(v.json.data.objet, 'Lu');
});

test('seuls les noms de bouclage de son propre port sont servis', async () => {
  for (const hote of [`127.0.0.1:${port}`, `localhost:${port}`, `LOCALHOST:${port}`]) {
    assert.equal((await brut('GET', '/api/sante', { entetes: { Host: hote } })).status, 200, hote);
  }
  for (const hote of ['evil.example', `evil.example:${port}`, '127.0.0.1', `127.0.0.1:${port + 1}`, `127.0.0.1:${port}.evil`]) {
    const r = await brut('GET', '/api/sante', { entetes: { Host: hote } });
    assert.equal(r.status, 421, hote);
    assert.equal(r.json.code, 'hote_refuse');
  }
  // No Host at all (HTTP/1.0).
  const s = net.connect(port, '127.0.0.1');
  s.end('GET /api/sante HTTP/1.0\r\n\r\n');
  let recu = '';
  for await (const d of s) recu += d;
  assert.match(recu, /^HTTP\/1\.1 421/);
  // The shell's origin still gets its CORS answer on a refusal.
  const r = await brut('OPTIONS', '/api/projets', { entetes: { Host: 'evil.example', Origin: 'quilvor://localhost' } });
  assert.equal(r.entetes['access-control-allow-origin'], 'quilvor://localhost');
});

test('un objet à 200 000 clés est lu en temps linéaire, la dernière valeur d\'une clé répétée l\'emporte', async () => {
  const cles = Array.from({ length: 200000 }, (_, i) => `"k${i}":${i}`).join(',');
  const debut = Date.now();
  const r = await brut('POST', '/cognito', {
    corps: `{${cles},"ClientId":"autre","ClientId":"${service.clientId}"}`,
    entetes: { 'X-Amz-Target': 'AWSCognitoIdentityProviderService.InitiateAuth', 'Content-Type': 'application/x-amz-json-1.1' },
  });
  // Read (the last ClientId counts), then refused for its missing AuthFlow.
  assert.equal(r.json.__type, 'InvalidParameterException');
  assert.ok(Date.now() - debut < 20000);
  // A setting keeps the order of its keys and JSON.parse's last value.
  const valeur = `{"valeur":{"b":1,"a":2,${Array.from({ length: 40 }, (_, i) => `"c${i}":${i}`).join(',')},"b":3,"c5":"x"}}`;
  const p = await brut('PUT', '/api/reglages/ordre', { corps: valeur, entetes: { ...auth(), 'Content-Type': 'application/json' } });
  assert.equal(p.status, 200, p.texte);
  const lu = await brut('GET', '/api/reglages', { entetes: auth() });
  const attendu = JSON.parse(valeur).valeur;
  assert.equal(JSON.stringify(lu.json.items.ordre), JSON.stringify(attendu));
});

test('une tête de requête sans fin est coupée à 64 Kio', async () => {
  const s = net.connect(port, '127.0.0.1');
  s.on('error', () => {});
  const ferme = new Promise((r) => s.on('close', r));
  let recu = '';
  s.on('data', (d) => { recu += d; });
  s.write(`GET /api/sante HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`);
  const ligne = Buffer.from('X-Sans-Fin: ' + 'a'.repeat(100) + '\r\n');
  let envoye = 0;
  // Writes headers as fast as the socket takes them, up to 64 MiB.
  while (!s.destroyed && envoye < 64 * MIO) {
    const morceau = Buffer.concat(Array.from({ length: 1000 }, () => ligne));
    envoye += morceau.length;
    if (!s.write(morceau)) await Promise.race([new Promise((r) => s.once('drain', r)), ferme]);
    if (s.closed || s.readableEnded) break;
  }
  await Promise.race([ferme, new Promise((r) => setTimeout(r, 5000))]);
  assert.ok(envoye < 8 * MIO, `${envoye} octets envoyés avant la coupure`);
  assert.ok(!recu.startsWith('HTTP/1.1 200'));
  assert.equal((await brut('GET', '/api/sante')).status, 200);
});

test('une requête illisible ferme sa connexion : ce qui la suit n\'est pas lu comme une autre requête', async () => {
  // A head past its bound, then a well-formed request on the same
  // connection: at most the refusal of the first, never an answer to the
  // bytes that follow it.
  const s = net.connect(port, '127.0.0.1');
  s.on('error', () => {});
  const ferme = new Promise((r) => s.on('close', r));
  let recu = '';
  s.on('data', (d) => { recu += d; });
  const sante = `GET /api/sante HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`;
  s.write(`GET /api/sante HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Long: ${'a'.repeat(70 * 1024)}\r\n\r\n` + sante.repeat(3));
  await Promise.race([ferme, new Promise((r) => setTimeout(r, 5000))]);
  assert.ok(s.destroyed || s.readableEnded, 'connexion restée ouverte');
  assert.ok((recu.match(/HTTP\/1\.1 /g) ?? []).length <= 1, recu.slice(0, 200));
  assert.ok(!recu.includes('HTTP/1.1 200'));
  s.destroy();
});

test('un client qui envoie sa requête au compte-gouttes est coupé à l\'échéance, les autres sont servis', async () => {
  const lents = [];
  for (let i = 0; i < 40; i++) {
    const s = net.connect(port, '127.0.0.1');
    s.on('error', () => {});
    let t;
    if (i % 4 === 0) {
      // A save whose head is whole and plain, its body trickled.
      s.write(`PUT /api/projets/${randomUUID()} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n` +
        `Authorization: Bearer ${alice.IdToken}\r\nIf-None-Match: *\r\nContent-Length: 100000\r\n\r\n{`);
      t = setInterval(() => s.write(' '), 1000);
    } else {
      s.write(`GET /api/sante HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`);
      t = setInterval(() => s.write('X-Lent: 1\r\n'), 1000);
    }
    lents.push({ s, t, ferme: new Promise((r) => s.on('close', r)) });
  }
  // Served while they all still hold their connections: well before their
  // deadline (10 s) frees a worker, even on a loaded machine.
  const debut = Date.now();
  assert.equal((await brut('GET', '/api/sante')).status, 200);
  const servi = Date.now() - debut;
  assert.ok(servi < 5000, `servi en ${servi} ms`);
  // Each trickling client is cut at its request's deadline (10 s), though
  // it sends a byte every second: one never cut would still be open at
  // twice that.
  let minuterie;
  await Promise.race([Promise.all(lents.map((l) => l.ferme)), new Promise((r) => { minuterie = setTimeout(r, 20000); })]);
  clearTimeout(minuterie);
  const coupes = lents.filter((l) => l.s.destroyed || l.s.readableEnded).length;
  for (const l of lents) { clearInterval(l.t); l.s.destroy(); }
  assert.equal(coupes, lents.length);
});

test('une connexion ouverte d\'avance puis restée muette a tout son délai pour sa première requête', async () => {
  // As a browser does with a connection it opened ahead: idle for much of
  // the deadline, then a request that takes a while to arrive, its head in
  // pieces 2 s apart (a wait between two pieces is bounded at 5 s). The
  // whole lasts 12 s, past the 10 s that a deadline counted from the
  // connection would allow; the idle part keeps 4 s in hand, each piece 3 s,
  // and a timer of this process that fires late only moves the end further.
  const s = net.connect(port, '127.0.0.1');
  s.on('error', () => {});
  let recu = '';
  s.on('data', (d) => { recu += d; });
  const ferme = new Promise((r) => s.on('close', r));
  await new Promise((r) => s.on('connect', r));
  await new Promise((r) => setTimeout(r, 6000));
  s.write(`GET /api/sante HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`);
  for (const morceau of ['X-Lent: 1\r\n', 'X-Lent: 2\r\n', 'Connection: close\r\n\r\n']) {
    await new Promise((r) => setTimeout(r, 2000));
    if (!s.destroyed) s.write(morceau);
  }
  await ferme;
  assert.match(recu, /^HTTP\/1\.1 200/);
});
