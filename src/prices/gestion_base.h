// The price-base manager: its markup, the edits of its rows, new references
// and their codes, the reset to the defaults, the guided revision of prices
// from the suppliers' product pages. Rows are addressed by their position in
// the tab's list, never by a code that may repeat in an imported base.
//
// Markup contract: overlay "gbOverlay", close "gbCloseX", toolbar buttons
// "gbNouvelle", "gbReinit", "gbExporter", "gbImporter", "gbReviser"; tabs
// data-gb-onglet; search "gbSearch"; row fields data-gb = "designation",
// "unite" or "pu" with data-i = the position; buttons data-gb = "lien" (✎)
// and "suppr" (×) with data-i.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"
#include "model/json.h"

namespace qv {

inline constexpr std::size_t MAX_LIGNES_BASE = 400;
inline constexpr int LARGEUR_GESTION_BASE = 1100;

// "fournitures", "materiel" or "mainOeuvre"; anything else is "fournitures".
std::string_view ongletBase(std::string_view onglet);

std::string gestionBaseHTML(const State& s);
// The references of the active tab that the search lists (positions in its
// list, in order).
std::vector<std::size_t> referencesListees(const State& s);

// The searched text of each reference of a tab (texteRecherche), made once
// so that a search reads these texts instead of every reference's fields.
// The window fills it a piece at a time after it is drawn and keeps it up
// to date with its own edits; a search completes what is missing.
class IndexBase {
 public:
  // Empties the index, which now follows `onglet`.
  void vider(std::string_view onglet);
  // Indexes up to `n` more references of the active tab (emptied first when
  // the active tab is another); true once every reference is indexed.
  bool completer(const State& s, std::size_t n = static_cast<std::size_t>(-1));
  // Reference i of the active tab changed.
  void modifier(const State& s, std::size_t i);

 private:
  friend std::vector<std::size_t> referencesListees(const State& s, IndexBase& index,
                                                    const std::vector<std::size_t>* precedents,
                                                    std::string_view avant);
  std::string onglet_;
  std::vector<std::string> textes_;
  std::vector<bool> references_;  // the element is a record
};

// The same as referencesListees(s), read from the index (completed first).
// `precedents`, when given, are the references listed for the search
// `avant` in the same tab and unchanged list: a search that contains it
// can only list some of them (typing on narrows the list); any other
// search reads every indexed text.
std::vector<std::size_t> referencesListees(const State& s, IndexBase& index, const std::vector<std::size_t>* precedents,
                                           std::string_view avant);
// The window with the first `lignes` rows of `trouves` (the listed
// references) in the body corpsBaseHTML makes; the page draws the others
// through lignesBaseHTML as they come near the table's view.
std::string gestionBaseHTML(const State& s, const std::vector<std::size_t>& trouves, std::size_t lignes);
// Rows [debut, fin) of the listed references (the first MAX_LIGNES_BASE at
// most).
std::string lignesBaseHTML(const State& s, const std::vector<std::size_t>& trouves, std::size_t debut,
                           std::size_t fin);
// What a search changes: the table's body (or "Aucune référence."), and
// the footer's text. The body holds `lignes` rows from the first between
// two spacer rows (ui/espace_lignes.h), the page drawing the rows near the
// table's view only; every row is on one line, of one height.
std::string corpsBaseHTML(const State& s, const std::vector<std::size_t>& trouves, std::size_t lignes);
// Columns of the active tab's table.
int colonnesBase(const State& s);
std::string piedBase(std::size_t trouves);

// Typing in a row: designation and unit store the text, the price the number
// that `num` reads. False when the row or field does not exist.
bool saisirReference(json::Value& base, std::string_view onglet, std::size_t i, std::string_view champ,
                     const std::string& texte);

enum class IssueLien { Inchange, Modifie, Refuse, NonRetenu };
// ✎: asks for the product page; see the messages in the implementation.
IssueLien modifierLienReference(json::Value& base, std::string_view onglet, std::size_t i, Dialogues& d);

// ×: asks first; removes that row only. True when removed.
bool supprimerReference(json::Value& base, std::string_view onglet, std::size_t i, Dialogues& d);

// The tab's letter followed by the smallest free number from 1, at least
// three digits ("F231").
std::string codeLibre(const json::Value& liste, std::string_view onglet);

// "+ Nouvelle référence": the questions, then the reference appended. True
// when appended. A tab that holds limites::REFERENCES_BASE_PRIX references
// takes no more: refusReferenceEnPlus is said, nothing asked.
bool nouvelleReference(json::Value& base, std::string_view onglet, Dialogues& d);
std::string refusReferenceEnPlus(std::size_t compte);

// "Réinitialiser aux prix par défaut": asks, then a deep copy of the
// defaults. True when reset.
bool reinitialiserBase(State& s, const json::Value& defaut, Dialogues& d);

// The guided revision of the active tab's references with a product page
// that match the current search. `ouvrir` opens a page (http/https only,
// without access to the opener). The status-line text, or nullopt when
// nothing was revised (no reference, or the first question cancelled).
std::optional<std::string> revisionPrix(State& s, Dialogues& d, const std::function<void(const std::string&)>& ouvrir,
                                        const std::string& aujourdhui);

}  // namespace qv
