// The quote that the print tests print, in a browser and in the desktop
// shell, and the readers of the PDF they produce.
import { execFileSync } from 'node:child_process';

export const SOCIETE = JSON.stringify({
  nom: 'Bâti Sud', raisonSociale: 'Bâti Sud SARL', siren: '123456789', adresse: '1 rue du Port, 30000 Nîmes',
  email: 'contact@batisud.test', telephone: '04 66 00 00 00', siteWeb: '', tva: '', ville: 'Nîmes',
  signataireFonction: 'Gérant', signataireNom: 'A. Martin', logo: '', mentions: '',
});

// 120 lines in 4 lots at 20 %, 10 %, 0 % and 20 %, a 5 % discount and a
// 30/30/20/20 schedule; some long designations wrap over several lines.
export function devis120({ blocId = null } = {}) {
  const taux = ['20', '10', '0', '20'];
  const sections = taux.map((t, s) => ({
    id: `s${s}`, numero: s + 1, titre: ['Gros œuvre', 'Menuiseries', 'Travaux exonérés', 'Peinture'][s],
    tvaRate: t, tvaMotif: '', blocId,
    lignes: Array.from({ length: 30 }, (_, i) => ({
      id: `l${s}_${i}`,
      designation: i % 7 === 3
        ? `Article ${s + 1}.${i + 1} : fourniture et pose selon les règles de l'art, y compris toutes sujétions de mise en œuvre, nettoyage et évacuation des gravats en décharge agréée`
        : `Article ${s + 1}.${i + 1}`,
      unite: 'u', quantite: String((i % 5) + 1), pu: (1.005 + i * 3.333 + s).toFixed(3), sousDetail: null,
    })),
  }));
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: '03/092026', dateDevis: '2026-03-12',
    statut: 'brouillon', clientNom: 'M. et Mme Client', planning: {}, planningActualise: null, metre: { postes: [] },
    clientAdresse: '4 place de la Mairie\n30000 Nîmes', objet: 'Rénovation complète', adresseChantier: '8 chemin des Vignes',
    sections, remise: '5', tvaRate: '20', tvaMotif: '', rgBase: 'TTC',
    echeances: [['Acompte', '30'], ['Gros œuvre', '30'], ['Second œuvre', '20'], ['Réception', '20']].map(([label, pct], i) => ({ id: `e${i}`, label, pct })),
    multiBlocs: false, blocs: [], blocNumerotation: 'continue', situations: [], commandes: [], produit: 'ENTREPRISE',
    cctp: {}, ccap: {}, numerotationDCE: false, dceSource: null, metreIA: [],
  };
}

// Sheet count, sheet size in points and the text of each sheet.
export function lirePdf(fichier) {
  const info = execFileSync('pdfinfo', [fichier], { encoding: 'utf8' });
  const nb = Number(/Pages:\s+(\d+)/.exec(info)[1]);
  const [, l, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info).map(Number);
  const pages = [];
  for (let k = 1; k <= nb; k++) {
    pages.push(execFileSync('pdftotext', ['-f', String(k), '-l', String(k), '-layout', fichier, '-'], { encoding: 'utf8' }));
  }
  return { nb, largeur: l, hauteur: h, pages };
}

export const lignesNonVides = (t) => t.split('\n').map((x) => x.trim()).filter(Boolean);
