// The schedule window, free of the page: its markup (tabs, the editor of a
// schedule record, the offer to create the updated schedule, the read-only
// view of a situation against the initial schedule) and the changes its
// fields make to a record. The page layer (schedule/dom/) draws what this
// file writes, asks the user and routes the events.
//
// Tabs: "initial" (the contractual schedule, `planning`), "sit:<id>" (a saved
// situation's progress set against it) and "maj" (the updated schedule,
// `planningActualise`, an independent copy). The editor is the same for both
// records; on the updated one every change also dates the update.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/etat.h"
#include "model/json.h"
#include "schedule/planning.h"

namespace qv::planning {

// Values a duration, wait or overlap may take, in working days.
inline constexpr double JOURS_SAISIS_MAX = 3650;
// Titles of a refused number of hours a day or default crew (the default applies).
inline constexpr const char* kInfoHeuresRefusees =
    "Valeur non reconnue : saisissez un nombre d'heures supérieur à 0 — le planning compte 7 h par jour.";
inline constexpr const char* kInfoEffectifRefuse =
    "Effectif non reconnu : saisissez un nombre d'ouvriers supérieur à 0 — le planning compte l'effectif par "
    "défaut de 2.";

inline constexpr const char* MSG_DEVIS_SANS_LIGNE =
    "Le devis ne contient aucune ligne : ajoutez des prestations pour établir le planning.";
inline constexpr const char* QUESTION_RESET =
    "Effacer toutes les durées imposées, délais d'attente et chevauchements ?\n\nLe planning repartira des durées "
    "calculées d'après les heures de main d'œuvre.";
inline constexpr const char* QUESTION_MAJ_REINIT =
    "Réinitialiser le planning mis à jour ?\n\nIl sera recalculé à partir d'aujourd'hui et du reste à faire d'après la "
    "dernière situation enregistrée (ou la totalité du planning initial si aucune situation n'existe encore). Toutes "
    "les durées imposées et délais d'attente propres au planning mis à jour actuel seront perdus.";
inline constexpr const char* QUESTION_MAJ_SUPPRIMER =
    "Supprimer le planning mis à jour ?\n\nLe planning initial n'est pas concerné et reste inchangé.";

// What the window reads besides the quote: the situation progress and today.
struct ContexteFenetre {
  PctLigne pct;
  Jour aujourdhui = 0;                 // local day (a schedule without start)
  std::string orientation = "paysage"; // the schedule's print orientation
};

// The tab to draw: a situation tab whose situation is gone falls back to
// "initial"; an unknown value too.
std::string ongletValide(const ChampsDevis& s, const std::string& onglet);

// The whole window for that tab; the small box when the initial schedule has
// no lot.
std::string htmlFenetrePlanning(const State& s, const std::string& onglet, const ContexteFenetre& c);

std::string htmlEditeurPlanning(const State& s, const json::Value& record, bool actualise, const ContexteFenetre& c);
std::string htmlCreationPlanningActualise(const State& s);
std::string htmlPlanningSituation(const State& s, const json::Value& situation, const ContexteFenetre& c);

// A line's displayed progress at a situation of the quote (the billing's one
// computation).
PctLigne pctSituations(const ChampsDevis& devis);
// A new updated schedule of the quote, from its initial schedule and its
// last saved situation, started on today's UTC date.
json::Value creerPlanningActualise(const State& s, Jour aujourdhuiLocal);

// ---- Changes of a record --------------------------------------------------------

// A record without `chevauchements` receives an empty map.
void assurerChevauchements(json::Value& record);

// The four settings fields: plDate, plDateEtab, plHeures, plEffectif; the raw
// value is stored as typed. False for another id.
bool appliquerReglage(json::Value& record, std::string_view champId, const std::string& valeur);
// The crew field of a line: the raw value, even empty.
void appliquerEffectif(json::Value& record, const std::string& ligneId, const std::string& valeur);

enum class ChampJours { Duree, Attente, Chevauchement };
struct ResultatChamp {
  bool accepte = true;
  std::string message;  // the refusal
};
// A duration, wait or overlap typed for a line: an empty text or 0 removes
// the entry, a number of days from 0 to 3650 is kept as typed (trimmed),
// anything else is refused and the record does not change.
ResultatChamp appliquerChampJours(json::Value& record, ChampJours champ, const std::string& ligneId,
                                  const std::string& texte);
// The stored text of that field for the line ("" when none).
std::string texteChampJours(const json::Value& record, ChampJours champ, const std::string& ligneId);

// "rétablir le calcul automatique": the three maps emptied, the crews kept.
void reinitialiserAjustements(json::Value& record);

}  // namespace qv::planning
