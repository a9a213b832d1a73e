// The site-needs box of the editor and its page export: markup built from
// the needs and the price analysis (needs/besoins.h), every text escaped.
// The box exposes purchase prices and margins: an internal view.
#pragma once

#include <string>
#include <string_view>

#include "model/etat.h"
#include "needs/besoins.h"

namespace qv {

// The box's content (besoinsContainer).
std::string renderBesoinsHTML(const State& s);
// The price analysis, "" when no line is analysed.
std::string renderAnalysePrixHTML(const AnalysePrix& a);

// "INTERNE_BESOINS_" + company prefix + the quote number (or "brouillon")
// with \ / : * ? " < > | made "-", + ".html".
std::string nomFichierBesoins(std::string_view marqueEntreprise, const json::Value& devisNumero);

// The standalone page of the exported needs: no script; the page's main
// style sheet and orientation rule copied as they are, a screen style that
// lays the A4 boxes on a grey background, and the printed pages.
std::string pageExportBesoins(const State& s, std::string_view styleDeBase, std::string_view regleOrientation,
                              std::string_view pagesImprimees);

}  // namespace qv
