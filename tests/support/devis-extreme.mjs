// A quote with extreme but valid figures, for the layout of every printed
// document and office file: a line of more than 10^12 (12 345 678,5 ×
// 98 765,43) and a total with tax in the thousands of billions, other
// amounts up to 999 999 999,99, 40-character units, long and multi-line
// designations and lot titles, a breakdown of 34 rows, 70 distinct
// supplies, negative margins, a situation that bills the 10^12 line, a
// schedule whose last task ends in a five-digit year, and a take-off whose
// first line measures about 6.5 × 10^10 m² and another of 32 unbroken
// characters in one operand.

export const UNITE_40 = 'm² de paroi développée hors baies vitrées';
export const LONGUE = 'Fourniture et mise en œuvre de maçonnerie en blocs de béton creux de 20 cm, '
  + 'y compris chaînages horizontaux et verticaux, linteaux préfabriqués, raidisseurs, '
  + 'calfeutrements, nettoyage quotidien et évacuation des gravats en décharge agréée';

const c = (id, designation, unite, quantite, pu, code = '') => ({ id, code, lien: '', designation, unite, quantite, pu });
const sd = (fourniture, materiel, mainOeuvre, coef = '1.35', perte = '0.05') =>
  ({ fourniture, materiel, mainOeuvre, perte, rendementMateriel: '1', rendementMo: '1', coef });

function ligne(id, designation, unite, quantite, pu, sousDetail = null) {
  return { id, designation, unite, quantite, pu, sousDetail };
}

export function devisExtreme() {
  // Lot 1 (no tax): the two figures that reach the top of the range.
  const lot1 = [
    ligne('a1', LONGUE, UNITE_40, '12345678.5', '98765.43'),
    ligne('a3', 'Bloc témoin', 'u', '1', '10000', sd(
      [c('fa1', 'Bloc béton creux 20 × 20 × 50 classe B40 conforme NF EN 771-3', UNITE_40, '1', '12345.67', 'BLOC-B40-20X20X50'),
        c('fa2', 'Mortier de montage prêt à l’emploi', 'sac', '2', '1250'), c('fa3', 'Agrafe inox', 'u', '100', '0.05')],
      [c('ma1', 'Grue à tour 40 m de flèche', 'j', '1', '1499.99')],
      [c('oa1', 'Chef d’équipe maçon', 'h', '0.25', '110.50')], '0.7')),
    ligne('a2', 'Ouvrage d’exception\nsur deux lignes\net une troisième', 'ens', '1', '99899999.99', sd(
      [c('fb1', 'Fourniture exceptionnelle', UNITE_40, '100000', '999.99', 'EXC-1'), c('fb2', 'Acier', 't', '99.999', '99999.99')],
      [c('mb1', 'Atelier mobile', 'mois', '1000', '99999.99')],
      [c('ob1', 'Équipe spécialisée', 'h', '100000', '999.99')], '0.6')),
  ];
  // Lot 2: a 34-row breakdown and one of 36 other supplies (70 in all).
  const fournitures = (n, p) => Array.from({ length: n }, (_, i) =>
    c(`${p}${i}`, `Fourniture ${p}${i + 1} de la série longue de référence`, i % 5 ? 'u' : UNITE_40, String(1 + (i % 7) * 1000), (1 + i * 3.7).toFixed(2), `REF-${p}-${i + 1}`));
  const lot2 = [
    ligne('b1', 'Ossature bois à 34 composants', 'm²', '3', '2500', sd(fournitures(34, 'P'), [c('mc1', 'Nacelle', 'j', '2', '350')],
      [c('oc1', 'Charpentier', 'h', '3', '48')])),
    ligne('b2', 'Habillage à 36 composants', 'm²', '2', '1800', sd(fournitures(36, 'Q'), [], [c('od1', 'Bardeur', 'h', '2', '45')], '0.8')),
    ligne('b3', 'Ligne sans sous-détail', 'u', '1', '110.50'),
  ];
  const lot3 = [
    ligne('c1', 'Peinture des murs et plafonds, deux couches', UNITE_40, '99999.999', '1.05'),
    ligne('c2', 'Nettoyage de fin de chantier', 'ft', '1', '12345.67'),
  ];
  const sections = [
    { id: 's1', numero: 1, titre: 'Gros œuvre, maçonnerie porteuse, fondations spéciales et reprises en sous-œuvre', tvaRate: '0', tvaMotif: 'Autoliquidation', blocId: null, lignes: lot1 },
    { id: 's2', numero: 2, titre: 'Charpente, ossature et habillages extérieurs', tvaRate: '20', tvaMotif: '', blocId: null, lignes: lot2 },
    { id: 's3', numero: 3, titre: 'Finitions', tvaRate: '10', tvaMotif: '', blocId: null, lignes: lot3 },
  ];
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: '12/092026', dateDevis: '2026-03-12',
    statut: 'accepte', clientNom: 'Société Civile Immobilière des Grandes Résidences du Littoral Méditerranéen',
    clientAdresse: '4 place de la Mairie\nBâtiment C, escalier 2\n30000 Nîmes', objet: 'Construction d’un ensemble immobilier de 120 logements',
    adresseChantier: 'ZAC des Vignes, lot 14, 8 chemin des Vignes, 30900 Nîmes', sections, remise: '2.5', tvaRate: '20', tvaMotif: '',
    rgBase: 'TTC', echeances: [['Acompte à la commande', '30'], ['Fin du gros œuvre', '40'], ['Réception', '30']].map(([label, pct], i) => ({ id: `e${i}`, label, pct })),
    multiBlocs: false, blocs: [], blocNumerotation: 'continue',
    situations: [{ id: 'sit1', numero: 1, date: '2026-06-30', rgPct: '5', solde: false, avancement: {
      a1: { mode: 'pct', base: 'cumul', valeur: '100' }, a2: { mode: 'pct', base: 'cumul', valeur: '57' },
      b1: { mode: 'pct', base: 'cumul', valeur: '100' }, c1: { mode: 'pct', base: 'cumul', valeur: '33.33' } } }],
    commandes: [], produit: 'ENTREPRISE', cctp: {}, ccap: {}, numerotationDCE: false, dceSource: null, metreIA: [],
    // The last task imposed at 2.5 million working days: it ends in a
    // five-digit year.
    planning: { dateDebut: '2026-03-20', dateEtablissement: '2026-03-05', heuresJour: 7, effectif: 3, effectifs: {}, durees: { c2: '2500000' }, attentes: { b3: '99999.5' }, chevauchements: {} },
    planningActualise: null,
    metre: { postes: [
      { id: 'p1', nom: 'Murs de façade du bâtiment principal, niveaux R+1 à R+4, hors pignons', type: 'murs', lignes: [
        { id: 'm1', designation: LONGUE, L: '99999.99', l: '12.5', h: '3.25', nb: '100000', deduction: '1234.56' },
        { id: 'm2', designation: 'Pignon nord\nsur deux lignes', L: '12', l: '8', h: '2.5', nb: '1', deduction: '' },
      ] },
      { id: 'p2', nom: 'Dallage', type: 'volume', lignes: [
        { id: 'm3', designation: 'Dalle', L: '1000', l: '100', h: '1', nb: '1', deduction: '' },
        // A length pasted from a spreadsheet with every digit of its double.
        { id: 'm4', designation: 'Relevé collé', L: '0,333333333333333314829616256247', l: '12', h: '3', nb: '1', deduction: '' },
      ] },
    ] },
  };
}
