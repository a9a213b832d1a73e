// The trade vocabulary shared by the whole application: official lots,
// units, lot titles proposed when a lot is added, commercial statuses, the
// default markup coefficient and the fixed legal mentions. Compiled in,
// never stored.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json.h"

namespace qv {

// The official lot titles, in order. The list in use holds 17 titles: the
// sixteen of the trade plus "17. CHARPENTE ET COUVERTURE", appended before
// anything reads the list.
const std::vector<std::string>& LOTS_OFFICIELS();
// Appends a title unless the list already holds it; true when appended.
bool ajouterLotOfficiel(std::string_view titre);
inline constexpr std::string_view LOT_CHARPENTE_COUVERTURE = "17. CHARPENTE ET COUVERTURE";

inline constexpr std::array<std::string_view, 12> UNITES_OFFICIELLES = {
    "U", "m²", "m³", "ml", "kg", "t", "ENS", "FORFAIT", "MOIS", "SAC", "J", "H"};

// Lot titles proposed by the add-lot list, between its empty first choice and
// its last choice "Autre (nom personnalisé)…" whose value is "__custom__".
inline constexpr std::array<std::string_view, 19> LOT_CHOICES = {
    "Installation de chantier",
    "VRD / Espaces verts",
    "Terrassements / démolitions / évacuations",
    "Fondations en béton armé",
    "Structure / élévation / maçonnerie",
    "Charpente",
    "Couverture",
    "Étanchéité",
    "Menuiserie extérieure",
    "Serrurerie / métallerie",
    "Menuiserie intérieure",
    "Cloisons / doublages / faux plafonds",
    "Carrelage / faïence",
    "Revêtement de sol souple",
    "Peinture",
    "Électricité",
    "Plomberie / CVC",
    "Dallage / planchers",
    "Finitions / réseaux / divers",
};
inline constexpr std::string_view LOT_CHOICE_VIDE = "— Choisir un lot type —";
inline constexpr std::string_view LOT_CHOICE_AUTRE = "Autre (nom personnalisé)…";
inline constexpr std::string_view LOT_CHOICE_AUTRE_VALEUR = "__custom__";

// A commercial status: stored key, label, text and border colour, background.
struct Statut {
  std::string_view cle;
  std::string_view libelle;
  std::string_view couleur;
  std::string_view fond;
};
inline constexpr std::array<Statut, 4> STATUTS = {{
    {"brouillon", "Brouillon", "#5a6b85", "#EEF1F6"},
    {"finalise", "Finalisé", "#1F3864", "#DCE6F7"},
    {"envoye", "Envoyé", "#B45309", "#FDF0E3"},
    {"accepte", "Accepté", "#2E7D32", "#E3F2E5"},
}};
// The status of that key, else the first ("brouillon").
const Statut& statutDe(std::string_view cle);
const Statut& statutDe(const json::Value& cle);
inline const Statut& statutDe(const char* cle) { return statutDe(std::string_view(cle ? cle : "")); }
inline const Statut& statutDe(const std::string& cle) { return statutDe(std::string_view(cle)); }
// The four statuses as JSON records {cle, libelle, couleur, fond} (fresh copies).
json::Value statutsJson();

// Markup coefficient (overheads and margin) of a new breakdown or article.
inline constexpr double COEF_DEFAUT = 1.35;

// The French 0 % mention; the active country's one is
// MENTION_TVA_AUTOLIQUIDATION() (company/pays.h).
inline constexpr std::string_view MENTION_TVA_AUTOLIQUIDATION_FR =
    "TVA non applicable — autoliquidation par le preneur, article 283-2 nonies du Code général des "
    "impôts (CGI).";
inline constexpr std::string_view MENTION_SOUS_DETAIL_INDICATIF =
    "Sous-détail donné à titre indicatif (modèle générique). Composants, quantités, prix unitaires, "
    "rendements et coefficients sont à vérifier et à mettre à jour par l'exploitant du logiciel, selon "
    "ses propres hypothèses (prix fournisseurs, rendements de main d'œuvre, conditions de chantier, frais "
    "généraux et marge), avant toute utilisation commerciale ou contractuelle.";

// A unit with its common variants mapped to the official spelling ("m2" ->
// "m²"); an empty or absent unit is "U"; an unknown one comes back trimmed.
std::string normUnite(std::string_view u);
std::string normUnite(const json::Value& u);
inline std::string normUnite(const char* u) { return normUnite(std::string_view(u ? u : "")); }
inline std::string normUnite(const std::string& u) { return normUnite(std::string_view(u)); }

// The official lot that a free lot title most resembles, nullopt when none.
std::optional<std::string> deviserLotDepuisTitre(std::string_view titre);

// Upper case without accents, every run of other characters than A-Z and
// 0-9 turned into one blank, trimmed ("N°7 Électricité" -> "N 7 ELECTRICITE").
std::string normaliserTitre(std::string_view texte);

}  // namespace qv
