// Progress billing: the situations of a quote and their computation.
//
// A situation records, line by line, the progress of the works (a quantity
// or a percentage, typed as the total to date or as this period's part). It
// is never frozen: every amount is recomputed here from the quote's current
// lines and the entries of this situation and the earlier ones, and this one
// computation feeds the window, the printed document and the Word file, so
// that all three show the same cents.
//
// Records are the quote's JSON values kept as typed: a situation is
// {id, numero, date, rgPct, solde, avancement: {line id -> entry}} and an
// entry {mode: "qte"|"pct", base: "cumul"|"mois", valeur: text}.
//
// What a lot bills: its amount cumulated to date less the highest amount
// cumulated for that lot by any earlier situation (never below 0). Deducting
// only the previous situation's cumul would bill twice a lot whose progress
// fell, then recovered (500, 450, 600 would bill 500 + 0 + 150). The
// deduction shown is what was actually deducted, lot by lot the part of
// the cumul already billed, so that the rows of a document add up.
//
// The discount is taken on what the lot has billed in all: the lot's net
// billed so far is its highest cumul less the discount on it, rounded as
// the quote rounds a lot's net, and a situation bills the growth of that
// net. The situations of a lot billed to completion therefore add up to
// the quote's net for the lot to the cent.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "model/totaux.h"

namespace qv {

// One line's entry in one situation, as it reads.
struct EntreeAvancement {
  std::string mode = "qte";    // as stored; anything but "pct" counts as "qte"
  std::string base = "cumul";  // "cumul" or "mois" (anything else reads "cumul")
  std::string valeur;          // the text typed
  bool enPct() const { return mode == "pct"; }
};

// One line at one situation.
struct LigneSituation {
  const json::Value* ligne = nullptr;  // the quote line
  std::string mode;                    // the entry's mode as stored
  std::string base;                    // "cumul" or "mois"
  std::string valeurBrute;             // the entry's text, "" when absent
  double qteDevis = 0;
  double pu = 0;
  double qtePrecedente = 0;  // cumulated at the previous situation
  double qteCumulee = 0;     // cumulated at this one
  double qteMois = 0;        // this period
  double pctAffiche = 0;     // progress in %, unrounded
  double montantCumule = 0;  // excluding tax
  bool depasse = false;      // beyond the quote quantity
  bool saisieRefusee = false;  // the text typed is no number (or negative to date): it counts 0
};

// The title of a refused entry, marked as the editor marks a refused number.
inline constexpr const char* kInfoSaisieSituationRefusee =
    "Valeur non reconnue : cette saisie compte pour 0 (un nombre, ex. 12,5 ; positif pour un cumul).";

// One lot at one situation, with what it bills.
struct LotSituation {
  const json::Value* sec = nullptr;
  std::vector<LigneSituation> lignes;
  double sousTotal = 0;      // amount cumulated of the lot
  double dejaFacture = 0;    // highest cumul of the lot in an earlier situation
  double deduit = 0;         // the part of sousTotal already billed (min of the two)
  double avantRemise = 0;    // billed by this situation before discount
  double remise = 0;
  double net = 0;
  double taux = 0;           // effective VAT rate
  std::string motif;
  double tva = 0;            // the lot's own VAT (the groups recompute it)
};

struct SituationCalculee {
  std::vector<LotSituation> parLot;  // lots with a retained line, in order
  double totalCumuleHT = 0;
  const json::Value* precedente = nullptr;
  double deductionPrecedente = 0;  // the whole previous cumul
  double deduction = 0;            // deducted: the sum of the lots' `deduit`
  double remisePct = 0;
  double remiseMontant = 0;
  double montantHT = 0;            // the amount billed, excluding tax
  double tvaMontant = 0;
  double totalTTC = 0;
  std::vector<GroupeTaux> parTaux;
  double rgPct = 0;
  std::string rgBase = "TTC";      // "HT" or "TTC"
  double rgMontant = 0;
  double netAPayer = 0;
};

// ---- Reading records --------------------------------------------------------

EntreeAvancement entreeAvancement(const json::Value& situation, std::string_view ligneId);
// The number of a situation, read leniently.
double numeroSituation(const json::Value& situation);
// Among the saved situations, the one of highest number below this one's.
const json::Value* situationPrecedente(const ChampsDevis& devis, const json::Value& situation);

// ---- Computation ------------------------------------------------------------

// What the earlier situations of a situation leave to it, found in one walk
// of their chain (each entry read once): every retained line's quantity
// cumulated at the previous situation, every lot's highest cumul so far and
// the previous situation's whole cumul. It depends on the quote's lines and
// the saved situations only, not on the situation itself: the window keeps
// it while the user edits the situation on screen.
struct Anterieur {
  const json::Value* precedente = nullptr;
  std::unordered_map<std::string, double> qteParLigne;   // line id -> quantity (absent: 0)
  std::unordered_map<std::string, double> plusHautParLot;  // lot id -> highest cumul (absent: 0)
  double cumulPrecedent = 0;  // the previous situation's amounts, line by line, added in order
  double qte(const std::string& ligneId) const {
    const auto it = qteParLigne.find(ligneId);
    return it == qteParLigne.end() ? 0 : it->second;
  }
};
Anterieur calculerAnterieur(const ChampsDevis& devis, const json::Value& situation);

class ParcoursSituations;

// The whole chain of saved situations walked once and kept: what each
// leaves to the one that follows it (every retained line's quantity, every
// lot's highest cumul, its own cumul). A window that shows one situation
// after another finds what the earlier ones leave to any of them in one
// pass over the lines, without walking the chain again. Valid while the
// quote's lines and saved situations stay as they were (it points into
// them).
class ChaineSituations {
 public:
  ChaineSituations() = default;
  // Walked at once.
  explicit ChaineSituations(const ChampsDevis& devis);
  // Not walked yet: avancer() walks it in steps (a window keeps each step
  // to a task of its own).
  static ChaineSituations aParcourir(const ChampsDevis& devis);
  // Walks the next situations, one at least, until about `saisies` entries
  // (lines × situations) are read; true once the whole chain is walked.
  bool avancer(std::size_t saisies);
  bool complete() const { return !parcours_; }
  // The same as calculerAnterieur(devis, situation) on the quote it was
  // built from, for a saved situation or any other (the chain walked whole).
  Anterieur anterieur(const json::Value& situation) const;

 private:
  struct Etat {
    double numero = 0;
    const json::Value* situation = nullptr;
    std::vector<double> qtes;      // by retained line, in order
    std::vector<double> plusHaut;  // by lot with a retained line, in order
    double cumul = 0;
  };
  std::vector<std::pair<double, const json::Value*>> aParcourir_;  // by number, one a number
  std::vector<Etat> etats_;                                      // those walked, in that order
  std::vector<std::string> idsLignes_, idsLots_;
  std::shared_ptr<ParcoursSituations> parcours_;  // the walk under way; null once done
};

LigneSituation calculerLigneAvancement(const ChampsDevis& devis, const json::Value& ligne,
                                       const json::Value& situation);
LigneSituation calculerLigneAvancement(const json::Value& ligne, const json::Value& situation,
                                       const Anterieur& anterieur);
// Lot id -> amount cumulated in that lot (every lot); empty for null.
std::map<std::string, double> cumulHTParLot(const ChampsDevis& devis, const json::Value* situation);
SituationCalculee calculerSituation(const ChampsDevis& devis, const PaysDevis& pays,
                                    const json::Value& situation);
// The same with what the earlier situations leave, found before by
// calculerAnterieur on the same quote and saved situations.
SituationCalculee calculerSituation(const ChampsDevis& devis, const PaysDevis& pays,
                                    const json::Value& situation, const Anterieur& anterieur);
SituationCalculee calculerSituation(const json::Value& situation);  // etat(), paysActif()

// ---- The list of situations ---------------------------------------------------

// "SITUATION DE SOLDE" or "SITUATION DE TRAVAUX".
std::string titreSituation(const json::Value& situation);
bool estSolde(const json::Value& situation);
double prochainNumeroSituation(const ChampsDevis& devis);
const json::Value* derniereSituationEnregistree(const ChampsDevis& devis);
bool situationEnregistree(const ChampsDevis& devis, const json::Value& situation);
// A deep copy (the working copy a window edits).
json::Value normaliserSituation(const json::Value& situation);
// A new draft following the last saved situation; not put in the list.
json::Value creerBrouillonSituation(const ChampsDevis& devis);
// The same with the chain of the quote's saved situations walked before.
json::Value creerBrouillonSituation(const ChampsDevis& devis, const ChaineSituations& chaine);

// The text a number is written back as: shortest decimal form, a point.
std::string texteNombre(double x);

}  // namespace qv
