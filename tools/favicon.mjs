// The page icon: a navy rounded square with a white "Q" ring, at 32, 16 and
// 48 pixels, stored as PNG images inside one .ico file.
import fs from 'node:fs';
import { encoderPng } from './png.mjs';

function dessiner(n) {
  const px = new Uint8Array(n * n * 4);
  const c = (n - 1) / 2, r = n * 0.46, rq = n * 0.30, ep = Math.max(1.2, n * 0.09);
  for (let y = 0; y < n; y++) for (let x = 0; x < n; x++) {
    const i = (y * n + x) * 4;
    const dx = x - c, dy = y - c;
    // rounded square
    const coin = n * 0.18, ax = Math.max(0, Math.abs(dx) - (r - coin)), ay = Math.max(0, Math.abs(dy) - (r - coin));
    if (Math.hypot(ax, ay) > coin) continue;
    let [R, G, B] = [0x1f, 0x38, 0x64];
    const d = Math.hypot(dx, dy);
    const anneau = Math.abs(d - rq) < ep;
    const queue = dx > 0 && dy > 0 && Math.abs(dx - dy) < ep && d > rq * 0.55 && d < r * 0.98;
    if (anneau || queue) [R, G, B] = [0xff, 0xff, 0xff];
    px.set([R, G, B, 255], i);
  }
  return encoderPng(n, n, px);
}

export function ecrireFavicon(chemin) {
  const tailles = [32, 16, 48];
  const images = tailles.map(dessiner);
  const entete = Buffer.alloc(6 + 16 * tailles.length);
  entete.writeUInt16LE(0, 0); entete.writeUInt16LE(1, 2); entete.writeUInt16LE(tailles.length, 4);
  let decalage = entete.length;
  tailles.forEach((t, k) => {
    const o = 6 + 16 * k;
    entete[o] = t; entete[o + 1] = t; entete[o + 2] = 0; entete[o + 3] = 0;
    entete.writeUInt16LE(1, o + 4); entete.writeUInt16LE(32, o + 6);
    entete.writeUInt32LE(images[k].length, o + 8); entete.writeUInt32LE(decalage, o + 12);
    decalage += images[k].length;
  });
  fs.writeFileSync(chemin, Buffer.concat([entete, ...images]));
}
