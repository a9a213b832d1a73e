// QUILVOR — screens layer: the elements that live beside the editor
// (notifications, banner, conflict dialog, quote bar, update card).
import { esc, element } from './commun.js';

const DUREE_NOTIF_MS = 4000;
const DUREE_NOTIF_LONGUE_MS = 7000;

export function elementsEditeur(act) {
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

  return { notifier, bandeau, dialogueConflit, barreDevis, carteMiseAJour };
}
