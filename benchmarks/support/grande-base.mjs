// The price base at N references a tab, made from the shipped one: each
// tab's references taken in turn as models, with codes as the shipped
// base's (F001…, M001…, P001…: the start-up merge adds none), a designation
// and a supplier of their own, and a price spread over 37 steps. The
// benchmarks that store a base at its bound all use this one.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export function grandeBasePrix(references) {
  const livree = JSON.parse(fs.readFileSync(path.join(racine, 'data/prix/base-prix.json'), 'utf8'));
  const base = livree.basePrix || livree;
  const grande = {};
  for (const [onglet, lettre] of [['fournitures', 'F'], ['materiel', 'M'], ['mainOeuvre', 'P']]) {
    const modeles = base[onglet];
    grande[onglet] = Array.from({ length: references }, (_, i) => {
      const m = modeles[i % modeles.length];
      return { ...m, code: lettre + String(i + 1).padStart(3, '0'), designation: `${m.designation} — réf. ${i + 1}`,
        fournisseur: `${m.fournisseur || 'Négoce'} ${i + 1}`,
        pu: Math.round((Number(m.pu) || 1) * (100 + (i % 37))) / 100 };
    });
  }
  return grande;
}
