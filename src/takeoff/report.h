// Carrying a take-off item's quantity into a new line of the quote.
//
// The user picks the lot by its position in a text box; the lot's blank
// lines are removed and one line is appended with the item's name, the
// type's unit, the rounded quantity as text and the item's id (`metreId`).
// Each transfer creates a new line: a line carried earlier is neither
// updated nor removed when the item changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/etat.h"
#include "model/json.h"

namespace qv {

inline constexpr std::string_view MSG_METRE_QUANTITE_NULLE =
    "La quantité de ce poste est nulle : complétez le relevé avant de le reporter.";
inline constexpr std::string_view MSG_METRE_LOT_INVALIDE = "Numéro de lot invalide.";

// The position that the answer designates: its leading whole number
// (leading white space skipped, an optional sign, anything after the digits
// ignored); nullopt without digits. Huge numbers come back as a value
// larger than any lot count.
std::optional<long long> numeroLotReponse(std::string_view reponse);

// The question of the lot, with every lot listed by position.
std::string questionLotMetre(const State& s, const json::Value& poste, double quantite);

// Outcome of a transfer. `reporte` is true when a line was added; then
// `statut` is the status line's text and `lotId` the lot that received it.
struct ResultatReportMetre {
  bool reporte = false;
  std::string statut;
  std::string lotId;
};

// The transfer, its refusals told through `dialogues` ("nulle", "invalide";
// a cancelled or empty answer stops silently). The quote is unchanged
// unless `reporte`.
ResultatReportMetre reporterMetreVersDevis(State& s, const json::Value& poste, Dialogues& dialogues);

}  // namespace qv
