// The data that only a split module's second part reads, moved out of its
// first part (tools/decouper-module.mjs): wasm-split keeps every data
// segment in the first part, which the page fetches and instantiates before
// the quote list.
import fs from 'node:fs';

function echec(msg) {
  throw new Error(msg);
}

// Moves each block of bytes `blocs` out of the first part's active data
// segments (where the linker put it, found by its bytes: it must occur
// there once) into the second part, as an active segment at the same
// address: the second part's instantiation writes it into the memory it
// shares with the first, before any of its code runs. Until then those
// bytes read as zeros (the data's readers all lie in the second part).
// Both files are rewritten; answers the number of bytes moved.
export function deplacerDonnees(fichierPrimaire, fichierSecondaire, blocs) {
  if (!blocs.length) return 0;
  const prim = fs.readFileSync(fichierPrimaire);
  const sec = fs.readFileSync(fichierSecondaire);
  const segments = lireDonnees(prim);
  const actifs = segments.filter((s) => s.actif);
  if (!actifs.length) echec('première partie sans segment de données actif');
  // The static memory as the first part's segments write it.
  const bas = Math.min(...actifs.map((s) => s.adresse));
  const haut = Math.max(...actifs.map((s) => s.adresse + s.octets.length));
  const image = Buffer.alloc(haut - bas);
  for (const s of actifs) s.octets.copy(image, s.adresse - bas);
  const deplaces = [];
  for (const bloc of blocs) {
    if (bloc.length < 64) echec(`bloc de données trop court pour être trouvé sûrement (${bloc.length} octets)`);
    const i = image.indexOf(bloc);
    if (i < 0) echec(`données absentes de la première partie (${bloc.length} octets)`);
    if (image.indexOf(bloc, i + 1) >= 0) echec(`données présentes deux fois dans la première partie (${bloc.length} octets)`);
    deplaces.push({ adresse: bas + i, octets: bloc });
  }
  // Each segment keeps, in its place, what lies before a block it holds;
  // what lies after comes as a new segment at the end (the segments'
  // numbers, which memory.init and data.drop name, stay the same).
  let restes = segments;
  for (const d of deplaces) {
    const debut = d.adresse;
    const fin = d.adresse + d.octets.length;
    const suite = [];
    for (const s of restes) {
      const sFin = s.actif ? s.adresse + s.octets.length : 0;
      if (!s.actif || sFin <= debut || s.adresse >= fin) { suite.push(s); continue; }
      const avant = s.octets.subarray(0, Math.max(0, debut - s.adresse));
      suite.push({ ...s, octets: avant });
      if (sFin > fin) suite.push({ ...s, adresse: fin, octets: s.octets.subarray(fin - s.adresse), nouveau: true });
    }
    // The new pieces last, in their order.
    restes = [...suite.filter((s) => !s.nouveau), ...suite.filter((s) => s.nouveau)];
  }
  for (const s of restes) delete s.nouveau;
  const memoire = actifs[0].memoire;
  fs.writeFileSync(fichierPrimaire, remplacerDonnees(prim, restes));
  if (!importeMemoire(sec)) echec('seconde partie sans mémoire importée');
  const dejaLa = lireDonnees(sec);
  fs.writeFileSync(fichierSecondaire, remplacerDonnees(sec, [...dejaLa,
    ...deplaces.map((d) => ({ actif: true, memoire, adresse: d.adresse, octets: d.octets }))]));
  return deplaces.reduce((n, d) => n + d.octets.length, 0);
}

// Unsigned and signed LEB128, read at p (answers [value, next p]) and written.
function lireLeb(b, p) {
  let r = 0; let d = 0; let x;
  do { x = b[p++]; r += (x & 0x7f) * 2 ** d; d += 7; } while (x & 0x80);
  return [r, p];
}
function lireSleb(b, p) {
  let r = 0n; let d = 0n; let x;
  do { x = b[p++]; r |= BigInt(x & 0x7f) << d; d += 7n; } while (x & 0x80);
  if (x & 0x40) r -= 1n << d;
  return [Number(r), p];
}
function leb(n) {
  const o = [];
  do { let x = n % 128; n = Math.floor(n / 128); if (n) x |= 0x80; o.push(x); } while (n);
  return Buffer.from(o);
}
function sleb(n) {
  let v = BigInt(n);
  const o = [];
  for (;;) {
    const x = Number(v & 0x7fn);
    v >>= 7n;
    if ((v === 0n && !(x & 0x40)) || (v === -1n && (x & 0x40))) { o.push(x); break; }
    o.push(x | 0x80);
  }
  return Buffer.from(o);
}

// The module's sections: id, payload's start and end, the section's start.
function lireSections(b) {
  const l = [];
  let p = 8;
  while (p < b.length) {
    const entete = p;
    const id = b[p++];
    let taille;
    [taille, p] = lireLeb(b, p);
    l.push({ id, entete, debut: p, fin: p + taille });
    p += taille;
  }
  return l;
}

// The data section's segments: { actif, memoire, adresse, octets } (active
// ones placed by an i32.const) or { actif: false, octets } (passive).
function lireDonnees(b) {
  const s = lireSections(b).find((x) => x.id === 11);
  if (!s) return [];
  let p = s.debut;
  let n;
  [n, p] = lireLeb(b, p);
  const segments = [];
  for (; n > 0; n--) {
    let drapeaux;
    [drapeaux, p] = lireLeb(b, p);
    let memoire = 0;
    let adresse = 0;
    const actif = drapeaux !== 1;
    if (drapeaux === 2) [memoire, p] = lireLeb(b, p);
    else if (drapeaux !== 0 && drapeaux !== 1) echec(`segment de données de sorte inconnue (${drapeaux})`);
    if (actif) {
      if (b[p++] !== 0x41) echec('segment de données placé autrement que par i32.const');
      [adresse, p] = lireSleb(b, p);
      if (b[p++] !== 0x0b) echec('adresse de segment de données inattendue');
    }
    let taille;
    [taille, p] = lireLeb(b, p);
    segments.push({ actif, memoire, adresse: adresse >>> 0, octets: b.subarray(p, p + taille) });
    p += taille;
  }
  return segments;
}

// The module with its data section (and its data count, when it has one)
// made of these segments: in place of the former, or after the code.
function remplacerDonnees(b, segments) {
  const corps = [leb(segments.length)];
  for (const s of segments) {
    if (!s.actif) corps.push(leb(1));
    else if (s.memoire === 0) corps.push(leb(0), Buffer.from([0x41]), sleb(s.adresse | 0), Buffer.from([0x0b]));
    else corps.push(leb(2), leb(s.memoire), Buffer.from([0x41]), sleb(s.adresse | 0), Buffer.from([0x0b]));
    corps.push(leb(s.octets.length), s.octets);
  }
  const section = (id, contenu) => Buffer.concat([Buffer.from([id]), leb(contenu.length), contenu]);
  const donnees = section(11, Buffer.concat(corps));
  const sections = lireSections(b);
  const morceaux = [b.subarray(0, 8)];
  let place = false;
  for (const s of sections) {
    const brut = b.subarray(s.entete, s.fin);
    if (s.id === 11) { morceaux.push(donnees); place = true; } else if (s.id === 12) morceaux.push(section(12, leb(segments.length)));
    else morceaux.push(brut);
    if (s.id === 10 && !sections.some((x) => x.id === 11)) { morceaux.push(donnees); place = true; }
  }
  if (!place) echec('module sans section de code');
  return Buffer.concat(morceaux);
}

// Whether the module imports its memory.
function importeMemoire(b) {
  const s = lireSections(b).find((x) => x.id === 2);
  if (!s) return false;
  let p = s.debut;
  let n;
  [n, p] = lireLeb(b, p);
  for (; n > 0; n--) {
    for (let texte = 0; texte < 2; texte++) {
      let l;
      [l, p] = lireLeb(b, p);
      p += l;
    }
    const sorte = b[p++];
    if (sorte === 2) return true;
    if (sorte === 0) [, p] = lireLeb(b, p);
    else if (sorte === 1) { p++; const f = b[p++]; [, p] = lireLeb(b, p); if (f & 1) [, p] = lireLeb(b, p); }
    else if (sorte === 3) p += 2;
    else if (sorte === 4) { p++; [, p] = lireLeb(b, p); }
    else echec(`import de sorte inconnue (${sorte})`);
  }
  return false;
}
