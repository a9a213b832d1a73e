// The printed take-off "MÉTRÉ": one block per item of positive quantity,
// its measurement lines with their printed calculation and its total, on
// portrait A4 pages that each carry the issuer's header, the quote's
// reference and the numbered footer of client documents.
//
// A block is never split across pages, but for a block taller than a whole
// page: it is cut between its rows into parts that each fit a page, every
// part after the first titled with the item's name and " (suite)", the
// total row closing the last part.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "company/societe.h"
#include "model/etat.h"
#include "print/mise_en_page.h"
#include "print/paginer.h"

namespace qv {

inline constexpr std::string_view MSG_METRE_RIEN_A_IMPRIMER = "Aucun poste de métré à imprimer.";

// Bottom padding of an item block (.pv-mebloc): padding, unlike a margin,
// is part of the measured height.
inline constexpr double PADDING_BLOC_METRE_PX = 14;

// The title given to the page while the take-off prints: "METRE_" + the
// quote number (or "brouillon"), every "/" turned into "-".
std::string titreImpressionMetre(const State& s);

// The heading drawn at the top of every page.
std::string enTeteMetre(const State& s);

// True when at least one item has a positive quantity.
bool metreImprimable(const json::Value& metre);

// The blocks to lay out, in order, cut where one is taller than
// `budgetPx` (measured with the active measuring engine).
std::vector<std::string> blocsMetre(const State& s, double budgetPx);

// The whole printout; nbPages is 0 (and html empty) when no item has a
// positive quantity.
ResultatPages paginerMetre(const State& s, const PiedSociete& pied, const PiedReglages& reglages);

}  // namespace qv
