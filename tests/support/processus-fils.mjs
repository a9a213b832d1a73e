// The processes under a process, read from /proc (Linux): every descendant
// of `racine`, children before their own children. A process that ends
// while it is read is left out.
import fs from 'node:fs';

export function descendants(racine) {
  const tous = [];
  const file = [racine];
  while (file.length) {
    const p = file.pop();
    let enfants = [];
    try {
      for (const t of fs.readdirSync(`/proc/${p}/task`)) {
        enfants.push(...fs.readFileSync(`/proc/${p}/task/${t}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number));
      }
    } catch { enfants = []; }
    for (const e of enfants) { tous.push(e); file.push(e); }
  }
  return tous;
}
