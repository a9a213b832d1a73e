// The quote workbook: one .xlsx of up to three sheets, "Devis" (lots, lines
// and totals), "Sous-détails de prix" (the breakdown of every line that has
// one) and "Besoins du chantier" (site needs, margin, and the quantities of
// supplies and equipment per lot). Its figures come from the same
// calculations as the screen, the printed quote and the Word documents.
// It takes no layout setting: fixed colours and margins, no logo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/etat.h"
#include "office/xlsx.h"

namespace qv {

FeuilleXlsx construireFeuilleDevisXlsx(const State& s, const PaysDevis& pays);
// Nothing when no retained line has a breakdown.
std::optional<FeuilleXlsx> construireFeuilleSousDetailsXlsx(const State& s);
// Nothing when the site needs are empty.
std::optional<FeuilleXlsx> construireFeuilleBesoinsXlsx(const State& s);

// The workbook bytes of the three sheets, absent ones skipped, with the
// style sheet of the active currency; *cellulesCoupees gets the number of
// cells whose text was cut to Excel's limit.
std::vector<std::uint8_t> construireClasseurXlsx(const State& s, const PaysDevis& pays,
                                                 std::size_t* cellulesCoupees = nullptr);
std::vector<std::uint8_t> construireClasseurXlsx(std::size_t* cellulesCoupees = nullptr);  // etat(), paysActif()

// What the status line adds, once, when cells were cut ("" for none).
std::string messageCellulesCoupees(std::size_t n);

// "QUILVOR_" + company prefix + quote number ("brouillon" when none, with
// \ / : * ? " < > | made "-") + ".xlsx".
std::string nomFichierClasseurXlsx(const State& s);
std::string nomFichierClasseurXlsx();

inline constexpr const char* kLibelleClasseur = "Classeur Excel";

}  // namespace qv
