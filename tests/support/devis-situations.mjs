// A quote with a long chain of monthly situations, for the situations
// window's browser test and its benchmark. Every line: 100 units at 10,00
// (1 000,00 HT); situation n puts each line at n / 2 units cumulated, except
// the last but one, where progress falls to 50 units. The last situation is
// then at 100 units, and each lot bills what goes beyond its highest earlier
// cumul (the one before the fall: 99 units a line).
export function devisSituations({ lots, lignesParLot, situations }) {
  const sections = [];
  for (let k = 0; k < lots; k++) {
    const lignes = [];
    for (let i = 0; i < lignesParLot; i++) {
      lignes.push({ id: `l${k}_${i}`, designation: `Ouvrage ${k + 1}.${i + 1}`, unite: 'm2', quantite: '100', pu: '10', sousDetail: null });
    }
    sections.push({ id: `L${k}`, numero: k + 1, titre: `Lot ${k + 1}`, tvaRate: '', tvaMotif: '', blocId: null, lignes });
  }
  const ids = sections.flatMap((s) => s.lignes.map((l) => l.id));
  const liste = [];
  for (let n = 1; n <= situations; n++) {
    const qte = n === situations - 1 ? '50' : String(n === situations ? 100 : n / 2);
    const avancement = {};
    for (const id of ids) avancement[id] = { mode: 'qte', base: 'cumul', valeur: qte };
    const mois = String(1 + ((n - 1) % 12)).padStart(2, '0');
    liste.push({ id: `sit${n}`, numero: n, date: `${2000 + Math.floor((n - 1) / 12)}-${mois}-28`, rgPct: '5', solde: false, avancement });
  }
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: '12/2026', dateDevis: '2026-01-05',
    statut: 'accepte', clientNom: 'Client', clientAdresse: '', objet: 'Chantier long', adresseChantier: '',
    remise: '0', tvaRate: '20', tvaMotif: '', rgBase: 'TTC', sections, echeances: [], multiBlocs: false, blocs: [],
    blocNumerotation: 'continue', situations: liste, commandes: [], produit: 'ENTREPRISE', planning: {},
    planningActualise: null, metre: { postes: [] }, cctp: {}, ccap: {}, numerotationDCE: false, dceSource: null, metreIA: [],
  };
}
