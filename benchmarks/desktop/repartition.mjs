// What a process's memory is made of, read from /proc/<pid>/smaps: its
// mappings grouped by kind, each with its resident (RSS), proportional
// (PSS: a page shared by n processes counts 1/n) and private (pages of
// this process alone) sizes, in KiB.
//   fichiers   files mapped: the program, its libraries, fonts, data files
//   partage    memory shared between processes by descriptor (memfd,
//              /dev/shm, System V, a deleted file, the GPU's device)
//   tas        the C heap grown by brk ([heap])
//   reserve    anonymous areas of 1 GiB or more, mostly reserved address
//              space of which a part is used: a WebAssembly memory with its
//              guard region, the JavaScript engine's heap cages
//   anonyme    the other anonymous memory (allocators' spans, JIT code,
//              stacks of threads)
//   autre      the main stack, the kernel's pages ([vdso], [vvar]...)
// Anonymous mappings named by their program ("[anon:partition_alloc]")
// are grouped under their name as well, in `noms`.
import fs from 'node:fs';

const ENTETE = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/;

export function genre(nom, octets) {
  if (nom === '') return octets >= 2 ** 30 ? 'reserve' : 'anonyme';
  if (nom === '[heap]') return 'tas';
  if (nom.startsWith('[anon:') || nom.startsWith('[anon_shmem')) return nom.startsWith('[anon_shmem') ? 'partage' : 'anonyme';
  if (nom.startsWith('[')) return 'autre';
  if (/^\/(memfd:|dev\/shm|SYSV|dev\/dri)|\(deleted\)$/.test(nom)) return 'partage';
  return 'fichiers';
}

// Sums of one process's mappings by kind: { genre: { rss, pss, prive } },
// and `noms` for the named anonymous ones, `plusGrands` the n largest
// mappings by resident size.
export function repartition(pid, n = 0) {
  let texte;
  try { texte = fs.readFileSync(`/proc/${pid}/smaps`, 'utf8'); } catch { return null; }
  const genres = {};
  const noms = {};
  const tous = [];
  let courant = null;
  const fermer = () => {
    if (!courant) return;
    const g = (genres[courant.genre] ??= { rss: 0, pss: 0, prive: 0 });
    g.rss += courant.rss; g.pss += courant.pss; g.prive += courant.prive;
    if (courant.nom.startsWith('[anon:')) {
      const a = (noms[courant.nom] ??= { rss: 0, pss: 0, prive: 0 });
      a.rss += courant.rss; a.pss += courant.pss; a.prive += courant.prive;
    }
    if (n) tous.push(courant);
  };
  for (const ligne of texte.split('\n')) {
    const e = ENTETE.exec(ligne);
    if (e) {
      fermer();
      const octets = Number(BigInt(`0x${e[2]}`) - BigInt(`0x${e[1]}`));
      courant = { nom: e[3], taille: octets / 1024, genre: genre(e[3], octets), rss: 0, pss: 0, prive: 0 };
      continue;
    }
    const m = /^(Rss|Pss|Private_Clean|Private_Dirty):\s+(\d+)/.exec(ligne);
    if (!m || !courant) continue;
    const v = Number(m[2]);
    if (m[1] === 'Rss') courant.rss = v;
    else if (m[1] === 'Pss') courant.pss = v;
    else courant.prive += v;
  }
  fermer();
  tous.sort((a, b) => b.rss - a.rss);
  return { genres, noms, plusGrands: tous.slice(0, n) };
}

// The same for several processes, summed kind by kind.
export function repartitionDe(pids) {
  const total = {};
  for (const p of pids) {
    const r = repartition(p);
    if (!r) continue;
    for (const [g, v] of Object.entries(r.genres)) {
      const t = (total[g] ??= { rss: 0, pss: 0, prive: 0 });
      t.rss += v.rss; t.pss += v.pss; t.prive += v.prive;
    }
  }
  return total;
}

// The physical pages the processes map, each counted once however many of
// them map it (read from /proc/<pid>/pagemap; needs the right to see page
// frames, as root): the memory the processes hold together, shared
// libraries and buffers included, whatever other processes of the machine
// map the same pages. Bytes, with the private anonymous part and the part
// of files and memory shared by descriptor, or null when page frames
// cannot be read.
export function pagesDistinctes(pids) {
  const vues = new Set();
  let anonymes = 0, partagees = 0;
  const tampon = Buffer.alloc(8 * 4096);
  for (const pid of pids) {
    let cartes, fd;
    try {
      cartes = fs.readFileSync(`/proc/${pid}/smaps`, 'utf8');
      fd = fs.openSync(`/proc/${pid}/pagemap`, 'r');
    } catch { continue; }
    try {
      // Only the mappings with resident pages are walked.
      const zones = [];
      let z = null;
      for (const ligne of cartes.split('\n')) {
        const e = ENTETE.exec(ligne);
        if (e) { z = [Number.parseInt(e[1], 16), Number.parseInt(e[2], 16)]; continue; }
        if (z && ligne.startsWith('Rss:') && !/^Rss:\s+0 /.test(ligne)) zones.push(z);
      }
      for (const [debut, fin] of zones) {
        for (let page = debut / 4096; page < fin / 4096;) {
          const n = Math.min(4096, fin / 4096 - page);
          const lus = fs.readSync(fd, tampon, 0, n * 8, page * 8);
          for (let i = 0; i < lus / 8; i++) {
            const v = tampon.readBigUInt64LE(i * 8);
            if (!(v >> 63n)) continue;  // not present
            const pfn = Number(v & ((1n << 55n) - 1n));
            if (pfn === 0) return null;  // frames hidden from this reader
            if (vues.has(pfn)) continue;
            vues.add(pfn);
            if ((v >> 61n) & 1n) partagees++; else anonymes++;
          }
          page += n;
        }
      }
    } finally { fs.closeSync(fd); }
  }
  return { total: (anonymes + partagees) * 4096, anonymes: anonymes * 4096, partagees: partagees * 4096 };
}
