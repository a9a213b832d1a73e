// QUILVOR — screens layer: the overlay with the account screens, the quote
// list and the team screen, plus the elements that live beside the editor
// (notifications, banner, conflict dialog, quote bar, update card).
//
// The screens only display and report: every decision and every call to the
// sign-in or the service is the loader's (boot.js), reached through the
// `actions` given to creerEcrans. Every text put into markup goes through
// esc(); events are delegated through data-action attributes (the page's
// policy forbids inline handlers).
import * as authModule from './auth.js';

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

const DUREE_NOTIF_MS = 4000;
const DUREE_NOTIF_LONGUE_MS = 7000;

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

function montantAffiche(x, devise) {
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

function element(id, tag, { premier = false, classe } = {}) {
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

const COLLATEUR_NUM = new Intl.Collator('fr', { numeric: true });
const COLLATEUR = new Intl.Collator('fr');

// --------------------------------------------------------------- markup

// Eye of the password fields, struck through (class qe-oeil-barre) while the
// password is shown.
const OEIL_SVG = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false">' +
  '<path d="M1 12s4-7 11-7 11 7 11 7-4 7-11 7S1 12 1 12z" fill="none" stroke="currentColor" stroke-width="2"/>' +
  '<circle cx="12" cy="12" r="3" fill="none" stroke="currentColor" stroke-width="2"/>' +
  '<line class="qe-oeil-trait" x1="3" y1="21" x2="21" y2="3" stroke="currentColor" stroke-width="2"/></svg>';

function champTexte({ nom, libelle, type = 'text', valeur = '', autocomplete = 'off', attrs = '' }) {
  return `<label class="qe-champ"><span class="qe-libelle">${esc(libelle)}</span>` +
    `<input class="qe-input" name="${esc(nom)}" type="${esc(type)}" value="${esc(valeur)}"` +
    ` autocomplete="${esc(autocomplete)}" ${attrs}></label>`;
}

function champMotDePasse({ nom, libelle, nouveau = false }) {
  const ac = nouveau ? 'new-password' : 'current-password';
  const regles = nouveau ? ' passwordrules="minlength: 12; required: lower; required: upper; required: digit;"' : '';
  return `<label class="qe-champ"><span class="qe-libelle">${esc(libelle)}</span>` +
    `<span class="qe-mdp"><input class="qe-input" name="${esc(nom)}" type="password" value=""` +
    ` autocomplete="${ac}"${regles}>` +
    '<button type="button" class="qe-oeil" title="Afficher le mot de passe" aria-label="Afficher le mot de passe">' +
    OEIL_SVG + '</button></span></label>' +
    (nouveau ? `<p class="qe-regle">${esc(reglesMotDePasse())}</p>` : '');
}

function selectPays(valeur) {
  const v = PAYS.some(([c]) => c === valeur) ? valeur : 'FR';
  return '<label class="qe-champ"><span class="qe-libelle">Pays</span><select class="qe-input" name="pays">' +
    PAYS.map(([c, n]) => `<option value="${c}"${c === v ? ' selected' : ''}>${esc(n)}</option>`).join('') +
    '</select></label>';
}

function caseCgvu(coche) {
  return `<label class="qe-cgvu"><input type="checkbox" name="cgvu"${coche ? ' checked' : ''}> <span>` +
    `J'ai lu et j'accepte les <a href="${esc(URL_CGVU)}" target="_blank" rel="noopener noreferrer">` +
    'conditions générales de vente et d\'utilisation</a> de QUILVOR (version ' + esc(VERSION_CGVU) +
    `) et la <a href="${esc(URL_CONFIDENTIALITE)}" target="_blank" rel="noopener noreferrer">` +
    'politique de confidentialité</a>.</span></label>';
}

function carte({ titre, sousTitre = '', info = '', corps, liens = '' }) {
  return '<div class="qe-carte qe-carte-etroite">' +
    `<h1 class="qe-titre">${esc(titre)}</h1>` +
    (sousTitre ? `<p class="qe-sous-titre">${sousTitre}</p>` : '') +
    (info ? `<div class="qe-info">${esc(info)}</div>` : '') +
    corps +
    (liens ? `<div class="qe-liens">${liens}</div>` : '') +
    '</div>';
}

function formulaire(champs, bouton) {
  return '<form class="qe-form" novalidate><div class="qe-erreur" role="alert"></div>' + champs +
    `<button type="submit" class="qe-btn qe-btn-principal qe-btn-large">${esc(bouton)}</button></form>`;
}

const lien = (action, texte) => `<a href="#" class="qe-lien" data-action="${esc(action)}">${esc(texte)}</a>`;

// ------------------------------------------------------------ the layer

export function creerEcrans(config, actions) {
  const cfg = config || {};
  const act = actions || {};
  const version = typeof cfg.version === 'string' ? cfg.version : '';

  // Handlers of the drawn screen, by data-action name; replaced at each drawing.
  let gestionnaires = {};
  let overlay = null;

  // The list screen's choices, kept across drawings for the page's life.
  const choixListe = { recherche: '', filtre: 'tous', tri: 'date' };
  let dernierProjets = null;

  function creerOverlay() {
    if (overlay) return overlay;
    overlay = document.getElementById('quilvor-ecrans');
    if (!overlay) {
      overlay = document.createElement('div');
      overlay.id = 'quilvor-ecrans';
      overlay.className = 'qe-ecrans';
      overlay.hidden = true;
      document.body.appendChild(overlay);
    }
    overlay.innerHTML =
      '<header class="qe-entete"><div class="qe-entete-gauche"><span class="qe-marque">QUILVOR</span>' +
      '<span class="qe-slogan">Métré · Estimation · Devis</span></div>' +
      '<div class="qe-entete-droite"></div></header>' +
      '<main class="qe-contenu"></main>' +
      `<footer class="qe-pied">${esc('QUILVOR ' + version)}</footer>`;
    // One click handler serves every drawing: eye buttons and data-action.
    overlay.addEventListener('click', (ev) => {
      const oeil = ev.target.closest('.qe-oeil');
      if (oeil && overlay.contains(oeil)) {
        ev.preventDefault();
        basculerOeil(oeil);
        return;
      }
      const cible = ev.target.closest('[data-action]');
      if (!cible || !overlay.contains(cible)) return;
      const g = gestionnaires[cible.dataset.action];
      if (!g) return;
      ev.preventDefault();
      g(cible, ev);
    });
    return overlay;
  }

  function basculerOeil(bouton) {
    const champ = bouton.parentElement.querySelector('input');
    if (!champ) return;
    const montre = champ.type === 'password';
    champ.type = montre ? 'text' : 'password';
    const t = montre ? 'Masquer le mot de passe' : 'Afficher le mot de passe';
    bouton.title = t;
    bouton.setAttribute('aria-label', t);
    bouton.classList.toggle('qe-oeil-barre', montre);
  }

  // Shows one screen: the quote bar is hidden, the overlay scrolled to its top.
  function montrer(html, entete = '', handlers = {}) {
    const o = creerOverlay();
    barreDevis(null);
    gestionnaires = handlers;
    o.querySelector('.qe-contenu').innerHTML = html;
    o.querySelector('.qe-entete-droite').innerHTML = entete;
    o.hidden = false;
    o.scrollTop = 0;
    document.documentElement.classList.add('qe-ecrans-ouverts');
    return o.querySelector('.qe-contenu');
  }

  function masquer() {
    if (overlay) overlay.hidden = true;
    document.documentElement.classList.remove('qe-ecrans-ouverts');
  }

  function visible() {
    return !!overlay && !overlay.hidden;
  }

  // Runs a form's action: button disabled reading "Un instant…", failure
  // message in the form's error zone.
  async function soumettre(form, action) {
    const zone = form.querySelector('.qe-erreur');
    const bouton = form.querySelector('button[type="submit"]');
    const libelle = bouton ? bouton.textContent : '';
    if (zone) zone.textContent = '';
    if (bouton) { bouton.disabled = true; bouton.textContent = 'Un instant…'; }
    try {
      await action();
    } catch (e) {
      if (zone) zone.textContent = messageErreur(e);
    } finally {
      if (bouton) { bouton.disabled = false; bouton.textContent = libelle; }
    }
  }

  function surSoumission(contenu, action) {
    const form = contenu.querySelector('form.qe-form');
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      if (form.dataset.enCours) return;
      form.dataset.enCours = '1';
      soumettre(form, () => action(form)).finally(() => { delete form.dataset.enCours; });
    });
    return form;
  }

  const valeur = (form, nom) => (form.elements[nom] ? form.elements[nom].value : '');
  const emailDe = (form) => valeur(form, 'email').trim();
  const echec = (m) => { throw new Error(m); };

  // ----------------------------------------------------- account screens

  function afficherConnexion({ email = '', message = '' } = {}) {
    const c = montrer(carte({
      titre: 'Connexion',
      sousTitre: 'Accédez aux devis de votre société.',
      info: message,
      corps: formulaire(
        champTexte({ nom: 'email', libelle: 'E-mail', type: 'email', valeur: email, autocomplete: 'username' }) +
        champMotDePasse({ nom: 'motDePasse', libelle: 'Mot de passe' }),
        'Se connecter'),
      liens: lien('oublie', 'Mot de passe oublié ?') +
        '<span>Pas encore de compte ? ' + lien('inscription', 'Créer un compte') + '</span>',
    }), '', {
      oublie: () => afficherMotDePasseOublie({ email: emailDe(form) }),
      inscription: () => afficherInscription({ email: emailDe(form) }),
    });
    const form = surSoumission(c, (f) => act.connecter({ email: emailDe(f), motDePasse: valeur(f, 'motDePasse') }));
    (email ? form.elements.motDePasse : form.elements.email).focus();
  }

  function afficherInscription({ email = '' } = {}) {
    const c = montrer(carte({
      titre: 'Créer un compte',
      corps: formulaire(
        champTexte({ nom: 'email', libelle: 'E-mail', type: 'email', valeur: email, autocomplete: 'username' }) +
        champTexte({ nom: 'nom', libelle: 'Votre nom', autocomplete: 'name' }) +
        champMotDePasse({ nom: 'motDePasse', libelle: 'Mot de passe', nouveau: true }) +
        champTexte({ nom: 'societe', libelle: 'Société', autocomplete: 'organization' }) +
        selectPays('FR') + caseCgvu(false),
        'Créer un compte'),
      liens: lien('connexion', 'Déjà un compte ? Se connecter'),
    }), '', {
      connexion: () => afficherConnexion({ email: emailDe(form) }),
    });
    const form = surSoumission(c, (f) => {
      const d = {
        email: emailDe(f), nom: valeur(f, 'nom'), motDePasse: valeur(f, 'motDePasse'),
        societe: valeur(f, 'societe'), pays: valeur(f, 'pays'),
      };
      if (!d.email || !d.nom.trim() || !d.motDePasse || !d.societe.trim()) echec('Tous les champs sont obligatoires.');
      if (!f.elements.cgvu.checked) echec('Vous devez accepter les conditions générales de vente et d\'utilisation.');
      return act.inscrire({ ...d, nom: d.nom.trim(), societe: d.societe.trim(), cguVersion: VERSION_CGVU });
    });
    form.elements.email.focus();
  }

  function afficherConfirmation({ email = '' } = {}) {
    const sousTitre = email
      ? 'Un code vous a été envoyé à <strong>' + esc(email) + '</strong>.'
      : 'Un code vous a été envoyé par e-mail.';
    const c = montrer(carte({
      titre: 'Confirmez votre e-mail',
      sousTitre,
      corps: formulaire(
        (email ? '' : champTexte({ nom: 'email', libelle: 'E-mail', type: 'email', autocomplete: 'username' })) +
        champTexte({ nom: 'code', libelle: 'Code de confirmation', autocomplete: 'one-time-code',
          attrs: 'inputmode="numeric"' }),
        'Confirmer'),
      liens: lien('renvoyer', 'Renvoyer le code') + lien('connexion', 'Retour à la connexion'),
    }), '', {
      renvoyer: async (cible) => {
        if (cible.dataset.enCours) return;
        cible.dataset.enCours = '1';
        const zone = form.querySelector('.qe-erreur');
        zone.textContent = '';
        try {
          await act.renvoyerCode({ email: adresse() });
          notifier('Nouveau code envoyé.', 'succes');
        } catch (e) {
          zone.textContent = messageErreur(e);
        } finally {
          delete cible.dataset.enCours;
        }
      },
      connexion: () => afficherConnexion({ email: adresse() }),
    });
    const adresse = () => (email || emailDe(form));
    const form = surSoumission(c, (f) => act.confirmer({ email: adresse(), code: valeur(f, 'code').trim() }));
    form.elements.code.focus();
  }

  function afficherMotDePasseOublie({ email = '', codeEnvoye = false } = {}) {
    const champEmail = champTexte({ nom: 'email', libelle: 'E-mail', type: 'email', valeur: email, autocomplete: 'username' });
    const c = montrer(carte({
      titre: 'Mot de passe oublié',
      sousTitre: codeEnvoye
        ? 'Saisissez le code reçu par e-mail et votre nouveau mot de passe.'
        : 'Nous vous enverrons un code par e-mail.',
      corps: codeEnvoye
        ? formulaire(champEmail +
          champTexte({ nom: 'code', libelle: 'Code reçu', autocomplete: 'one-time-code', attrs: 'inputmode="numeric"' }) +
          champMotDePasse({ nom: 'motDePasse', libelle: 'Nouveau mot de passe', nouveau: true }),
        'Changer le mot de passe')
        : formulaire(champEmail, 'Envoyer le code'),
      liens: lien('connexion', 'Retour à la connexion'),
    }), '', {
      connexion: () => afficherConnexion({ email: emailDe(form) }),
    });
    const form = surSoumission(c, async (f) => {
      const adr = emailDe(f);
      if (!codeEnvoye) {
        await act.motDePasseOublie({ email: adr });
        afficherMotDePasseOublie({ email: adr, codeEnvoye: true });
      } else {
        await act.nouveauMotDePasse({ email: adr, code: valeur(f, 'code').trim(), motDePasse: valeur(f, 'motDePasse') });
        afficherConnexion({ email: adr, message: 'Mot de passe modifié : connectez-vous.' });
      }
    });
    (codeEnvoye && email ? form.elements.code : form.elements.email).focus();
  }

  function afficherNouveauMotDePasse({ nom = '' } = {}) {
    const c = montrer(carte({
      titre: 'Bienvenue',
      sousTitre: esc('Vous avez été invité(e) avec un mot de passe temporaire : choisissez le vôtre.'),
      corps: formulaire(
        champTexte({ nom: 'nom', libelle: 'Votre nom', valeur: nom, autocomplete: 'name' }) +
        champMotDePasse({ nom: 'motDePasse', libelle: 'Nouveau mot de passe', nouveau: true }) +
        champMotDePasse({ nom: 'confirmation', libelle: 'Confirmez le mot de passe', nouveau: true })
          .replace(/<p class="qe-regle">[\s\S]*?<\/p>$/, ''),
        'Enregistrer et continuer'),
    }));
    const form = surSoumission(c, (f) => {
      if (valeur(f, 'motDePasse') !== valeur(f, 'confirmation')) echec('Les deux mots de passe diffèrent.');
      return act.terminerMotDePasseTemporaire({ nouveauMotDePasse: valeur(f, 'motDePasse'), nom: valeur(f, 'nom').trim() });
    });
    form.elements.motDePasse.focus();
  }

  function afficherCreationSociete({ user = null, nom = '', pays = '', cguVersion = null } = {}) {
    const qui = user ? (user.nom || user.email || '') : '';
    const entete = `<span class="qe-qui">Connecté : <strong>${esc(qui)}</strong></span>`;
    const c = montrer(carte({
      titre: 'Créer votre société',
      sousTitre: esc('Vos devis, réglages et collaborateurs seront rattachés à cette société.'),
      corps: formulaire(
        champTexte({ nom: 'nom', libelle: 'Nom de la société', valeur: nom || '', autocomplete: 'organization' }) +
        selectPays(pays) + caseCgvu(cguVersion === VERSION_CGVU),
        'Créer la société'),
      liens: lien('deconnecter', 'Se déconnecter'),
    }), entete, {
      deconnecter: () => act.deconnecter && act.deconnecter(),
    });
    const form = surSoumission(c, (f) => {
      const n = valeur(f, 'nom').trim();
      if (!n) echec('Indiquez le nom de votre société.');
      if (!f.elements.cgvu.checked) echec('Vous devez accepter les conditions générales de vente et d\'utilisation.');
      return act.creerSociete({ nom: n, pays: valeur(f, 'pays'), cguVersion: VERSION_CGVU });
    });
    form.elements.nom.focus();
  }

  function afficherChargement(message) {
    montrer('<div class="qe-carte qe-carte-etroite qe-chargement">' +
      `<p>${esc(message || 'Chargement…')}</p></div>`);
  }

  function afficherErreur({ titre, message, reessayer } = {}) {
    montrer('<div class="qe-carte qe-carte-etroite">' +
      `<h1 class="qe-titre">${esc(titre || 'Connexion impossible')}</h1>` +
      `<div class="qe-erreur">${esc(message ?? '')}</div>` +
      '<div class="qe-actions-colonne">' +
      (reessayer ? '<button type="button" class="qe-btn qe-btn-principal qe-btn-large" data-action="reessayer">Réessayer</button>' : '') +
      '<button type="button" class="qe-btn qe-btn-large" data-action="deconnecter">Se déconnecter</button>' +
      '</div></div>', '', {
      reessayer: () => reessayer && reessayer(),
      deconnecter: () => act.deconnecter && act.deconnecter(),
    });
  }

  // Header's right zone of the list and team screens.
  function enteteSociete(session, avecEquipe) {
    const org = (session && session.org) || {};
    const user = (session && session.user) || {};
    return `<span class="qe-qui">${esc(org.nom || '')} <span class="qe-sep">·</span> ` +
      `<strong>${esc(user.nom || user.email || '')}</strong></span>` +
      (avecEquipe ? '<button type="button" class="qe-btn qe-btn-petit" data-action="equipe">Équipe</button>' : '') +
      '<button type="button" class="qe-btn-discret" data-action="deconnecter">Se déconnecter</button>';
  }

  // --------------------------------------------------------- quote list

  function statutsDe(p) {
    return Array.isArray(p.statuts) && p.statuts.length ? p.statuts : STATUTS_DEFAUT;
  }

  function statutDe(entree, statuts) {
    return statuts.find((s) => s.cle === entree.statut) || statuts[0];
  }

  function texteSynchro(etat) {
    const e = etat || {};
    const attente = e.attente > 0 ? ' — ' + e.attente + ' devis en attente d\'envoi' : '';
    if (e.synchroEnCours) return { classe: 'qe-point-orange', texte: 'Synchronisation…' };
    if (e.enLigne === false) return { classe: 'qe-point-rouge', texte: 'Hors ligne' + attente };
    return { classe: 'qe-point-vert', texte: 'En ligne' + attente };
  }

  function indicateurSynchro(etat) {
    const t = texteSynchro(etat);
    return `<span class="qe-synchro"><span class="qe-point ${t.classe}"></span>` +
      `<span class="qe-synchro-texte">${esc(t.texte)}</span></span>`;
  }

  function majSynchro(etat) {
    if (!visible() || !overlay.querySelector('.qe-liste')) return;
    const el = overlay.querySelector('.qe-synchro');
    if (!el) return;
    const t = texteSynchro(etat);
    el.querySelector('.qe-point').className = 'qe-point ' + t.classe;
    el.querySelector('.qe-synchro-texte').textContent = t.texte;
    if (dernierProjets) dernierProjets = { ...dernierProjets, etat };
  }

  function trier(entrees, tri, statuts) {
    const num = (x) => (typeof x === 'number' && Number.isFinite(x) ? x : 0);
    const txt = (x) => (x === null || x === undefined ? '' : String(x));
    const rang = (e) => statuts.indexOf(statutDe(e, statuts));
    const comparateurs = {
      numero: (a, b) => COLLATEUR_NUM.compare(txt(a.numero), txt(b.numero)),
      client: (a, b) => COLLATEUR.compare(txt(a.client), txt(b.client)),
      montant: (a, b) => num(b.totalHT) - num(a.totalHT),
      statut: (a, b) => rang(a) - rang(b),
      date: (a, b) => {
        const da = txt(a.dateDevis), db = txt(b.dateDevis);
        if (da !== db) return da < db ? 1 : -1;
        const ma = txt(a.majLe), mb = txt(b.majLe);
        return ma === mb ? 0 : (ma < mb ? 1 : -1);
      },
    };
    return entrees.slice().sort(comparateurs[tri] || comparateurs.date);
  }

  function afficherProjets(p) {
    dernierProjets = p;
    dessinerProjets();
  }

  function dessinerProjets(restaurerRecherche) {
    const p = dernierProjets || {};
    const session = p.session || {};
    const org = session.org || {};
    const statuts = statutsDe(p);
    const devise = p.devise && typeof p.devise.sym === 'string' ? p.devise : { sym: '€', dec: 2 };
    const items = Array.isArray(p.items) ? p.items : [];
    const nomSociete = org.nom || '';
    if (!['tous', ...statuts.map((s) => s.cle)].includes(choixListe.filtre)) choixListe.filtre = 'tous';

    let h = '<div class="qe-carte qe-liste">';
    h += '<div class="qe-liste-titre"><h1 class="qe-titre">📋 Mes devis <span class="qe-gris qe-petit">' +
      esc('— société « ' + nomSociete + ' »') + '</span></h1>';
    if (p.bureau) {
      h += indicateurSynchro(p.etat) +
        '<button type="button" class="qe-btn qe-btn-petit" data-action="synchroniser">Synchroniser</button>';
    }
    h += '</div>';
    if (session.horsLigne) {
      h += '<div class="qe-bandeau-liste">Hors ligne : vous travaillez sur la copie locale de vos devis ; ' +
        'ils seront envoyés à la reconnexion.</div>';
    }

    // Tool row.
    const compte = (cle) => items.filter((e) => statutDe(e, statuts).cle === cle).length;
    h += '<div class="qe-outils">';
    h += `<input type="search" class="qe-input qe-recherche" data-role="recherche" placeholder="${esc('🔍 Chercher un devis, un client…')}" value="${esc(choixListe.recherche)}">`;
    h += '<div class="qe-onglets" role="tablist">';
    const onglet = (cle, libelle, n) => `<button type="button" role="tab" class="qe-onglet${choixListe.filtre === cle ? ' qe-actif' : ''}"` +
      ` aria-selected="${choixListe.filtre === cle}" data-action="filtre" data-cle="${esc(cle)}">${esc(libelle)}` +
      (p.enChargement ? '' : ` <span class="qe-compte">${n}</span>`) + '</button>';
    h += onglet('tous', 'Tous', items.length);
    for (const s of statuts) h += onglet(s.cle, s.libelle, compte(s.cle));
    h += '</div>';
    h += '<button type="button" class="qe-btn qe-btn-petit" data-action="actualiser" title="Relire la liste des devis de la société">⟳ Actualiser</button>';
    h += '<button type="button" class="qe-btn qe-btn-petit" data-action="importer" title="Reprendre des devis .json de votre ordinateur dans la société">⬆ Importer</button>';
    h += '<button type="button" class="qe-btn qe-btn-principal qe-btn-petit" data-action="nouveau">+ Nouveau devis</button>';
    h += '<input type="file" class="qe-fichier" data-role="fichier" accept=".json,application/json" multiple hidden>';
    h += '</div>';

    if (p.enChargement) {
      h += `<p class="qe-vide">${esc('Lecture des devis de la société « ' + nomSociete + ' »…')}</p>`;
    } else {
      const q = choixListe.recherche.trim().toLowerCase();
      const montrees = trier(items.filter((e) => {
        if (choixListe.filtre !== 'tous' && statutDe(e, statuts).cle !== choixListe.filtre) return false;
        if (!q) return true;
        return ((e.numero ?? '') + ' ' + (e.client ?? '') + ' ' + (e.objet ?? '')).toLowerCase().includes(q);
      }), choixListe.tri, statuts);

      if (!items.length) {
        h += '<div class="qe-vide"><p>' + esc('Aucun devis pour l\'instant dans « ' + (nomSociete || 'votre société') + ' ».') +
          '</p><p>Cliquez sur <strong>+ Nouveau devis</strong> pour commencer, ou sur <strong>⬆ Importer</strong>' +
          ' pour reprendre vos fichiers .json existants.</p></div>';
      } else if (!montrees.length) {
        let t = 'Aucun devis ne correspond';
        if (q) t += ' à « ' + choixListe.recherche.trim() + ' »';
        if (choixListe.filtre !== 'tous') {
          t += ' avec le statut « ' + (statuts.find((s) => s.cle === choixListe.filtre) || {}).libelle + ' »';
        }
        h += `<p class="qe-vide">${esc(t + '.')}</p>`;
      } else {
        h += tableProjets(montrees, session, statuts, devise);
      }

      // Footer.
      const avecMontant = montrees.filter((e) => typeof e.totalHT === 'number' && Number.isFinite(e.totalHT));
      let pied = montrees.length + ' devis';
      if (montrees.length !== items.length) pied += ' sur ' + items.length;
      let piedHtml = esc(pied);
      if (avecMontant.length) {
        const ht = avecMontant.reduce((s, e) => s + e.totalHT, 0);
        const ttc = avecMontant.reduce((s, e) => s + (typeof e.totalTTC === 'number' && Number.isFinite(e.totalTTC) ? e.totalTTC : 0), 0);
        piedHtml += ' · <strong>' + esc(montantAffiche(ht, devise)) + ' HT</strong> · ' + esc(montantAffiche(ttc, devise) + ' TTC');
        const sans = montrees.length - avecMontant.length;
        if (sans) piedHtml += esc(' (' + sans + ' devis sans montant connu)');
      }
      h += `<div class="qe-liste-pied"><span class="qe-pied-gauche">${piedHtml}</span>` +
        '<span class="qe-pied-droite">Cliquez sur une ligne pour ouvrir le devis. Le statut se change en haut de l\'écran.</span></div>';
    }
    h += '</div>';

    const c = montrer(h, enteteSociete(session, true), {
      equipe: () => act.ouvrirSociete && act.ouvrirSociete(),
      deconnecter: () => act.deconnecter && act.deconnecter(),
      synchroniser: () => act.synchroniser && act.synchroniser(),
      actualiser: () => act.rafraichirProjets && act.rafraichirProjets(),
      nouveau: () => act.nouveauDevis && act.nouveauDevis(),
      importer: () => c.querySelector('[data-role="fichier"]').click(),
      filtre: (cible) => { choixListe.filtre = cible.dataset.cle; dessinerProjets(); },
      trier: (cible) => { choixListe.tri = cible.dataset.cle; dessinerProjets(); },
      ouvrir: (cible) => act.ouvrirProjet && act.ouvrirProjet(cible.dataset.id),
    });
    const champ = c.querySelector('[data-role="recherche"]');
    champ.addEventListener('input', () => {
      choixListe.recherche = champ.value;
      dessinerProjets({ debut: champ.selectionStart, fin: champ.selectionEnd });
    });
    if (restaurerRecherche) {
      const nouveau = overlay.querySelector('[data-role="recherche"]');
      nouveau.focus();
      try { nouveau.setSelectionRange(restaurerRecherche.debut, restaurerRecherche.fin); } catch { /* type search */ }
    }
    const fichier = c.querySelector('[data-role="fichier"]');
    fichier.addEventListener('change', () => {
      const liste = Array.from(fichier.files || []);
      fichier.value = '';
      if (liste.length && act.importerFichiers) act.importerFichiers(liste, { ouvrir: false });
    });
  }

  function tableProjets(entrees, session, statuts, devise) {
    const moi = session.user && session.user.id;
    const colonnes = [
      ['numero', 'N° devis'], ['client', 'Client'], [null, 'Objet'], ['date', 'Date'],
      ['statut', 'Statut'], ['montant', 'Montant HT'], [null, 'TVA', 'qe-col-tva'], [null, 'Total TTC'],
    ];
    let h = '<div class="qe-table-cadre"><table class="qe-table qe-table-devis"><thead><tr>';
    for (const [cle, libelle, classe] of colonnes) {
      const cls = [classe, cle ? 'qe-triable' : '', cle && /Montant|TVA|TTC/.test(libelle) ? 'qe-num' : '']
        .filter(Boolean).join(' ');
      const numCls = !cle && /TVA|TTC/.test(libelle) ? ' qe-num' : '';
      if (cle) {
        h += `<th class="${cls}" data-action="trier" data-cle="${cle}" title="${esc('Trier par ' + libelle.toLowerCase())}">` +
          esc(libelle + (choixListe.tri === cle ? ' ▾' : '')) + '</th>';
      } else {
        h += `<th class="${esc((classe || '') + numCls)}">${esc(libelle)}</th>`;
      }
    }
    h += '</tr></thead><tbody>';
    for (const e of entrees) {
      let titre = 'Ouvrir le devis';
      if (e.majLe) {
        titre += ' — modifié le ' + dateHeureFr(e.majLe);
        if (e.majPar && e.majPar.nom) titre += ' par ' + e.majPar.nom;
      }
      const s = statutDe(e, statuts);
      const objet = String(e.objet ?? '');
      const objetCourt = objet.length > 60 ? objet.slice(0, 60) + '…' : objet;
      let pills = `<span class="qe-pill" style="color:${esc(s.couleur)};background:${esc(s.fond)}">` +
        `<span class="qe-pill-point" style="background:${esc(s.couleur)}"></span>${esc(s.libelle)}</span>`;
      const v = e.verrou;
      if (v && v.par && v.par.userId !== moi) {
        pills += `<span class="qe-pill qe-pill-verrou" title="${esc('Verrou jusqu\'à ' + dateHeureFr(v.expireLe))}">` +
          esc('en cours d\'édition par ' + (v.par.nom || 'un collègue')) + '</span>';
      }
      if (e.horsLigne) pills += '<span class="qe-pill qe-pill-horsligne">modifié hors ligne</span>';
      h += `<tr class="qe-ligne" data-action="ouvrir" data-id="${esc(e.id)}" title="${esc(titre)}">` +
        `<td><strong>${esc(e.numero || 'BROUILLON')}</strong></td>` +
        `<td>${e.client ? esc(e.client) : '<span class="qe-gris">—</span>'}</td>` +
        `<td>${esc(objetCourt)}</td>` +
        `<td>${esc(dateFr(e.dateDevis))}</td>` +
        `<td class="qe-cellule-statut">${pills}</td>` +
        `<td class="qe-num">${esc(montantAffiche(e.totalHT, devise))}</td>` +
        `<td class="qe-num qe-col-tva">${esc(montantAffiche(e.montantTVA, devise))}</td>` +
        `<td class="qe-num">${esc(montantAffiche(e.totalTTC, devise))}</td></tr>`;
    }
    return h + '</tbody></table></div>';
  }

  // ---------------------------------------------------------- team screen

  const ROLES = { admin: 'Administrateur', membre: 'Membre' };

  function afficherSociete({ session, equipe, enChargement } = {}) {
    const s = session || {};
    const admin = !!(s.droits && s.droits.admin);
    const moi = s.user && s.user.id;
    let h = '<div class="qe-retour"><button type="button" class="qe-btn qe-btn-petit" data-action="retour">← Retour aux devis</button></div>';
    h += '<div class="qe-carte qe-equipe"><h1 class="qe-titre">Équipe</h1>';
    if (enChargement) {
      h += '<p class="qe-vide">Chargement de l\'équipe…</p>';
    } else {
      const membres = (equipe && Array.isArray(equipe.membres) ? equipe.membres : []).filter((m) => m && m.statut !== 'retire');
      h += '<div class="qe-table-cadre"><table class="qe-table"><thead><tr><th>Nom</th><th>Rôle</th><th>Statut</th><th></th></tr></thead><tbody>';
      for (const m of membres) {
        const estMoi = m.userId === moi;
        h += '<tr>' +
          `<td><strong>${esc(m.nom || '')}</strong>${estMoi ? ' <span class="qe-gris">(vous)</span>' : ''}` +
          `<div class="qe-gris qe-petit">${esc(m.email || '')}</div></td>` +
          `<td>${esc(Object.prototype.hasOwnProperty.call(ROLES, m.role) ? ROLES[m.role] : (m.role ?? ''))}</td>` +
          `<td>${m.statut === 'invite' ? '<span class="qe-pill qe-pill-ambre">Invitation envoyée</span>' : '<span class="qe-pill qe-pill-vert">Actif</span>'}</td>` +
          '<td class="qe-droite">' + (admin && !estMoi
          ? `<button type="button" class="qe-btn-discret" data-action="retirer" data-id="${esc(m.userId)}" data-nom="${esc(m.nom || m.email || '')}">Retirer</button>`
          : '') + '</td></tr>';
      }
      h += '</tbody></table></div>';
    }
    if (admin) {
      h += '<div class="qe-invitation"><h2 class="qe-sous-titre-2">Inviter un collègue</h2>' +
        formulaire(
          champTexte({ nom: 'email', libelle: 'E-mail', type: 'email' }) +
          champTexte({ nom: 'nom', libelle: 'Nom' }) +
          '<label class="qe-champ"><span class="qe-libelle">Rôle</span><select class="qe-input" name="role">' +
          '<option value="membre" selected>Membre : crée et modifie les devis</option>' +
          '<option value="admin">Administrateur : gère aussi l\'équipe</option></select></label>',
          'Envoyer l\'invitation') +
        '<p class="qe-aide">Votre collègue reçoit un e-mail avec un mot de passe temporaire, à changer à sa première connexion.</p></div>';
    }
    h += '</div>';
    // A redraw (members read, invitation sent) keeps what is being typed.
    const ancien = overlay && visible() ? overlay.querySelector('.qe-equipe form.qe-form') : null;
    const saisie = ancien ? {
      email: ancien.elements.email.value, nom: ancien.elements.nom.value, role: ancien.elements.role.value,
      focus: ancien.contains(document.activeElement) ? document.activeElement.name : null,
    } : null;
    const c = montrer(h, enteteSociete(s, false), {
      retour: () => act.ouvrirProjets && act.ouvrirProjets(),
      deconnecter: () => act.deconnecter && act.deconnecter(),
      retirer: async (bouton) => {
        const question = 'Retirer ' + bouton.dataset.nom + ' de la société ?\n\nSon accès est coupé immédiatement ; ' +
          'les devis qu\'il a créés restent dans la société.';
        if (bouton.disabled || !window.confirm(question)) return;
        bouton.disabled = true;
        try {
          await act.retirerMembre(bouton.dataset.id);
        } catch (e) {
          bouton.disabled = false;
          notifier(messageErreur(e), 'erreur');
        }
      },
    });
    if (admin) {
      const form = c.querySelector('form.qe-form');
      if (saisie) {
        form.elements.email.value = saisie.email;
        form.elements.nom.value = saisie.nom;
        form.elements.role.value = saisie.role;
        if (saisie.focus && form.elements[saisie.focus]) form.elements[saisie.focus].focus();
      }
      surSoumission(c, (f) => {
        const email = valeur(f, 'email').trim();
        const nom = valeur(f, 'nom').trim();
        if (!emailValide(email)) echec('Saisissez une adresse e-mail valide.');
        if (!nom) echec('Saisissez le nom de votre collègue.');
        return Promise.resolve(act.inviter({ email, nom, role: valeur(f, 'role') })).then(() => {
          const actuel = overlay.querySelector('.qe-equipe form.qe-form');
          if (actuel) actuel.reset();
        });
      });
    }
  }

  // ------------------------------------------------ beside the editor

  function notifier(message, type) {
    const boite = element('quilvor-toasts', 'div', { classe: 'qe-toasts' });
    boite.setAttribute('aria-live', 'polite');
    const t = document.createElement('div');
    t.className = 'qe-toast' + (type ? ' qe-toast-' + type : '');
    t.textContent = String(message ?? '');
    boite.appendChild(t);
    const duree = type === 'erreur' || type === 'alerte' ? DUREE_NOTIF_LONGUE_MS : DUREE_NOTIF_MS;
    setTimeout(() => t.remove(), duree);
  }

  function bandeau(message, type, action) {
    const b = element('quilvor-bandeau', 'div', { premier: true, classe: 'qe-bandeau' });
    if (message === null || message === undefined || message === '') {
      b.hidden = true;
      b.replaceChildren();
      b.className = 'qe-bandeau';
      return;
    }
    b.className = 'qe-bandeau qe-' + (type || 'lecture');
    const texte = document.createElement('span');
    texte.id = 'quilvor-bandeau-texte';
    texte.textContent = String(message);
    b.replaceChildren(texte);
    if (action && action.libelle) {
      const bouton = document.createElement('button');
      bouton.type = 'button';
      bouton.id = 'quilvor-bandeau-action';
      bouton.className = 'qe-btn qe-btn-petit';
      bouton.textContent = action.libelle;
      bouton.addEventListener('click', () => { if (typeof action.sur === 'function') action.sur(); });
      b.appendChild(bouton);
    }
    b.hidden = false;
  }

  function dialogueConflit(p) {
    const par = p && p.par ? String(p.par) : '';
    const d = element('quilvor-dialogue', 'div', { classe: 'qe-voile' });
    const texte = (par ? 'Enregistré entre-temps par ' + par + '.'
      : 'Une autre version a été enregistrée sur le serveur depuis votre ouverture.') +
      ' Votre version ne peut pas remplacer la sienne sans choix de votre part.';
    d.innerHTML = '<div class="qe-dialogue" role="dialog" aria-modal="true" aria-labelledby="quilvor-dialogue-titre">' +
      '<h2 id="quilvor-dialogue-titre" class="qe-dialogue-titre">Ce devis a été modifié par quelqu\'un d\'autre</h2>' +
      `<p>${esc(texte)}</p>` +
      '<button type="button" class="qe-choix qe-choix-principal" data-choix="copie"><strong>Garder ma version comme nouveau devis</strong>' +
      '<span>Vos modifications sont conservées dans une copie ; la version du serveur reste intacte.</span></button>' +
      '<button type="button" class="qe-choix" data-choix="serveur"><strong>Prendre la version du serveur</strong>' +
      '<span>Vos modifications non enregistrées sont abandonnées.</span></button>' +
      '<div class="qe-droite"><button type="button" class="qe-btn-discret" data-choix="annuler">Décider plus tard</button></div></div>';
    d.hidden = false;
    return new Promise((resolve) => {
      const surClic = (ev) => {
        const b = ev.target.closest('[data-choix]');
        if (!b || !d.contains(b)) return;
        d.removeEventListener('click', surClic);
        d.hidden = true;
        d.replaceChildren();
        resolve(b.dataset.choix);
      };
      d.addEventListener('click', surClic);
      const principal = d.querySelector('.qe-choix-principal');
      if (principal) principal.focus();
    });
  }

  function barreDevis(session) {
    if (!session) {
      const b = document.getElementById('quilvor-barre');
      if (b) b.hidden = true;
      document.body.classList.remove('qe-avec-barre');
      return;
    }
    let b = document.getElementById('quilvor-barre');
    if (!b) {
      b = element('quilvor-barre', 'div', { premier: true, classe: 'qe-barre' });
      b.addEventListener('click', (ev) => {
        const cible = ev.target.closest('[data-action]');
        if (!cible) return;
        const a = cible.dataset.action;
        if (a === 'liste' && act.ouvrirProjets) act.ouvrirProjets();
        else if (a === 'equipe' && act.ouvrirSociete) act.ouvrirSociete();
        else if (a === 'deconnecter' && act.deconnecter) act.deconnecter();
      });
    }
    const org = session.org || {};
    const user = session.user || {};
    b.innerHTML = '<div class="qe-barre-dedans">' +
      '<button type="button" class="qe-barre-btn" data-action="liste" title="Revenir à la liste des devis de la société">← Mes devis</button>' +
      '<span class="qe-barre-marque">QUILVOR</span><span class="qe-flex"></span>' +
      `<span class="qe-barre-qui">${esc((org.nom || '') + ' · ')}<strong>${esc(user.nom || user.email || '')}</strong></span>` +
      '<button type="button" class="qe-barre-btn" data-action="equipe">Équipe</button>' +
      '<button type="button" class="qe-barre-btn qe-barre-discret" data-action="deconnecter">Se déconnecter</button></div>';
    b.hidden = false;
    document.body.classList.add('qe-avec-barre');
  }

  function carteMiseAJour(info) {
    const c = element('quilvor-maj', 'div', { classe: 'qe-maj' });
    c.setAttribute('role', 'status');
    if (!info) {
      c.hidden = true;
      c.replaceChildren();
      return;
    }
    c.innerHTML = `<p><strong>${esc('Nouvelle version de QUILVOR' + (info.version ? ' (' + info.version + ')' : '') + ' disponible')}</strong></p>` +
      '<p class="qe-petit">L\'installation prend moins d\'une minute ; l\'application redémarre.</p>' +
      '<div class="qe-maj-actions"><button type="button" class="qe-btn qe-btn-principal qe-btn-petit" data-maj="installer">Installer maintenant</button>' +
      '<button type="button" class="qe-btn-discret" data-maj="plus-tard" title="Vous serez prévenu(e) de nouveau dans une heure">Plus tard</button></div>';
    c.hidden = false;
    c.querySelector('[data-maj="installer"]').addEventListener('click', () => { if (info.installer) info.installer(); });
    c.querySelector('[data-maj="plus-tard"]').addEventListener('click', () => carteMiseAJour(null));
  }

  return {
    afficherConnexion, afficherInscription, afficherConfirmation, afficherMotDePasseOublie,
    afficherNouveauMotDePasse, afficherCreationSociete, afficherChargement, afficherErreur,
    afficherProjets, majSynchro, afficherSociete, masquer, visible,
    notifier, bandeau, dialogueConflit, barreDevis, carteMiseAJour,
  };
}
