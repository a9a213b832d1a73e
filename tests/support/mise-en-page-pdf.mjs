// Layout faults of a PDF read from its word boxes (poppler's pdftotext) and
// its drawn rules (poppler's SVG output): two words drawn over each other, a
// word cut by a cell border or sticking out of the sheet, a figure broken
// over two lines of its cell, and a heading left alone at the bottom of a
// sheet while its content starts the next one.
//
// A rule is a thin filled rectangle (Chromium draws table borders so) or a
// stroked straight segment (LibreOffice), and the left and right edges of a
// coloured cell background; only axis-aligned ones are kept.
import { execFileSync } from 'node:child_process';

const decoder = (t) => t.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&amp;/g, '&');

// Sheets of the PDF: their size in points and their lines of words, each
// word {x0, y0, x1, y1, t} in points from the top left corner.
export function motsPdf(fichier) {
  const xml = execFileSync('pdftotext', ['-bbox-layout', fichier, '-'], { encoding: 'utf8', maxBuffer: 1 << 28 });
  const feuilles = [];
  for (const p of xml.split('<page ').slice(1)) {
    const [, l, h] = /^width="([\d.]+)" height="([\d.]+)"/.exec(p);
    const lignes = [];
    for (const bloc of p.split('<block ').slice(1)) {
      for (const li of bloc.split('<line ').slice(1)) {
        const mots = [...li.matchAll(/<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)<\/word>/g)]
          .map((m) => ({ x0: +m[1], y0: +m[2], x1: +m[3], y1: +m[4], t: decoder(m[5]) }));
        if (mots.length) lignes.push({ mots, texte: mots.map((m) => m.t).join(' '), y0: Math.min(...mots.map((m) => m.y0)), y1: Math.max(...mots.map((m) => m.y1)) });
      }
    }
    feuilles.push({ largeur: +l, hauteur: +h, lignes, mots: lignes.flatMap((x) => x.mots) });
  }
  return feuilles;
}

function matrice(t) {
  const m = /matrix\(([^)]*)\)/.exec(t || '');
  if (!m) return [1, 0, 0, 1, 0, 0];
  return m[1].split(/[ ,]+/).filter(Boolean).map(Number);
}
const composer = (a, b) => [a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1], a[0] * b[2] + a[2] * b[3],
  a[1] * b[2] + a[3] * b[3], a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]];
const appliquer = (m, x, y) => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];

// Straight subpaths of a path (M, L, H, V, Z only; curves are glyphs or
// rounded shapes and are left out), as lists of points.
function sousChemins(d) {
  if (/[CcQqSsTtAa]/.test(d)) return [];
  const jetons = d.match(/[MLHVZmlhvz]|-?[\d.]+(?:e-?\d+)?/g) || [];
  const res = [];
  let cour = null, x = 0, y = 0, cmd = 'M', i = 0;
  while (i < jetons.length) {
    const j = jetons[i];
    if (/[A-Za-z]/.test(j)) {
      cmd = j; i++;
      if (cmd === 'Z' || cmd === 'z') { if (cour) cour.push(cour[0]); cour = null; }
      continue;
    }
    const rel = cmd === cmd.toLowerCase();
    const C = cmd.toUpperCase();
    if (C === 'H') { x = (rel ? x : 0) + +j; i += 1; } else if (C === 'V') { y = (rel ? y : 0) + +j; i += 1; } else {
      x = (rel ? x : 0) + +j; y = (rel ? y : 0) + +jetons[i + 1]; i += 2;
    }
    if (C === 'M') { cour = [[x, y]]; res.push(cour); cmd = rel ? 'l' : 'L'; } else if (cour) cour.push([x, y]);
  }
  return res;
}

// The rules of every sheet: {v: [{x, y0, y1}], h: [{y, x0, x1}]} in points.
export function filetsPdf(fichier) {
  const svg = execFileSync('pdftocairo', ['-svg', fichier, '-'], { encoding: 'utf8', maxBuffer: 1 << 29 });
  // pdftocairo writes every sheet into one document, one <g id="page…"> or
  // <pageSet><page> each; a single sheet has its surface only.
  const morceaux = svg.includes('<page>') ? svg.split('<page>').slice(1) : [svg];
  return morceaux.map((s) => {
    const v = [], h = [];
    const pile = [[1, 0, 0, 1, 0, 0]];
    let defs = 0;
    for (const m of s.matchAll(/<(\/?)(\w+)((?:[^>"]|"[^"]*")*?)(\/?)>/g)) {
      const [, fin, nom, attrs, auto] = m;
      if (nom === 'defs' || nom === 'clipPath' || nom === 'mask' || nom === 'pattern') { if (!auto) defs += fin ? -1 : 1; continue; }
      if (defs > 0) continue;
      if (nom === 'g') {
        if (fin) pile.pop(); else if (!auto) pile.push(composer(pile[pile.length - 1], matrice(/transform="([^"]*)"/.exec(attrs)?.[1])));
        continue;
      }
      if (nom !== 'path' || fin) continue;
      const d = /\sd="([^"]*)"/.exec(attrs)?.[1];
      if (!d) continue;
      const style = /style="([^"]*)"/.exec(attrs)?.[1] || '';
      const mat = composer(pile[pile.length - 1], matrice(/transform="([^"]*)"/.exec(attrs)?.[1]));
      const trace = /stroke:(?!none)/.test(style);
      const epaisseur = +(/stroke-width:([\d.]+)/.exec(style)?.[1] || 1) * Math.hypot(mat[0], mat[1]);
      const remplissage = /fill:(?!none)/.test(style) && !/fill:rgb\(100%,\s*100%,\s*100%\)/.test(style);
      for (const sc of sousChemins(d)) {
        const pts = sc.map(([x, y]) => appliquer(mat, x, y));
        if (trace && epaisseur < 3) {
          for (let k = 1; k < pts.length; k++) {
            const [[a, b], [c, e]] = [pts[k - 1], pts[k]];
            if (Math.abs(a - c) < 0.3 && Math.abs(b - e) > 2) v.push({ x: a, y0: Math.min(b, e), y1: Math.max(b, e) });
            else if (Math.abs(b - e) < 0.3 && Math.abs(a - c) > 2) h.push({ y: b, x0: Math.min(a, c), x1: Math.max(a, c) });
          }
        }
        if (remplissage && pts.length >= 4) {
          const xs = pts.map((p) => p[0]), ys = pts.map((p) => p[1]);
          const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
          const w = x1 - x0, hh = y1 - y0;
          if (w < 2.5 && hh > 2) v.push({ x: (x0 + x1) / 2, y0, y1 });
          else if (hh < 2.5 && w > 2) h.push({ y: (y0 + y1) / 2, x0, x1 });
          else if (w >= 2.5 && hh >= 2) { v.push({ x: x0, y0, y1, fond: true }); v.push({ x: x1, y0, y1, fond: true }); }
        }
      }
    }
    return { v, h };
  });
}

const recouvre = (a0, a1, b0, b1) => Math.min(a1, b1) - Math.max(a0, b0);

// Headings: a line of capitals (at least four letters, no amount) that is
// the last line of a sheet's body while the document goes on.
const MAJUSCULES = /^[^a-zà-ÿœ]*$/;
export function estTitre(texte) {
  const lettres = texte.replace(/[^A-Za-zÀ-ÿŒœ]/g, '');
  return lettres.length >= 4 && MAJUSCULES.test(texte) && !/\d,\d\d/.test(texte);
}

// A figure broken over two lines: a line made of figures only (digits and
// their separators, a date's slashes) that ends in a digit or a separator,
// right above a line of the same cell that starts with one. A figure cut
// there by the cell's width reads as two amounts. Prose ("escalier 2" over
// "30000 Nîmes") has letters in its first line; a unit under its quantity
// starts with a letter.
const MORCEAU_CHIFFRE = /^[-−+]?[\d\u00a0\u202f,.\/]+$/;
function chiffresCoupes(f, h, ici) {
  const defauts = [];
  for (const a of f.lignes) {
    if (!a.mots.every((m) => MORCEAU_CHIFFRE.test(m.t)) || !/[\d,.\/]$/.test(a.texte)) continue;
    const ha = a.y1 - a.y0;
    const x0 = Math.min(...a.mots.map((m) => m.x0)), x1 = Math.max(...a.mots.map((m) => m.x1));
    for (const b of f.lignes) {
      const premier = [...b.mots].sort((m, n) => m.x0 - n.x0)[0];
      if (b === a || !/^[\d,.\/]/.test(premier.t)) continue;
      const ecart = b.y0 - a.y1;
      if (ecart < -0.5 * ha || ecart > 0.5 * ha) continue;
      const bx0 = Math.min(...b.mots.map((m) => m.x0)), bx1 = Math.max(...b.mots.map((m) => m.x1));
      if (recouvre(x0, x1, bx0, bx1) <= 0) continue;
      // A rule between the two lines: they are two rows of a table.
      if (h.some((r) => r.y > a.y0 + 0.5 * ha && r.y < b.y1 - 0.5 * (b.y1 - b.y0) && recouvre(r.x0, r.x1, Math.max(x0, bx0), Math.min(x1, bx1)) > 0)) continue;
      defauts.push(`${ici} : le nombre « ${a.texte} » continue à la ligne par « ${b.texte} »`);
    }
  }
  return defauts;
}

// Every fault of the PDF, each a text naming its sheet and its words.
// `pied(feuille, ligne)` tells which lines belong to a sheet's footer (by
// default: the lines under the footer's top rule, found as the last line
// that reads "Page k / N" and what is level with it or under it).
export function defautsMiseEnPage(fichier, { nom = fichier, pied = null, titre = estTitre } = {}) {
  const feuilles = motsPdf(fichier);
  const filets = filetsPdf(fichier);
  const defauts = [];
  feuilles.forEach((f, k) => {
    const ici = `${nom} feuille ${k + 1}`;
    const { v, h } = filets[k] || { v: [], h: [] };
    const mots = f.mots;
    for (const m of mots) {
      if (m.x0 < -0.5 || m.y0 < -0.5 || m.x1 > f.largeur + 0.5 || m.y1 > f.hauteur + 0.5) defauts.push(`${ici} : « ${m.t} » dépasse le bord de la feuille`);
      // A spreadsheet shows a number too wide for its column as "###".
      if (/^#{3,}$/.test(m.t)) defauts.push(`${ici} : un nombre trop large pour sa colonne est remplacé par « ${m.t} »`);
      const hm = m.y1 - m.y0;
      const marge = Math.min(1, (m.x1 - m.x0) / 4);
      const coupe = v.find((r) => r.x > m.x0 + marge && r.x < m.x1 - marge && recouvre(r.y0, r.y1, m.y0, m.y1) > 0.5 * hm);
      if (coupe) defauts.push(`${ici} : « ${m.t} » passe sur le bord de sa case (x = ${coupe.x.toFixed(1)})`);
      const barre = h.find((r) => r.y > m.y0 + 0.3 * hm && r.y < m.y1 - 0.3 * hm && recouvre(r.x0, r.x1, m.x0, m.x1) > Math.min(2, (m.x1 - m.x0) / 2));
      if (barre) defauts.push(`${ici} : « ${m.t} » est barré par un filet (y = ${barre.y.toFixed(1)})`);
    }
    defauts.push(...chiffresCoupes(f, h, ici));
    const tries = [...mots].sort((a, b) => a.x0 - b.x0);
    for (let i = 0; i < tries.length; i++) {
      const a = tries[i];
      for (let j = i + 1; j < tries.length && tries[j].x0 < a.x1; j++) {
        const b = tries[j];
        const dx = recouvre(a.x0, a.x1, b.x0, b.x1), dy = recouvre(a.y0, a.y1, b.y0, b.y1);
        if (dx > 0.8 && dy > 0.35 * Math.min(a.y1 - a.y0, b.y1 - b.y0)) defauts.push(`${ici} : « ${a.t} » et « ${b.t} » se chevauchent`);
      }
    }
    if (k < feuilles.length - 1) {
      const corps = f.lignes.filter((l) => !(pied ? pied(f, l) : dansPied(f, l)));
      const der = corps.reduce((x, l) => (!x || l.y1 > x.y1 ? l : x), null);
      // The whole printed row at that height (a table row's cells are lines
      // of their own): a total row with its amount is no heading.
      const rangee = der && corps.filter((l) => (l.y0 + l.y1) / 2 > der.y0 && (l.y0 + l.y1) / 2 < der.y1)
        .flatMap((l) => l.mots).sort((a, b) => a.x0 - b.x0).map((m) => m.t).join(' ');
      if (der && titre(rangee)) defauts.push(`${ici} : le titre « ${rangee} » finit la feuille`);
    }
  });
  return { feuilles, defauts };
}

// The footer: from the highest line of the bottom band that holds the page
// number ("Page k / N"), the band being the lines below the last rule above it.
function dansPied(f, ligne) {
  const num = f.lignes.filter((l) => /Page \d+ \/ \d+/.test(l.texte)).pop();
  if (!num) return false;
  // Lines of the footer block: those packed under the page number's line
  // upwards without a gap larger than a line.
  const dessus = f.lignes.filter((l) => l.y1 <= num.y1).sort((a, b) => b.y0 - a.y0);
  let haut = num.y0;
  for (const l of dessus) {
    if (l.y1 < haut - 6) break;
    haut = Math.min(haut, l.y0);
  }
  return ligne.y0 >= haut - 0.5;
}
