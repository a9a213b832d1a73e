// The C++ writer of both builds against node: String(x) over random doubles (exponents,
// -0, subnormals) and JSON.stringify (compact and two-space) over random
// documents.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { executerOracle } from '../../support/oracles.mjs';

// Deterministic generator (xorshift) so a failure can be replayed.
function alea(graine) {
  let s = BigInt(graine) || 1n;
  return () => {
    s ^= (s << 13n) & 0xffffffffffffffffn; s ^= s >> 7n; s ^= (s << 17n) & 0xffffffffffffffffn;
    return s & 0xffffffffffffffffn;
  };
}

function bitsEnDouble(b) {
  const dv = new DataView(new ArrayBuffer(8));
  dv.setBigUint64(0, b);
  return dv.getFloat64(0);
}

test('numberToText égale String(x)', () => {
  const r = alea(12345);
  const entrees = [];
  for (let i = 0; i < 200000; i++) {
    let b = r();
    if (i % 5 === 1) b &= 0x800fffffffffffffn; // subnormals
    if (i % 5 === 2) { // decimal-looking values
      const v = Number(r() % 100000000n) / [1, 10, 100, 1000, 1e6, 1e7, 1e21, 1e-3][Number(r() % 8n)];
      const dv = new DataView(new ArrayBuffer(8)); dv.setFloat64(0, i % 2 ? -v : v); b = dv.getBigUint64(0);
    }
    if (i % 5 === 3) { // powers of two and neighbours
      const v = 2 ** (Number(r() % 2000n) - 1000) * (1 + (Number(r() % 3n) - 1) * 2 ** -52);
      const dv = new DataView(new ArrayBuffer(8)); dv.setFloat64(0, v); b = dv.getBigUint64(0);
    }
    if (Number.isFinite(bitsEnDouble(b))) entrees.push(b);
  }
  entrees.push(0x8000000000000000n, 0n, 1n, 0x7fefffffffffffffn);
  const sortie = executerOracle('json_oracle', ['nombres'],
    entrees.map((b) => b.toString(16).padStart(16, '0')).join('\n') + '\n').split('\n');
  let erreurs = 0;
  entrees.forEach((b, i) => {
    const attendu = String(bitsEnDouble(b));
    if (sortie[i] !== attendu && erreurs++ < 10) assert.equal(sortie[i], attendu, b.toString(16));
  });
  assert.equal(erreurs, 0);
});

test('stringify égale JSON.stringify', () => {
  const r = alea(987654321);
  const n = (m) => Number(r() % BigInt(m));
  const textes = ['', 'é', 'a"b', 'back\\slash', 'ligne\nnouvelle', 'tab\t', '\u0001\u001f', '\ud83d\ude00',
    '\ud800', 'x\udc00y', '€ 1 000,00', '\u2028\u2029', '<script>', '\u00a0\u202f', '1', '10', '01', '-1', '4294967295'];
  const nombre = () => [0, -0, 1.5, -2e-7, 1e21, 123.456, 5e-324, Number(r() % 100000n) / 100, bitsEnDouble(r())][n(9)];
  function valeur(prof) {
    const k = n(prof > 4 ? 5 : 7);
    if (k === 0) return null;
    if (k === 1) return n(2) === 1;
    if (k === 2) { const x = nombre(); return Number.isFinite(x) ? x : 0; }
    if (k === 3) return textes[n(textes.length)] + (n(3) ? '' : String(n(1000)));
    // Longer strings: the writer copies plain runs several bytes at a time.
    if (k === 4) return Array.from({ length: 1 + n(8) }, () => textes[n(textes.length)] + 'abcdefghij'.slice(n(10))).join('');
    if (k === 5) return Array.from({ length: n(5) }, () => valeur(prof + 1));
    const o = {};
    for (let i = n(6); i > 0; i--) o[textes[n(textes.length)] || 'k' + n(50)] = valeur(prof + 1);
    return o;
  }
  const docs = Array.from({ length: 20000 }, () => valeur(0));
  const sortie = executerOracle('json_oracle', ['json'],
    docs.map((d) => JSON.stringify(d)).join('\n') + '\n').split('\n');
  docs.forEach((d, i) => {
    const [compact, indente] = sortie[i].split('\t');
    assert.equal(compact, JSON.stringify(d));
    assert.equal(indente.replace(/\\(.)/g, (_, c) => (c === 'n' ? '\n' : c)), JSON.stringify(d, null, 2));
  });
});

test('lireNombreDecimal égale Number(texte), milieux exacts entre doubles compris', () => {
  const r = alea(2718281828);
  const n = (m) => Number(r() % BigInt(m));
  const bitsDe = (x) => { const dv = new DataView(new ArrayBuffer(8)); dv.setFloat64(0, x); return dv.getBigUint64(0); };
  // D / 10^s written in full.
  const decimal = (D, s) => {
    const t = D.toString().padStart(s + 1, '0');
    return s ? `${t.slice(0, t.length - s)}.${t.slice(t.length - s)}` : t;
  };
  const textes = [];
  for (let i = 0; i < 60000; i++) {
    const b = i % 3 === 1 ? r() & 0x000fffffffffffffn : r() & 0x7fffffffffffffffn;
    const x = bitsEnDouble(b);
    if (!Number.isFinite(x) || b === 0x7fefffffffffffffn) continue;
    switch (i % 4) {
      case 0: textes.push(String(x)); break;
      case 1: { // the tie between x and the next double, and either side of it
        const e = Number((b >> 52n) & 0x7ffn);
        const m = (b & 0x000fffffffffffffn) | (e ? 1n << 52n : 0n);
        const k = (e ? e : 1) - 1075 - 1; // midpoint = (2m+1) * 2^k
        const N = 2n * m + 1n;
        const [D, s] = k >= 0 ? [N << BigInt(k), 0] : [N * 5n ** BigInt(-k), -k];
        textes.push(decimal(D, s), decimal(D * 10n + 1n, s + 1), decimal(D * 10n - 1n, s + 1));
        break;
      }
      case 2: { // 1 to 25 digits, point anywhere, exponents near the ends of the exact powers of ten
        let t = '';
        const c = 1 + n(25);
        const p = n(c + 2);
        for (let k = 0; k < c; k++) t += (k === p ? '.' : '') + String(n(10));
        if (n(2)) t += 'e' + String([0, 5, -5, 22, -22, 23, -23, 37, 38, -300, 300, -324, 308][n(13)] + n(5) - 2);
        textes.push(n(3) ? t : '-' + t);
        break;
      }
      default: textes.push(JSON.stringify(n(100000000) / [1, 100, 1000][n(3)]));
    }
  }
  textes.push('0', '-0', '1e400', '-1e400', '1e-400', '9007199254740993', '4.9406564584124654e-324',
    '2.4703282292062327e-324', '2.4703282292062328e-324', '1.7976931348623158e308', '2.2250738585072011e-308');
  const sortie = executerOracle('json_oracle', ['lire'], textes.join('\n') + '\n').split('\n');
  let erreurs = 0;
  textes.forEach((t, i) => {
    const attendu = bitsDe(Number(t)).toString(16).padStart(16, '0');
    if (sortie[i] !== attendu && erreurs++ < 10) assert.equal(sortie[i], attendu, t);
  });
  assert.equal(erreurs, 0);
});
