#include "needs/dom/commandes_page.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "model/etat.h"
#include "model/nombres.h"
#include "needs/commandes.h"
#include "needs/dom/besoins_page.h"
#include "needs/dom/ecriture_fournisseurs_page.h"
#include "needs/dom/fournisseurs_page.h"
#include "needs/dom/onglets_commandes_page.h"
#include "needs/ecran_commandes.h"
#include "needs/fournisseurs.h"
#include "ui/dom/documents_page.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/lignes_visibles_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"

namespace qv {

using emscripten::val;
namespace d = qv::dom;

namespace {

constexpr const char* HOTE = "commandesContainer";
// The request being edited: a new unsaved one or a copy of a saved one.
std::optional<json::Value> courante;
// Its materials table, drawn near its view only.
dom::LignesVisibles lignesVisibles;
// The supplier names the price base knows beyond the directory, worked out
// once while the window is open (the whole base read, its names sorted):
// dropped when the directory may have changed (its window closed, a name
// of the base chosen).
std::optional<std::vector<std::string>> suggestions;

const std::vector<std::string>& suggestionsAJour() {
  if (!suggestions) suggestions = fournisseursConnusBasePrix(etat());
  return *suggestions;
}

std::string lignesVenues(std::size_t debut, std::size_t fin) {
  return courante ? lignesCommandeHTML(*courante, debut, fin) : std::string();
}

// The count under the table, after a tick (the box alone: the rows keep
// their fields).
void majCompte() {
  val compte = d::el("cmdCompte");
  if (courante && !d::absent(compte)) compte.set("outerHTML", compteCommandeHTML(*courante));
}

// The line at the position the element carries.
json::Value* ligne(const val& cible, const char* attribut) {
  if (!courante) return nullptr;
  json::Value* lignes = courante->find("lignes");
  if (!lignes || !lignes->isArray()) return nullptr;
  const std::string texte = d::attribut(cible, attribut);
  if (texte.empty() || texte.find_first_not_of("0123456789") != std::string::npos || texte.size() > 9) return nullptr;
  const std::size_t i = std::stoul(texte);
  if (i >= lignes->items().size()) return nullptr;
  return &lignes->items()[i];
}

// The working copy's tab brought into the tabs' box view (nothing for an
// unsaved request): the box scrolls by the least needed.
void montrerOnglet(val onglets) {
  if (!courante) return;
  const std::string id = champTexte((*courante)["id"]);
  if (id.empty()) return;
  val onglet = d::premier(onglets, "[data-cmd-onglet=\"" + val::global("CSS").call<std::string>("escape", id) + "\"]");
  if (d::absent(onglet)) return;
  // Its place in the box's scrolled content (its group, laid out apart, is
  // its offset parent).
  const double vue = onglets["scrollTop"].as<double>();
  val r = onglet.call<val>("getBoundingClientRect");
  const double haut = r["top"].as<double>() - onglets.call<val>("getBoundingClientRect")["top"].as<double>() + vue;
  const double bas = haut + r["height"].as<double>();
  const double hauteur = onglets["clientHeight"].as<double>();
  if (haut < vue) onglets.set("scrollTop", haut);
  else if (bas > vue + hauteur) onglets.set("scrollTop", bas - hauteur);
}

// The tabs' box scrolled to its end at the next frame, before the frame
// lays the page out: its height is known only once the window is laid out,
// and reading it in the opening's task would lay the whole window out there,
// on top of its script and its markup, and again in the frame. Dropped by any
// drawing of the window meanwhile (which keeps or sets the box's scroll).
bool ongletsAuBoutAttendus = false;

EM_BOOL ongletsAuBout(double, void*) {
  if (!ongletsAuBoutAttendus) return EM_FALSE;
  ongletsAuBoutAttendus = false;
  val onglets = d::el("cmdOnglets");
  if (!d::absent(onglets)) onglets.set("scrollTop", onglets["scrollHeight"]);
  return EM_FALSE;
}

void nouvelle() {
  // From the needs box's figures when they are those of the quote as it is.
  const auto besoins = besoinsAJour();
  courante = creerBrouillonCommande(etat(), besoins.get());
}

void enregistrer() {
  if (!courante) return;
  if (auto statut = enregistrerCommande(etat(), *courante, d::dialoguesPage())) {
    setSaveMsg(*statut);
    renderCommandes();
  }
}

void supprimer() {
  if (!courante) return;
  if (auto statut = supprimerCommande(etat(), *courante, d::dialoguesPage())) {
    setSaveMsg(*statut);
    nouvelle();
    renderCommandes();
  }
}

void champ(const char* nom, const val& cible) {
  if (courante) courante->set(nom, d::valeur(cible));
}

}  // namespace

void ouvrirCommandes() {
  if (!ui::devisPretAEtreRemis("préparer une consultation de prix fournisseur")) return;
  etat().fenetres.commandesOuvert = true;
  nouvelle();
  // Entries added in the directory appear in the supplier list.
  surFermetureFournisseurs([] {
    suggestions.reset();
    if (etat().fenetres.commandesOuvert) renderCommandes();
  });
  renderCommandes();
  // The latest requests in the tabs' view, next to « ＋ Nouvelle », from the
  // frame that shows the window.
  ongletsAuBoutAttendus = true;
  emscripten_request_animation_frame(&ongletsAuBout, nullptr);
}

void fermerCommandes() {
  etat().fenetres.commandesOuvert = false;
  // A supplier the window added is stored before the window goes (the
  // quote changes, among others).
  enregistrerFournisseursEnAttente();
  ongletsAuBoutAttendus = false;
  lignesVisibles.arreter();
  courante.reset();
  suggestions.reset();
  arreterOngletsCommandes();
  d::html(HOTE, "");
}

void suivreFermetureCommandes() {
  if (!etat().fenetres.commandesOuvert && courante) fermerCommandes();
}

namespace {

std::vector<std::string> ongletsVoulus() {
  std::vector<std::string> v;
  const std::string id = courante ? champTexte((*courante)["id"]) : std::string();
  for (const json::Value& c : etat().commandes.items()) v.push_back(ongletCommandeHTML(c, champTexte(c["id"]) == id));
  return v;
}

// The working copy's place among the saved requests (npos when unsaved).
std::size_t ongletVise() {
  const std::string id = courante ? champTexte((*courante)["id"]) : std::string();
  const auto& enregistrees = etat().commandes.items();
  for (std::size_t i = 0; i < enregistrees.size() && !id.empty(); ++i) {
    if (champTexte(enregistrees[i]["id"]) == id) return i;
  }
  return std::string::npos;
}

// The materials table followed near its view, at the scroll it had.
void suivreTable(double haut) {
  val wrap = d::el("cmdTableWrap");
  if (d::absent(wrap)) return;
  const std::size_t n = (*courante)["lignes"].items().size();
  if (n == 0) return;
  lignesVisibles.suivre(wrap, d::premier(wrap, "tbody"), n, std::min(n, kLignesVuesCommande), &lignesVenues);
  if (haut > 0) {
    wrap.set("scrollTop", haut);
    lignesVisibles.actualiser();
  }
}

}  // namespace

void renderCommandes() {
  if (!etat().fenetres.commandesOuvert) return;
  ongletsAuBoutAttendus = false;
  if (!courante) nouvelle();
  // The rows the table's box shows, with the window; the rest of its margin
  // in the tasks after (LignesVisibles).
  constexpr std::size_t premier = kLignesVuesCommande;
  val wrap = d::el("cmdTableWrap");
  const double haut = d::absent(wrap) ? 0 : wrap["scrollTop"].as<double>();
  lignesVisibles.arreter();
  val onglets = d::el("cmdOnglets");
  val panneau = d::el("cmdPanneau");
  if (d::absent(onglets) || d::absent(panneau)) {
    // The tabs near the box's view now, the others in later tasks.
    d::html(HOTE, commandesHTML(etat(), *courante, suggestionsAJour(), premier, false));
    onglets = d::el("cmdOnglets");
    if (!d::absent(onglets)) dessinerOngletsCommandes(onglets, ongletsVoulus(), ongletVise());
  } else {
    // The window stays: its tabs and « ＋ Nouvelle » brought up to date in
    // place, the panel of the request drawn again.
    majOngletsCommandes(onglets, ongletsVoulus(), ongletVise());
    val bouton = d::el("cmdNouvelle");
    if (!d::absent(bouton)) bouton.set("outerHTML", boutonNouvelleCommandeHTML(etat()));
    panneau.set("outerHTML", d::texteJs(panneauCommandeHTML(etat(), *courante, suggestionsAJour(), premier)));
  }
  suivreTable(haut);
  // The request's own tab in view.
  if (!d::absent(onglets)) montrerOnglet(onglets);
}

bool evenementCommandes(const std::string& type, const val& ev) {
  val cible = ev["target"];
  if (d::absent(cible)) return false;
  if (!etat().fenetres.commandesOuvert) return false;
  const std::string id = d::attribut(cible, "id");
  if (type == "click") {
    if (ui::clicFermeture(cible, "cmd")) {
      fermerCommandes();
      return true;
    }
    val bouton = d::plusProche(cible, "button");
    if (d::absent(bouton)) return false;
    const std::string b = d::attribut(bouton, "id");
    if (d::aAttribut(bouton, "data-cmd-onglet")) {
      if (const json::Value* c = commandeEnregistree(etat(), d::attribut(bouton, "data-cmd-onglet"))) courante = *c;
      renderCommandes();
    } else if (b == "cmdNouvelle") {
      nouvelle();
      renderCommandes();
    } else if (b == "cmdGererFournisseurs") {
      ouvrirFournisseurs();
    } else if (b == "cmdEnregistrer") {
      enregistrer();
    } else if (b == "cmdSupprimer") {
      supprimer();
    } else if (b == "cmdPdf" || b == "cmdWord") {
      // The request's printed and word-processor documents.
      ui::ouvrir(b == "cmdPdf" ? "imprimerConsultation" : "exporterConsultationWord");
    } else {
      return false;
    }
    return true;
  }
  if (type != "change" || !courante) return false;
  if (id == "cmdFournisseur") {
    switch (choisirFournisseurCommande(etat(), *courante, d::valeur(cible), d::dialoguesPage())) {
      case ChoixFournisseur::AjouteAuRepertoire:
        enregistrerFournisseursBientot();
        // The name now in the directory is no longer suggested.
        suggestions.reset();
        renderCommandes();
        break;
      case ChoixFournisseur::Refuse:
        // The list back on the request's supplier.
        renderCommandes();
        break;
      case ChoixFournisseur::Choisi:
        break;
    }
    return true;
  }
  if (id == "cmdBloc") {
    const auto besoins = besoinsAJour();
    regenererLignesCommande(etat(), *courante, d::valeur(cible), besoins.get());
    renderCommandes();
    return true;
  }
  if (id == "cmdDate") champ("date", cible);
  else if (id == "cmdDateLimite") champ("dateLimite", cible);
  else if (id == "cmdNotes") champ("notes", cible);
  else if (d::aAttribut(cible, "data-cmd-inclus")) {
    if (json::Value* l = ligne(cible, "data-cmd-inclus")) l->set("inclus", cible["checked"].as<bool>());
    majCompte();
  } else if (d::aAttribut(cible, "data-cmd-qte")) {
    if (json::Value* l = ligne(cible, "data-cmd-qte")) l->set("quantite", d::valeur(cible));
  } else {
    return false;
  }
  return true;
}

// The request being edited, for its documents.
const json::Value* commandeCourante() { return courante ? &*courante : nullptr; }

}  // namespace qv
