// The supplier price-request window (commandesContainer): tabs of the saved
// requests, the fields of the working copy, its materials table and its
// buttons. Every text is escaped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"

namespace qv {

// The whole window: the tabs' box (cmdOnglets), « ＋ Nouvelle », and the
// panel of the request being edited (cmdPanneau), its materials table
// holding the first `lignesMax` lines between its two spacer rows
// (ui/dom/lignes_visibles_page.h): the others are drawn near the table's
// view only. A step that keeps the window changes its parts in place: the
// tabs one by one, the button's text, the panel whole. Without
// `avecOnglets`, the tabs' box is empty (the page fills it).
// `suggestions`: the supplier names the price base knows and the directory
// does not hold (fournisseursConnusBasePrix), worked out here when not given.
std::string commandesHTML(const State& s, const json::Value& courante, std::size_t lignesMax = static_cast<std::size_t>(-1),
                          bool avecOnglets = true);
std::string commandesHTML(const State& s, const json::Value& courante, const std::vector<std::string>& suggestions,
                          std::size_t lignesMax, bool avecOnglets);
// The panel (cmdPanneau): fields, materials table, count and buttons.
std::string panneauCommandeHTML(const State& s, const json::Value& courante,
                                std::size_t lignesMax = static_cast<std::size_t>(-1));
std::string panneauCommandeHTML(const State& s, const json::Value& courante, const std::vector<std::string>& suggestions,
                                std::size_t lignesMax);
// The supplier list (cmdFournisseur): "— Choisir —", every entry of the
// directory (its bound, limites::FOURNISSEURS, keeps them few) with the
// request's own selected, then the first kSuggestionsMax names known from
// the price base, followed when there are more by a disabled option that
// says how many more and where to find them: the directory's window
// searches them all. A list of ten thousand names no one reads through, and
// the page would lay every one out at each drawing of the panel.
std::string listeFournisseursCommandeHTML(const State& s, std::string_view fournisseurId,
                                          const std::vector<std::string>& suggestions);
inline constexpr const char* AUTRES_SUGGESTIONS_COMMANDE =
    "autre(s) : recherchez-les dans « 🏭 Gérer les fournisseurs »";
// The content of the tabs' box: every saved request's tab, in groups of
// kOngletsParGroupe, the one being edited marked.
std::string ongletsCommandesHTML(const State& s, const json::Value& courante);
// A group of the tabs' box holding these tabs' markup.
std::string groupeOngletsHTML(const std::string& onglets);
// One saved request's tab.
std::string ongletCommandeHTML(const json::Value& enregistree, bool actif);
// « ＋ Nouvelle consultation n°X » (cmdNouvelle).
std::string boutonNouvelleCommandeHTML(const State& s);
// The rows of lines [debut, fin) of the request's materials table, one <tr>
// each.
std::string lignesCommandeHTML(const json::Value& courante, std::size_t debut, std::size_t fin);
// The count of ticked lines under the table (box cmdCompte, whole).
std::string compteCommandeHTML(const json::Value& courante);
inline constexpr int COLONNES_COMMANDE = 4;
// The materials table's box (cmdTableWrap) is at most this high, and each
// of its rows this high (the style sheet's .cmd-table cells): the rows it
// shows at most, drawn with the window (the others come after, near the
// view).
inline constexpr int kHauteurTableCommande = 340;
inline constexpr int kHauteurLigneCommande = 26;
inline constexpr std::size_t kLignesVuesCommande =
    (kHauteurTableCommande + kHauteurLigneCommande - 1) / kHauteurLigneCommande;
// Tabs of saved requests laid out together (a group is laid out only near
// the view of the tabs' box).
inline constexpr std::size_t kOngletsParGroupe = 50;

}  // namespace qv
