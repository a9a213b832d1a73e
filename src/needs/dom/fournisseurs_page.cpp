#include "needs/dom/fournisseurs_page.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "model/etat.h"
#include "model/nombres.h"
#include "needs/dom/echauffement_fournisseurs_page.h"
#include "needs/dom/ecriture_fournisseurs_page.h"
#include "needs/ecran_fournisseurs.h"
#include "needs/fournisseurs.h"
#include "needs/suggestions_fournisseurs.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/lignes_visibles_page.h"
#include "ui/dom/page.h"
#include "ui/minuteur.h"
#include "ui/reglages.h"

namespace qv {

using emscripten::val;
namespace d = qv::dom;

namespace {

constexpr const char* HOTE = "fournisseursManagerContainer";
std::function<void()> apresFermeture;
// The listed entries (positions in the directory), drawn near the table's
// view only.
std::vector<std::size_t> listes;
// Rows of fields cost a lot to lay out and paint (every frame that changes
// the table paints every row drawn): a narrow margin, few rows drawn with
// those in view and the others a few a task.
dom::LignesVisibles lignesVisibles{kMargeFournisseurs, kProchesFournisseurs, kPasFournisseurs};
// The suggested names and their search keys, made once an opening (the
// whole price base is read, its names sorted and lowered) in a task after
// the frame that shows the window, then followed as entries come, go and
// are renamed.
std::optional<NomsSuggeres> suggestions;
long suggestionsAttendues = 0;
// The suggestion list's options as last drawn: a keystroke that leaves them
// as they are does not draw them again.
std::string optionsDessinees;

const SuggestionsFournisseurs& offerts() {
  static const SuggestionsFournisseurs aucun;
  return suggestions ? suggestions->offerts : aucun;
}

void dessinerSuggestions();

void faireSuggestions() {
  suggestionsAttendues = 0;
  if (!etat().fenetres.fournisseursManagerOpen) return;
  suggestions = nomsSuggeres(etat());
  dessinerSuggestions();
}

std::string lignesVenues(std::size_t debut, std::size_t fin) { return lignesFournisseursHTML(etat(), listes, debut, fin); }

// The listed rows followed by the table's view (the box just drawn).
void suivreLignes() {
  val wrap = d::el("fourTableWrap");
  if (d::absent(wrap) || listes.empty()) return;
  lignesVisibles.suivre(wrap, d::premier(wrap, "tbody"), listes.size(),
                        std::min(listes.size(), kLignesVuesFournisseurs), &lignesVenues);
}

}  // namespace

void demarrerFournisseurs() { chargerFournisseurs(etat(), reglages()); }

void completerFournisseurs() {
  State& s = etat();
  amorcerFournisseursDepuisBasePrix(s, reglages());
  completerSitesFournisseurs(s, reglages());
  // The directory's and the request window's code run once, in idle time.
  prevoirEchauffementFournisseurs();
}

void surFermetureFournisseurs(std::function<void()> f) { apresFermeture = std::move(f); }

void ouvrirFournisseurs() {
  etat().fenetres.fournisseursManagerOpen = true;
  etat().fenetres.fournisseursManagerSearch.clear();
  renderFournisseursManager();
}

void fermerFournisseursManager() {
  etat().fenetres.fournisseursManagerOpen = false;
  enregistrerFournisseursEnAttente();
  lignesVisibles.arreter();
  listes.clear();
  if (suggestionsAttendues) minuteur().arreter(suggestionsAttendues);
  suggestionsAttendues = 0;
  suggestions.reset();
  optionsDessinees.clear();
  d::html(HOTE, "");
  if (apresFermeture) apresFermeture();
}

void renderFournisseursManager() {
  if (!etat().fenetres.fournisseursManagerOpen) return;
  // Keep the table's scroll across the redraw.
  val wrap = d::el("fourTableWrap");
  const double haut = d::absent(wrap) ? 0 : wrap["scrollTop"].as<double>();
  lignesVisibles.arreter();
  listes = fournisseursListes(etat(), etat().fenetres.fournisseursManagerSearch);
  // The rows the table's box shows, with the window; the rest of its margin
  // in the tasks after (LignesVisibles), and the suggested names once the
  // window is on screen.
  d::html(HOTE, fournisseursManagerHTML(etat(), listes, kLignesVuesFournisseurs, offerts()));
  optionsDessinees = optionsSuggestionsHTML(offerts(), etat().fenetres.fournisseursManagerSearch);
  if (!suggestions && !suggestionsAttendues) suggestionsAttendues = minuteur().apresImage(&faireSuggestions);
  suivreLignes();
  wrap = d::el("fourTableWrap");
  if (!d::absent(wrap) && haut > 0) {
    wrap.set("scrollTop", haut);
    lignesVisibles.actualiser();
  }
}

namespace {

// The suggested names as the search and the directory now leave them: the
// list's options drawn again only when they changed (a name chosen stays
// chosen while still offered), and their count under it. Nothing before
// they are made (the task that makes them draws them).
void dessinerSuggestions() {
  val choix = d::el("fourChoiceSelect");
  if (d::absent(choix) || !suggestions) return;
  std::string options = optionsSuggestionsHTML(offerts(), etat().fenetres.fournisseursManagerSearch);
  if (options != optionsDessinees) {
    optionsDessinees = std::move(options);
    const std::string avant = d::valeur(choix);
    d::html(choix, optionsDessinees);
    d::valeur(choix, avant);
    if (choix["selectedIndex"].as<int>() < 0) choix.set("selectedIndex", 0);
  }
  const std::string nombre = nombreSuggestionsHTML(offerts());
  val connus = d::el("fourConnus");
  if (!d::absent(connus) && nombre == d::texteCpp(connus["outerHTML"])) return;
  if (!d::absent(connus)) connus.call<void>("remove");
  val pied = d::el("fourPied");
  if (!nombre.empty() && !d::absent(pied)) pied.call<void>("insertAdjacentHTML", std::string("beforeend"), d::texteJs(nombre));
}

// A search draws the table's body and the suggested names again, the
// search field untouched (it keeps the focus and the caret).
void dessinerListe() {
  val wrap = d::el("fourTableWrap");
  if (d::absent(wrap)) return;
  lignesVisibles.arreter();
  listes = fournisseursListes(etat(), etat().fenetres.fournisseursManagerSearch);
  wrap.set("scrollTop", 0);
  d::html(d::premier(wrap, "tbody"), corpsFournisseursHTML(etat(), listes, kLignesVuesFournisseurs));
  suivreLignes();
  dessinerSuggestions();
}

void ajouter() {
  const std::string choix = d::valeur("fourChoiceSelect");
  if (choix.empty()) {
    d::alerte(ALERTE_CHOIX_FOURNISSEUR);
    return;
  }
  const bool autre = choix == "__custom__";
  State& s = etat();
  if (const std::string refus = refusFournisseurEnPlus(s); !refus.empty()) {
    d::alerte(refus);
    return;
  }
  json::Value entree = nouvelleFicheFournisseur(autre ? std::string_view() : std::string_view(choix));
  // The name now in the directory is no longer suggested.
  if (suggestions) prendreNomSuggere(*suggestions, champTexte(entree["nom"]));
  s.fournisseurs.push(std::move(entree));
  enregistrerFournisseursBientot();
  val wrap = d::el("fourTableWrap");
  if (d::absent(wrap)) return;
  // The list back on its first option, as when the window opens.
  val liste = d::el("fourChoiceSelect");
  // The new entry must be listed, so the search is emptied: typing then
  // goes into the new row and never into another supplier's. With the
  // whole directory listed already, the new row is one more at the table's
  // end and the others stay as they are. (Every write before the one
  // layout that reading the table's height needs.)
  if (!s.fenetres.fournisseursManagerSearch.empty() || !lignesVisibles.suit()) {
    s.fenetres.fournisseursManagerSearch.clear();
    d::valeur("fourSearch", "");
    dessinerListe();
    if (!d::absent(liste)) liste.set("selectedIndex", 0);
  } else {
    dessinerSuggestions();
    if (!d::absent(liste)) liste.set("selectedIndex", 0);
    listes.push_back(s.fournisseurs.size() - 1);
    lignesVisibles.ajouterLigneALaFin();
  }
  // The new row is the last: the table scrolled to its end draws it.
  wrap.set("scrollTop", wrap["scrollHeight"]);
  lignesVisibles.actualiser(true);
  val champ = d::premier(lignesVisibles.rangee(listes.size() - 1), autre ? "input[data-champ=\"nom\"]"
                                                                          : "input[data-champ=\"adresse\"]");
  if (!d::absent(champ)) {
    champ.call<void>("focus");
    champ.call<void>("scrollIntoView", val(false));
  }
}

void supprimer(const std::string& id) {
  State& s = etat();
  const json::Value* f = fournisseurParId(s, id);
  if (!f) return;
  if (!d::confirmer(questionSuppressionFournisseur(*f))) return;
  auto& items = s.fournisseurs.items();
  const auto retire = std::find_if(items.begin(), items.end(),
                                   [&](const json::Value& e) { return e["id"].isString() && e["id"].str() == id; });
  if (retire == items.end()) return;
  const std::size_t position = static_cast<std::size_t>(retire - items.begin());
  // Its name may be suggested again.
  if (suggestions) rendreNomSuggere(*suggestions, champTexte((*retire)["nom"]));
  items.erase(retire);
  enregistrerFournisseursBientot();
  // Its row taken out of the list, the others left as they are; the
  // entries after it move up one in the directory.
  const auto k = std::find(listes.begin(), listes.end(), position);
  for (std::size_t& p : listes) {
    if (p > position) --p;
  }
  if (k == listes.end()) {
    dessinerSuggestions();
    return;
  }
  const std::size_t rang = static_cast<std::size_t>(k - listes.begin());
  listes.erase(k);
  if (listes.empty() || !lignesVisibles.suit()) {
    dessinerListe();
    return;
  }
  // The focus, on the deleted row's button, goes to the button of the row
  // now in its place (or of the one before it).
  const bool avaitFocus = d::contient(lignesVisibles.rangee(rang), d::document()["activeElement"]);
  lignesVisibles.retirerLigne(rang);
  dessinerSuggestions();
  if (avaitFocus) {
    val voisine = lignesVisibles.rangee(rang < listes.size() ? rang : rang - 1);
    val bouton = d::premier(voisine, "[data-suppr]");
    if (!d::absent(bouton)) bouton.call<void>("focus");
  }
}

}  // namespace

bool evenementFournisseurs(const std::string& type, const val& ev) {
  val cible = ev["target"];
  if (d::absent(cible)) return false;
  const std::string id = d::attribut(cible, "id");
  if (type == "click") {
    if (ui::clicFermeture(cible, "four")) {
      fermerFournisseursManager();
      return true;
    }
    if (!d::absent(d::plusProche(cible, "#fourAjouter"))) {
      ajouter();
      return true;
    }
    val suppr = d::plusProche(cible, "[data-suppr]");
    if (!d::absent(suppr)) {
      supprimer(d::attribut(suppr, "data-suppr"));
      return true;
    }
    return false;
  }
  if (type == "input" && id == "fourSearch") {
    etat().fenetres.fournisseursManagerSearch = d::valeur(cible);
    dessinerListe();
    return true;
  }
  if (type == "change" && d::aAttribut(cible, "data-fid") && d::aAttribut(cible, "data-champ")) {
    json::Value* f = fournisseurParId(etat(), d::attribut(cible, "data-fid"));
    if (!f) return true;
    const std::string champ = d::attribut(cible, "data-champ");
    const std::string valeur = d::valeur(cible);
    // A renamed entry may free a suggested name and take another.
    if (champ == "nom" && suggestions) {
      rendreNomSuggere(*suggestions, champTexte((*f)["nom"]));
      prendreNomSuggere(*suggestions, valeur);
    }
    f->set(champ, valeur);
    enregistrerFournisseursBientot();
    if (champ == "nom") dessinerSuggestions();
    return true;
  }
  return false;
}

}  // namespace qv
