// Minimal PNG encoder (8 bits, RGBA or a palette) for the build's generated images.
import zlib from 'node:zlib';

const TABLE = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function bloc(type, data) {
  const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}

// pixels: Uint8Array of width*height*4 (RGBA). An image of 256 colours or
// fewer (a drawn mark, with its antialiasing) is written with a palette:
// the same pixels in about a quarter of the bytes.
export function encoderPng(largeur, hauteur, pixels) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(largeur, 0); ihdr.writeUInt32BE(hauteur, 4);
  ihdr[8] = 8; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  const px = Buffer.from(pixels.buffer, pixels.byteOffset, largeur * hauteur * 4);
  const couleurs = new Set();
  for (let i = 0; i < px.length && couleurs.size <= 256; i += 4) couleurs.add(px.readUInt32BE(i));
  const blocs = [];
  let brut;
  if (couleurs.size <= 256) {
    // In the order of their values, so that neighbouring shades get
    // neighbouring indexes.
    const palette = [...couleurs].sort((a, b) => a - b);
    const index = new Map(palette.map((c, i) => [c, i]));
    ihdr[9] = 3;
    const plte = Buffer.alloc(palette.length * 3);
    const alpha = Buffer.alloc(palette.length);
    palette.forEach((c, i) => {
      plte[i * 3] = c >>> 24;
      plte[i * 3 + 1] = (c >>> 16) & 0xff;
      plte[i * 3 + 2] = (c >>> 8) & 0xff;
      alpha[i] = c & 0xff;
    });
    blocs.push(bloc('PLTE', plte));
    if (alpha.some((a) => a !== 0xff)) blocs.push(bloc('tRNS', alpha));
    brut = Buffer.alloc((largeur + 1) * hauteur);
    for (let y = 0; y < hauteur; y++) {
      for (let x = 0; x < largeur; x++) brut[y * (largeur + 1) + 1 + x] = index.get(px.readUInt32BE((y * largeur + x) * 4));
    }
  } else {
    ihdr[9] = 6;
    brut = Buffer.alloc((largeur * 4 + 1) * hauteur);
    for (let y = 0; y < hauteur; y++) px.copy(brut, y * (largeur * 4 + 1) + 1, y * largeur * 4, (y + 1) * largeur * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    bloc('IHDR', ihdr), ...blocs, bloc('IDAT', zlib.deflateSync(brut, { level: 9 })), bloc('IEND', Buffer.alloc(0)),
  ]);
}
