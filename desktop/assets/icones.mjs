#!/usr/bin/env node
// The program's icon (the mark of the page's icon: a navy rounded square
// with a white "Q" ring) as PNG images of 16, 24, 32, 48, 64 and 256 pixels.
// usage: node desktop/assets/icones.mjs <out-dir>   → quilvor-<n>.png
import fs from 'node:fs';
import path from 'node:path';
import { encoderPng } from '../../tools/png.mjs';

function dessiner(n) {
  const px = new Uint8Array(n * n * 4);
  const c = (n - 1) / 2, r = n * 0.46, rq = n * 0.30, ep = Math.max(1.2, n * 0.09);
  const coin = n * 0.18;
  // 4×4 samples per pixel for smooth edges at the large sizes.
  for (let y = 0; y < n; y++) for (let x = 0; x < n; x++) {
    let fond = 0, blanc = 0;
    for (let sy = 0; sy < 4; sy++) for (let sx = 0; sx < 4; sx++) {
      const dx = x + (sx + 0.5) / 4 - 0.5 - c, dy = y + (sy + 0.5) / 4 - 0.5 - c;
      const ax = Math.max(0, Math.abs(dx) - (r - coin)), ay = Math.max(0, Math.abs(dy) - (r - coin));
      if (Math.hypot(ax, ay) > coin) continue;
      fond++;
      const d = Math.hypot(dx, dy);
      const anneau = Math.abs(d - rq) < ep;
      const queue = dx > 0 && dy > 0 && Math.abs(dx - dy) < ep && d > rq * 0.55 && d < r * 0.98;
      if (anneau || queue) blanc++;
    }
    if (!fond) continue;
    const t = blanc / fond;
    const mix = (a, b) => Math.round(a + (b - a) * t);
    px.set([mix(0x1f, 0xff), mix(0x38, 0xff), mix(0x64, 0xff), Math.round(255 * fond / 16)], (y * n + x) * 4);
  }
  return encoderPng(n, n, px);
}

const sortie = process.argv[2];
if (!sortie) { console.error('usage : node desktop/assets/icones.mjs <dossier>'); process.exit(2); }
fs.mkdirSync(sortie, { recursive: true });
for (const n of [16, 24, 32, 48, 64, 256]) {
  const f = path.join(sortie, `quilvor-${n}.png`);
  const png = dessiner(n);
  if (!fs.existsSync(f) || !fs.readFileSync(f).equals(png)) fs.writeFileSync(f, png);
}
