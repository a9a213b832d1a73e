// The printed situation: the lines of every lot with their progress, the
// building and lot subtotals and the block of totals down to the net to
// pay, on landscape A4 pages with the issuer's header and the numbered
// footer. Every figure comes from `calculerSituation`, like the window's and
// the Word file's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "billing/situations.h"
#include "company/societe.h"
#include "model/etat.h"
#include "model/json.h"
#include "print/largeur_texte.h"
#include "print/paginer.h"

namespace qv {

inline constexpr const char* kSituationVide =
    "Aucune ligne à situer : le devis est vide ou aucune ligne n'a de désignation.";

// The pagination request of a situation (always landscape); nullopt when no
// lot has a retained line.
std::optional<CfgTableauImprimable> cfgSituationImprimable(const State& s, const PaysDevis& pays,
                                                           const PiedSociete& pied, const json::Value& situation);

// The lots of a situation in the order both documents lay them out. When
// the buildings are active, a building opens before its first lot whenever
// a lot's building differs from the previous lot's, and closes, with the
// sum of its lots' subtotals, before the next one opens and after the last
// lot.
struct EtapeLotsSituation {
  enum class Genre { OuvertureBloc, Lot, FermetureBloc };
  Genre genre = Genre::Lot;
  const json::Value* bloc = nullptr;      // the building's record; nullptr when it no longer exists
  const LotSituation* lot = nullptr;      // Lot
  double sousTotalBloc = 0;               // FermetureBloc
};
std::vector<EtapeLotsSituation> etapesLotsSituation(const State& s, const SituationCalculee& c);

// The label of the deduction when it is not the previous situation's cumul
// (a lot whose progress fell keeps deducting what it already billed).
inline constexpr const char* kDeductionDejaFacture = "Déduction des travaux déjà facturés (situations précédentes)";

// "Déduction situation n°2 précédente" (sep: "" printed, " " in Word) when
// the amount deducted is the previous situation's cumul, "Déduction
// situation précédente" when there is none and nothing is deducted, else
// kDeductionDejaFacture.
std::string libelleDeduction(const SituationCalculee& c, const std::string& sep);

// Where the block of totals is shown: each has its own labels for the
// cumul, the total excluding tax and the net to pay, and the same amounts.
enum class SupportSituation { Ecran, Impression, Word };

// One row of the block of totals, from the cumul to the net to pay; each
// amount follows from the rows above it (cumul − deduction − discount =
// TOTAL H.T.; TOTAL H.T. + the VAT rows = TOTAL TTC; TOTAL TTC − retention
// = net to pay).
struct LigneTotalSituation {
  enum class Genre { Cumul, Deduction, Remise, TotalHT, Tva, TotalTTC, Retenue, Net };
  Genre genre = Genre::Cumul;
  std::string libelle;   // plain text
  double montant = 0;
  bool retranche = false;  // written "− " before the amount
  std::string mention;     // a VAT row's mention, "" when none
};
// The rows the window, the printed page and the Word file show.
std::vector<LigneTotalSituation> lignesTotauxSituation(const SituationCalculee& c, const json::Value& situation,
                                                       SupportSituation support);
// "Retenue de garantie (5,00 % sur TTC)".
std::string libelleRetenue(const SituationCalculee& c);

// The figure columns of the situation's table (quote quantity, previous
// quantity, this month's quantity, unit price, progress, cumulated amount),
// each with its minimum width: the print and the Word file give them the
// widths that hold every figure the situation shows in them.
struct ColonnesChiffresSituation {
  ColonneChiffres qDevis, qPrec, qMois, pu, avancement, montant;
};
// Widens the columns to the lines' figures, the subtotals and totals (bold,
// at the total size) and the net to pay (bold, at the final size).
void tenirChiffresSituation(const SituationCalculee& c, const TaillesChiffres& tailles, ColonnesChiffresSituation& k);

}  // namespace qv
