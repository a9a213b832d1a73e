// The supplier price request ("consultation de prix") sent to a supplier:
// a portrait word-processor file and the paginated print view, both made
// from the request being edited. It shows quantities, never a price: the
// two price columns stay empty for the supplier to fill in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/pays.h"
#include "company/societe.h"
#include "model/etat.h"
#include "model/json.h"
#include "print/paginer.h"

namespace qv {

inline constexpr const char* MSG_CONSULTATION_SANS_FOURNISSEUR_WORD = "Choisissez un fournisseur destinataire avant d'exporter.";
inline constexpr const char* MSG_CONSULTATION_SANS_FOURNISSEUR_IMPRESSION =
    "Choisissez un fournisseur destinataire avant de générer la consultation.";
inline constexpr const char* MSG_CONSULTATION_SANS_LIGNE = "Cochez au moins un matériau à inclure dans la consultation.";

// Base widths of the request's table (portrait), fitted to the usable width.
inline constexpr int CONSULTATION_COLONNES[] = {4238, 800, 1500, 1600, 1500};

// "CONSULTATION_N" + the number on at least two digits + "_" + the company
// prefix + the quote number (or "brouillon") with \ / : * ? " < > | made "-".
std::string nomBaseCommande(const State& s, const json::Value& commande, const std::string& marqueEntreprise);

// The ticked lines, in the request's order.
std::vector<const json::Value*> lignesIncluses(const json::Value& commande);

// A typed quantity as shown: read leniently, rounded to 3 decimals, with a
// decimal point ("12,5" gives "12.5", "1,23456" gives "1.235").
std::string quantiteConsultation(const json::Value& quantite);

// What refuses the request's documents, in their order: no supplier, then no
// ticked line; nullopt when both are there. The missing supplier's message
// differs between the word-processor export and the print.
std::optional<std::string> refusConsultation(const std::optional<json::Value>& fournisseur,
                                             const std::vector<const json::Value*>& lignes, bool impression);

std::vector<std::uint8_t> construireDocxConsultation(const State& s, const PackPays& pack, const json::Value& commande,
                                                     const json::Value& fournisseur,
                                                     const std::vector<const json::Value*>& lignes);

// The print view's pagination request (portrait, one row per ticked line).
CfgTableauImprimable cfgConsultationImprimable(const State& s, const PiedSociete& pied, const json::Value& commande,
                                               const json::Value& fournisseur,
                                               const std::vector<const json::Value*>& lignes);

}  // namespace qv
