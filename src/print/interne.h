// The printed internal documents: the price breakdowns ("SOUS-DÉTAILS DE
// PRIX") and the site needs ("BESOINS DU CHANTIER"). They show purchase
// prices, yields, coefficients and margins, for the company's own use, on
// landscape A4 pages with the internal header and a numbered footer. Their
// figures are those of the needs and the breakdown price calculations, so
// the screen, the print and the office files agree.
//
// Building the pagination requests is pure; the page paginates them with
// its layout engine (print/paginer.h) and writes them into printView.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/societe.h"
#include "model/etat.h"
#include "print/mise_en_page.h"
#include "print/paginer.h"

namespace qv {

inline constexpr std::string_view BANDEAU_INTERNE = "DOCUMENT INTERNE — NE PAS COMMUNIQUER AU CLIENT";
inline constexpr std::string_view MSG_SANS_SOUS_DETAIL_IMPRIMER = "Aucune ligne du devis ne comporte de sous-détail de prix.";
inline constexpr std::string_view MSG_SANS_BESOIN_IMPRIMER =
    "Aucun besoin à imprimer : les lignes du devis n'ont pas de sous-détail.";

// The page header of an internal document.
std::string enTeteInterne(const State& s, std::string_view titre, bool sansBandeau = false);
// The numbered footer of an internal document.
std::string _piedInterneNumerote(const PiedSociete& pied, const PiedReglages& reglages, int numPage, int nbPages);

// One breakdown as a table of three groups of five columns: the columns
// and head (widened where a figure needs it), the rows of its components
// (print/lignes_internes.h), and the four closing rows of totals.
std::string buildSousDetailTableImprimable(const json::Value& sd, std::string_view unite);

// The requests of the two documents; nullopt when there is nothing to print.
std::optional<CfgBlocsImprimable> cfgSousDetailsInterne(const State& s, const PiedSociete& pied);
std::optional<CfgDocumentMultiTable> cfgBesoinsInterne(const State& s, const PiedSociete& pied);

// Print titles: prefix + the quote number (or "brouillon") with every "/"
// made "-"; no company prefix.
std::string titreImpressionInterne(const State& s, std::string_view prefixe);
inline constexpr std::string_view PREFIXE_SOUS_DETAILS = "INTERNE_SOUS-DETAILS_";
inline constexpr std::string_view PREFIXE_BESOINS = "INTERNE_BESOINS_";

}  // namespace qv
