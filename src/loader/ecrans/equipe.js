// QUILVOR — screens layer: the company's team screen (members, removal,
// invitation of a colleague).
import { esc, messageErreur, emailValide, champTexte, formulaire, enteteSociete, lienApplicationBureau } from './commun.js';

export function ecranEquipe(couche) {
  const { act, montrer, visible, overlayActuel, surSoumission, valeur, echec, notifier } = couche;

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
    const ancien = overlayActuel() && visible() ? overlayActuel().querySelector('.qe-equipe form.qe-form') : null;
    const saisie = ancien ? {
      email: ancien.elements.email.value, nom: ancien.elements.nom.value, role: ancien.elements.role.value,
      focus: ancien.contains(document.activeElement) ? document.activeElement.name : null,
    } : null;
    setTimeout(lienApplicationBureau, 0);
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
          const actuel = overlayActuel().querySelector('.qe-equipe form.qe-form');
          if (actuel) actuel.reset();
        });
      });
    }
  }

  return { afficherSociete };
}
