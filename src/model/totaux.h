// The one computation of a quote's figures: line and lot totals, the
// discount lot by lot, the tax once per rate on the consolidated net, the
// totals exclusive and inclusive of tax, and the payment schedule. Amounts
// are rounded to the currency's decimals at each step before being added.
#pragma once

#include <string>
#include <vector>

#include "model/etat.h"
#include "model/json.h"

namespace qv {

struct GroupeTaux {
  double taux = 0;        // percent
  double montantHT = 0;   // consolidated net of the lots at that rate
  double tvaMontant = 0;  // tax of the group
  std::string mention;    // 0 % mention, or the distinct motives joined by " ; "
};

struct Totaux {
  double totalHTBrut = 0;    // before discount
  double totalHT = 0;        // after discount
  double montantTVA = 0;
  double totalTTC = 0;
  double remisePct = 0;      // as applied: the reading, within 0 and 100
  double remiseMontant = 0;
  std::vector<GroupeTaux> parTaux;  // by ascending rate
};

// One lot's entry for the grouping by rate.
struct EntreeTaux {
  double net = 0;
  double tva = 0;
  double taux = 0;
  std::string motif;
};

// Strict reading (minimum 0) of a line's quantity and price; 0 when refused.
double totalLigneRetenu(const json::Value& ligne);
// Retained lines only, each rounded, the sum rounded at the end.
double sectionTotal(const json::Value& sec);
// A typed quantity or price that is not blank and is refused.
bool valeurSaisieInvalide(const json::Value& v);

// What a line's numbers give, each read once: its total as its row shows it
// (totalLigneRetenu), what it adds to its lot (that total when the line is
// retained, else 0), and which typed value is refused.
struct LectureLigne {
  double total = 0;
  double dansLot = 0;
  bool quantiteInvalide = false;
  bool puInvalide = false;
};
LectureLigne lireLigne(const json::Value& ligne);
// A lot's total from what its lines add, in the lots' order (sectionTotal).
double sommeLot(const double* dansLot, std::size_t n);
inline constexpr const char* kInfoSaisieInvalide =
    "Valeur non reconnue : cette ligne n'est pas comptee dans le total du lot.";

// A lot's own rate when it has one (neither null, absent nor ""), else the
// quote's; num, 0 when unreadable.
double tauxTvaEffectif(const json::Value& sec, const json::Value& tvaRateDevis);
std::string motifTvaEffectif(const json::Value& sec, const json::Value& tvaMotifDevis);

// The legal mention of the 0 % rate for this pack.
std::string mentionTva0(const PaysDevis& pays);

std::vector<GroupeTaux> groupTVAParTaux(const std::vector<EntreeTaux>& entrees,
                                        const std::string& mention0);

// What a lot brings to the quote's totals: its total before discount, its
// effective rate and motive.
struct ChiffresLot {
  double brut = 0;
  double taux = 0;
  std::string motif;
};
ChiffresLot chiffresLot(const json::Value& sec, double brut, const json::Value& tvaRate,
                        const json::Value& tvaMotif);
// The quote's totals from its lots' figures, in order (lots that are not
// records left out).
Totaux combinerLots(const std::vector<ChiffresLot>& lots, double remisePct,
                    const std::string& mention0);

// The totals of lots under a given discount percentage (taken within 0 and
// 100, a non-finite reading counting 0). Lots that are not
// records and lines that are not records count nothing.
Totaux totauxDesLots(const json::Value& sections, double remisePct, const json::Value& tvaRate,
                     const json::Value& tvaMotif, const std::string& mention0);

// The quote's totals.
Totaux computeTotals(const ChampsDevis& devis, const PaysDevis& pays);

// Instalment amounts; the last absorbs the rounding gap when the percentages
// add up to 100 (within 0.0001).
std::vector<double> montantsEcheances(double totalHT, const json::Value& echeances);

// "Total échéancier : 100%" (green) or "... (doit faire 100%)" (red).
struct MessageEcheancier {
  std::string texte;
  std::string couleur;
  bool complet = false;
};
MessageEcheancier messageTotalEcheancier(const json::Value& echeances);

// The discount field: refused while typing (bounds 0 and 100)...
bool remiseRefusee(const json::Value& saisie);
inline constexpr const char* kInfoRemiseInvalide =
    "La remise doit etre un pourcentage compris entre 0 et 100.";
// ...and the value kept when the field is left.
json::Value remiseQuittee(const json::Value& saisie);

}  // namespace qv
