/*
 * Builds a throwaway State of generated price-base names, directory entries and saved requests,
 * and runs the directory's suggestion, search and markup code and the request window's markup code
 * on it, keeping only the length of the markup made. prevoirEchauffementFournisseurs asks for that
 * run in an idle period through the bound fournisseursEchauffer, or through a zero-delay timer
 * when the browser has no requestIdleCallback. echauffer runs at most once, and only while both
 * windows are closed; any exception it meets is swallowed.
 */
#include "needs/dom/echauffement_fournisseurs_page.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "needs/ecran_commandes.h"
#include "needs/ecran_fournisseurs.h"
#include "needs/fournisseurs.h"
#include "needs/suggestions_fournisseurs.h"
#include "ui/minuteur.h"

namespace qv {

using emscripten::val;
using json::Value;

namespace {

// Enough names for the sort and the searches to run as they do at the
// bounds, few enough for one idle period.
constexpr int NOMS_BASE = 400;
// Directory entries made, each with every field filled so the rows draw as real ones do.
constexpr int ENTREES = 30;
// Saved requests, each with LIGNES lines, so the tabs and the panel have more than one request to
// draw.
constexpr int DEMANDES = 3;
constexpr int LIGNES = 20;

// A small state: a price base naming suppliers, ASCII and accented, with
// and without a leading code, a directory and saved requests.
State etatDEchauffement() {
  State s = etatInitial(paysActif());
  Value fournitures = Value::array();
  for (int i = 0; i < NOMS_BASE; ++i) {
    const std::string n = std::to_string(i);
    // The name shapes go round by i % 3: i = 0, 3, … get a leading code before a dash, and i = 1,
    // 4, … and i = 2, 5, … get two kinds of name without one.
    fournitures.push(Value(Value::Object{
        {"code", "F" + n},
        {"fournisseur", i % 3 == 0 ? "FO" + n + " - NEGOCE " + n : i % 3 == 1 ? "Dépôt Éts " + n : "Matériaux " + n}}));
  }
  s.basePrix.set("fournitures", std::move(fournitures));
  Value repertoire = Value::array();
  for (int i = 0; i < ENTREES; ++i) {
    const std::string n = std::to_string(i);
    repertoire.push(Value(Value::Object{{"id", "ech" + n},
                                        {"nom", "Négoce " + n},
                                        {"categorie", "Gros œuvre"},
                                        {"adresse", n + " rue du Marché, Nîmes"},
                                        {"contact", "M. Martin"},
                                        {"email", "contact@negoce.example"},
                                        {"telephone", "01 23 45 67 89"},
                                        {"site", "https://www.negoce.example"}}));
  }
  s.fournisseurs = std::move(repertoire);
  for (int c = 1; c <= DEMANDES; ++c) {
    Value lignes = Value::array();
    for (int l = 0; l < LIGNES; ++l) {
      // Only lines with l % 3 == 0 are included: 0, 3, …, 18, so 7 of the 20, and the count shows
      // a mix.
      lignes.push(Value(Value::Object{{"code", "F" + std::to_string(l)},
                                      {"designation", "Fourniture " + std::to_string(l)},
                                      {"unite", "u"},
                                      {"quantite", "12,5"},
                                      {"inclus", l % 3 == 0}}));
    }
    // Only request 1 points at a directory entry; the others carry a name alone, so both ways of
    // showing a supplier run.
    s.commandes.push(Value(Value::Object{{"id", "cmd" + std::to_string(c)},
                                         {"numero", c},
                                         {"date", "2026-03-02"},
                                         {"fournisseurId", c == 1 ? "ech1" : ""},
                                         {"fournisseurNom", "Négoce 1"},
                                         {"dateLimite", ""},
                                         {"blocId", ""},
                                         {"blocNom", ""},
                                         {"notes", "Merci de votre offre."},
                                         {"lignes", std::move(lignes)}}));
  }
  return s;
}

bool echauffe = false;
// What the run made, kept so that no step of it is left out as unused.
volatile std::size_t produit = 0;

void echauffer() {
  if (echauffe) return;
  // Set before the window check: a run passed over because a window was open is not asked for
  // again.
  echauffe = true;
  const auto& f = etat().fenetres;
  if (f.fournisseursManagerOpen || f.commandesOuvert) return;
  try {
    State s = etatDEchauffement();
    // The directory: its suggestions, a search typed, its window and rows.
    std::vector<std::string> noms = fournisseursConnusBasePrix(s);
    NomsSuggeres suggeres = nomsSuggeres(s);
    // One name taken and then given back, so both of these paths run once on the sorted names.
    prendreNomSuggere(suggeres, "Dépôt Éts 1");
    rendreNomSuggere(suggeres, "Dépôt Éts 1");
    const SuggestionsFournisseurs& suggestions = suggeres.offerts;
    std::string h = optionsSuggestionsHTML(suggestions, "né");
    // An empty search lists the whole directory; the second search narrows it.
    for (const char* recherche : {"", "négoce 1"}) {
      const std::vector<std::size_t> listes = fournisseursListes(s, recherche);
      h += corpsFournisseursHTML(s, listes, kLignesVuesFournisseurs);
    }
    h += fournisseursManagerHTML(s, fournisseursListes(s, ""), kLignesVuesFournisseurs, suggestions);
    // The request window: its tabs, its panel and its rows.
    const Value& courante = s.commandes[0];
    h += commandesHTML(s, courante, noms, kLignesVuesCommande, true);
    h += lignesCommandeHTML(courante, 0, LIGNES) + compteCommandeHTML(courante);
    produit = h.size();
  } catch (const std::exception&) {
  }
}

// The idle callback's argument is not used: the whole run is made in this one call.
void surInactivite(val) { echauffer(); }

}  // namespace

void prevoirEchauffementFournisseurs() {
  if (echauffe) return;
  val fenetre = val::global("window");
  // Without requestIdleCallback, the run goes in a timer task of its own instead.
  if (fenetre["requestIdleCallback"].isUndefined()) {
    minuteur().demarrer(0, &echauffer);
    return;
  }
  // The function bound below under this name, so the browser can call it back.
  fenetre.call<void>("requestIdleCallback", val::module_property("fournisseursEchauffer"));
}

}  // namespace qv

EMSCRIPTEN_BINDINGS(qv_echauffement_fournisseurs) {
  emscripten::function("fournisseursEchauffer", &qv::surInactivite);
}
