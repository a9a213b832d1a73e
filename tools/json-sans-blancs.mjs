// A JSON text's bytes without the whitespace between its tokens; the
// strings are kept byte for byte.
export function sansBlancs(o) {
  const garde = [];
  let chaine = false;
  for (let i = 0; i < o.length; i++) {
    const b = o[i];
    if (chaine) {
      if (b === 0x5c) { garde.push(b, o[++i]); continue; }
      if (b === 0x22) chaine = false;
    } else if (b === 0x20 || b === 0x0a || b === 0x0d || b === 0x09) {
      continue;
    } else if (b === 0x22) {
      chaine = true;
    }
    garde.push(b);
  }
  return Buffer.from(garde);
}
