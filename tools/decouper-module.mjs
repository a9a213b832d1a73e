#!/usr/bin/env node
// Splits the page's module in two: app.wasm (what the start-up runs up to
// the quote list) and app.deferred.wasm (the editor and the screens opened
// on demand, fetched by the glue once the list is on screen).
//
// The WebAssembly build links the module whole (src/page/app.wasm.orig) and
// instrumented (src/page/app.wasm). The instrumented page is opened in
// headless Chromium without the second part and driven through what the
// loader asks of the module before the editor: the start-up, the quote
// list's statuses, currency and amounts, and its backups of quotes the list
// does not hold. Nothing else may call into the second part before it is
// in: the glue starts the editor once the part is installed, and every
// call of the bridge that needs the editor waits for it (src/page/glue.js);
// a window or command that the start-up would ask meanwhile waits for it
// too (src/page/module_complet.h). A session covers what it runs and no
// more: so every function that some file outside the code opened on demand
// defines (the C++ library included) and that JavaScript or the table may
// reach (exported, in the table, or the start function) is kept as well,
// and with the kept functions everything they call directly. What stays
// out is the code opened on demand (each area's CMakeLists.txt declares it:
// the editor, saving, prices, the page's bridge and the screens), unrun and
// reached through the table alone, and the code that only such functions
// call directly: nothing else can reach it.
// wasm-split (Debian's binaryen) then keeps those functions in app.wasm and
// moves the others to app.deferred.wasm, written to src/page/decoupe/.
// wasm-split keeps every data segment in app.wasm: the data that only the
// second part's code reads (embedded AVEC_L_EDITEUR: the shipped prices)
// are then cut out of app.wasm's segments and given to app.deferred.wasm as
// segments of its own at the same addresses, which its instantiation writes
// into the shared memory (tools/donnees-module.mjs).
//
// usage: node tools/decouper-module.mjs <wasm-build-dir>
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { deplacerDonnees } from './donnees-module.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const page = path.join(path.resolve(process.argv[2] || path.join(racine, 'build/wasm')), 'src/page');
const entier = path.join(page, 'app.wasm.orig');
const instrumente = path.join(page, 'app.wasm');
const sortie = path.join(page, 'decoupe');
const primaire = path.join(sortie, 'app.wasm');
const secondaire = path.join(sortie, 'app.deferred.wasm');
// The WebAssembly features the module uses (exceptions, and what the
// compiler emits by default).
const FONCTIONNALITES = ['--enable-exception-handling', '--enable-mutable-globals', '--enable-sign-ext',
  '--enable-bulk-memory'];
// The profile is read back from the module's memory through a buffer of
// this size (8 bytes + 4 per function).
const TAILLE_PROFIL = 1 << 20;
function echec(msg) {
  console.error('découpage du module : ' + msg);
  process.exit(1);
}

if (!fs.existsSync(entier) || !fs.existsSync(instrumente)) echec(`module absent (${entier}) : lancez d'abord la construction WebAssembly`);
const date = (f) => (fs.existsSync(f) ? fs.statSync(f).mtimeMs : -1);
// What each area declares opened on demand (its CMakeLists.txt, through
// qv_app_folder): whole folders, and single files by folder and name.
const aLaDemande = path.join(path.dirname(path.dirname(page)), 'a-la-demande.json');
if (!fs.existsSync(aLaDemande)) echec(`${aLaDemande} absent : lancez d'abord la configuration WebAssembly`);
// The bytes of the data that go with the second part.
const donnees = (JSON.parse(fs.readFileSync(aLaDemande, 'utf8')).donnees || []).map((f) => {
  if (!fs.existsSync(f)) echec(`${f} absent : lancez d'abord la construction WebAssembly`);
  return f;
});
const sources = [entier, instrumente, aLaDemande, fileURLToPath(import.meta.url), ...donnees];
if (Math.min(date(primaire), date(secondaire)) > Math.max(...sources.map(date))) {
  console.log('module déjà découpé');
  process.exit(0);
}

// The instrumented page, assembled as dist/ is, without the second part.
const travail = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-decoupe-'));
try {
  const modules = path.join(travail, 'wasm/src/page');
  fs.mkdirSync(path.join(modules, 'decoupe'), { recursive: true });
  fs.copyFileSync(path.join(page, 'app.js'), path.join(modules, 'app.js'));
  fs.copyFileSync(instrumente, path.join(modules, 'decoupe/app.wasm'));
  fs.copyFileSync(instrumente, path.join(modules, 'decoupe/app.deferred.wasm'));
  const dist = path.join(travail, 'dist');
  execFileSync(process.execPath, [path.join(racine, 'tools/assemble-page.mjs'), path.join(travail, 'wasm'),
    path.join(racine, 'deploy/local.json'), dist], { stdio: ['ignore', 'ignore', 'inherit'] });
  fs.rmSync(path.join(dist, 'app.deferred.wasm'));

  // One session per country of the packs: each starts and shows the quote
  // list with its own rules.
  const pays = Object.keys(JSON.parse(fs.readFileSync(path.join(racine, 'data/pays.json'), 'utf8')));
  const profils = await enregistrerProfils(dist, pays);
  const fichiers = profils.map((octets, i) => {
    const f = path.join(travail, `profil-${pays[i]}.data`);
    fs.writeFileSync(f, octets);
    return f;
  });
  const fusion = path.join(travail, 'profil-fusion.data');
  execFileSync('wasm-split', ['--merge-profiles', ...fichiers, '-o', fusion], { stdio: ['ignore', 'inherit', 'inherit'] });
  const fichierProfil = path.join(travail, 'profil.data');
  fs.writeFileSync(fichierProfil, garderHorsEcrans(fs.readFileSync(fusion), fs.readFileSync(entier), path.dirname(path.dirname(page))));
  // Written in the work folder first: the parts replace the former ones
  // only once whole.
  const parts = path.join(travail, 'parts');
  fs.mkdirSync(parts);
  const prim = path.join(parts, path.basename(primaire));
  const sec = path.join(parts, path.basename(secondaire));
  execFileSync('wasm-split', [entier, '--profile=' + fichierProfil, '-o1', prim, '-o2', sec,
    '--export-prefix=%', '--placeholdermap', '--symbolmap', ...FONCTIONNALITES], { stdio: ['ignore', 'inherit', 'inherit'] });
  let deplaces = 0;
  try {
    deplaces = deplacerDonnees(prim, sec, donnees.map((f) => fs.readFileSync(f)));
  } catch (e) {
    echec(e.message);
  }
  fs.mkdirSync(sortie, { recursive: true });
  // The module parts last, so that their dates tell a split done whole.
  const produits = fs.readdirSync(parts).sort((a, b) => (a.endsWith('.wasm') ? 1 : 0) - (b.endsWith('.wasm') ? 1 : 0));
  for (const f of produits) fs.copyFileSync(path.join(parts, f), path.join(sortie, f));
  console.log(`module découpé : app.wasm ${fs.statSync(primaire).size} octets, app.deferred.wasm ${fs.statSync(secondaire).size} octets ` +
    `(dont ${deplaces} octets de données lues par la seule seconde partie)`);
} finally {
  fs.rmSync(travail, { recursive: true, force: true });
}

async function enregistrerProfils(dist, pays) {
  process.env.QV_DIST = dist;
  const { lancerNavigateur } = await import('../tests/support/navigateur.mjs');
  const { demarrerPageEditeur } = await import('../tests/support/page-editeur.mjs');
  const serveur = await demarrerPageEditeur();
  const navigateur = await lancerNavigateur();
  try {
    const profils = [];
    for (const code of pays) profils.push(await enregistrerProfil(navigateur, serveur.url, code));
    return profils;
  } finally {
    await navigateur.close();
    await serveur.fermer();
  }
}

async function enregistrerProfil(navigateur, url, pays) {
  const onglet = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
  try {
    const erreurs = [];
    onglet.on('pageerror', (e) => erreurs.push(String(e)));
    onglet.on('dialog', (d) => d.dismiss().catch(() => {}));
    await onglet.addInitScript((p) => {
      window.__ESSAI = { reglages: { quilvor_pays_v1: p }, recents: [], courant: null };
      // The loader's start: the module's preparation runs while the
      // settings are read (a task queued before this one's), then the start
      // with the list shown before the editor.
      window.QUILVOR_DEMARRAGE = { then(suite) { setTimeout(() => suite({ dessinApresListe: true }), 0); } };
    }, pays);
    await onglet.goto(url);
    // The bridge is up without the second part; the editor waits for it.
    await onglet.waitForFunction(() => document.documentElement.dataset.passerelle || document.documentElement.dataset.quilvor,
      null, { timeout: 60000 });
    if (await onglet.evaluate(() => document.documentElement.dataset.passerelle) !== 'pret') {
      throw new Error('page instrumentée non démarrée : ' + erreurs.join('\n'));
    }
    await onglet.evaluate(seance, pays);
    const octets = await onglet.evaluate((taille) => {
      const M = window.QUILVOR_MODULE;
      const p = M._malloc(taille);
      const n = M.asm.__write_profile(p, taille);
      const memoire = Object.values(M.asm).find((x) => x instanceof WebAssembly.Memory);
      return Array.from(new Uint8Array(memoire.buffer, p, n));
    }, TAILLE_PROFIL);
    if (erreurs.length) throw new Error(`séance du profil (${pays}) : ` + erreurs.join('\n'));
    return Buffer.from(octets);
  } finally {
    await onglet.close();
  }
}

// The scripted session, run in the page: what the loader asks of the
// module while the quote list is on screen, before the editor.
function seance(pays) {
  const app = window.QUILVOR_APP;
  const liste = window.QUILVOR_APP_LISTE;
  app.statuts();
  app.devise();
  for (const x of [0, 1234.5, -0.005, 1e21, -1e-7, NaN, Infinity]) liste.montant(x);
  // Backups of quotes: one the list does not hold, one it holds, another
  // company's, an unreadable one.
  const base = 'quilvor_devis_autosave_v1' + (pays === 'FR' ? '' : '_' + pays);
  const societe = window.QUILVOR.session.org.id;
  const devis = { sections: [{ id: 's1', numero: 1, titre: 'Lot', lignes: [{ id: 'l1', designation: 'Enduit', quantite: '2', pu: '10' }] }] };
  const sauvegardes = {
    [base + '_hors-liste']: JSON.stringify({ projetId: 'hors-liste', societeId: societe, devis }),
    [base + '_connu']: JSON.stringify({ projetId: 'connu', societeId: societe, devis }),
    [base + '_autre']: JSON.stringify({ projetId: 'autre', societeId: 'ailleurs', devis }),
    [base + '_illisible']: '{"projetId": ',
  };
  for (const [cle, texte] of Object.entries(sauvegardes)) localStorage.setItem(cle, texte);
  liste.sauvegardesHorsListe(['connu']);
  liste.sauvegardesHorsListe([]);
  for (const cle of Object.keys(sauvegardes)) localStorage.removeItem(cle);
  liste.sauvegardesHorsListe([]);
}

// The recorded profile (8 bytes of the module's digest, then one 32-bit
// time per function defined by the module, 0 for one never run) with every
// function that app.wasm's code or JavaScript may reach before the second
// part is in marked as run.
function garderHorsEcrans(profil, module, construction) {
  const ecrans = fonctionsDesEcrans(construction);
  const { noms, adressables } = lireFonctions(module);
  if (profil.length !== 8 + 4 * noms.length) echec('profil de taille inattendue');
  const sortie = Buffer.from(profil);
  // The linker and binaryen tell apart functions of one name (a class's
  // destructor variants, two files' local helpers) by a suffix ".1", ".2"...
  // Such a function is the screens' own when its name is.
  const deEcran = (nom) => ecrans.has(nom) || ecrans.has(nom.replace(/\.\d+$/, ''));
  let gardees = 0;
  noms.forEach((nom, i) => {
    if (deEcran(nom) || sortie.readUInt32LE(8 + 4 * i) !== 0) return;
    // One reached by direct calls alone is kept below when a kept function
    // calls it.
    if (!adressables.has(nom)) return;
    sortie.writeUInt32LE(1, 8 + 4 * i);
    gardees++;
  });
  // What a kept function calls directly is kept too: only what is reached
  // through the table (the windows' openings, callbacks) waits for the
  // second part.
  const appels = appelsDirects();
  const gardes = new Set(noms.filter((nom, i) => sortie.readUInt32LE(8 + 4 * i) !== 0));
  const file = [...gardes];
  while (file.length) {
    for (const appele of appels.get(file.pop()) || []) {
      if (!gardes.has(appele)) { gardes.add(appele); file.push(appele); }
    }
  }
  noms.forEach((nom, i) => {
    if (!gardes.has(nom) || sortie.readUInt32LE(8 + 4 * i) !== 0) return;
    sortie.writeUInt32LE(1, 8 + 4 * i);
    gardees++;
  });
  console.log(`découpage du module : ${gardees} fonctions gardées hors de la séance, ${noms.filter(deEcran).length} propres aux écrans`);
  // For whoever studies the split: the functions the session did not run.
  fs.mkdirSync(path.join(page, 'decoupe'), { recursive: true });
  fs.writeFileSync(path.join(page, 'decoupe', 'hors-seance.txt'),
    noms.filter((nom, i) => profil.readUInt32LE(8 + 4 * i) === 0 && sortie.readUInt32LE(8 + 4 * i) !== 0).join('\n') + '\n');
  return sortie;

  // The module's direct calls, by name (binaryen's call graph).
  function appelsDirects() {
    const dot = execFileSync('wasm-opt', [entier, ...FONCTIONNALITES, '--print-call-graph', '-o', os.devNull], { maxBuffer: 1 << 28 }).toString();
    const nom = (t) => Buffer.from(t.replace(/\\([0-9a-f]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16))), 'latin1').toString();
    const graphe = new Map();
    for (const [, a, b] of dot.matchAll(/^\s*"((?:[^"\\]|\\.)*)" -> "((?:[^"\\]|\\.)*)"/gm)) {
      const de = nom(a);
      if (!graphe.has(de)) graphe.set(de, []);
      graphe.get(de).push(nom(b));
    }
    return graphe;
  }
}

// The names (as the module's name section writes them) of the functions
// that only the screens' sources define.
function fonctionsDesEcrans(construction) {
  const { dossiers, fichiers } = JSON.parse(fs.readFileSync(aLaDemande, 'utf8'));
  const fichiersAttendus = new Set(fichiers.map(([d, f]) => `${d}/${f}`));
  const archives = [];
  for (const dossier of fs.readdirSync(path.join(construction, 'src'))) {
    const d = path.join(construction, 'src', dossier);
    if (!fs.statSync(d).isDirectory()) continue;
    for (const f of fs.readdirSync(d)) if (/^libqv_.*\.a$/.test(f)) archives.push([dossier, path.join(d, f)]);
  }
  // The page's own sources (the bridge, the start-up), compiled into the
  // module itself: read from their objects, as if from an archive.
  const objetsPage = path.join(construction, 'src/page/CMakeFiles/app.dir');
  const objets = fs.existsSync(objetsPage) ? fs.readdirSync(objetsPage).filter((f) => f.endsWith('.o')) : [];
  const parSymbole = new Map(); // mangled name -> true when only screens define it
  const vus = new Set();
  for (const [dossier, archive] of archives) {
    const lignes = execFileSync('llvm-nm', ['--defined-only', '-A', archive], { maxBuffer: 1 << 28 }).toString().split('\n');
    for (const ligne of lignes) {
      const m = /^[^:]+:([^:]+): +[0-9a-f]+ ([TtWw]) (\S+)$/.exec(ligne);
      if (!m) continue;
      const fichier = `${dossier}/${m[1].replace(/\.o$/, '')}`;
      const ecran = dossiers.includes(dossier) || fichiersAttendus.has(fichier);
      if (ecran) vus.add(dossiers.includes(dossier) ? dossier : fichier);
      parSymbole.set(m[3], (parSymbole.get(m[3]) ?? true) && ecran);
    }
  }
  for (const objet of objets) {
    const lignes = execFileSync('llvm-nm', ['--defined-only', path.join(objetsPage, objet)], { maxBuffer: 1 << 28 }).toString().split('\n');
    const ecran = dossiers.includes('page');
    if (ecran) vus.add('page');
    for (const ligne of lignes) {
      const m = /^[0-9a-f]+ ([TtWw]) (\S+)$/.exec(ligne.trim());
      if (m) parSymbole.set(m[2], (parSymbole.get(m[2]) ?? true) && ecran);
    }
  }
  // A folder or file declared that defines nothing here was renamed or
  // moved: its code would silently stay in the start-up part.
  const absents = [...dossiers, ...fichiersAttendus].filter((x) => !vus.has(x));
  if (absents.length) echec(`déclarés à la demande mais sans fonction dans les archives : ${absents.join(', ')}`);
  const symboles = [...parSymbole.keys()];
  const demeles = execFileSync('llvm-cxxfilt', [], { input: symboles.join('\n') + '\n', maxBuffer: 1 << 28 }).toString().split('\n');
  const parNom = new Map();
  symboles.forEach((s, i) => parNom.set(demeles[i], (parNom.get(demeles[i]) ?? true) && parSymbole.get(s)));
  return new Set([...parNom].filter(([, ecran]) => ecran).map(([nom]) => nom));
}

// The name of each function the module defines, in order (from its name
// section: the module is linked with --profiling-funcs), and the names of
// those that JavaScript or the table may call: exported, in an element
// segment, or the start function.
function lireFonctions(b) {
  let p = 8;
  const leb = () => {
    let r = 0; let d = 0; let x;
    do { x = b[p++]; r += (x & 0x7f) * 2 ** d; d += 7; } while (x & 0x80);
    return r;
  };
  const limites = (kind) => { if (kind === 0) leb(); else if (kind === 1) { p++; const f = b[p++]; leb(); if (f & 1) leb(); } else if (kind === 2) { const f = b[p++]; leb(); if (f & 1) leb(); } else if (kind === 3) p += 2; else if (kind === 4) { p++; leb(); } };
  // A constant expression (an element segment's offset or item).
  const expression = () => {
    for (;;) {
      const op = b[p++];
      if (op === 0x0b) return null;
      if (op === 0x41 || op === 0x42 || op === 0x23) leb();
      else if (op === 0xd0) p++;
      else if (op === 0xd2) { const f = leb(); if (b[p] === 0x0b) { p++; return f; } }
      else echec(`expression constante inattendue (0x${op.toString(16)})`);
    }
  };
  let importees = 0;
  let definies = 0;
  const noms = new Map();
  const indices = new Set(); // in the table, exported or the start function
  while (p < b.length) {
    const id = b[p++];
    const fin = leb() + p;
    if (id === 7) {
      for (let n = leb(); n > 0; n--) {
        const l = leb();
        p += l;
        const kind = b[p++];
        const i = leb();
        if (kind === 0) indices.add(i);
      }
    } else if (id === 8) {
      indices.add(leb());
    } else if (id === 9) {
      for (let n = leb(); n > 0; n--) {
        const drapeaux = leb();
        if (drapeaux & 2 && !(drapeaux & 1)) leb();
        if (!(drapeaux & 1)) expression();
        if (drapeaux & 3) p++;
        for (let k = leb(); k > 0; k--) indices.add(drapeaux & 4 ? expression() : leb());
      }
    } else if (id === 2) {
      for (let n = leb(); n > 0; n--) {
        for (let texte = 0; texte < 2; texte++) {
          const l = leb();
          p += l;
        }
        const kind = b[p++];
        if (kind === 0) importees++;
        limites(kind);
      }
    } else if (id === 3) {
      definies = leb();
    } else if (id === 0) {
      const l = leb();
      const nom = b.subarray(p, p + l).toString();
      p += l;
      if (nom === 'name') {
        while (p < fin) {
          const sous = b[p++];
          const finSous = leb() + p;
          if (sous === 1) {
            for (let n = leb(); n > 0; n--) {
              const i = leb();
              const t = leb();
              noms.set(i, b.subarray(p, p + t).toString());
              p += t;
            }
          }
          p = finSous;
        }
      }
    }
    p = fin;
  }
  if (!noms.size) echec('module sans noms de fonctions (--profiling-funcs)');
  if (![...indices].some((i) => i !== null && i >= importees)) echec('module sans table ni exports lus');
  return {
    noms: Array.from({ length: definies }, (_, i) => noms.get(importees + i) ?? ''),
    adressables: new Set([...indices].filter((i) => i !== null && i >= importees).map((i) => noms.get(i) ?? '')),
  };
}

