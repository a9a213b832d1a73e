// QUILVOR — screens layer: the account screens (sign-in, sign-up, e-mail
// confirmation, forgotten and temporary password, company creation, loading
// and error cards). They display and report; the loader decides.
import { VERSION_CGVU, esc, messageErreur, champTexte, champMotDePasse, selectPays, caseCgvu, carte, formulaire, lien } from './commun.js';

export function ecransCompte(couche) {
  const { act, montrer, surSoumission, valeur, emailDe, echec, notifier } = couche;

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

  return { afficherConnexion, afficherInscription, afficherConfirmation, afficherMotDePasseOublie, afficherNouveauMotDePasse, afficherCreationSociete, afficherChargement, afficherErreur };
}
