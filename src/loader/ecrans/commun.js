// QUILVOR — screens layer, what its screens share: the constants, the
// helpers of dates, amounts and addresses, and the markup of cards, fields
// and forms. Every text put into markup goes through esc().
import * as authModule from '../../cloud/auth.js';

export const VERSION_CGVU = '1.0';

export const PAYS = [
  ['FR', 'France'], ['BE', 'Belgique'], ['MA', 'Maroc'], ['DZ', 'Algérie'], ['TN', 'Tunisie'],
];

export const STATUTS_DEFAUT = [
  { cle: 'brouillon', libelle: 'Brouillon', couleur: '#5a6b85', fond: '#EEF1F6' },
  { cle: 'finalise', libelle: 'Finalisé', couleur: '#1F3864', fond: '#DCE6F7' },
  { cle: 'envoye', libelle: 'Envoyé', couleur: '#B45309', fond: '#FDF0E3' },
  { cle: 'accepte', libelle: 'Accepté', couleur: '#2E7D32', fond: '#E3F2E5' },
];

// Publisher's pages linked from the terms box.
const URL_CGVU = 'https://www.quilvor.fr/cgvu';
const URL_CONFIDENTIALITE = 'https://www.quilvor.fr/confidentialite';

const REGLE_MOT_DE_PASSE_DEFAUT =
  '12 caractères minimum, avec au moins une majuscule, une minuscule et un chiffre.';
const reglesMotDePasse = () => authModule.REGLE_MOT_DE_PASSE || REGLE_MOT_DE_PASSE_DEFAUT;

// ---------------------------------------------------------------- helpers

export function esc(v) {
  return String(v ?? '').replace(/[&<>"']/g, (c) => ({
    '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;',
  })[c]);
}

export function messageErreur(e) {
  if (e && typeof e === 'object' && typeof e.message === 'string' && e.message) return e.message;
  return String(e);
}

const deux = (n) => String(n).padStart(2, '0');

// Local date and time of a lock or a save: "dd/mm/yyyy hh:mm".
export function dateHeureFr(v) {
  if (v === null || v === undefined || v === '') return '';
  const d = new Date(v);
  if (Number.isNaN(d.getTime())) return String(v);
  return deux(d.getDate()) + '/' + deux(d.getMonth() + 1) + '/' + String(d.getFullYear()).padStart(4, '0') +
    ' ' + deux(d.getHours()) + ':' + deux(d.getMinutes());
}

// A stored date "yyyy-mm-dd…" shown day/month/year; any other text as it is.
export function dateFr(v) {
  const t = String(v ?? '');
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(t);
  return m ? m[3] + '/' + m[2] + '/' + m[1] : t;
}

// Amount in the French format: the exact value rounded to the decimals with
// halves away from zero (toFixed on the absolute value), groups of three
// separated by a narrow no-break space, decimal comma.
export function montantFr(x, dec) {
  const d = Number.isInteger(dec) && dec >= 0 && dec <= 20 ? dec : 2;
  // From 1e21 toFixed writes an exponent; such a double is an integer,
  // whose digits BigInt gives exactly.
  const texte = Math.abs(x) < 1e21 ? Math.abs(x).toFixed(d)
    : BigInt(Math.abs(x)).toString() + (d > 0 ? '.' + '0'.repeat(d) : '');
  const [ent, frac] = texte.split('.');
  const groupes = ent.replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F');
  const negatif = x < 0 && /[1-9]/.test(texte);
  return (negatif ? '-' : '') + groupes + (frac ? ',' + frac : '');
}

export function montantAffiche(x, devise) {
  if (typeof x !== 'number' || !Number.isFinite(x)) return '—';
  if (typeof devise.montant === 'function') {
    try {
      const t = devise.montant(x);
      if (typeof t === 'string' && t) return t + ' ' + devise.sym;
    } catch { /* the list's own writer below */ }
  }
  return montantFr(x, devise.dec) + ' ' + devise.sym;
}

// E-mail shape checked before an invitation: no blank, one at sign, a dot
// in the domain part.
export function emailValide(t) {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(t);
}

export function element(id, tag, { premier = false, classe } = {}) {
  let el = document.getElementById(id);
  if (!el) {
    el = document.createElement(tag);
    el.id = id;
    if (classe) el.className = classe;
    if (premier && document.body.firstChild) document.body.insertBefore(el, document.body.firstChild);
    else document.body.appendChild(el);
  }
  return el;
}

export const COLLATEUR_NUM = new Intl.Collator('fr', { numeric: true });
export const COLLATEUR = new Intl.Collator('fr');

// --------------------------------------------------------------- markup

// Eye of the password fields, struck through (class qe-oeil-barre) while the
// password is shown.
const OEIL_SVG = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false">' +
  '<path d="M1 12s4-7 11-7 11 7 11 7-4 7-11 7S1 12 1 12z" fill="none" stroke="currentColor" stroke-width="2"/>' +
  '<circle cx="12" cy="12" r="3" fill="none" stroke="currentColor" stroke-width="2"/>' +
  '<line class="qe-oeil-trait" x1="3" y1="21" x2="21" y2="3" stroke="currentColor" stroke-width="2"/></svg>';

export function champTexte({ nom, libelle, type = 'text', valeur = '', autocomplete = 'off', attrs = '' }) {
  return `<label class="qe-champ"><span class="qe-libelle">${esc(libelle)}</span>` +
    `<input class="qe-input" name="${esc(nom)}" type="${esc(type)}" value="${esc(valeur)}"` +
    ` autocomplete="${esc(autocomplete)}" ${attrs}></label>`;
}

export function champMotDePasse({ nom, libelle, nouveau = false }) {
  const ac = nouveau ? 'new-password' : 'current-password';
  const regles = nouveau ? ' passwordrules="minlength: 12; required: lower; required: upper; required: digit;"' : '';
  return `<label class="qe-champ"><span class="qe-libelle">${esc(libelle)}</span>` +
    `<span class="qe-mdp"><input class="qe-input" name="${esc(nom)}" type="password" value=""` +
    ` autocomplete="${ac}"${regles}>` +
    '<button type="button" class="qe-oeil" title="Afficher le mot de passe" aria-label="Afficher le mot de passe">' +
    OEIL_SVG + '</button></span></label>' +
    (nouveau ? `<p class="qe-regle">${esc(reglesMotDePasse())}</p>` : '');
}

export function selectPays(valeur) {
  const v = PAYS.some(([c]) => c === valeur) ? valeur : 'FR';
  return '<label class="qe-champ"><span class="qe-libelle">Pays</span><select class="qe-input" name="pays">' +
    PAYS.map(([c, n]) => `<option value="${c}"${c === v ? ' selected' : ''}>${esc(n)}</option>`).join('') +
    '</select></label>';
}

export function caseCgvu(coche) {
  return `<label class="qe-cgvu"><input type="checkbox" name="cgvu"${coche ? ' checked' : ''}> <span>` +
    `J'ai lu et j'accepte les <a href="${esc(URL_CGVU)}" target="_blank" rel="noopener noreferrer">` +
    'conditions générales de vente et d\'utilisation</a> de QUILVOR (version ' + esc(VERSION_CGVU) +
    `) et la <a href="${esc(URL_CONFIDENTIALITE)}" target="_blank" rel="noopener noreferrer">` +
    'politique de confidentialité</a>.</span></label>';
}

export function carte({ titre, sousTitre = '', info = '', corps, liens = '' }) {
  return '<div class="qe-carte qe-carte-etroite">' +
    `<h1 class="qe-titre">${esc(titre)}</h1>` +
    (sousTitre ? `<p class="qe-sous-titre">${sousTitre}</p>` : '') +
    (info ? `<div class="qe-info">${esc(info)}</div>` : '') +
    corps +
    (liens ? `<div class="qe-liens">${liens}</div>` : '') +
    '</div>';
}

export function formulaire(champs, bouton) {
  return '<form class="qe-form" novalidate><div class="qe-erreur" role="alert"></div>' + champs +
    `<button type="submit" class="qe-btn qe-btn-principal qe-btn-large">${esc(bouton)}</button></form>`;
}

export const lien = (action, texte) => `<a href="#" class="qe-lien" data-action="${esc(action)}">${esc(texte)}</a>`;

// Header's right zone of the list and team screens.
export function enteteSociete(session, avecEquipe) {
  const org = (session && session.org) || {};
  const user = (session && session.user) || {};
  return `<span class="qe-qui">${esc(org.nom || '')} <span class="qe-sep">·</span> ` +
    `<strong>${esc(user.nom || user.email || '')}</strong></span>` +
    (avecEquipe ? '<button type="button" class="qe-btn qe-btn-petit" data-action="equipe">Équipe</button>' : '') +
    '<button type="button" class="qe-btn-discret" data-action="deconnecter">Se déconnecter</button>';
}

// The desktop program's download link in a web browser on Linux, put
// before "Se déconnecter" of the list and team screens once they are drawn:
// the published version and its installer are read from
// /releases/latest.json once per page load.
let publication = null;
function publicationBureau() {
  if (!publication) {
    publication = fetch('/releases/latest.json', { cache: 'no-cache' })
      .then((r) => (r.ok ? r.json() : null))
      .then((f) => {
        const e = f && f.platforms && f.platforms['linux-x86_64'];
        return f && typeof f.version === 'string' && e && typeof e.url === 'string' ? { version: f.version, url: e.url } : null;
      })
      .catch(() => null);
  }
  return publication;
}

export async function lienApplicationBureau() {
  if (typeof window.__QUILVOR_INTERNE__ === 'object' || typeof window.__QUILVOR__ === 'object') return;
  const ua = String(navigator.userAgent || '');
  if (!/linux/i.test(ua) || /android/i.test(ua)) return;
  const p = await publicationBureau();
  const overlay = document.getElementById('quilvor-ecrans');
  const zone = overlay && !overlay.hidden ? overlay.querySelector('.qe-entete-droite') : null;
  const deconnecter = zone && zone.querySelector('[data-action="deconnecter"]');
  if (!p || !deconnecter || zone.querySelector('#qe-bureau')) return;
  const a = document.createElement('a');
  a.id = 'qe-bureau';
  a.className = 'qe-btn qe-btn-petit';
  a.href = p.url;
  a.setAttribute('download', '');
  a.textContent = '⬇ Application Linux';
  a.title = 'Télécharger QUILVOR pour Linux (version ' + p.version + ') : vos devis aussi hors connexion, synchronisés avec votre compte';
  zone.insertBefore(a, deconnecter);
}
