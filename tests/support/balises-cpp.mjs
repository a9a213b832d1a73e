// The string literals of C++ sources that hold an HTML tag: markup put
// together by hand instead of through the escaping writer (src/ui/balisage.h).

// An element's start or end tag: "<" or "</" then a tag name, then a space,
// ">", "/" or the end of the literal (the rest concatenated after it).
export const BALISE = /<\/?[a-zA-Z][a-zA-Z0-9-]*(?=[\s>/]|$)/;
// An attribute written by hand into a tag ( style="…", class=\"…), the
// other half of the same markup.
export const ATTRIBUT = /\s[a-z-]+=\\?"/;

// The string literals of a C++ source with the line each starts on.
export function litteraux(source) {
  const sortie = [];
  let ligne = 1;
  let i = 0;
  const n = source.length;
  while (i < n) {
    const c = source[i];
    if (c === '\n') { ligne++; i++; continue; }
    if (c === '/' && source[i + 1] === '/') { while (i < n && source[i] !== '\n') i++; continue; }
    if (c === '/' && source[i + 1] === '*') {
      const fin = source.indexOf('*/', i + 2);
      const bout = fin < 0 ? n : fin + 2;
      for (let k = i; k < bout; k++) if (source[k] === '\n') ligne++;
      i = bout;
      continue;
    }
    // A raw string R"delim( ... )delim" (with an optional u8/u/U/L prefix).
    if (c === 'R' && source[i + 1] === '"' && !/[A-Za-z0-9_]/.test(source[i - 1] ?? '') ||
        c === 'R' && source[i + 1] === '"' && /(^|[^A-Za-z0-9_])(u8|u|U|L)$/.test(source.slice(Math.max(0, i - 3), i))) {
      const ouv = source.indexOf('(', i + 2);
      const delim = source.slice(i + 2, ouv);
      const fin = source.indexOf(')' + delim + '"', ouv);
      const texte = source.slice(ouv + 1, fin < 0 ? n : fin);
      sortie.push({ ligne, texte });
      for (const ch of texte) if (ch === '\n') ligne++;
      i = fin < 0 ? n : fin + delim.length + 2;
      continue;
    }
    if (c === '"' || c === "'") {
      let k = i + 1;
      let texte = '';
      while (k < n && source[k] !== c && source[k] !== '\n') {
        if (source[k] === '\\') { texte += source[k] + (source[k + 1] ?? ''); k += 2; continue; }
        texte += source[k++];
      }
      if (c === '"') sortie.push({ ligne, texte });
      i = k + 1;
      continue;
    }
    i++;
  }
  return sortie;
}

// Every literal of the file that holds a tag, as "file:line: literal".
export function balisesALaMain(fichier, source) {
  return litteraux(source)
    .filter((l) => BALISE.test(l.texte.replace(/\\"/g, '"')) || ATTRIBUT.test(l.texte))
    .map((l) => `${fichier}:${l.ligne}: "${l.texte}"`);
}

