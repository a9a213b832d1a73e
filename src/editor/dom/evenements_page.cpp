// The editor's events, delegated from the document: the buttons of the
// page, the clicks on the drawn lots and schedule, the keystrokes and the
// changes of the fields, each turned into the change of the state and the
// least redraw that shows it.
#include "editor/dom/editeur_page.h"

#include "editor/dom/partage_page.h"
#include "editor/rendu.h"
#include "model/blocs.h"
#include "model/constantes.h"
#include "model/etat.h"
#include "model/nombres.h"
#include "model/suivi_totaux.h"
#include "model/totaux.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"

namespace qv::editeur {

using emscripten::val;
namespace d = qv::dom;

namespace {

using d::absent;

// The lots that follow the quote's rate show it in their rate field (in a
// far lot, a light field: its text and its value attribute).
void majTauxHerites() {
  const State& s = etat();
  d::pourChaque(d::el("sectionsContainer"), "[data-role=\"sectiontva\"].herite", [&](val champ) {
    const json::Value* sec = findSection(s, d::attribut(champ, "data-sec"));
    if (!sec) return;
    const std::string taux = pctFr(tauxTvaEffectif(*sec, s.tvaRate));
    if (champ["tagName"].as<std::string>() == "QV-CHAMP") {
      d::attribut(champ, "value", taux);
      d::texte(champ, taux);
    } else {
      d::valeur(champ, taux);
    }
  });
}

// After a keystroke in a line: its total, the marks of its refused values
// and its lot's total, from what the tracker read.
void majTotauxLigne(const val& champ, const std::string& secId, const std::string& lineId,
                    const ChangementLigne& c) {
  if (!c.trouvee) return;
  const json::Value* l = findLine(etat(), secId, lineId);
  // Searches stay inside the lot being typed in.
  val zone = d::plusProche(champ, ".section");
  if (absent(zone)) zone = d::el("sectionsContainer");
  const std::string sel = "[data-sec=\"" + esc(secId) + "\"]";
  const std::string selLigne = sel + "[data-line=\"" + esc(lineId) + "\"]";
  const std::string total = money(c.ligne.total);
  const std::string styleTotal = styleTotalLigne(total);
  d::pourChaque(zone, "[data-role=\"lignetotal\"]" + selLigne, [&](val cellule) {
    texteEnPlace(cellule, total);
    // Fitted to its column when long (its style changes only then).
    if (d::attribut(cellule, "style") == styleTotal) return;
    if (styleTotal.empty()) d::retirerAttribut(cellule, "style");
    else d::attribut(cellule, "style", styleTotal);
  });
  // The quantity and price fields are marked while they cannot be read.
  for (const char* nom : {"quantite", "pu"}) {
    const bool quantite = std::string(nom) == "quantite";
    const bool invalide = quantite ? c.ligne.quantiteInvalide : c.ligne.puInvalide;
    d::pourChaque(zone, "[data-role=\"ligne\"][data-field=\"" + std::string(nom) + "\"]" + selLigne, [&](val f) {
      d::classe(f, "saisie-invalide", invalide);
      if (invalide) d::attribut(f, "title", kInfoSaisieInvalide);
      else if (quantite || !l || (*l)["sousDetail"].isNull()) d::retirerAttribut(f, "title");
    });
  }
  const std::string totalLot = totalLotTexte(suivi.totalLot(c.lot));
  d::pourChaque(zone, "[data-role=\"sectiontotal\"]" + sel, [&](val cellule) { texteEnPlace(cellule, totalLot); });
}

json::Value* section(const std::string& id) { return findSection(etat(), id); }

// In-place redraw of the open library after a search keystroke.
void redessinerBibliotheque(const val& champ) {
  State& s = etat();
  val hote = d::plusProche(champ, "[data-library]");
  if (absent(hote)) return;
  const json::Value* sec = section(d::attribut(hote, "data-library"));
  if (!sec) return;
  const d::Focus f = d::focusActuel();
  d::html(hote, libraryPanelHTML(s, *sec));
  d::restaurerCaret(d::premier(hote, "#librarySearchInput"), f.debut, f.fin);
}

}  // namespace

bool boutonPage(const std::string& id) {
  State& s = etat();
  if (id == "btnListe") {
    d::appelerUi("ouvrirProjets");
    return true;
  }
  if (id == "btnAddSection") {
    const std::string choix = d::valeur("lotChoiceSelect");
    const AvantOrdreLots avant = avantOrdreLots();
    if (addSection(s, choix, dialogues)) {
      d::valeur("lotChoiceSelect", "");
      apresLotAjoute(avant);
    }
    return true;
  }
  if (id == "btnAddEcheance") {
    addEcheance(s);
    renderTotals();
    return true;
  }
  if (id == "btnSituations") {
    ui::ouvrir("situations");
    return true;
  }
  if (id == "btnPlanning") {
    ui::ouvrir("planning");
    return true;
  }
  if (id == "btnCommandes") {
    ui::ouvrir("commandes");
    return true;
  }
  if (id == "btnBesoinsExport") {
    ui::ouvrir("exporterBesoins");
    return true;
  }
  if (id == "btnBesoinsRefresh") {
    crochet(crochets.redessinerBesoins);
    return true;
  }
  if (id == "btnMetre") {
    ui::ouvrir("metre");
    return true;
  }
  if (id == "btnDCEImport") {
    ui::ouvrir("choisirDCE");
    return true;
  }
  return false;
}

bool clicDessine(const val& cible) {
  val el = d::plusProche(cible, "[data-action]");
  if (absent(el)) return false;
  if (d::attribut(el, "data-action") == "ouvrirSociete") {
    // The header's reminder and the country badge open the company dialog.
    ui::ouvrir("societe");
    return true;
  }
  if (!d::contient(d::el("sectionsContainer"), el) && !d::contient(d::el("echeancesContainer"), el)) return false;
  State& s = etat();
  const std::string action = d::attribut(el, "data-action");
  const std::string secId = d::attribut(el, "data-sec");
  const std::string lineId = d::attribut(el, "data-line");
  // An action on the lot `secId` alone: that lot drawn again (and the
  // lots after it when their numbers change).
  const AvantActionLot avant = avantActionLot(secId);
  if (action == "toggleCollapse") {
    const bool plie = s.fenetres.collapsed[secId].truthy();
    if (plie) s.fenetres.collapsed.erase(secId);
    else s.fenetres.collapsed.set(secId, true);
    apresActionLot(avant);
  } else if (action == "removeSection") {
    const AvantOrdreLots avantOrdre = avantOrdreLots();
    removeSection(s, secId);
    apresOrdreLots(avantOrdre);
  } else if (action == "addLine") {
    if (!addLine(s, secId)) {
      if (findSection(s, secId)) d::alerte(refusLigneEnPlus());
      return true;
    }
    apresActionLot(avant);
  } else if (action == "removeLine") {
    removeLine(s, secId, lineId);
    apresActionLot(avant);
  } else if (action == "toggleLibrary") {
    const std::string ouvertSur = s.fenetres.libraryOpenFor.isNull() ? std::string() : champTexte(s.fenetres.libraryOpenFor);
    s.fenetres.libraryOpenFor = ouvertSur == secId ? json::Value() : json::Value(secId);
    s.fenetres.librarySearch.clear();
    apresBibliotheque(ouvertSur);
  } else if (action == "toggleRename") {
    // The band open on another lot closes.
    const std::string ouvertSur = s.fenetres.renameOpenFor.isNull() ? std::string() : champTexte(s.fenetres.renameOpenFor);
    const AvantActionLot autre = avantActionLot(ouvertSur);
    s.fenetres.renameOpenFor = ouvertSur == secId ? json::Value() : json::Value(secId);
    if (!ouvertSur.empty() && ouvertSur != secId) apresActionLot(autre);
    apresActionLot(avant);
  } else if (action == "setFiabFilter") {
    s.fenetres.fiabFilter = d::attribut(el, "data-fiab");
    apresBibliotheque(secId);
  } else if (action == "setLot") {
    const std::string lot = d::attribut(el, "data-lot");
    s.fenetres.articleLot = lot;
    if (json::Value* sec = section(secId)) sec->set("dernierLotArticle", lot);
    s.fenetres.librarySearch.clear();
    apresBibliotheque(secId);
  } else if (action == "openSousDetail") {
    json::Value ouverte = json::Value::object();
    ouverte.set("secId", secId);
    ouverte.set("lineId", lineId);
    s.fenetres.sousDetailOpenFor = std::move(ouverte);
    noterLotFenetreLigne(secId);
    ui::ouvrir("sousDetail");
  } else if (action == "insertSousDetailArticle") {
    if (insertSousDetailArticle(s, secId, d::attribut(el, "data-titre"))) apresActionLot(avant);
  } else if (action == "removeBloc") {
    if (supprimerBloc(s, d::attribut(el, "data-bloc"), dialogues)) renderAll();
  } else if (action == "removeEcheance") {
    removeEcheance(s, d::attribut(el, "data-ech"));
    renderTotals();
  } else {
    return false;
  }
  return true;
}

bool saisie(const val& cible) {
  State& s = etat();
  const std::string id = d::attribut(cible, "id");
  const std::string texte = d::valeur(cible);
  if (id == "devisNumero") s.devisNumero = texte;
  else if (id == "dateDevis") s.dateDevis = texte;
  else if (id == "clientNom") s.clientNom = texte;
  else if (id == "clientAdresse") s.clientAdresse = texte;
  else if (id == "objet") s.objet = texte;
  else if (id == "adresseChantier") s.adresseChantier = texte;
  else if (id == "remise") {
    s.remise = texte;
    signalerRemise();
    afficherTotaux(Recap::Aucun);
  } else if (id == "librarySearchInput") {
    s.fenetres.librarySearch = texte;
    redessinerBibliotheque(cible);
  } else {
    const std::string role = d::attribut(cible, "data-role");
    const std::string secId = d::attribut(cible, "data-sec");
    if (role == "ligne") {
      const std::string lineId = d::attribut(cible, "data-line");
      if (setChampLigne(s, secId, lineId, d::attribut(cible, "data-field"), texte)) {
        // The line read again, its lot summed again, the totals combined
        // from the lots' kept figures.
        const ChangementLigne c = suivi.ligneChangee(s, secId, lineId);
        majTotauxLigne(cible, secId, lineId, c);
        afficherTotaux(Recap::Aucun);
        if (c.toutRelu) afficherRecap(rangsRecap(s, suivi));
        else if (c.trouvee) afficherRecapLot(c.lot);
      }
    } else if (role == "sectiontitle") {
      // Only the labels change.
      renommerSection(s, secId, texte);
      afficherRecap(rangsRecap(s, suivi));
    } else if (role == "blocnom") {
      renommerBloc(s, d::attribut(cible, "data-bloc"), texte);
    } else if (role == "echlabel" || role == "echpct") {
      setChampEcheance(s, d::attribut(cible, "data-ech"), role == "echlabel" ? "label" : "pct", texte);
      afficherTotaux(Recap::Aucun);
    } else {
      return false;
    }
  }
  return true;
}

bool changement(const val& cible) {
  State& s = etat();
  const std::string id = d::attribut(cible, "id");
  const std::string texte = d::valeur(cible);
  if (id == "devisStatut") {
    const Statut& st = statutDe(texte);
    s.statut = std::string(st.cle);
    majSelecteurStatut();
    crochet(crochets.autosave);
    setSaveMsg("Statut du devis : " + std::string(st.libelle));
  } else if (id == "remise") {
    if (remiseRefusee(s.remise)) {
      s.remise = remiseQuittee(s.remise);
      d::valeur(cible, champTexte(s.remise));
    }
    signalerRemise();
    renderTotals();
  } else if (id == "tvaRate") {
    s.tvaRate = texte;
    majTauxHerites();
    renderTotals();
  } else if (id == "tvaMotif") {
    s.tvaMotif = texte;
    // The lots that follow the quote take its motive.
    suivi.recalculer(s);
    oublierMentionsTva();
  } else if (id == "multiBlocsCheck") {
    activerMultiBlocs(s, d::coche("multiBlocsCheck"));
    renderAll();
  } else if (id == "nbBlocsInput") {
    definirNombreBlocs(s, json::Value(texte), dialogues);
    renderAll();
  } else if (id == "blocNumerotationSelect") {
    s.blocNumerotation = texte == "parBloc" ? "parBloc" : "continue";
    renderAll();
  } else {
    const std::string role = d::attribut(cible, "data-role");
    const std::string action = d::attribut(cible, "data-action");
    const std::string secId = d::attribut(cible, "data-sec");
    if (role == "sectionnumero") {
      const AvantOrdreLots avant = avantOrdreLots();
      renumberSection(s, secId, json::Value(texte));
      apresOrdreLots(avant, secId);
    } else if (action == "renameSection") {
      if (texte.empty()) return true;
      const AvantActionLot avant = avantActionLot(secId);
      renommerSection(s, secId, texte);
      s.fenetres.renameOpenFor = json::Value();
      apresActionLot(avant, true);
    } else if (role == "sectiontva") {
      const AvantActionLot avant = avantActionLot(secId);
      setTvaSection(s, secId, texte);
      apresActionLot(avant, true);
    } else if (role == "sectiontvamotif") {
      setMotifSection(s, secId, texte);
      suivi.recalculer(s);
    } else if (role == "sectionbloc") {
      // The lot goes to the end of its new building, the lots renumbered;
      // its selector shows its building again when nothing changed.
      const AvantOrdreLots avant = avantOrdreLots();
      if (deplacerLotVersBloc(s, secId, texte, dialogues)) renumeroterParBloc(s);
      // The lot's selector may have created a building: the count follows.
      d::valeur("nbBlocsInput", std::to_string(nombreBlocsAffiche(s)));
      apresOrdreLots(avant, secId);
    } else {
      return false;
    }
  }
  return true;
}

void surEvenement(const std::string& type, val ev) {
  val cible = ev["target"];
  if (absent(cible)) return;
  if (type == "keydown") {
    if (ev["key"].isString() && ev["key"].as<std::string>() == "Escape") fermerMenus();
    return;
  }
  if (type == "click") {
    if (clicMenus(cible)) return;
    val bouton = d::plusProche(cible, "button[id]");
    if (!absent(bouton) && boutonPage(d::attribut(bouton, "id"))) return;
    // A link that acts (the country badge) does not follow its "#" address.
    val lien = d::plusProche(cible, "a[data-action]");
    if (clicDessine(cible) && !absent(lien)) ev.call<void>("preventDefault");
    return;
  }
  if (type == "input") {
    saisie(cible);
    return;
  }
  if (type == "change") changement(cible);
}
}  // namespace qv::editeur
