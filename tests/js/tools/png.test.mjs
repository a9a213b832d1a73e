// The build's PNG encoder: images of 256 colours or fewer are written with a
// palette (and a transparency chunk where some alpha is not full), others as
// RGBA; every form decodes to exactly the given pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { encoderPng } from '../../../tools/png.mjs';

// A decoder of what the encoder writes (8 bits, filter 0 on every row).
function decoder(png) {
  const blocs = {};
  for (let p = 8; p < png.length;) {
    const l = png.readUInt32BE(p);
    const type = png.toString('ascii', p + 4, p + 8);
    blocs[type] = Buffer.concat([blocs[type] ?? Buffer.alloc(0), png.subarray(p + 8, p + 8 + l)]);
    p += 12 + l;
  }
  const largeur = blocs.IHDR.readUInt32BE(0);
  const hauteur = blocs.IHDR.readUInt32BE(4);
  const type = blocs.IHDR[9];
  const brut = zlib.inflateSync(blocs.IDAT);
  const parPixel = type === 3 ? 1 : 4;
  const pixels = Buffer.alloc(largeur * hauteur * 4);
  for (let y = 0; y < hauteur; y++) {
    const ligne = y * (largeur * parPixel + 1);
    assert.equal(brut[ligne], 0, 'filtre de la ligne');
    for (let x = 0; x < largeur; x++) {
      const o = (y * largeur + x) * 4;
      if (type === 6) {
        brut.copy(pixels, o, ligne + 1 + x * 4, ligne + 1 + x * 4 + 4);
      } else {
        const i = brut[ligne + 1 + x];
        blocs.PLTE.copy(pixels, o, i * 3, i * 3 + 3);
        pixels[o + 3] = blocs.tRNS && i < blocs.tRNS.length ? blocs.tRNS[i] : 255;
      }
    }
  }
  return { largeur, hauteur, type, pixels, tRNS: !!blocs.tRNS };
}

function image(largeur, hauteur, couleur) {
  const px = new Uint8Array(largeur * hauteur * 4);
  for (let y = 0; y < hauteur; y++) {
    for (let x = 0; x < largeur; x++) px.set(couleur(x, y), (y * largeur + x) * 4);
  }
  return px;
}

test('palette ou RGBA selon le nombre de couleurs, mêmes pixels au décodage', () => {
  const cas = [
    // An antialiased mark: two colours, alpha in 200 steps.
    ['marque', 40, image(40, 30, (x, y) => (y > 25 ? [200, 16, 46, 255] : [11, 31, 58, (x * 5 + y) % 200])), 3, true],
    // Opaque, few colours: no transparency chunk.
    ['opaque', 17, image(17, 9, (x) => [x * 10, 0, 255 - x, 255]), 3, false],
    // Exactly 256 colours, then 257.
    ['256 couleurs', 16, image(16, 16, (x, y) => [x, y, 7, 255]), 3, false],
    ['257 couleurs', 257, image(257, 1, (x) => [x & 0xff, x >> 8, 0, 255]), 6, false],
  ];
  for (const [nom, largeur, px, type, transparence] of cas) {
    const hauteur = px.length / 4 / largeur;
    const d = decoder(encoderPng(largeur, hauteur, px));
    assert.equal(d.type, type, nom);
    assert.equal(d.tRNS, transparence, nom);
    assert.deepEqual([d.largeur, d.hauteur], [largeur, hauteur], nom);
    assert.ok(d.pixels.equals(Buffer.from(px)), nom);
  }
});
