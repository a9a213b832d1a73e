// Quotes of the site-needs tests: a real-looking site of 3 lots in 2
// buildings, and a 200-line quote whose needs fill several pages.
const sd = (fourniture, materiel, mainOeuvre, { perte = '0', rendementMateriel = '1', rendementMo = '1', coef = '1.35' } = {}) =>
  ({ fourniture, materiel, mainOeuvre, perte, rendementMateriel, rendementMo, coef });
const c = (code, designation, unite, quantite, pu) => ({ id: 'c' + Math.random().toString(36).slice(2), code, designation, unite, quantite, pu, lien: '' });

// The line price from its breakdown, as the editor sets it: nets rounded to
// the cent, then the coefficient (amounts here stay far from halves).
const r2 = (x) => Math.round(x * 100) / 100;
const brut = (l) => l.reduce((t, x) => t + Number(x.quantite) * Number(x.pu), 0);
function prix(d) {
  const total = r2(brut(d.fourniture) * (1 + Number(d.perte))) + r2(brut(d.materiel) / Number(d.rendementMateriel)) +
    r2(brut(d.mainOeuvre) / Number(d.rendementMo));
  return r2(r2(total) * Number(d.coef)).toFixed(2);
}

function document(sections, extra = {}) {
  for (const s of sections) for (const l of s.lignes) if (l.sousDetail && l.pu === '') l.pu = prix(l.sousDetail);
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: '25/092026', dateDevis: '2026-09-25',
    statut: 'brouillon', clientNom: 'SCI Les Vignes', clientAdresse: '4 place de la Mairie\n30000 Nîmes', objet: 'Extension',
    adresseChantier: '8 chemin des Vignes', sections, remise: '0', tvaRate: '10', tvaMotif: '', rgBase: 'TTC',
    echeances: [], multiBlocs: false, blocs: [], blocNumerotation: 'continue', situations: [], commandes: [],
    planning: {}, planningActualise: null, metre: { postes: [] }, produit: 'ENTREPRISE', cctp: {}, ccap: {},
    numerotationDCE: false, dceSource: null, metreIA: [], ...extra,
  };
}

// Mortar is used by lot 1 (building A: 40 m² x 0.5 sac x 1.05 = 21) and lot 2
// (building B: 25 x 1 = 25), 46 sacs for the site.
export function devisChantier() {
  return document([
    { id: 's1', numero: 1, titre: 'Gros œuvre', tvaRate: '', tvaMotif: '', blocId: 'bA', lignes: [
      { id: 'l1', designation: 'Mur en parpaings', unite: 'm²', quantite: '40', pu: '', sousDetail: sd(
        [c('F1', 'Parpaing 20x20x50', 'u', '10', '1.20'), c('F2', 'Mortier bâtard', 'sac', '0.5', '8')],
        [c('', 'Bétonnière', 'j', '0.05', '40')], [c('', 'Maçon', 'h', '1.2', '42')], { perte: '0.05' }) },
    ] },
    { id: 's2', numero: 2, titre: 'Dallage', tvaRate: '', tvaMotif: '', blocId: 'bB', lignes: [
      { id: 'l2', designation: 'Dalle béton', unite: 'm²', quantite: '25', pu: '', sousDetail: sd(
        [c('F2', 'Mortier bâtard', 'sac', '1', '8'), c('F3', 'Treillis soudé', 'm²', '1.1', '3.5')], [],
        [c('', 'Maçon', 'h', '0.8', '42')], { coef: '1.4' }) },
    ] },
    { id: 's3', numero: 3, titre: 'Cloisons', tvaRate: '', tvaMotif: '', blocId: 'bB', lignes: [
      { id: 'l3', designation: 'Cloison plâtre', unite: 'm²', quantite: '30', pu: '', sousDetail: sd(
        [c('F4', 'Plaque de plâtre', 'm²', '2.1', '4.2')], [], [c('', 'Plaquiste', 'h', '0.6', '40')], { rendementMo: '1.2' }) },
      { id: 'l4', designation: 'Forfait nettoyage', unite: 'u', quantite: '1', pu: '300', sousDetail: null },
    ] },
  ], { multiBlocs: true, blocs: [{ id: 'bA', nom: 'Bâtiment A' }, { id: 'bB', nom: 'Bâtiment B' }] });
}

// 200 lines in 4 lots, each with two supplies out of 60 and one labour item.
export function devis200() {
  const sections = [0, 1, 2, 3].map((s) => ({
    id: `s${s}`, numero: s + 1, titre: ['Gros œuvre', 'Charpente', 'Couverture', 'Finitions'][s], tvaRate: '', tvaMotif: '',
    blocId: null,
    lignes: Array.from({ length: 50 }, (_, i) => {
      const n = s * 50 + i;
      return { id: `l${n}`, designation: `Ouvrage ${s + 1}.${i + 1}`, unite: 'm²', quantite: String((i % 9) + 1) + ',5', pu: '',
        sousDetail: sd([c(`F${n % 60}`, `Fourniture ${n % 60}`, 'u', String(1 + (n % 4)), (2 + (n % 13) * 1.37).toFixed(2)),
          c(`G${n % 45}`, `Granulat ${n % 45}`, 't', '0.2', '31')], [c('', `Engin ${n % 5}`, 'j', '0.02', '180')],
        [c('', `Compagnon ${s}`, 'h', '0.7', '39')], { perte: '0.03', rendementMateriel: '2' }) };
    }),
  }));
  return document(sections, { devisNumero: '03/092026', remise: '5' });
}
