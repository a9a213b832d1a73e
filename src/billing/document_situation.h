// The printed situation: the lines of every lot with their progress, the
// building and lot subtotals and the block of totals down to the net to
// pay, on landscape A4 pages with the issuer's header and the numbered
// footer. Every figure comes from `calculerSituation`, like the window's and
// the Word file's.
#pragma once

#include <optional>
#include <string>

#include "billing/situations.h"
#include "company/societe.h"
#include "model/etat.h"
#include "model/json.h"
#include "print/paginer.h"

namespace qv {

inline constexpr const char* kSituationVide =
    "Aucune ligne à situer : le devis est vide ou aucune ligne n'a de désignation.";

// The pagination request of a situation (always landscape); nullopt when no
// lot has a retained line.
std::optional<CfgTableauImprimable> cfgSituationImprimable(const State& s, const PaysDevis& pays,
                                                           const PiedSociete& pied, const json::Value& situation);

// "Déduction situation n°2 précédente" (sep: "" printed, " " in Word), or
// "Déduction situation précédente" without an earlier situation.
std::string libelleDeduction(const SituationCalculee& c, const std::string& sep);
// "Retenue de garantie (5,00 % sur TTC)".
std::string libelleRetenue(const SituationCalculee& c);

}  // namespace qv
