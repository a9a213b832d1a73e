// Printing: texts of the print driver and the notice pages printed instead
// of a quote that cannot be printed from the web view's own command.
#pragma once

#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view MSG_IMPRESSION_SANS_SOCIETE =
    "Renseignez d'abord votre entreprise : elle figure en tête de chaque document.\n\n"
    "La fiche s'ouvre : Réglages ▸ Mon entreprise.";
inline constexpr std::string_view MSG_APERCU_DEVIS_VIDE =
    "L'aperçu du devis n'a pas pu être préparé.\n\nVérifiez que le devis contient au moins une ligne.";
// Followed by the error's message, then MSG_IMPRESSION_ECHEC_CONSEIL.
inline constexpr std::string_view MSG_IMPRESSION_ECHEC = "L'impression n'a pas pu être lancée : ";
inline constexpr std::string_view MSG_IMPRESSION_ECHEC_CONSEIL = "\n\nUtilisez Ctrl+P (Cmd+P sur Mac).";

// Shortest content of printView that counts as a prepared quote.
inline constexpr std::size_t APERCU_DEVIS_MIN = 50;

// One page box holding a notice centred in red, its lines separated by "\n".
std::string pageAvisImpression(std::string_view texte);
inline constexpr std::string_view AVIS_SANS_SOCIETE =
    "Renseignez votre entreprise (Réglages ▸ Mon entreprise) :\nelle figure en tête de chaque devis.";
inline constexpr std::string_view AVIS_DEVIS_INCOMPLET =
    "Devis incomplet : corrigez les données signalées, puis relancez l'impression.";

}  // namespace qv
