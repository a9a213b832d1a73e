// The situations window, free of the page: its texts, its checks, the edits
// of the situation on screen and the window's markup. The page layer
// (billing/dom/) keeps the situation on screen, asks the user through
// `Dialogues` and draws what this file writes.
//
// The situation on screen is a draft or a working copy (a deep copy) of a
// saved situation; every edit changes that object only. The quote's list of
// situations changes only by `enregistrerSituation` and `supprimerSituation`,
// and the retention base, a field of the quote, changes at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "billing/situations.h"
#include "model/etat.h"
#include "model/json.h"

namespace qv::situations {

inline constexpr const char* kActionSituation = "préparer une situation d'avancement";
inline constexpr const char* kDateManquante = "Indiquez la date de la situation.";
inline constexpr const char* kRetenueInvalide =
    "La retenue de garantie doit être un pourcentage compris entre 0 et 100.";
inline constexpr const char* kSituationSupprimee =
    "Situation supprimée — pensez à « Enregistrer » le fichier.";

// The question asked at opening when the quote is not accepted; nullopt for
// an accepted quote.
std::optional<std::string> questionStatut(const ChampsDevis& devis);

// ---- Edits of the situation on screen ------------------------------------------

// The line of that id among the quote's lots, or nullptr.
const json::Value* trouverLigne(const ChampsDevis& devis, std::string_view ligneId);
// The entry field: keeps the line's mode and base, takes the raw text.
void definirValeur(json::Value& situation, std::string_view ligneId, std::string texte);
// "Qté / %": same base, the quantity it represents rewritten in the other unit.
// `anterieur`: what the earlier situations leave, when the caller keeps it.
bool basculerModeLigne(const ChampsDevis& devis, json::Value& situation, std::string_view ligneId,
                       const Anterieur* anterieur = nullptr);
// "Cumul / Mois": same unit, the quantity of the other base.
bool basculerBaseLigne(const ChampsDevis& devis, json::Value& situation, std::string_view ligneId,
                       const Anterieur* anterieur = nullptr);
// The final-situation box. Ticked: asks, then puts every retained line at
// 100 % and returns true; Cancel changes nothing and returns false.
// Unticked: only clears the mark (returns true).
bool cocherSolde(const ChampsDevis& devis, json::Value& situation, bool coche, Dialogues& d);
std::string questionSolde(std::size_t nbLignes);
// The retention-base choice; returns the status line.
std::string definirRgBase(ChampsDevis& devis, std::string_view choix);

// ---- Save and delete ---------------------------------------------------------------

// The first failing check's message, or nullopt.
std::optional<std::string> verifierSituation(const ChampsDevis& devis, const json::Value& situation);
// Checks, then puts a deep copy into the list (replacing the saved one of
// the same id) sorted by number. Returns the status line, or nullopt after
// telling the user why nothing was saved (the list is then untouched).
std::optional<std::string> enregistrerSituation(ChampsDevis& devis, const json::Value& situation, Dialogues& d);
std::string questionSuppression(const ChampsDevis& devis, const json::Value& situation);
// Asks, then removes the saved situation; the situation on screen becomes a
// working copy of the last saved one or a new draft. False when cancelled or
// when the situation was not saved.
bool supprimerSituation(ChampsDevis& devis, json::Value& situation, Dialogues& d);

// ---- Names -------------------------------------------------------------------------

// "SITUATION_" ["SOLDE_"] "N<numero>_" + prefix + number-or-"brouillon" + "." + ext.
std::string nomFichierSituation(const json::Value& situation, std::string_view prefixeEntreprise,
                                const json::Value& devisNumero, std::string_view extension);
// The page title while it prints (the PDF's proposed name).
std::string titreImpressionSituation(const json::Value& situation, const json::Value& devisNumero);
// "SITUATION DE TRAVAUX N° 2".
std::string titreCompletSituation(const json::Value& situation);

// ---- Markup ------------------------------------------------------------------------

// The rows of the window's table, in order: a building's heading (quotes
// in several buildings), then for each lot with a retained line its
// heading, its lines and its subtotal. One <tr> each.
struct RangSituation {
  enum class Genre { Bloc, Lot, Ligne, SousTotal };
  Genre genre = Genre::Lot;
  std::size_t lot = 0;    // in SituationCalculee::parLot
  std::size_t ligne = 0;  // in that lot's lignes (Ligne)
  const json::Value* bloc = nullptr;  // (Bloc)
};
inline constexpr int COLONNES_SITUATION = 10;
std::vector<RangSituation> rangsSituation(const State& s, const SituationCalculee& c);
// The markup of rows [debut, fin).
std::string rangsSituationHTML(const State& s, const SituationCalculee& c, const std::vector<RangSituation>& rangs,
                               std::size_t debut, std::size_t fin);
// What an entry changes around the table besides its rows: the VAT note
// (box sitInfoTva) and the totals (box sitTotaux), each box whole.
std::string infoTvaSituationHTML(const State& s, const PaysDevis& pays, const SituationCalculee& c);
std::string totauxSituationHTML(const SituationCalculee& c, const json::Value& situation);

// The whole window for the situation on screen (`anterieur`: what the
// earlier situations leave, when the caller keeps it), every row drawn.
std::string situationsHTML(const State& s, const PaysDevis& pays, const json::Value& situation,
                           const Anterieur* anterieur = nullptr);
// The same computed before, the table's body holding its two spacer rows
// (ui/dom/lignes_visibles_page.h) and the first `rangsMax` rows between them.
std::string situationsHTML(const State& s, const PaysDevis& pays, const json::Value& situation,
                           const SituationCalculee& c, const std::vector<RangSituation>& rangs, std::size_t rangsMax);

}  // namespace qv::situations
