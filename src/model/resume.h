// Totals and list summary of a stored document, computed without loading
// it: the figures computeTotals gives once the document is opened.
#pragma once

#include <string>
#include <string_view>

#include "model/etat.h"
#include "model/json.h"
#include "model/totaux.h"

namespace qv {

// totalHT, montantTVA, totalTTC of a document (the lines read as stored).
// Throws std::runtime_error for a damaged document.
Totaux totauxDeDonnees(const json::Value& d, const PaysDevis& pays);

// {totalHT, montantTVA, totalTTC, lignes}; all four null for a damaged
// document. Never throws.
json::Value resumeDevis(const json::Value& d, const PaysDevis& pays);
// The same on JSON text, answered as JSON text (what crosses the boundary).
std::string resumeDevisTexte(std::string_view texte, const PaysDevis& pays);

}  // namespace qv
