// The works schedule: one task per retained quote line, in the order of the
// quote's lots and lines, dated in working days (calendrier.h). A task's
// duration comes from the labour hours of the line's breakdown spread over a
// crew; the settings record (`planning`, or the updated schedule
// `planningActualise`) may impose a duration, a wait before a task, an
// overlap with the previous task and a crew per line. Every screen and
// document of the schedule computes it here, and so does the comparison
// with a situation's actual progress.
//
// The records are read leniently: a typed text that does not read as a
// number counts as empty. Nothing here changes the state.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "schedule/calendrier.h"

namespace qv::planning {

// Defaults of the settings when a reading gives 0.
inline constexpr double HEURES_JOUR_DEFAUT = 7;
inline constexpr double EFFECTIF_DEFAUT = 2;
// A typed number of hours a day or default crew that the engine does not
// take (neither blank nor above 0: "-3", "abc"): the default applies.
bool reglageRefuse(const json::Value& v);
// A computed duration never falls below half a day.
inline constexpr double DUREE_MIN_CALCULEE = 0.5;
// Gap in points beyond which a task or the site is early or late.
inline constexpr double SEUIL_ECART = 2;

// The calendar days that a bar covers on every chart of the schedule (the
// window, the printed chart and the Word chart): from the first day to the
// end of the last one, that last day included. `finExclue` is the day after.
struct EtendueBarre {
  Jour debut;
  Jour finExclue;
};
inline EtendueBarre etendueBarre(Jour premier, Jour dernier) { return {premier, dernier + 1}; }
// A wait ends where its task starts: it covers the days before that start.
inline EtendueBarre etendueAttente(Jour debutAttente, Jour debutTache) { return {debutAttente, debutTache}; }

struct TachePlanning {
  std::string id;
  std::string lot;
  std::string designation, unite;
  double quantite = 0;
  double heures = 0;
  double effectif = 0;
  double jours = 0;           // duration used, unrounded; 0: no duration
  double joursCalcules = 0;   // from the hours
  bool forcee = false;
  double attente = 0;
  std::optional<Jour> debutAttente;
  double chevauchement = 0;
  Jour debut = 0, fin = 0;
  bool sansDetail = false;
};

struct LotPlanning {
  std::string lot;
  std::optional<std::string> blocId;
  Jour debut = 0, fin = 0;
  std::vector<TachePlanning> taches;
};

struct PlanningCalcule {
  std::vector<LotPlanning> lots;
  std::optional<Jour> debutChantier, finChantier;
  long long joursTotal = 0;
  long long semaines = 0;
  double heuresTotal = 0;
  int sansDetail = 0;
};

// The schedule of the quote `s` on that settings record. `aujourdhui` is the
// local day the cursor starts from when the record has no readable start.
PlanningCalcule calculerPlanning(const State& s, const json::Value& p, Jour aujourdhui);
PlanningCalcule calculerPlanning(const State& s, const json::Value& p);  // today's local day
PlanningCalcule calculerPlanning();  // etat().planning

// ---- Planned against actual progress ---------------------------------------

struct TacheAvancement : TachePlanning {
  double pctPrevu = 0, pctReel = 0, ecart = 0;
  double montantDevis = 0;
  std::string statut;  // "avance", "retard" or "conforme"
};

struct LotAvancement {
  std::string lot;
  std::optional<std::string> blocId;
  Jour debut = 0, fin = 0;
  std::vector<TacheAvancement> taches;
};

struct AvancementPlanning {
  PlanningCalcule P;
  std::vector<LotAvancement> lots;
  Jour dateSit = 0;
  double avancementReelGlobal = 0, avancementPrevuGlobal = 0, ecartGlobal = 0;
  long long retardJours = 0, avanceJours = 0;
  std::vector<TacheAvancement> enRetard, enAvance;
};

// A line's actual progress in percent at a situation (the billing's
// displayed progress, unrounded).
using PctLigne = std::function<double(const json::Value& ligne, const json::Value& situation)>;

// The planned percentage of a task at a day.
double pctPrevuTache(const TachePlanning& t, Jour date);

AvancementPlanning calculerAvancementPlanning(const State& s, const json::Value& situation, const json::Value& p,
                                              const PctLigne& pct, Jour aujourdhui);

// ---- Updated schedule ---------------------------------------------------------

// A new updated schedule built from the initial record `initial`: started on
// `aujourdhuiIso` (the UTC date), the tasks finished at `base` (the last
// saved situation, or null) excluded and those in progress given their
// remaining duration.
json::Value creerPlanningActualise(const State& s, const json::Value& initial, const json::Value& base,
                                   const PctLigne& pct, const std::string& aujourdhuiIso, Jour aujourdhui);

// The shortest decimal text of a number written back into a record ("2.5").
std::string texteNombre(double x);

}  // namespace qv::planning
