// QUILVOR — screens layer: the company's quote list (search, status tabs,
// sorting, totals, import, synchronisation state of the desktop shell).
import { STATUTS_DEFAUT, esc, dateHeureFr, dateFr, montantAffiche, COLLATEUR_NUM, COLLATEUR, enteteSociete, lienApplicationBureau } from './commun.js';

export function ecranListe(couche) {
  const { act, montrer, visible, overlayActuel } = couche;

  // The list screen's choices, kept across drawings for the page's life.
  const choixListe = { recherche: '', filtre: 'tous', tri: 'date' };
  let dernierProjets = null;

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
    if (!visible() || !overlayActuel().querySelector('.qe-liste')) return;
    const el = overlayActuel().querySelector('.qe-synchro');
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

    setTimeout(lienApplicationBureau, 0);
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
      const nouveau = overlayActuel().querySelector('[data-role="recherche"]');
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

  return { afficherProjets, majSynchro };
}
