// The supplier directory window (fournisseursManagerContainer): the entries
// as rows of text fields, the search, the suggestions of the price base or
// country pack and the add button. Every text is escaped; an entry's site
// becomes a link only when it is an http or https address, and the link
// opens without access to the page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"

namespace qv {

// Suggested names (fournisseursConnusBasePrix), in their order, each with
// its search key (cleRechercheFournisseur) at the same position: made once
// for an opening of the window (suggestions_fournisseurs.h), as a search
// compares up to ten thousand of them at each keystroke.
struct SuggestionsFournisseurs {
  std::vector<std::string> noms;
  std::vector<std::string> cles;
};
SuggestionsFournisseurs suggestionsCherchables(std::vector<std::string> noms);

// The table's box is at most this high, and each of its rows at least this
// high: a line of 13 px text (the style sheet's fields) in a field of 5 px
// padding and 1 px border, in a cell of 1 px padding. The rows it shows at
// most, drawn with the window or a search's list, and no more: each costs
// the first frame its seven fields' layout and paint (the others come
// after, near the view).
inline constexpr int kHauteurTableFournisseurs = 420;
inline constexpr int kHauteurLigneFournisseursMin = 13 + 2 * 5 + 2 * 1 + 2 * 1;
inline constexpr std::size_t kLignesVuesFournisseurs =
    (kHauteurTableFournisseurs + kHauteurLigneFournisseursMin - 1) / kHauteurLigneFournisseursMin;

// The rows kept drawn beyond each edge of the table's view, how many of
// them are drawn with the rows in view, and how many more each later task
// draws until they are all there.
inline constexpr std::size_t kMargeFournisseurs = 24;
inline constexpr std::size_t kProchesFournisseurs = 4;
inline constexpr std::size_t kPasFournisseurs = 8;

std::string fournisseursManagerHTML(const State& s);
// The window with the first `lignes` rows of `listes` (positions of the
// listed entries, fournisseursListes); the others come through
// lignesFournisseursHTML as the table's view comes near them
// (ui/dom/lignes_visibles_page.h).
std::string fournisseursManagerHTML(const State& s, const std::vector<std::size_t>& listes, std::size_t lignes,
                                    const SuggestionsFournisseurs& suggestions);

// The suggested names the list offers at once, at most: the price base may
// name thousands of suppliers (up to one a reference), a list that no one
// reads through and that the page cannot draw in one go. The search narrows
// them.
inline constexpr std::size_t kSuggestionsMax = 100;
// The options of the list `fourChoiceSelect`: "— Choisir un fournisseur —",
// the suggested names that contain the search (trimmed, in lower case; all
// of them for an empty search), in their order, the first kSuggestionsMax,
// followed when more contain it by a disabled option that says how many
// more there are, and "Autre (nouveau fournisseur)…".
std::string optionsSuggestionsHTML(const SuggestionsFournisseurs& suggestions, std::string_view recherche);
// The count of suggested names under the list (#fourConnus, last of the
// window's foot #fourPied), "" when none is left.
std::string nombreSuggestionsHTML(const SuggestionsFournisseurs& suggestions);
std::string lignesFournisseursHTML(const State& s, const std::vector<std::size_t>& listes, std::size_t debut,
                                  std::size_t fin);
// What a search changes: the table's body, its first `lignes` rows between
// the two spacer rows of a table drawn near its view only
// (ui/espace_lignes.h), or "Aucun fournisseur enregistré.".
std::string corpsFournisseursHTML(const State& s, const std::vector<std::size_t>& listes, std::size_t lignes);

// The question asked before deleting an entry.
std::string questionSuppressionFournisseur(const json::Value& entree);

inline constexpr const char* ALERTE_CHOIX_FOURNISSEUR =
    "Choisissez un fournisseur dans la liste, ou « Autre (nouveau fournisseur)… » pour en créer un.";

}  // namespace qv
