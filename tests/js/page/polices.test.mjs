// Every character that the page can show has a glyph in an installed font
// (no empty box for "＋ Nouveau poste" or "⧉ Enregistrer dans le
// catalogue"), and the Arial that the office files ask for resolves to a
// font of the same metrics. The characters are read from the built page:
// its text files whole, and from its WebAssembly modules the strings of
// their data sections (the C++ screens' texts, the country packs), plus the
// data files that the page's generators read or the module holds compressed
// (the price base and catalogue).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
const fontconfig = (() => { try { execFileSync('fc-list', ['--version'], { stdio: 'ignore' }); return true; } catch { return false; } })();

// Characters drawn without a glyph of their own: controls, spaces that
// only set width or direction, joiners, variation selectors, the BOM.
function sansGlyphe(c) {
  return c < 0x20 || (c >= 0x7f && c < 0xa0) || c === 0xad || (c >= 0x200b && c <= 0x200f) ||
    (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) || (c >= 0xfe00 && c <= 0xfe0f) || c === 0xfeff ||
    (c >= 0xe0000 && c <= 0xe007f) || (c >= 0xd800 && c <= 0xdfff);
}

function lireUleb(o, i) {
  let v = 0, decalage = 0, b;
  do { b = o[i++]; v += (b & 0x7f) * 2 ** decalage; decalage += 7; } while (b & 0x80);
  return [v, i];
}

// The data section (id 11) of a WebAssembly module.
function sectionDonnees(o) {
  let i = 8;
  while (i < o.length) {
    const id = o[i++];
    let taille;
    [taille, i] = lireUleb(o, i);
    if (id === 11) return o.subarray(i, i + taille);
    i += taille;
  }
  return new Uint8Array(0);
}

// The texts of a data section: runs between NUL bytes that are whole valid
// UTF-8 without control characters and hold at least one letter. Two bytes
// alone between NULs are part of a number, not a one-letter text: a
// little-endian 32-bit number below 65,536 (an address in a table of
// texts, a NUL and two more after it), or the middle of a wider one
// ("de 81" between "96 aa 00 00" and "00 41 …"); so are up to four bytes
// between four NULs and two (the top of a double such as 42.0, then such an
// address: "E@" and two more bytes).
function textesDe(octets) {
  const dec = new TextDecoder('utf-8', { fatal: true });
  const textes = [];
  let debut = 0;
  for (let i = 0; i <= octets.length; i++) {
    if (i < octets.length && octets[i] !== 0) continue;
    const suiviDeDeux = i + 1 < octets.length && octets[i + 1] === 0;
    const precedeDeQuatre = debut >= 4 && octets.subarray(debut - 4, debut).every((x) => x === 0);
    const nombre = i - debut === 2 || (i - debut <= 4 && suiviDeDeux && precedeDeQuatre);
    if (i - debut >= 2 && !nombre) {
      try {
        const t = dec.decode(octets.subarray(debut, i));
        if (!/[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\ufffd]/.test(t) && /\p{L}/u.test(t)) textes.push(t);
      } catch { /* not a text */ }
    }
    debut = i + 1;
  }
  return textes;
}

function fichiers(dossier) {
  return fs.readdirSync(dossier, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? fichiers(path.join(dossier, e.name)) : [path.join(dossier, e.name)]);
}

// A script's text, followed by the characters it writes as escapes
// ("\u2026", "\u{1F4C4}").
function avecEchappements(texte) {
  let plus = '';
  for (const m of texte.matchAll(/\\u(?:\{([0-9a-fA-F]{1,6})\}|([0-9a-fA-F]{4}))/g)) {
    const c = parseInt(m[1] || m[2], 16);
    if (c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff)) plus += String.fromCodePoint(c);
  }
  return texte + plus;
}

// Where each character was seen first: character -> file.
function caracteresDeLaPage() {
  const vus = new Map();
  const noter = (texte, ou) => { for (const ch of texte) if (!vus.has(ch)) vus.set(ch, ou); };
  for (const f of fichiers(dist)) {
    const rel = path.relative(racine, f);
    if (f.endsWith('.wasm')) for (const t of textesDe(sectionDonnees(fs.readFileSync(f)))) noter(t, rel);
    else if (/\.(html|js|css|json|txt)$/.test(f)) noter(avecEchappements(fs.readFileSync(f, 'utf8')), rel);
  }
  for (const f of fichiers(path.join(racine, 'data')).filter((x) => /\.(json|js|mjs|txt)$/.test(x))) {
    noter(avecEchappements(fs.readFileSync(f, 'utf8')), path.relative(racine, f));
  }
  return vus;
}

// The code points that some installed font draws.
function couverture() {
  const plages = [];
  for (const ligne of execFileSync('fc-list', ['--format', '%{charset}\n'], { encoding: 'utf8', maxBuffer: 64 << 20 }).split('\n')) {
    for (const p of ligne.trim().split(/\s+/).filter(Boolean)) {
      const [a, b] = p.split('-').map((x) => parseInt(x, 16));
      plages.push([a, Number.isNaN(b) || b === undefined ? a : b]);
    }
  }
  // One list of disjoint ranges, the fonts' ranges overlapping.
  plages.sort((x, y) => x[0] - y[0]);
  const fusion = [];
  for (const [a, b] of plages) {
    const d = fusion[fusion.length - 1];
    if (d && a <= d[1] + 1) d[1] = Math.max(d[1], b);
    else fusion.push([a, b]);
  }
  plages.splice(0, plages.length, ...fusion);
  return (c) => {
    let bas = 0, haut = plages.length - 1;
    while (bas <= haut) {
      const m = (bas + haut) >> 1;
      if (c < plages[m][0]) haut = m - 1;
      else if (c > plages[m][1]) bas = m + 1;
      else return true;
    }
    return false;
  };
}

test('chaque caractère de la page a un glyphe dans une police installée', { skip: !fontconfig || !fs.existsSync(path.join(dist, 'index.html')) }, () => {
  const vus = caracteresDeLaPage();
  // The page's own buttons: if these were not read, nothing was.
  for (const ch of ['\uff0b', '\u29c9', 'é', '€']) assert.ok(vus.has(ch), `caractère U+${ch.codePointAt(0).toString(16).toUpperCase()} non trouvé dans la page`);
  const dessine = couverture();
  const manquants = [...vus].filter(([ch]) => !sansGlyphe(ch.codePointAt(0)) && !dessine(ch.codePointAt(0)))
    .map(([ch, ou]) => `U+${ch.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')} « ${ch} » (${ou})`);
  assert.deepEqual(manquants, [], 'sans glyphe dans aucune police installée');
});

test('Arial des fichiers bureautiques : une police aux mêmes métriques (Liberation Sans), en romain et en gras', { skip: !fontconfig }, () => {
  for (const [demande, style] of [['Arial', 'Regular'], ['Arial:bold', 'Bold']]) {
    const r = execFileSync('fc-match', ['--format', '%{family[0]}|%{style[0]}', demande], { encoding: 'utf8' });
    assert.equal(r, `Liberation Sans|${style}`, demande);
  }
});
