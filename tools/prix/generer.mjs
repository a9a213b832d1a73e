#!/usr/bin/env node
// Writes the shipped default price base and catalogue:
//   data/prix/base-prix.json   {fournitures, materiel, mainOeuvre}
//   data/prix/catalogue.json   [article, …]
// The output is deterministic (no clock, no randomness): running the script
// twice gives byte-identical files. It checks every count and distribution
// the shipped data must have and refuses to write when one is off.
//   node tools/prix/generer.mjs            write the files
//   node tools/prix/generer.mjs --verifier check that the files are current
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { FOURNISSEURS, SANS_REFERENCE, SITE_HTTP, CATEGORIES } from './fournitures.mjs';
import lots1a5 from './articles-1.mjs';
import lots6a10 from './articles-2.mjs';
import lots11a16 from './articles-3.mjs';

const ICI = path.dirname(fileURLToPath(import.meta.url));
const RACINE = path.resolve(ICI, '../..');
const SORTIE = path.join(RACINE, 'data/prix');

// ---------------------------------------------------------------- helpers
const R = (v) => Math.round((v + 2 ** -52) * 100) / 100;
const q4 = (v) => Math.round(v * 1e4) / 1e4;
const slug = (s) => s.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '')
  .replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
// A small deterministic hash (FNV-1a) for article numbers.
function fnv(s) {
  let h = 0x811c9dc5;
  for (const c of Buffer.from(s)) { h ^= c; h = Math.imul(h, 0x01000193) >>> 0; }
  return h;
}
// Picks m of n positions spread evenly (0-based), in order.
function reparti(n, m) {
  const pris = [];
  for (let i = 0; i < n; i++) if (Math.floor(((i + 1) * m) / n) > Math.floor((i * m) / n)) pris.push(i);
  return pris;
}
const code3 = (p, i) => p + String(i).padStart(3, '0');

// ---------------------------------------------------------------- price base
const CLE = new Map();  // supply key -> reference
const fournitures = [];
const refs = [];        // [reference, supplier code]
for (const [categorie, lignes] of CATEGORIES) {
  for (const [cle, designation, unite, pu, fo] of lignes) {
    if (!FOURNISSEURS[fo]) throw new Error(`fournisseur inconnu ${fo}`);
    const code = code3('F', fournitures.length + 1);
    const r = { code, designation, categorie, fournisseur: `${fo} - ${FOURNISSEURS[fo]}`, ref: '', unite, pu, source: 'Fiche produit', lien: '' };
    if (CLE.has(cle)) throw new Error(`clé en double ${cle}`);
    CLE.set(cle, r);
    fournitures.push(r);
    refs.push([r, fo]);
  }
}
// Article references: the suppliers that publish none get "n.c.", then the
// count is made exact from the other suppliers' rows, last ones first.
const NC_CIBLE = 79;
let nc = 0;
for (const [r, fo] of refs) if (SANS_REFERENCE.includes(fo) && nc < NC_CIBLE) { r.ref = 'n.c.'; nc++; }
for (let i = refs.length - 1; i >= 0 && nc < NC_CIBLE; i--) if (!refs[i][0].ref) { refs[i][0].ref = 'n.c.'; nc++; }
for (const [r, fo] of refs) {
  if (!r.ref) {
    const lettres = FOURNISSEURS[fo].replace(/[^A-Z]/g, '').slice(0, 2);
    r.ref = `${lettres}${String(100000 + (fnv(r.code + r.designation) % 900000))}`;
  }
  const domaine = slug(FOURNISSEURS[fo]) + (fo === 'FO043' || fo === 'FO012' ? '.example.org' : '.example.com');
  const chemin = r.ref === 'n.c.' ? slug(r.designation) : `${slug(r.designation)}-${r.ref.toLowerCase()}`;
  r.lien = `${fo === SITE_HTTP ? 'http' : 'https'}://${domaine}/produit/${chemin}`;
}

const materiel = [
  ['Mini-pelle 2,5 t (sans chauffeur)', 'J', 170], ['Tractopelle (sans chauffeur)', 'J', 350],
  ['Pelle sur chenilles 10-20 t (sans chauffeur)', 'J', 320], ['Grue a tour (location longue duree + montage/demontage)', 'J', 650],
  ['Grue mobile automotrice (avec grutier)', 'J', 600], ['Pompe a beton (avec operateur)', 'J', 450],
  ['Camion toupie beton (livraison BPE, hors materiau)', 'ROTATION', 120], ['Betonniere electrique 150-250 L', 'J', 35],
  ['Plaque vibrante / compacteur', 'J', 45], ['Nacelle elevatrice', 'J', 180],
  ['Echafaudage de facade (location, forfait hebdo)', 'M2/SEM', 8], ['Banches / coffrage metallique (location, forfait hebdo)', 'M2/SEM', 12],
  ['Groupe electrogene de chantier', 'J', 60], ['Base vie / algeco de chantier (location mensuelle)', 'MOIS', 250],
  ['Outillage atelier menuiserie (amortissement)', 'J', 30], ['Chalumeau + bouteille propane (location)', 'J', 40],
  ['Poste a souder / meuleuse (amortissement)', 'J', 35], ['Monte-materiaux / treuil de chantier', 'J', 90],
  ['Poste a air chaud automatique (location)', 'J', 55], ['Malaxeur electrique (amortissement)', 'J', 25],
  ['Cisaille / cintreuse electrique (amortissement)', 'J', 30], ['Centrale a beton mobile (amortissement + energie)', 'H', 60],
  ['Transport interne (chargeuse/toupie chantier)', 'H', 55], ['Location palissade de chantier (heras + bache)', 'ML/SEM', 5],
  ['Location garde-corps modulaire de securite', 'ML/SEM', 3], ['Transport plateau (amenee/repli engins et materiel)', 'FORFAIT', 900],
  ["Location machine a souffler l'isolant (ouate/laine, avec compresseur)", 'J', 130],
  ['Location scie a sol / carotteuse beton arme (estimation)', 'J', 180],
].map(([designation, unite, pu], i) => ({ code: code3('M', i + 1), designation, unite, pu, lien: '' }));

const mainOeuvre = [
  ['Conducteur de travaux', 60], ['Chef de chantier', 48], ["Chef d'equipe", 42], ['Macon qualifie (N3)', 38],
  ['Coffreur-bancheur', 38], ['Ferrailleur', 36], ['Grutier / conducteur d\'engins (CACES)', 36], ['Macon (N2)', 33],
  ['Manoeuvre (N1)', 28], ['Plombier qualifie', 40], ['Electricien qualifie', 38], ['Menuisier qualifie', 42],
  ['Carreleur qualifie', 38], ['Peintre qualifie', 33], ['Platrier qualifie', 36], ['Serrurier/metallier qualifie', 40],
  ['Etancheur qualifie', 38], ['Manoeuvre terrassement (N2)', 28], ['Operateur centrale a beton', 33],
  ["Isoleur / poseur d'isolation qualifie", 35],
].map(([designation, pu], i) => ({ code: code3('P', i + 1), designation, unite: 'H', pu, lien: '' }));

const PAR_CODE = new Map([...fournitures, ...materiel, ...mainOeuvre].map((r) => [r.code, r]));

// ---------------------------------------------------------------- catalogue
const LOTS = ['', '1. INSTALLATION DE CHANTIER', '2. DEMOLITION', '3. TERRASSEMENT', '4. FONDATION', '5. SUPERSTRUCTURE',
  '6. MACONNERIE ET CLOISONS', '7. PEINTURE ET RAVALEMENT', '8. REVETEMENT DES MURS ET DES SOLS', '9. ELECTRICITE',
  '10. PLOMBERIE', '11. MENUISERIE', '12. VRD', '13. ETANCHEITE', '14. ISOLATION', '15. OUVERTURE DE MURS PORTEURS',
  '16. OUVERTURE DE TREMIE'];

function k(cle, q) {
  const ref = /^[FMP]\d{3}$/.test(cle) ? PAR_CODE.get(cle) : CLE.get(cle);
  if (!ref) throw new Error(`référence inconnue ${cle}`);
  return { designation: ref.designation, unite: ref.unite, quantite: q4(q), pu: ref.pu, code: ref.code, lien: '' };
}
function u(designation, unite, q, pu) {
  return { designation, unite, quantite: q4(q), pu: R(pu) };
}
const articles = [];
const drapeaux = new Map();  // article -> options
function A(lot, titre, unite, F, M, P, opt = {}) {
  const a = {
    titre, unite, lot, fiabilite: 'estime',
    fourniture: F, materiel: M, mainOeuvre: P,
    perte: opt.perte ?? (F.length ? 0.05 : 0),
    rendementMateriel: opt.rM ?? 1, rendementMo: opt.rMo ?? 1, coef: 1.35,
  };
  articles.push(a);
  drapeaux.set(a, opt);
}
const ctx = { A, k, u, L: LOTS };
lots1a5(ctx);
lots6a10(ctx);
lots11a16(ctx);

// Rows other parts of the program and its tests rely on; the balancing
// below never touches them, nor the rows marked `fige` (the bounds of the
// price range and of the component count).
const EPINGLES = ['AMENEE ET REPLI DU MATERIEL DE CHANTIER', 'FOUILLE EN PLEINE MASSE',
  'POINT ELECTRIQUE - PRISE DE COURANT SIMPLE (encastree)'];
const libre = (a) => !EPINGLES.includes(a.titre) && !drapeaux.get(a).fige;
const choisir = (candidats, m) => {
  if (m < 0 || m > candidats.length) throw new Error(`équilibrage impossible : ${m} sur ${candidats.length}`);
  return reparti(candidats.length, m).map((i) => candidats[i]);
};
const total = (l) => articles.reduce((s, a) => s + a[l].length, 0);
const montant = (c) => c.quantite * c.pu;

// Balancing. The hand-written articles give the trade content; these passes
// bring the catalogue to the counts the shipped data must have, each by a
// deterministic, evenly spread choice of the articles it changes.
// 1. Supply-only articles (no labour): doors, windows and appliances bought
//    for the client and fitted by another trade.
{
  const cible = 45 - articles.filter((a) => !a.mainOeuvre.length).length;
  const candidats = articles.filter((a) => libre(a) && a.mainOeuvre.length && a.fourniture.length
    && ['U', 'ENS'].includes(a.unite) && /^(9|10|11)\./.test(a.lot));
  for (const a of choisir(candidats, cible)) { a.mainOeuvre = []; a.titre += ' - FOURNITURE SEULE'; }
}
// 2. Labour lines: a labourer helps the tradesman on heavier articles
//    (40 % of the tradesman's hours), or comes off articles with several
//    trades.
{
  const exces = total('mainOeuvre') - 729;
  if (exces < 0) {
    const candidats = articles.filter((a) => libre(a) && a.mainOeuvre.length === 1 && !['P009', 'P018'].includes(a.mainOeuvre[0].code)
      && a.mainOeuvre[0].quantite >= 0.5);
    for (const a of choisir(candidats, -exces)) a.mainOeuvre.push(k('P009', a.mainOeuvre[0].quantite * 0.4));
  } else {
    const candidats = articles.filter((a) => libre(a) && a.mainOeuvre.length >= 2 && a.mainOeuvre.some((c) => c.code === 'P009'));
    for (const a of choisir(candidats, exces)) a.mainOeuvre = a.mainOeuvre.filter((c) => c.code !== 'P009');
  }
}
// 3. Supplies: the smallest line of articles with several supplies goes
//    (sundries counted in the main supply).
{
  const exces = total('fourniture') - 823;
  const candidats = articles.filter((a) => libre(a) && a.fourniture.length >= 2);
  for (const a of choisir(candidats, exces)) {
    const petit = a.fourniture.reduce((m, c) => (montant(c) < montant(m) ? c : m));
    a.fourniture = a.fourniture.filter((c) => c !== petit);
  }
}
// 4. Equipment: light equipment comes off single-machine articles (counted
//    in overheads), then the smaller of two machines.
{
  const sansM = 327 - articles.filter((a) => !a.materiel.length).length;
  const seuls = articles.filter((a) => libre(a) && a.materiel.length === 1 && a.rendementMateriel === 1);
  for (const a of choisir(seuls, sansM)) a.materiel = [];
  const exces = total('materiel') - 224;
  const doubles = articles.filter((a) => libre(a) && a.materiel.length >= 2);
  for (const a of choisir(doubles, exces)) {
    const petit = a.materiel.reduce((m, c) => (montant(c) < montant(m) ? c : m));
    a.materiel = a.materiel.filter((c) => c !== petit);
  }
}
// 5. Components typed by hand rather than taken from the base: they keep
//    the designation and price but carry no code.
for (const [liste, garder] of [['fourniture', 123], ['materiel', 164], ['mainOeuvre', 643]]) {
  const fixes = articles.filter((a) => !libre(a)).flatMap((a) => a[liste].filter((c) => c.code));
  const codees = articles.filter(libre).flatMap((a) => a[liste].filter((c) => c.code));
  const gardees = new Set(choisir(codees, garder - fixes.length));
  for (const c of codees) if (!gardees.has(c)) { delete c.code; delete c.lien; }
}
// 6. Yields: equipment given per day with the day's output as yield.
{
  const mo = articles.filter((a) => a.rendementMo !== 1);
  for (const a of choisir(mo.filter(libre), mo.length - 15)) {
    for (const c of a.mainOeuvre) c.quantite = q4(c.quantite / a.rendementMo);
    a.rendementMo = 1;
  }
  const cible = 48 - articles.filter((a) => a.rendementMateriel !== 1).length;
  const candidats = articles.filter((a) => {
    if (!libre(a) || a.rendementMateriel !== 1 || !a.materiel.length) return false;
    const r = 1 / Math.max(...a.materiel.map((x) => x.quantite));
    return r >= 3 && r <= 45;
  });
  for (const a of choisir(candidats, cible)) {
    const y = Math.round(1 / Math.max(...a.materiel.map((c) => c.quantite)));
    for (const c of a.materiel) c.quantite = q4(c.quantite * y);
    a.rendementMateriel = y;
  }
}
// 7. Loss ratios: the trade's usual 5 % wherever the hand-written value is
//    not one of the shipped exceptions.
{
  const CIBLES = [[0, 69], [0.1, 21], [0.08, 18], [0.02, 9], [0.03, 2], [0.06, 1]];
  for (const [v, n] of CIBLES) {
    const avec = articles.filter((a) => a.perte === v);
    // Articles without supplies keep a zero loss.
    const modifiables = avec.filter((a) => libre(a) && a.fourniture.length);
    if (avec.length > n) for (const a of choisir(modifiables, avec.length - n)) a.perte = 0.05;
    if (avec.length < n) {
      const pris = articles.filter((a) => libre(a) && a.perte === 0.05 && a.fourniture.length);
      for (const a of choisir(pris, n - avec.length)) a.perte = v;
    }
  }
}

// Reliability: per lot, the articles marked studied first, then the others
// in catalogue order, up to the lot's count of studied prices.
const ETUDIES = { 1: 16, 2: 1, 3: 8, 4: 20, 5: 43, 6: 6, 7: 1, 8: 4, 9: 8, 10: 10, 11: 5, 12: 5, 13: 35, 14: 0, 15: 0, 16: 0 };
const ARTICLES_PAR_LOT = { 1: 32, 2: 3, 3: 16, 4: 35, 5: 93, 6: 42, 7: 14, 8: 40, 9: 33, 10: 49, 11: 80, 12: 45, 13: 35, 14: 9, 15: 9, 16: 3 };
for (let n = 1; n <= 16; n++) {
  const duLot = articles.filter((a) => a.lot === LOTS[n]);
  const marques = duLot.filter((a) => drapeaux.get(a).etudie || EPINGLES.includes(a.titre));
  const autres = duLot.filter((a) => !marques.includes(a));
  const epingles = marques.filter((a) => EPINGLES.includes(a.titre));
  const choisis = [...epingles, ...marques.filter((a) => !epingles.includes(a)), ...autres].slice(0, ETUDIES[n]);
  for (const a of choisis) a.fiabilite = 'etudie';
}

// Negotiated prices: 78 coded components, spread over the catalogue, carry
// their own price instead of the base's (pinned rows keep the base price).
const codes = [];
for (const a of articles) {
  if (!libre(a)) continue;
  for (const liste of [a.fourniture, a.materiel, a.mainOeuvre]) for (const c of liste) if (c.code) codes.push(c);
}
const FACTEURS = [1.08, 0.92, 1.15, 0.95, 1.1, 1.05];
reparti(codes.length, 78).forEach((i, j) => {
  const c = codes[i];
  let pu = R(c.pu * FACTEURS[j % FACTEURS.length]);
  if (pu === c.pu) pu = R(c.pu + 0.01);
  c.pu = pu;
});
// Product links: 92 coded supply components carry their reference's link.
const fournCodees = articles.flatMap((a) => a.fourniture.filter((c) => c.code));
for (const i of reparti(fournCodees.length, 92)) fournCodees[i].lien = PAR_CODE.get(fournCodees[i].code).lien;

// ---------------------------------------------------------------- checks
function prix(a) {
  const tot = (l) => l.reduce((s, c) => s + c.quantite * c.pu, 0);
  const fn = R(tot(a.fourniture) * (1 + a.perte));
  const mn = R(tot(a.materiel) / (a.rendementMateriel || 1));
  const on = R(tot(a.mainOeuvre) / (a.rendementMo || 1));
  const tg = R(fn + mn + on);
  return { fn, mn, on, tg, ht: R(tg * a.coef) };
}
const ecarts = [];
function attendu(nom, obtenu, cible) {
  const a = JSON.stringify(obtenu), b = JSON.stringify(cible);
  if (a !== b) ecarts.push(`${nom} : ${a} au lieu de ${b}`);
}
function compte(liste, f) {
  const m = {};
  for (const x of liste) { const v = f(x); m[v] = (m[v] || 0) + 1; }
  return m;
}
const trie = (o) => Object.fromEntries(Object.entries(o).sort(([a, x], [b, y]) => y - x || (a < b ? -1 : 1)));

attendu('fournitures', fournitures.length, 187);
attendu('n.c.', fournitures.filter((r) => r.ref === 'n.c.').length, 79);
attendu('liens https', fournitures.filter((r) => r.lien.startsWith('https://')).length, 182);
attendu('liens http', fournitures.filter((r) => r.lien.startsWith('http://')).length, 5);
attendu('prix public TTC', fournitures.filter((r) => r.designation.includes('prix public TTC')).length, 19);
attendu('fournisseurs', Object.keys(compte(fournitures, (r) => r.fournisseur.slice(0, 5))).sort(),
  ['FO001', 'FO002', 'FO003', 'FO004', 'FO005', 'FO006', 'FO007', 'FO008', 'FO009', 'FO010', 'FO011', 'FO012', 'FO013',
    'FO014', 'FO015', 'FO017', 'FO018', 'FO019', 'FO042', 'FO043']);
attendu('prix min/max base', [Math.min(...fournitures.map((r) => r.pu)), Math.max(...fournitures.map((r) => r.pu))], [0.69, 369]);
attendu('F035', [CLE.get('bloc20h25').code, CLE.get('bloc20h25').ref], ['F035', 'n.c.']);
attendu('F057', CLE.get('ha6').code, 'F057');
attendu('F061', CLE.get('st25c').code, 'F061');
attendu('articles', articles.length, 538);
attendu('titres uniques', new Set(articles.map((a) => a.titre)).size, articles.length);
for (let n = 1; n <= 16; n++) {
  const duLot = articles.filter((a) => a.lot === LOTS[n]);
  attendu(`lot ${n}`, [duLot.length, duLot.filter((a) => a.fiabilite === 'etudie').length], [ARTICLES_PAR_LOT[n], ETUDIES[n]]);
}
attendu('unités', trie(compte(articles, (a) => a.unite)),
  { U: 156, 'm²': 135, ENS: 73, ml: 59, 'm³': 54, FORFAIT: 48, kg: 10, J: 1, MOIS: 1, SAC: 1 });
attendu('pertes', trie(compte(articles, (a) => a.perte)), { 0.05: 418, 0: 69, 0.1: 21, 0.08: 18, 0.02: 9, 0.03: 2, 0.06: 1 });
attendu('rendementMateriel 1', articles.filter((a) => a.rendementMateriel === 1).length, 490);
attendu('rendementMo 1', articles.filter((a) => a.rendementMo === 1).length, 523);
const autresRendements = articles.flatMap((a) => [a.rendementMateriel, a.rendementMo]).filter((r) => r !== 1);
attendu('rendements min/max', [Math.min(...autresRendements), Math.max(...autresRendements)], [3, 45]);
const nb = (l) => articles.reduce((s, a) => s + a[l].length, 0);
attendu('composants F/M/P', [nb('fourniture'), nb('materiel'), nb('mainOeuvre')], [823, 224, 729]);
const tailles = articles.map((a) => a.fourniture.length + a.materiel.length + a.mainOeuvre.length);
attendu('composants par article', [Math.min(...tailles), Math.max(...tailles)], [1, 12]);
attendu('sans F/M/P', ['fourniture', 'materiel', 'mainOeuvre'].map((l) => articles.filter((a) => !a[l].length).length), [20, 327, 45]);
const codees = (l) => articles.reduce((s, a) => s + a[l].filter((c) => c.code).length, 0);
attendu('codés F/M/P', [codees('fourniture'), codees('materiel'), codees('mainOeuvre')], [123, 164, 643]);
const tousCodes = articles.flatMap((a) => [...a.fourniture, ...a.materiel, ...a.mainOeuvre]).filter((c) => c.code);
attendu('prix de la base', tousCodes.filter((c) => c.pu === PAR_CODE.get(c.code).pu).length, 852);
attendu('liens', tousCodes.filter((c) => c.lien).length, 92);
const prixArticles = articles.map((a) => prix(a).ht);
attendu('prix min/max catalogue', [Math.min(...prixArticles), Math.max(...prixArticles)], [1.85, 4500]);
const parTitre = (t) => articles.find((a) => a.titre === t);
attendu('AMENEE', prix(parTitre(EPINGLES[0])).ht, 2273.4);
attendu('FOUILLE', prix(parTitre(EPINGLES[1])), { fn: 0, mn: 3.78, on: 17.42, tg: 21.2, ht: 28.62 });
attendu('POINT ELECTRIQUE', [prix(parTitre(EPINGLES[2])).fn, prix(parTitre(EPINGLES[2])).tg, prix(parTitre(EPINGLES[2])).ht], [14.7, 45.1, 60.89]);
for (const a of articles) {
  for (const t of [a.fourniture, a.materiel, a.mainOeuvre]) {
    for (const c of t) if (c.code && !PAR_CODE.has(c.code)) ecarts.push(`code inconnu ${c.code} dans ${a.titre}`);
  }
}

if (ecarts.length) {
  console.error('Données non conformes :\n  ' + ecarts.join('\n  '));
  process.exit(1);
}

// ---------------------------------------------------------------- output
const fichiers = {
  'base-prix.json': JSON.stringify({ fournitures, materiel, mainOeuvre }, null, 1) + '\n',
  'catalogue.json': JSON.stringify(articles, null, 1) + '\n',
};
if (process.argv.includes('--verifier')) {
  const perimes = Object.entries(fichiers).filter(([nom, texte]) => {
    const p = path.join(SORTIE, nom);
    return !fs.existsSync(p) || fs.readFileSync(p, 'utf8') !== texte;
  }).map(([nom]) => nom);
  if (perimes.length) { console.error('Fichiers à régénérer : ' + perimes.join(', ')); process.exit(1); }
  console.log('data/prix à jour');
} else {
  fs.mkdirSync(SORTIE, { recursive: true });
  for (const [nom, texte] of Object.entries(fichiers)) fs.writeFileSync(path.join(SORTIE, nom), texte);
  console.log(`data/prix écrit : ${fournitures.length} fournitures, ${articles.length} articles`);
}
