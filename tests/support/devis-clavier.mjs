// The small quote the keyboard tests open, in a browser and in the desktop
// shell: one lot of two lines, the first with a price breakdown (so that
// its breakdown window opens), and a one-step schedule.
export const DEVIS_CLAVIER = {
  schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: 'D-1', dateDevis: '2026-03-02',
  statut: 'accepte', clientNom: 'Client', clientAdresse: '1 rue', objet: 'Chantier', adresseChantier: 'Lieu',
  sections: [{ id: 'id38', numero: 1, titre: 'Maçonnerie', tvaRate: '', tvaMotif: '', blocId: '', lignes: [
    { id: 'id102', designation: 'Mur', unite: 'm²', quantite: '7', pu: '28.62', sousDetail: {
      fourniture: [{ id: 'id701', designation: 'Parpaing', unite: 'm²', quantite: '10', pu: '2' }],
      materiel: [], mainOeuvre: [{ id: 'id703', designation: 'Maçon', unite: 'h', quantite: '1', pu: '38' }],
      perte: 0.05, rendementMateriel: 1, rendementMo: 1, coef: 1.3 } },
    { id: 'id103', designation: 'Enduit', unite: 'm²', quantite: '3', pu: '11.00' },
  ] }],
  echeances: [{ id: 'id201', label: 'À la commande', pct: '100' }],
};
