// The supplier price-request window (commandesContainer): tabs of the saved
// requests, the fields of the working copy, its materials table and its
// buttons. Every text is escaped.
#pragma once

#include <cstddef>
#include <string>

#include "model/etat.h"

namespace qv {

// The whole window, its materials table holding the first `lignesMax` lines
// between its two spacer rows (ui/dom/lignes_visibles_page.h): the others
// are drawn near the table's view only.
std::string commandesHTML(const State& s, const json::Value& courante, std::size_t lignesMax = static_cast<std::size_t>(-1));
// The rows of lines [debut, fin) of the request's materials table, one <tr>
// each.
std::string lignesCommandeHTML(const json::Value& courante, std::size_t debut, std::size_t fin);
// The count of ticked lines under the table (box cmdCompte, whole).
std::string compteCommandeHTML(const json::Value& courante);
inline constexpr int COLONNES_COMMANDE = 4;
// Tabs of saved requests laid out together (a group is laid out only near
// the view of the tabs' box).
inline constexpr std::size_t kOngletsParGroupe = 50;

}  // namespace qv
