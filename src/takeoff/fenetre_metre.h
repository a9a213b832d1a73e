// Markup of the take-off window, drawn into its host element `metreContainer`
// from `state.metre`. Inputs carry their target in attributes: data-mp (item
// id) with data-ch ("nom", "type") for an item, data-me (item id), data-li
// (line id) and data-ch (line field) for a line; buttons carry data-action
// ("meReporter", "meSupPoste", "meAjoutLigne", "meSupLigne") with data-mp and,
// for a line, data-li. The cells that typing rewrites in place carry
// data-me-qte (item id, and data-li for a line).
#pragma once

#include <string>
#include <string_view>

#include "model/json.h"
#include "takeoff/metre.h"

namespace qv {

inline constexpr std::string_view METRE_AIDE =
    "Relevez vos ouvrages poste par poste : les quantités se calculent automatiquement et peuvent être reportées "
    "dans les lignes du devis.";
inline constexpr std::string_view METRE_AUCUN_POSTE =
    "Aucun poste. Cliquez sur « Nouveau poste » pour commencer votre relevé.";

// The whole window.
std::string metreHTML(const json::Value& metre);

// The title of a line's dimension field ("L", "l", "h", "nb", "deduction"):
// its name, or, when the typed text is refused (dimensionRefusee, the field
// then marked "saisie-invalide"), what the calculation counts instead.
std::string titreChampMetre(const TypeMetre& t, const json::Value& ligne, std::string_view champ);

// A quantity as the window shows it: `qty`, a space, the unit.
std::string quantiteMetreAffichee(double quantite, const json::Value& poste);

// The question asked before an item is deleted.
std::string questionSupprimerPosteMetre(const json::Value& poste);

// The item and the line of that id in the take-off (nullptr when absent).
json::Value* posteMetreParId(json::Value& metre, std::string_view id);
json::Value* ligneMetreParId(json::Value& poste, std::string_view id);

// ---- Changes made from the window (each false when its target is absent) ----
// Appends "Poste <number of items + 1>"; a take-off without a list of items
// gets one first.
void ajouterPosteMetre(json::Value& metre);
// champ "nom" or "type".
bool changerChampPosteMetre(json::Value& metre, std::string_view posteId, std::string_view champ,
                            const std::string& valeur);
// champ "designation", "L", "l", "h", "nb" or "deduction": the raw text.
bool changerChampLigneMetre(json::Value& metre, std::string_view posteId, std::string_view ligneId,
                            std::string_view champ, const std::string& valeur);
bool ajouterLigneMetre(json::Value& metre, std::string_view posteId);
bool supprimerLigneMetre(json::Value& metre, std::string_view posteId, std::string_view ligneId);
bool supprimerPosteMetre(json::Value& metre, std::string_view posteId);

}  // namespace qv
