// The price picker: fills one breakdown component from the company's price
// base, searching the base list that matches the component's column.
//
// Markup contract: overlay id "ppOverlay", close button id "ppCloseX",
// search field id "ppSearch", each listed reference a row with data-pp =
// its position in the base list (never its code, which may repeat in an
// imported base); its 🔗 link carries data-pp-lien.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/json.h"

namespace qv {

// At most this many rows are drawn; the search narrows the rest.
inline constexpr std::size_t MAX_LIGNES_SELECTEUR = 300;

// The base list ("fournitures", "materiel", "mainOeuvre") of a breakdown
// list, and its label.
std::string_view listeBasePourCategorie(std::string_view cat);
std::string_view libelleBasePourCategorie(std::string_view cat);

// Whether a reference matches the search text (trimmed and lower-cased by
// the caller through rechercheNormalisee): its designation, category,
// supplier or code contains it; an empty search matches everything.
std::string rechercheNormalisee(std::string_view recherche);
bool referenceCorrespond(const json::Value& ref, std::string_view rechercheNorm);
// The searched fields of a reference in lower case, in that order, joined by
// kSeparateurRecherche: a normalized search without that character matches
// the reference exactly when it occurs in this text.
inline constexpr char kSeparateurRecherche = '\x1f';
std::string texteRecherche(const json::Value& ref);
// Positions in the list of the records that match, in the list's order.
std::vector<std::size_t> referencesCorrespondantes(const json::Value& liste, std::string_view recherche);

// The picker's markup for that breakdown list and search.
std::string selecteurPrixHTML(const json::Value& basePrix, std::string_view cat, std::string_view recherche);

// Takes the reference into the component: designation, unit, price (the
// number), code and link (empty when absent); an empty or zero quantity
// becomes 1. False when the component no longer exists.
bool prendrePrix(json::Value& sd, std::string_view cat, std::string_view compId, const json::Value& reference);

}  // namespace qv
