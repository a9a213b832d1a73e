// The works schedule as a landscape word-processor document: the parties,
// the site's key dates, the tasks by lot with their durations and dates, and
// a weekly bar chart drawn as shaded table cells. It holds no price: the
// footer is that of the documents sent outside the company.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/pays.h"
#include "model/etat.h"
#include "model/json.h"
#include "schedule/planning.h"

namespace qv::planning {

// Widths of the five text columns of the chart table, in twips.
inline constexpr int DOCX_COLONNES_TEXTE[] = {4200, 1000, 900, 1000, 1000};
inline constexpr int DOCX_LARGEUR_TEXTE = 8100;
// Narrowest chart column: below it Word and LibreOffice squeeze the whole
// table.
inline constexpr int DOCX_COLONNE_SEMAINE_MIN = 460;

// The chart's week columns for a usable width: every column is dated by the
// Monday of its first week and covers `semainesParColonne` weeks. Computed
// in constant time, so that a site of millions of weeks still gives at most
// the columns that fit.
struct ColonnesSemaines {
  Jour lundi = 0;                 // Monday on or before the site's start
  long long semainesBrutes = 0;   // weeks of the grid
  long long semainesParColonne = 1;
  int nombre = 0;                 // columns
  int largeur = 0;                // twips per column
  // The column of a day, held within the columns.
  int colonne(Jour j) const;
  Jour debutColonne(int k) const { return lundi + static_cast<Jour>(k) * semainesParColonne * 7; }
};
ColonnesSemaines colonnesSemaines(const PlanningCalcule& P, int largeurUtile);

// The .docx bytes of that schedule record, or nothing when it has no lot.
std::optional<std::vector<std::uint8_t>> construireDocxPlanning(const State& s, const PackPays& pack,
                                                                 const json::Value& record, const std::string& suffixe,
                                                                 Jour aujourdhui);

// "PLANNING_" + "MAJ_" (updated schedule) + the company prefix + the quote
// number (or "brouillon") with \ / : * ? " < > | made "-" + ".docx".
std::string nomFichierPlanningWord(const State& s, bool actualise, const std::string& marqueEntreprise);

inline constexpr const char* MSG_PLANNING_VIDE = "Aucune tâche à exporter : le planning est vide.";

}  // namespace qv::planning
