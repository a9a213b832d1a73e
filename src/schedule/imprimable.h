// The printed schedule: who drew it up, the site's dates and, for every
// task, its quantity, duration, dates and a bar on a weekly calendar. It
// carries no price. Bars have a fill and a border, and the weeks a line
// each, so that the chart reads without printed backgrounds and in black and
// white. Also the company's identity lines, which the schedule's
// word-processor document shows too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "company/pays.h"
#include "model/etat.h"
#include "model/json.h"
#include "print/largeur_texte.h"
#include "print/paginer.h"
#include "schedule/planning.h"

namespace qv::planning {

// Most week lines the chart draws. Every bar repeats the lines, so a chart
// holds lines × rows elements: a site longer than two years (and an absurd
// quantity gives millions of weeks) draws a line every few weeks instead,
// which also keeps the lines apart on the sheet (104 lines already stand
// less than a millimetre apart).
inline constexpr long long TRAITS_SEMAINES_MAX = 104;
// At most this many week lines are dated (and darker): beyond, every other
// one, every third one... so that no two dates are printed over each other.
inline constexpr long long SEMAINES_ETIQUETEES_MAX = 14;

enum class GenreBarre { Tache, Lot, Attente };

// The weekly grid of the printed chart.
struct GanttImprimable {
  Jour debutGrille = 0;      // Monday on or before the site's start
  Jour finGrille = 0;        // Monday after the week of the site's end
  double span = 1;           // days from the grid's start to its end
  long long pasSemaines = 1; // weeks between two drawn lines (1 up to the bound)
  std::vector<Jour> semaines;  // the Mondays drawn
  long long pasEtiquette = 1;
  std::string couleur;       // the document colour, six hexadecimal digits
  std::string entete;        // the week scale

  // Position of the day's midnight on the chart, in percent.
  double position(Jour j) const;
  // A bar over those days.
  std::string barre(EtendueBarre e, GenreBarre genre) const;
};

// The grid of a schedule that has tasks.
GanttImprimable ganttImprimable(const PlanningCalcule& P, const std::string& couleurDoc);

// The figure columns of the task table, in the print and in the Word file,
// each with its minimum width: the quantity (its unit wraps under it), the
// duration and the two dates.
struct ColonnesChiffresPlanning {
  ColonneChiffres quantite, duree, debut, fin;
};
// Widens the columns to what the tasks show in them: quantities and
// durations (of the tasks and of their waits) at `taille`, the dates of the
// tasks, of their waits and of the lots at `tailleDate`.
void tenirChiffresPlanning(const PlanningCalcule& P, double taille, double tailleDate, ColonnesChiffresPlanning& c);

// The company's identity lines, each only when not empty.
std::vector<std::string> lignesSocietePlanning(const json::Value& societe, const PackPays& pack);

// The note under the subtitle of an updated schedule (a record with a
// `dateMaj`): its date, the situation it follows or that none did, and that
// it shows what remains; "" for the initial schedule.
std::string noteMiseAJourPlanning(const json::Value& record);

inline constexpr const char* MSG_AUCUNE_LIGNE = "Le devis ne contient aucune ligne à planifier.";

// The pagination request of the printed schedule of that record (landscape
// pages), or nothing when the schedule has no lot.
std::optional<CfgTableauImprimable> cfgPlanningImprimable(const State& s, const PackPays& pack,
                                                          const json::Value& record, const std::string& suffixe,
                                                          Jour aujourdhui);

// The page title while the schedule prints (the PDF's proposed name):
// "PLANNING_", "MAJ_" for the updated schedule, the quote number or
// "brouillon" with every "/" made "-".
std::string titreImpressionPlanning(const State& s, bool actualise);

}  // namespace qv::planning
