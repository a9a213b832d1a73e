// The internal documents as landscape word-processor files: the price
// breakdowns ("SOUS-DÉTAILS DE PRIX") and the site needs with the price
// analysis ("BESOINS DU CHANTIER"). They show purchase prices, yields and
// margins: an internal header (the site-needs document also carries the red
// band) and the internal footer. Their figures come from the same
// calculations as the printed documents and the needs screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/pays.h"
#include "model/etat.h"
#include "model/json.h"
#include "office/docx.h"
#include "office/image.h"

namespace qv {

inline constexpr const char* BANDEAU_DOCX_INTERNE = "DOCUMENT INTERNE — NE PAS COMMUNIQUER AU CLIENT";
inline constexpr const char* MSG_SANS_SOUS_DETAIL_WORD = "Aucune ligne du devis ne comporte de sous-détail de prix.";
inline constexpr const char* MSG_SANS_BESOIN_WORD = "Aucun besoin à exporter : aucune ligne du devis n'a de sous-détail.";

// Widths of one group of a breakdown table after its designation: unit,
// quantity, unit price, total. Three groups take 3 × 2600 = 7800 twips.
inline constexpr int SD3_LARGEURS_FIXES[] = {600, 480, 680, 840};
inline constexpr int SD3_FIXE_TOTAL = 7800;

// Appends the internal header (logo or company name, the red band unless
// left out, the title, the quote's subtitle) and returns the decoded logo
// for the package, in the document's settings.
std::optional<ImageDocx> _docxEnteteInterne(std::vector<std::string>& corps, const ReglagesDocx& reglages, const State& s,
                                            std::string_view titre, bool sansBandeau = false);

// The fifteen grid widths of a breakdown table for a usable width: three
// groups of designation, 600, 480, 680, 840; the first designation takes
// what the division leaves. With breakdowns, a quantity, unit-price or
// total column of a group is widened where one of their figures needs more
// (8-point figures never split over two lines), the designations giving up
// the difference.
std::vector<int> largeursSousDetail3col(int largeurUtile, const std::vector<const json::Value*>& sousDetails = {});

// The rows of one breakdown table (two repeated header rows, the component
// rows side by side, four summary rows).
std::string construireDocxLignesSousDetail3col(const ReglagesDocx& reglages, const json::Value& sd, std::string_view unite);

// The documents' bytes; nothing when there is nothing to show.
std::optional<std::vector<std::uint8_t>> construireDocxSousDetails(const State& s, const PackPays& pack);
std::optional<std::vector<std::uint8_t>> construireDocxBesoinsAnalyse(const State& s, const PackPays& pack);

// "INTERNE_SOUS-DETAILS_" / "INTERNE_BESOINS_" + company prefix + the quote
// number (or "brouillon") with \ / : * ? " < > | made "-" + ".docx".
std::string nomFichierSousDetailsWord(const State& s, const std::string& marqueEntreprise);
std::string nomFichierBesoinsWord(const State& s, const std::string& marqueEntreprise);

}  // namespace qv
