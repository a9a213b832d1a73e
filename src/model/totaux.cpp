/*
 * Computes a quote's figures from its JSON. Each line is read strictly once into a rounded total,
 * and each lot sums its retained lines. combinerLots then applies the discount lot by lot, groups
 * the nets by effective rate, and derives the tax and the totals, rounding at each step before
 * summing. Lot figures come either from totauxDesLots in one pass or from SuiviTotaux's kept
 * figures, and both feed combinerLots. The file also splits a total into instalments and checks
 * the discount field.
 */
#include "model/totaux.h"

#include <algorithm>
#include <cmath>

#include "model/constantes.h"
#include "model/nombres.h"

namespace qv {

using json::Value;

namespace {

OptionsNombre minimumZero() {
  OptionsNombre o;
  o.min = 0;
  return o;
}

}  // namespace

namespace {

// A typed value's reading: nullopt when refused; blank values are refused
// without being marked.
struct Lecture {
  std::optional<double> v;
  bool invalide = false;
};
Lecture lire(const Value& v) {
  Lecture r;
  r.v = parseBusinessNumber(v, minimumZero());
  // Null and blank text are refused without being marked, so an empty field shows no error. Any
  // other refused value is marked invalid.
  r.invalide = !r.v && !v.isNull() && !(v.isString() && trimJs(v.str()).empty());
  return r;
}

}  // namespace

LectureLigne lireLigne(const Value& l) {
  const Lecture q = lire(l["quantite"]);
  const Lecture pu = lire(l["pu"]);
  LectureLigne r;
  // A refused quantity or price makes the line total 0 instead of failing. For example, 3 × 12.5
  // gives 37.5.
  r.total = q.v && pu.v ? roundMoney(*q.v * *pu.v) : 0;
  // A line that is not retained still shows its total in its row, but adds 0 to its lot.
  r.dansLot = ligneRetenue(l) ? r.total : 0;
  r.quantiteInvalide = q.invalide;
  r.puInvalide = pu.invalide;
  return r;
}

double totalLigneRetenu(const Value& l) { return lireLigne(l).total; }

// Adding the 0 of a line left out changes no sum.
double sommeLot(const double* dansLot, std::size_t n) {
  double somme = 0;
  for (std::size_t i = 0; i < n; ++i) somme += dansLot[i];
  // The sum is rounded once at the end; each line was already rounded in lireLigne.
  return roundMoney(somme);
}

double sectionTotal(const Value& sec) {
  std::vector<double> m;
  m.reserve(sec["lignes"].items().size());
  for (const Value& l : sec["lignes"].items()) m.push_back(lireLigne(l).dansLot);
  return sommeLot(m.data(), m.size());
}

bool valeurSaisieInvalide(const Value& v) { return lire(v).invalide; }

double tauxTvaEffectif(const Value& sec, const Value& tvaRateDevis) {
  const Value& propre = sec["tvaRate"];
  // An own rate that is empty or null falls back to the quote's rate.
  return estVideOuNul(propre) ? num(tvaRateDevis) : num(propre);
}

std::string motifTvaEffectif(const Value& sec, const Value& tvaMotifDevis) {
  const Value& propre = sec["tvaMotif"];
  if (!estVideOuNul(propre)) return champTexte(propre);
  return champTexte(tvaMotifDevis);
}

std::string mentionTva0(const PaysDevis& pays) {
  // An empty mention in the pack falls back to MENTION_TVA_AUTOLIQUIDATION_FR.
  return pays.mentionTva0.empty() ? std::string(MENTION_TVA_AUTOLIQUIDATION_FR) : pays.mentionTva0;
}

std::vector<GroupeTaux> groupTVAParTaux(const std::vector<EntreeTaux>& entrees,
                                        const std::string& mention0) {
  struct Groupe {
    GroupeTaux g;
    std::vector<std::string> motifs;
  };
  std::vector<Groupe> groupes;
  for (const EntreeTaux& e : entrees) {
    // Entries with neither net nor tax are skipped, so an empty lot creates no rate group.
    if (e.net == 0 && e.tva == 0) continue;
    auto it = std::find_if(groupes.begin(), groupes.end(),
                           [&](const Groupe& g) { return g.g.taux == e.taux; });
    if (it == groupes.end()) {
      groupes.push_back({});
      it = groupes.end() - 1;
      it->g.taux = e.taux;
    }
    // The group's net is rounded at each addition. The entries' own tva values are not used for
    // the group's tax.
    it->g.montantHT = roundMoney(it->g.montantHT + e.net);
    if (!e.motif.empty() &&
        std::find(it->motifs.begin(), it->motifs.end(), e.motif) == it->motifs.end())
      it->motifs.push_back(e.motif);
  }
  std::stable_sort(groupes.begin(), groupes.end(),
                   [](const Groupe& a, const Groupe& b) { return a.g.taux < b.g.taux; });
  std::vector<GroupeTaux> r;
  r.reserve(groupes.size());
  for (Groupe& g : groupes) {
    // Tax is computed once per rate on the consolidated net. For example, lots of 100.01 and
    // 200.02 at 20 % give 300.03 and a tax of 60.01, not 20.00 + 40.00.
    g.g.tvaMontant = roundMoney(g.g.montantHT * g.g.taux / 100);
    if (g.g.taux == 0) {
      // At 0 % the legal mention replaces any motives.
      g.g.mention = mention0;
    } else {
      for (std::size_t i = 0; i < g.motifs.size(); ++i) {
        if (i) g.g.mention += " ; ";
        g.g.mention += g.motifs[i];
      }
    }
    r.push_back(std::move(g.g));
  }
  return r;
}

ChiffresLot chiffresLot(const Value& sec, double brut, const Value& tvaRate, const Value& tvaMotif) {
  ChiffresLot c;
  c.brut = brut;
  c.taux = tauxTvaEffectif(sec, tvaRate);
  c.motif = motifTvaEffectif(sec, tvaMotif);
  return c;
}

Totaux combinerLots(const std::vector<ChiffresLot>& lots, double remisePct, const std::string& mention0) {
  Totaux t;
  // The discount applied is the one the field keeps: a percentage between 0
  // and 100. A value typed outside (a "-5" on its way, an imported 150) never
  // turns the discount into a surcharge or a negative total.
  remisePct = std::isfinite(remisePct) ? std::clamp(remisePct, 0.0, 100.0) : 0.0;
  t.remisePct = remisePct;
  std::vector<EntreeTaux> entrees;
  entrees.reserve(lots.size());
  double sommeBrut = 0, sommeNet = 0;
  for (const ChiffresLot& lot : lots) {
    EntreeTaux e;
    // The discount applies lot by lot, and each net is rounded. For example, 1000 at 10 % gives
    // 900.
    e.net = roundMoney(lot.brut * (1 - remisePct / 100));
    e.taux = lot.taux;
    e.tva = roundMoney(e.net * e.taux / 100);
    e.motif = lot.motif;
    // The raw grosses are summed and rounded once, so remiseMontant is the difference between two
    // rounded totals.
    sommeBrut += lot.brut;
    sommeNet += e.net;
    entrees.push_back(std::move(e));
  }
  t.totalHTBrut = roundMoney(sommeBrut);
  t.parTaux = groupTVAParTaux(entrees, mention0);
  t.totalHT = roundMoney(sommeNet);
  double sommeTva = 0;
  // montantTVA sums the groups' tax, not each entry's e.tva.
  for (const GroupeTaux& g : t.parTaux) sommeTva += g.tvaMontant;
  t.montantTVA = roundMoney(sommeTva);
  t.totalTTC = roundMoney(t.totalHT + t.montantTVA);
  t.remiseMontant = roundMoney(t.totalHTBrut - t.totalHT);
  return t;
}

Totaux totauxDesLots(const Value& sections, double remisePct, const Value& tvaRate,
                     const Value& tvaMotif, const std::string& mention0) {
  std::vector<ChiffresLot> lots;
  lots.reserve(sections.items().size());
  for (const Value& sec : sections.items())
    if (sec.isObject()) lots.push_back(chiffresLot(sec, sectionTotal(sec), tvaRate, tvaMotif));
  return combinerLots(lots, remisePct, mention0);
}

Totaux computeTotals(const ChampsDevis& devis, const PaysDevis& pays) {
  return totauxDesLots(devis.sections, num(devis.remise), devis.tvaRate, devis.tvaMotif,
                       mentionTva0(pays));
}

std::vector<double> montantsEcheances(double totalHT, const Value& echeances) {
  std::vector<double> montants;
  double sommePct = 0;
  for (const Value& e : echeances.items()) {
    double p = num(e["pct"]);
    sommePct += p;
    montants.push_back(roundMoney(totalHT * p / 100));
  }
  // Only a schedule whose percentages add up to 100 (within 0.0001) is adjusted. The last
  // instalment absorbs the gap between totalHT and the rounded sum, so the instalments add up to
  // totalHT.
  if (!montants.empty() && std::fabs(sommePct - 100) < 0.0001) {
    double somme = 0;
    for (double m : montants) somme += m;
    somme = roundMoney(somme);
    montants.back() = roundMoney(montants.back() + (totalHT - somme));
  }
  return montants;
}

MessageEcheancier messageTotalEcheancier(const Value& echeances) {
  double somme = 0;
  for (const Value& e : echeances.items()) somme += num(e["pct"]);
  MessageEcheancier m;
  // This comparison is exact, unlike the 0.0001 tolerance of montantsEcheances.
  m.complet = somme == 100;
  m.texte = "Total échéancier : " + json::numberToText(somme) + "%";
  if (!m.complet) m.texte += " (doit faire 100%)";
  m.couleur = m.complet ? "#2a7a2a" : "#b33";
  return m;
}

bool remiseRefusee(const Value& saisie) {
  OptionsNombre o;
  o.min = 0;
  o.max = 100;
  return !parseBusinessNumber(saisie, o);
}

Value remiseQuittee(const Value& saisie) {
  // A value the field accepts is kept as typed, possibly as text. A refused value becomes a number
  // clamped to 0..100, and a non-finite reading gives 0.
  if (!remiseRefusee(saisie)) return saisie;
  double v = num(saisie);
  if (!std::isfinite(v)) v = 0;
  return std::clamp(v, 0.0, 100.0);
}

}  // namespace qv
