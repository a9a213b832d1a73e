// The supplier directory window (fournisseursManagerContainer): the entries
// as rows of text fields, the search, the suggestions of the price base or
// country pack and the add button. Every text is escaped; an entry's site
// becomes a link only when it is an http or https address, and the link
// opens without access to the page.
#pragma once

#include <string>

#include "model/etat.h"

namespace qv {

std::string fournisseursManagerHTML(const State& s);

// The question asked before deleting an entry.
std::string questionSuppressionFournisseur(const json::Value& entree);

inline constexpr const char* ALERTE_CHOIX_FOURNISSEUR =
    "Choisissez un fournisseur dans la liste, ou « Autre (nouveau fournisseur)… » pour en créer un.";

}  // namespace qv
