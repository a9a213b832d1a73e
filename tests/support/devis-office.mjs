// The quotes that the office-file tests export: a real-looking quote (the
// printed quote's 4 lots at three tax rates, a discount, a schedule, price
// breakdowns on some lines, a company logo) and a hostile one (texts with
// markup characters, control characters, emoji, a 32,000-character
// designation, a logo that is not an image).
import { execFileSync } from 'node:child_process';
import { SOCIETE, devis120 } from './devis-imprime.mjs';

// A 620 × 180 PNG drawn by ImageMagick.
// Drawn once per process: convert stamps the time of drawing into the PNG,
// so two drawings a second apart differ and would make two exports of the
// "same" quote differ.
let logo = null;
export function logoPng() {
  if (!logo) {
    const png = execFileSync('convert', ['-size', '620x180', 'gradient:#1F3864-#C0272D', 'png:-']);
    logo = 'data:image/png;base64,' + png.toString('base64');
  }
  return logo;
}

export function societeAvecLogo(logo) {
  return { ...JSON.parse(SOCIETE), logo, mentions: 'Assurance décennale n° 12345 — garantie « parfait achèvement »' };
}

const composant = (id, designation, unite, quantite, pu, code = '') => ({ id, code, lien: '', designation, unite, quantite, pu });

// The printed quote with a breakdown on the first line of each lot, whose
// price it sets.
export function devisReel() {
  const d = devis120();
  d.sections.forEach((s, i) => {
    s.lignes[0].sousDetail = {
      fourniture: [composant(`f${i}a`, 'Ciment CEM II', 'sac', '2', '8.50', 'CIM35'), composant(`f${i}b`, 'Sable 0/4', 't', '0,5', '30')],
      materiel: i % 2 ? [] : [composant(`m${i}`, 'Bétonnière', 'j', '0.25', '45')],
      mainOeuvre: [composant(`o${i}a`, 'Maçon', 'h', '1.5', '42'), composant(`o${i}b`, 'Manœuvre', 'h', '1', '32')],
      perte: '0.05', rendementMateriel: '1', rendementMo: '1', coef: '1.35',
    };
    // The line's price is the breakdown's sale price.
    s.lignes[0].pu = i % 2 ? '173.61' : '188.80';
  });
  return d;
}

export const LONGUE = 'Désignation très longue — ' + 'abcdéfghij'.repeat(3200);

export function devisHostile() {
  const d = devis120();
  d.sections = d.sections.slice(0, 2);
  d.sections[0].lignes = d.sections[0].lignes.slice(0, 3);
  d.sections[1].lignes = d.sections[1].lignes.slice(0, 2);
  const [a, b, c] = d.sections[0].lignes;
  a.designation = 'Mur <porteur> & "cloison" l\'abri\u0001\u001f\u007f\ufffe\uffff\ud800 fin 🧱🏗️';
  b.designation = LONGUE;
  c.designation = 'Ligne 1\nLigne 2\tTab';
  d.clientNom = 'SCI <Les & "Pins">';
  d.objet = ']]> <!-- & --> <w:p/>';
  return d;
}

// What the filter leaves of the first hostile designation: the lone
// surrogate became U+FFFD when the quote was loaded, the control characters
// and U+FFFE, U+FFFF are left out by the writers.
export const PREMIERE_FILTREE = 'Mur <porteur> & "cloison" l\'abri\ufffd fin 🧱🏗️';
