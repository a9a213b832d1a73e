// QUILVOR — screens layer: the overlay with the account screens, the quote
// list and the team screen, plus the elements that live beside the editor
// (notifications, banner, conflict dialog, quote bar, update card). Each
// screen is a module of ecrans/; this one holds the overlay they are drawn
// in. The page ships them as the one script ecrans.js, assembled at build
// time (tools/assemble-page.mjs).
//
// The screens only display and report: every decision and every call to the
// sign-in or the service is the loader's (boot.js), reached through the
// `actions` given to creerEcrans. Every text put into markup goes through
// esc(); events are delegated through data-action attributes (the page's
// policy forbids inline handlers).
import { esc, messageErreur } from './ecrans/commun.js';
import { ecransCompte } from './ecrans/compte.js';
import { ecranListe } from './ecrans/liste.js';
import { ecranEquipe } from './ecrans/equipe.js';
import { elementsEditeur } from './ecrans/editeur.js';

export {
  VERSION_CGVU, PAYS, STATUTS_DEFAUT, esc, messageErreur, dateHeureFr, dateFr, montantFr, emailValide,
} from './ecrans/commun.js';

// ------------------------------------------------------------ the layer

export function creerEcrans(config, actions) {
  const cfg = config || {};
  const act = actions || {};
  const version = typeof cfg.version === 'string' ? cfg.version : '';

  // Handlers of the drawn screen, by data-action name; replaced at each drawing.
  let gestionnaires = {};
  let overlay = null;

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

  const editeur = elementsEditeur(act);
  const { notifier, barreDevis } = editeur;
  const couche = {
    act, montrer, visible, surSoumission, valeur, emailDe, echec, notifier,
    overlayActuel: () => overlay,
  };
  const compte = ecransCompte(couche);
  const liste = ecranListe(couche);
  const equipe = ecranEquipe(couche);

  return { ...compte, ...liste, ...equipe, masquer, visible, ...editeur };
}
