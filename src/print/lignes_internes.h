// The rows of the internal documents, worked out once for their print
// (print/interne.cpp) and their Word files (internal-docs/docx_interne.cpp):
// a breakdown's table (components side by side, its four closing rows), a
// lot's site-needs table, and the texts around the price analysis. Each
// format only writes them in its own markup and sizes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json.h"
#include "needs/besoins.h"

namespace qv {

// An amount as the internal documents show it: the money figure and the
// currency's symbol.
std::string montantInterne(double v);

// ---- Breakdowns -----------------------------------------------------------------

// One component as its breakdown table shows it: texts as typed, figures
// as shown (the total is quantity × unit price).
struct ComposantTable {
  std::string code, designation, unite;
  std::string quantite, prixUnitaire, total;
};
// Three labels and their values on one closing row.
struct ResumeSousDetail {
  std::array<std::string, 3> libelles;
  std::array<std::string, 3> valeurs;
  bool saisi = false;  // the values are texts as typed (the loss and yields row)
};
struct TableSousDetail {
  // Supplies, equipment and labour side by side; at least one row, a
  // category with fewer components leaves its cells empty.
  std::vector<std::array<std::optional<ComposantTable>, 3>> lignes;
  // The raw totals, the loss and yields as typed, the net totals, then the
  // general total, the coefficient as typed and the sale price per unit.
  // The labels are the program's own texts; the sale price's is followed by
  // the line's unit as typed.
  std::array<ResumeSousDetail, 4> resume;
  std::string unite;
};
TableSousDetail tableSousDetail(const json::Value& sd, std::string_view unite);

// ---- Site needs ------------------------------------------------------------------

struct TableLotBesoins {
  // Supplies, equipment and labour side by side; at least one row, nullptr
  // where a category has no more needs.
  std::vector<std::array<const LigneBesoin*, 3>> lignes;
  std::array<double, 3> totaux{};  // amounts of each category
  double heures = 0;               // labour quantities added
};
TableLotBesoins tableLotBesoins(const LotBesoins& lot);

// Under a lot whose lines without breakdown are left out of its needs.
std::string avertissementSansSousDetail(int lignesSansSD);

// ---- Price analysis ------------------------------------------------------------------

// "Déboursé … · Vente … · Marge … (… %)", and the discount already taken off.
std::string resumeAnalyse(const AnalysePrix& a);
// What the margin covers, and that it is net of the discount.
std::string noteAnalyse(const AnalysePrix& a);

}  // namespace qv
