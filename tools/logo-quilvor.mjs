#!/usr/bin/env node
// The product's mark: the wordmark "QUILVOR" in navy on a transparent
// background with a red rule, 620 × 180 RGBA, written as a data address
// (data:image/png;base64,...) for the application to embed.
//   node tools/logo-quilvor.mjs <output.txt> [output.png]
import fs from 'node:fs';
import { encoderPng } from './png.mjs';

const [sortie, png] = process.argv.slice(2);
if (!sortie) {
  console.error('usage: node tools/logo-quilvor.mjs <sortie.txt> [sortie.png]');
  process.exit(2);
}
const L = 620, H = 180;
const NAVY = [0x1f, 0x38, 0x64], ROUGE = [0xc0, 0x27, 0x2d];

// Each letter is a list of strokes in a 60 × 100 box: segments [x1,y1,x2,y2]
// and arcs {cx, cy, rx, ry, a0, a1} (degrees, 0 at the right, clockwise).
const lettres = {
  Q: [{ cx: 30, cy: 50, rx: 27, ry: 46, a0: 0, a1: 360 }, [36, 70, 60, 100]],
  U: [[4, 0, 4, 62], [56, 0, 56, 62], { cx: 30, cy: 62, rx: 26, ry: 34, a0: 0, a1: 180 }],
  I: [[30, 0, 30, 96]],
  L: [[6, 0, 6, 96], [6, 96, 56, 96]],
  V: [[2, 0, 30, 96], [58, 0, 30, 96]],
  O: [{ cx: 30, cy: 50, rx: 27, ry: 46, a0: 0, a1: 360 }],
  R: [[6, 0, 6, 96], [6, 2, 30, 2], [6, 50, 30, 50], { cx: 30, cy: 26, rx: 24, ry: 24, a0: -90, a1: 90 }, [28, 50, 58, 96]],
};
const mot = 'QUILVOR';
const echelle = 1.05, epaisseur = 11, pas = 78, x0 = 36, y0 = 18;

// Strokes in pixels, each a polyline of short segments.
const segments = [];
[...mot].forEach((c, k) => {
  const ox = x0 + k * pas;
  for (const t of lettres[c]) {
    if (Array.isArray(t)) {
      segments.push([ox + t[0] * echelle, y0 + t[1] * echelle, ox + t[2] * echelle, y0 + t[3] * echelle]);
    } else {
      const n = 48;
      let prec = null;
      for (let i = 0; i <= n; i++) {
        const a = ((t.a0 + (t.a1 - t.a0) * i / n) * Math.PI) / 180;
        const p = [ox + (t.cx + t.rx * Math.cos(a)) * echelle, y0 + (t.cy + t.ry * Math.sin(a)) * echelle];
        if (prec) segments.push([...prec, ...p]);
        prec = p;
      }
    }
  }
});

function distance(px, py, [x1, y1, x2, y2]) {
  const dx = x2 - x1, dy = y2 - y1;
  const l2 = dx * dx + dy * dy;
  const t = l2 ? Math.max(0, Math.min(1, ((px - x1) * dx + (py - y1) * dy) / l2)) : 0;
  return Math.hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

const px = new Uint8Array(L * H * 4);
for (let y = 0; y < H; y++) {
  for (let x = 0; x < L; x++) {
    const i = (y * L + x) * 4;
    let d = Infinity;
    for (const s of segments) {
      if (Math.min(s[0], s[2]) - epaisseur > x || Math.max(s[0], s[2]) + epaisseur < x) continue;
      d = Math.min(d, distance(x + 0.5, y + 0.5, s));
    }
    const couverture = Math.max(0, Math.min(1, epaisseur / 2 + 0.5 - d));
    if (couverture > 0) {
      px.set([...NAVY, Math.round(couverture * 255)], i);
    } else if (y >= 150 && y < 160 && x >= x0 && x <= x0 + 6 * pas + 62) {
      px.set([...ROUGE, 255], i);
    }
  }
}
const image = encoderPng(L, H, px);
if (png) fs.writeFileSync(png, image);
const texte = 'data:image/png;base64,' + image.toString('base64');
const ancien = fs.existsSync(sortie) ? fs.readFileSync(sortie, 'utf8') : null;
if (ancien !== texte) fs.writeFileSync(sortie, texte);
