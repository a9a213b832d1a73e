// Totals: lines, lots, discount lot by lot, tax once per rate, schedule.
#include <gtest/gtest.h>

#include "model/constantes.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "support/devis.h"

using namespace qv;
using json::Value;

namespace {

// One lot per amount, each a single line priced at that amount.
State lotsDeMontants(std::initializer_list<double> montants, Value tva = 10) {
  // Lots and lines are numbered from 1 in the order of the amounts, so the k-th amount gives lot
  // "sk", number k, holding line "lk".
  Value lots = Value::array();
  int i = 0;
  for (double m : montants) {
    ++i;
    Value lignes = Value::array();
    lignes.push(qvtest::ligneMontant("l" + std::to_string(i), m));
    lots.push(qvtest::lot("s" + std::to_string(i), i, "Lot", lignes));
  }
  State s = qvtest::etatAvec(lots);
  // The rate is set on the quote, not on the lots, so every lot built here follows the quote's
  // rate until it is given one of its own.
  s.tvaRate = tva;
  return s;
}

}  // namespace

// Worked example for the first case: net 100.04 + 200.03 = 300.07, and 10 % of it is 30.007, which
// rounds to 30.01. Lot by lot, 10.004 and 20.003 would each round down, giving 30.00.
TEST(Totaux, ChiffresTravaillesDuCalcul) {
  struct Cas {
    const char* nom;
    State etat;
    Value remise;
    double brut, ht, tva, ttc, remiseMontant;
  } cas[] = {
      // One tax line on the consolidated net: 30.01, where lot by lot gives 30.00.
      {"deux lots à 10 %", lotsDeMontants({100.04, 200.03}), 0, 300.07, 300.07, 30.01, 330.08, 0},
      // The discount is applied lot by lot, each net rounded.
      {"remise 10 % sur trois lots", lotsDeMontants({33.33, 33.33, 33.34}), 10, 100, 90.01, 9,
       99.01, 9.99},
      {"remise typée 10 %", lotsDeMontants({33.33, 33.33, 33.34}), "10 %", 100, 90.01, 9, 99.01,
       9.99},
      {"remise illisible compte 0", lotsDeMontants({100}), "abc", 100, 100, 10, 110, 0},
      // Out of range, the discount applied is the one the field keeps on leaving.
      {"remise 150 appliquée à 100 %", lotsDeMontants({100}), 150, 100, 0, 0, 0, 100},
      {"remise \"-5\" en cours de saisie ne majore rien", lotsDeMontants({4149.9}), "-5", 4149.9,
       4149.9, 414.99, 4564.89, 0},
  };
  // The loop takes each case by reference because its state is changed before the totals are
  // computed.
  for (auto& c : cas) {
    c.etat.remise = c.remise;
    Totaux t = computeTotals(c.etat, PaysDevis{});
    // The doubles are compared exactly, so each total must come out as the very double of its
    // rounded amount.
    EXPECT_EQ(t.totalHTBrut, c.brut) << c.nom;
    EXPECT_EQ(t.totalHT, c.ht) << c.nom;
    EXPECT_EQ(t.montantTVA, c.tva) << c.nom;
    EXPECT_EQ(t.totalTTC, c.ttc) << c.nom;
    EXPECT_EQ(t.remiseMontant, c.remiseMontant) << c.nom;
  }
}

// "1e3" as a quantity gives a total of 0 and is not reported against the price. "0,333" × 3 =
// 0.999 rounds to 1. "1.005" must give 1.01 even though its nearest double lies just below 1.005.
TEST(Totaux, LigneLueStrictement) {
  struct Cas {
    Value q, pu;
    double total;
    bool puMarque;
  } cas[] = {
      {"2", "12,5 €", 25, false}, {"2", "12.5.3", 0, true}, {"2", "-4", 0, true},
      {"", "12", 0, false},       {"1e3", "1", 0, false},   {"3", "0,333", 1, false},
      {"1", "1.005", 1.01, false},
  };
  for (auto& c : cas) {
    Value l = qvtest::ligne("l", "Article", c.q, c.pu);
    EXPECT_EQ(totalLigneRetenu(l), c.total) << c.q.str() << " × " << c.pu.str();
    EXPECT_EQ(valeurSaisieInvalide(c.pu), c.puMarque) << c.pu.str();
  }
  // Exponent notation is marked as invalid input, while a blank or null value is not marked at
  // all.
  EXPECT_TRUE(valeurSaisieInvalide(Value("1e3")));
  EXPECT_FALSE(valeurSaisieInvalide(Value("   ")));
  EXPECT_FALSE(valeurSaisieInvalide(Value()));
}

TEST(Totaux, GroupesParTauxEtMentions) {
  // The lots come to 100, 200, 300 and 0, all following the quote's 20 %. A lot with its own rate
  // leaves that default.
  State s = lotsDeMontants({100, 200, 300, 0}, 20);
  Value* lots = &s.sections;
  lots->items()[0].set("tvaRate", "5,5");
  lots->items()[0].set("tvaMotif", "Rénovation énergétique");
  lots->items()[1].set("tvaMotif", "Neuf");
  s.tvaMotif = "Construction";
  // Only a lot that has lines makes a group, so the 7 % on an empty lot adds none.
  lots->items()[3].set("tvaRate", "7");  // empty lot: no group
  Totaux t = computeTotals(s, PaysDevis{});
  // The groups come in rising order of rate. At 20 % the net is 200 + 300 = 500, giving a tax of
  // 100; with 5.5 at 5.5 % the total tax is 105.5.
  ASSERT_EQ(t.parTaux.size(), 2u);
  EXPECT_EQ(t.parTaux[0].taux, 5.5);
  EXPECT_EQ(t.parTaux[0].montantHT, 100);
  EXPECT_EQ(t.parTaux[0].tvaMontant, 5.5);
  EXPECT_EQ(t.parTaux[0].mention, "Rénovation énergétique");
  EXPECT_EQ(t.parTaux[1].taux, 20);
  EXPECT_EQ(t.parTaux[1].montantHT, 500);
  EXPECT_EQ(t.parTaux[1].mention, "Neuf ; Construction");
  EXPECT_EQ(t.montantTVA, 105.5);

  // A lot at 0 % prints the 0 % mention whatever its motive; a pack's own
  // mention replaces the French one.
  lots->items()[2].set("tvaRate", "0");
  lots->items()[2].set("tvaMotif", "Export");
  // With lot 3 at 0 %, there are three groups: 0 % (300), 5.5 % (100) and 20 % (200).
  t = computeTotals(s, PaysDevis{});
  ASSERT_EQ(t.parTaux.size(), 3u);
  EXPECT_EQ(t.parTaux[0].taux, 0);
  EXPECT_EQ(t.parTaux[0].mention, std::string(MENTION_TVA_AUTOLIQUIDATION_FR));
  PaysDevis belgique;
  belgique.mentionTva0 = "TVA due par le cocontractant — autoliquidation (article 20 de l'AR n° 1).";
  EXPECT_EQ(computeTotals(s, belgique).parTaux[0].mention, belgique.mentionTva0);

  // Changing the quote's rate changes the lots without their own rate only.
  s.tvaRate = "10";
  // Lot 2 has no rate of its own, so it moves to 10 %. Lot 1 keeps its 5.5 %, and lot 3 keeps its
  // 0 %.
  t = computeTotals(s, PaysDevis{});
  EXPECT_EQ(t.parTaux[1].taux, 5.5);
  EXPECT_EQ(t.parTaux[2].taux, 10);
  EXPECT_EQ(t.parTaux[2].montantHT, 200);
}

TEST(Totaux, DinarTunisienTroisDecimales) {
  // The active currency outlives the test, so it is set back to the euro with two decimals at the
  // end.
  definirMonnaieActive("DT", 3);
  State s = lotsDeMontants({1.0005, 2.0004}, 19);
  Totaux t = computeTotals(s, PaysDevis{});
  EXPECT_EQ(t.totalHT, 3.001);
  // 19 % of 3.001 is 0.57019, which rounds to 0.570 at three decimals.
  EXPECT_EQ(t.montantTVA, 0.57);
  definirMonnaieActive("€", 2);
}

TEST(Totaux, Echeancier) {
  Value defaut = qvtest::J(R"([{"pct":30},{"pct":30},{"pct":20},{"pct":20}])");
  // 30 % of 1000.01 is 300.003 → 300, and 20 % is 200.002 → 200. The last instalment takes the
  // remainder: 1000.01 − 800 = 200.01.
  EXPECT_EQ(montantsEcheances(1000.01, defaut), (std::vector<double>{300, 300, 200, 200.01}));

  struct Cas {
    const char* pcts;
    double total;
    std::vector<double> montants;
    const char* message;
    const char* couleur;
  } cas[] = {
      {R"([{"pct":30},{"pct":"70,0"}])", 100, {30, 70}, "Total échéancier : 100%", "#2a7a2a"},
      // 100.00000000000001: within the tolerance (last adjusted), not exactly 100.
      {R"([{"pct":41.7},{"pct":25.1},{"pct":33.2}])", 1000.01, {417, 251.0, 332.01},
       "Total échéancier : 100.00000000000001% (doit faire 100%)", "#b33"},
      // 99.89999999999999: nothing adjusted.
      {R"([{"pct":33.3},{"pct":33.3},{"pct":33.3}])", 100, {33.3, 33.3, 33.3},
       "Total échéancier : 99.89999999999999% (doit faire 100%)", "#b33"},
      {"[]", 100, {}, "Total échéancier : 0% (doit faire 100%)", "#b33"},
  };
  for (auto& c : cas) {
    Value e = qvtest::J(c.pcts);
    EXPECT_EQ(montantsEcheances(c.total, e), c.montants) << c.pcts;
    MessageEcheancier m = messageTotalEcheancier(e);
    EXPECT_EQ(m.texte, c.message);
    EXPECT_EQ(m.couleur, c.couleur);
  }
}

TEST(Totaux, ChampRemise) {
  // Each pair holds what was typed and what the field keeps on leaving. Out-of-range values are
  // clamped into 0 to 100, unreadable text becomes 0, and readable or blank text is kept as typed.
  std::pair<Value, Value> cas[] = {
      {"150", 100}, {"-5", 0}, {"abc", 0}, {"10", "10"}, {"7,5 %", "7,5 %"}, {"", ""}, {"1e3", 100},
  };
  for (auto& [saisie, quittee] : cas) EXPECT_EQ(remiseQuittee(saisie), quittee) << saisie.str();
  EXPECT_TRUE(remiseRefusee(Value("150")));
  // 100 itself is accepted; only values above it are refused.
  EXPECT_FALSE(remiseRefusee(Value("100")));
}
