// Situations: one line's progress, a situation's amounts lot by lot (the
// discount, the tax by rate, the retention), the deduction of what earlier
// situations billed, new drafts, and a property over long random chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "billing/ecran_situations.h"
#include "billing/situations.h"
#include "fixtures.h"
#include "model/nombres.h"

namespace {

using fx::entree;
using fx::ligne;
using fx::lot;
using fx::situation;
using qv::json::Value;

qv::PaysDevis pays;

// The billed example: a lot of 1 000,00 cumulated, 400,00 billed before.
qv::State devisExemple() {
  qv::State s = fx::devisVide();
  s.remise = "10";
  s.sections.push(lot("A", 1, "Maçonnerie", {ligne("l1", "Mur", "10", "100")}));
  s.situations.push(situation("s1", 1, "2026-01-31", {{"l1", entree("4")}}));
  return s;
}

TEST(Situation, ExempleChiffreRetenueSurTtcPuisSurHt) {
  qv::State s = devisExemple();
  const Value s2 = situation("s2", 2, "2026-02-28", {{"l1", entree("100", "pct")}});
  qv::SituationCalculee c = qv::calculerSituation(s, pays, s2);
  ASSERT_EQ(c.parLot.size(), 1u);
  EXPECT_EQ(c.totalCumuleHT, 1000);
  EXPECT_EQ(c.deductionPrecedente, 400);
  EXPECT_EQ(c.parLot[0].avantRemise, 600);
  EXPECT_EQ(c.remiseMontant, 60);
  EXPECT_EQ(c.montantHT, 540);
  EXPECT_EQ(c.tvaMontant, 108);
  EXPECT_EQ(c.totalTTC, 648);
  EXPECT_EQ(c.rgBase, "TTC");
  EXPECT_DOUBLE_EQ(c.rgMontant, 32.4);
  EXPECT_DOUBLE_EQ(c.netAPayer, 615.6);
  ASSERT_NE(c.precedente, nullptr);
  EXPECT_EQ(qv::champTexte((*c.precedente)["id"]), "s1");

  s.rgBase = "HT";
  c = qv::calculerSituation(s, pays, s2);
  EXPECT_EQ(c.rgMontant, 27);
  EXPECT_EQ(c.netAPayer, 621);
}

TEST(Situation, PremiereSituationSansDeduction) {
  qv::State s = devisExemple();
  s.situations = Value::array();
  const qv::SituationCalculee c =
      qv::calculerSituation(s, pays, situation("s1", 1, "2026-01-31", {{"l1", entree("4")}}, ""));
  EXPECT_EQ(c.precedente, nullptr);
  EXPECT_EQ(c.deductionPrecedente, 0);
  EXPECT_EQ(c.parLot[0].avantRemise, 400);
  EXPECT_EQ(c.rgPct, 0);  // an empty retention counts 0 %
  EXPECT_EQ(c.netAPayer, c.totalTTC);
}

// A lot whose progress falls then recovers is billed once: each lot deducts
// the highest amount it cumulated at any earlier situation.
TEST(Situation, LotQuiReculePuisRemonteFactureUneSeuleFois) {
  qv::State s = fx::devisVide();
  s.sections.push(lot("A", 1, "Gros œuvre", {ligne("a1", "Voile", "10", "100")}));
  s.sections.push(lot("B", 2, "Enduits", {ligne("b1", "Enduit", "100", "10")}));
  s.situations.push(situation("s1", 1, "2026-01-31", {{"a1", entree("5")}, {"b1", entree("10")}}));
  s.situations.push(situation("s2", 2, "2026-02-28", {{"a1", entree("4.5")}, {"b1", entree("30")}}));
  s.situations.push(situation("s3", 3, "2026-03-31", {{"a1", entree("6")}, {"b1", entree("30")}}));

  std::vector<double> factureA, montants;
  for (const Value& sit : s.situations.items()) {
    const qv::SituationCalculee c = qv::calculerSituation(s, pays, sit);
    factureA.push_back(c.parLot[0].avantRemise);
    montants.push_back(c.montantHT);
  }
  EXPECT_EQ(factureA, (std::vector<double>{500, 0, 100}));
  EXPECT_EQ(factureA[0] + factureA[1] + factureA[2], 600);

  // Situation 2: the fallen lot bills nothing, the other bills normally,
  // and the deduction shown is the whole previous cumul.
  const qv::SituationCalculee c2 = qv::calculerSituation(s, pays, s.situations[1]);
  EXPECT_EQ(c2.parLot[0].sousTotal, 450);
  EXPECT_EQ(c2.parLot[1].avantRemise, 200);
  EXPECT_EQ(c2.deductionPrecedente, 600);
  EXPECT_EQ(c2.montantHT, 200);
  EXPECT_EQ(montants, (std::vector<double>{600, 200, 100}));
}

// One line, one situation: the cases of the entry's reading.
TEST(Situation, LectureDUneLigne) {
  struct Cas {
    const char* quantite;
    Value entree;
    double precedente;  // typed at situation 1 (cumul, quantity)
    double cumul, mois, pct;
    bool depasse;
  };
  const Cas cas[] = {
      {"10", entree("-3"), 0, 0, 0, 0, false},                  // negative cumul counts 0
      {"10", entree("-2", "qte", "mois"), 5, 3, -2, 30, false},  // a negative month corrects
      {"10", entree("2", "qte", "mois"), 5, 7, 2, 70, false},
      {"1", entree("35", "pct"), 0, 0.35, 0.35, 35, false},
      {"0", entree("35", "pct"), 0, 0, 0, 35, false},           // no quote quantity: typed percentage shown
      {"0", entree("35", "pct", "mois"), 0, 0, 0, 0, false},
      {"10", entree("10.001"), 0, 10.001, 10.001, 100.01, false},
      {"10", entree("10,002"), 0, 10.002, 10.002, 100.02, true},
      {"100", entree("12,5"), 0, 12.5, 12.5, 12.5, false},
      {"2000", entree("1 250,5"), 0, 1250.5, 1250.5, 62.525, false},
      {"100", entree("12,5 m2"), 0, 0, 0, 0, false},            // a unit makes the entry unreadable
      {"100", entree("abc", "pct"), 0, 0, 0, 0, false},         // text in a percentage
      {"100", entree("150", "pct"), 0, 150, 150, 150, true},    // beyond the quote: flagged
      {"100", entree("-20", "pct"), 0, 0, 0, 0, false},
      {"100", Value(), 4, 0, -4, 0, false},                      // no entry: cumul 0
  };
  for (const Cas& c : cas) {
    qv::State s = fx::devisVide();
    s.sections.push(lot("A", 1, "Lot", {ligne("l1", "Ouvrage", c.quantite, "10")}));
    s.situations.push(situation("s1", 1, "2026-01-31", {{"l1", entree(qv::texteNombre(c.precedente))}}));
    Value sit = situation("s2", 2, "2026-02-28", {});
    if (!c.entree.isNull()) sit = situation("s2", 2, "2026-02-28", {{"l1", c.entree}});
    const qv::LigneSituation ls = qv::calculerLigneAvancement(s, s.sections[0]["lignes"][0], sit);
    const std::string quoi = qv::json::stringify(c.entree) + " sur " + c.quantite;
    EXPECT_EQ(ls.qtePrecedente, c.precedente) << quoi;
    EXPECT_DOUBLE_EQ(ls.qteCumulee, c.cumul) << quoi;
    EXPECT_DOUBLE_EQ(ls.qteMois, c.mois) << quoi;
    EXPECT_NEAR(ls.pctAffiche, c.pct, 1e-9) << quoi;
    EXPECT_EQ(ls.depasse, c.depasse) << quoi;
    EXPECT_EQ(ls.montantCumule, qv::roundMoney(c.cumul * 10)) << quoi;
  }
}

TEST(Situation, TvaParTauxEtLotsSansLigneRetenue) {
  qv::State s = fx::devisVide();
  s.tvaRate = "10";
  s.sections.push(lot("A", 1, "Gros œuvre", {ligne("a1", "Voile", "1", "333.33")}));
  s.sections.push(lot("B", 2, "Électricité", {ligne("b1", "Tableau", "1", "100")}, Value("20")));
  s.sections.push(lot("C", 3, "Vide", {ligne("c1", "", "1", "50")}));
  s.sections.push(lot("D", 4, "Peinture", {ligne("d1", "Murs", "1", "666.67")}));
  const Value sit = situation("s1", 1, "2026-01-31",
                              {{"a1", entree("100", "pct")}, {"b1", entree("50", "pct")}, {"d1", entree("100", "pct")}});
  const qv::SituationCalculee c = qv::calculerSituation(s, pays, sit);
  ASSERT_EQ(c.parLot.size(), 3u);  // the lot without designation is left out
  ASSERT_EQ(c.parTaux.size(), 2u);
  EXPECT_EQ(c.parTaux[0].taux, 10);
  EXPECT_EQ(c.parTaux[0].montantHT, 1000);
  EXPECT_EQ(c.parTaux[0].tvaMontant, 100);
  EXPECT_EQ(c.parTaux[1].taux, 20);
  EXPECT_EQ(c.parTaux[1].tvaMontant, 10);
  EXPECT_EQ(c.tvaMontant, 110);
  const auto parLot = qv::cumulHTParLot(s, &sit);
  EXPECT_EQ(parLot.at("C"), 0);
  EXPECT_EQ(parLot.at("B"), 50);
}

TEST(Situation, BrouillonsSuccessifs) {
  qv::State s = fx::devisVide();
  s.sections.push(lot("A", 1, "Lot", {ligne("l1", "Mur", "10", "100"), ligne("l2", "Forfait", "1", "500"),
                                      ligne("l3", "Dalle", "20", "40")}));
  // Without a saved situation: quantities above 1 in quantity, lump sums in %.
  Value d = qv::creerBrouillonSituation(s);
  EXPECT_EQ(d["numero"].numberOr(0), 1);
  EXPECT_EQ(d["rgPct"].str(), "5");
  EXPECT_EQ(d["solde"], Value(false));
  EXPECT_EQ(d["date"].str(), qv::aujourdhuiIso());
  EXPECT_EQ(qv::json::stringify(d["avancement"]),
            R"({"l1":{"mode":"qte","base":"cumul","valeur":""},"l2":{"mode":"pct","base":"cumul","valeur":""},)"
            R"("l3":{"mode":"qte","base":"cumul","valeur":""}})");

  // 5 at situation 1, then 3 more in the month base at situation 2.
  s.situations.push(situation("s1", 1, "2026-01-31", {{"l1", entree("5")}, {"l2", entree("33.333", "pct")}}, "7"));
  s.situations.push(situation("s2", 2, "2026-02-28", {{"l1", entree("3", "qte", "mois")},
                                                       {"l2", entree("33.333", "pct")}}, "3,5"));
  // A line added after the last situation.
  qv::json::Value& lignes = *s.sections.items()[0].find("lignes");
  lignes.push(ligne("l4", "Nouvelle", "3", "10"));
  d = qv::creerBrouillonSituation(s);
  EXPECT_EQ(d["numero"].numberOr(0), 3);
  EXPECT_EQ(d["rgPct"].str(), "3,5");
  EXPECT_EQ(qv::json::stringify(d["avancement"]["l1"]), R"({"mode":"qte","base":"cumul","valeur":"8"})");
  EXPECT_EQ(qv::json::stringify(d["avancement"]["l2"]), R"({"mode":"pct","base":"cumul","valeur":"33.3"})");
  EXPECT_EQ(qv::json::stringify(d["avancement"]["l3"]), R"({"mode":"qte","base":"cumul","valeur":"0"})");
  EXPECT_EQ(qv::json::stringify(d["avancement"]["l4"]), R"({"mode":"qte","base":"cumul","valeur":"0"})");
  EXPECT_NE(d["id"].str(), "");
}

TEST(Situation, NumerosEtPrecedentesApresSuppression) {
  qv::State s = fx::devisVide();
  s.sections.push(lot("A", 1, "Lot", {ligne("l1", "Mur", "10", "100")}));
  s.situations.push(situation("s1", 1, "2026-01-31", {{"l1", entree("2")}}));
  s.situations.push(situation("s3", 3, "2026-03-31", {{"l1", entree("7")}}));
  EXPECT_EQ(qv::prochainNumeroSituation(s), 4);
  EXPECT_EQ(qv::champTexte((*qv::derniereSituationEnregistree(s))["id"]), "s3");
  const qv::SituationCalculee c = qv::calculerSituation(s, pays, s.situations[1]);
  EXPECT_EQ(c.deductionPrecedente, 200);  // situation 3 now deducts situation 1
  EXPECT_EQ(c.montantHT, 500);
  s.situations.items().pop_back();
  EXPECT_EQ(qv::prochainNumeroSituation(s), 2);
  s.situations = Value::array();
  EXPECT_EQ(qv::prochainNumeroSituation(s), 1);
  EXPECT_EQ(qv::derniereSituationEnregistree(s), nullptr);
}

TEST(Situation, EnregistrementsAnciensEtTitres) {
  qv::State s = fx::devisVide();
  s.sections.push(lot("A", 1, "Lot", {ligne("l1", "Mur", "10", "100")}));
  // No `avancement` map, an odd mode and base: default readings.
  Value vieux = *qv::json::parse(R"({"id":"v","numero":"2","date":"2026-01-01","rgPct":"5","tvaRate":"5.5"})");
  EXPECT_EQ(qv::entreeAvancement(vieux, "l1").mode, "qte");
  EXPECT_EQ(qv::calculerSituation(s, pays, vieux).totalCumuleHT, 0);
  Value bizarre = *qv::json::parse(R"({"numero":1,"avancement":{"l1":{"mode":"x","base":"y","valeur":"3"}}})");
  const qv::LigneSituation ls = qv::calculerLigneAvancement(s, s.sections[0]["lignes"][0], bizarre);
  EXPECT_EQ(ls.mode, "x");
  EXPECT_EQ(ls.base, "cumul");
  EXPECT_EQ(ls.qteCumulee, 3);
  EXPECT_EQ(qv::titreSituation(bizarre), "SITUATION DE TRAVAUX");
  bizarre.set("solde", true);
  EXPECT_EQ(qv::titreSituation(bizarre), "SITUATION DE SOLDE");
  // The working copy is a deep copy.
  Value copie = qv::normaliserSituation(vieux);
  copie.set("date", "2030-01-01");
  EXPECT_EQ(vieux["date"].str(), "2026-01-01");
  EXPECT_EQ(copie["tvaRate"].str(), "5.5");
}

// Situations are never frozen: after the quote's lines changed, every
// figure follows the current lines, a removed line's entry is kept but
// counts nothing, and a new line starts the next draft at 0.
TEST(Situation, DevisModifieApresUneSituation) {
  qv::State s = fx::devisVide();
  s.sections.push(lot("A", 1, "Lot", {ligne("l1", "Mur", "10", "100"), ligne("l2", "Dalle", "4", "50")}));
  s.situations.push(situation("s1", 1, "2026-01-31", {{"l1", entree("50", "pct")}, {"l2", entree("2")}}));
  EXPECT_EQ(qv::calculerSituation(s, pays, s.situations[0]).totalCumuleHT, 600);
  // The quote changes: l1's quantity doubles, l2 is removed, l3 is added.
  Value& lignes = *s.sections.items()[0].find("lignes");
  lignes.items()[0].set("quantite", "20");
  lignes.items().erase(lignes.items().begin() + 1);
  lignes.push(ligne("l3", "Enduit", "30", "10"));
  const qv::SituationCalculee c = qv::calculerSituation(s, pays, s.situations[0]);
  ASSERT_EQ(c.parLot[0].lignes.size(), 2u);
  EXPECT_EQ(c.parLot[0].lignes[0].qteCumulee, 10);  // 50 % of the new quantity
  EXPECT_EQ(c.totalCumuleHT, 1000);
  const Value d = qv::creerBrouillonSituation(s);
  EXPECT_EQ(qv::json::stringify(d["avancement"]),
            R"({"l1":{"mode":"pct","base":"cumul","valeur":"50"},"l3":{"mode":"qte","base":"cumul","valeur":"0"}})");
  // The removed line's entry stays in the saved record, written back as is.
  EXPECT_EQ(s.situations[0]["avancement"]["l2"]["valeur"].str(), "2");
}

// Property: over random chains of 12 situations on generated quotes
// (several rates, discounts, buildings, progress that falls and recovers,
// both units and both bases), the amounts billed before discount add up to
// the final cumul to the cent, and with no discount the nets do too.
TEST(Situation, ChainesAleatoiresFactureExactementLeCumulFinal) {
  std::mt19937 gen(20260912);
  auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); };
  for (int essai = 0; essai < 150; ++essai) {
    qv::State s = fx::devisVide();
    s.remise = essai % 3 == 0 ? Value(0) : Value(qv::texteNombre(entier(0, 150) / 10.0));
    s.tvaRate = std::vector<const char*>{"20", "10", "5.5", "0"}[entier(0, 3)];
    const int nbLots = entier(1, 5);
    for (int k = 0; k < nbLots; ++k) {
      std::vector<Value> lignes;
      const int nbLignes = entier(1, 6);
      for (int i = 0; i < nbLignes; ++i) {
        const std::string id = "l" + std::to_string(k) + "_" + std::to_string(i);
        const std::string q = i == 0 ? "1" : qv::texteNombre(entier(1, 50000) / 100.0);
        lignes.push_back(ligne(id, "Ouvrage " + id, q, qv::texteNombre(entier(1, 1000000) / 100.0)));
      }
      Value taux = entier(0, 2) == 0 ? Value(std::vector<const char*>{"5.5", "10", "20"}[entier(0, 2)]) : Value();
      s.sections.push(lot("L" + std::to_string(k), k + 1, "Lot", lignes, taux, k < 2 ? "B1" : "B2"));
    }
    s.multiBlocs = true;
    s.blocs = *qv::json::parse(R"([{"id":"B1","nom":"Bâtiment A"},{"id":"B2","nom":"Bâtiment B"}])");
    std::map<std::string, double> plusHaut;  // each line's highest cumul so far
    for (int n = 1; n <= 12; ++n) {
      Value sit = qv::creerBrouillonSituation(s);
      for (auto& [id, e] : sit.find("avancement")->members()) {
        if (n == 12) {
          // The final situation: every line complete, and never below what
          // it reached before (a month base may have gone beyond).
          const double q = qv::num(qv::situations::trouverLigne(s, id)->operator[]("quantite"));
          e = entree(qv::texteNombre(std::max(q, plusHaut[id.str()])));
          continue;
        }
        switch (entier(0, 3)) {
          case 0: break;  // unchanged
          case 1: e = entree(qv::texteNombre(entier(0, 100)), "pct"); break;  // may fall
          case 2: e = entree(qv::texteNombre(entier(-5, 20) / 10.0), "qte", "mois"); break;
          default: e = entree(qv::texteNombre(entier(0, 300) / 10.0), "pct", "mois"); break;
        }
      }
      sit.set("date", "2026-01-" + std::to_string(10 + n));
      for (const Value& sec : s.sections.items()) {
        for (const Value* l : qv::lignesRetenues(sec)) {
          const std::string id = qv::champTexte((*l)["id"]);
          plusHaut[id] = std::max(plusHaut[id], qv::calculerLigneAvancement(s, *l, sit).qteCumulee);
        }
      }
      s.situations.push(std::move(sit));
    }
    const bool sansRemise = qv::num(s.remise) == 0;
    double factureAvantRemise = 0, factureNet = 0;
    for (const Value& sit : s.situations.items()) {
      const qv::SituationCalculee c = qv::calculerSituation(s, pays, sit);
      for (const qv::LotSituation& l : c.parLot) factureAvantRemise = qv::roundMoney(factureAvantRemise + l.avantRemise);
      factureNet = qv::roundMoney(factureNet + c.montantHT);
      // No amount billed is negative.
      EXPECT_GE(c.montantHT, 0);
    }
    const qv::SituationCalculee fin = qv::calculerSituation(s, pays, s.situations[11]);
    ASSERT_EQ(factureAvantRemise, fin.totalCumuleHT) << "essai " << essai;
    if (sansRemise) {
      ASSERT_EQ(factureNet, fin.totalCumuleHT) << "essai " << essai;
    }
  }
}

// What the earlier situations leave, found once in one walk of the chain,
// is what each of them computed alone: over 40 situations whose progress
// falls and recovers, the previous cumul deducted is the previous
// situation's total, each lot's part already billed is its highest earlier
// sub-total, and an edit of the situation on screen computed with the kept
// chain gives the amounts of a computation from scratch.
TEST(Situation, ChaineCalculeeUneFoisCommeChaqueSituationSeule) {
  std::mt19937 gen(7);
  auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); };
  qv::State s = fx::devisVide();
  for (int k = 0; k < 3; ++k) {
    std::vector<Value> lignes;
    for (int i = 0; i < 4; ++i) {
      const std::string id = "l" + std::to_string(k) + "_" + std::to_string(i);
      lignes.push_back(ligne(id, "Ouvrage", qv::texteNombre(entier(1, 900) / 10.0), qv::texteNombre(entier(1, 90000) / 100.0)));
    }
    s.sections.push(lot("L" + std::to_string(k), k + 1, "Lot", lignes));
  }
  for (int n = 1; n <= 40; ++n) {
    Value sit = qv::creerBrouillonSituation(s);
    for (auto& [id, e] : sit.find("avancement")->members()) {
      switch (entier(0, 3)) {
        case 0: break;
        case 1: e = entree(qv::texteNombre(entier(0, 100)), "pct"); break;
        case 2: e = entree(qv::texteNombre(entier(-5, 20) / 10.0), "qte", "mois"); break;
        default: e = entree(entier(0, 9) == 0 ? "douze" : qv::texteNombre(entier(0, 300) / 10.0), "pct", "mois"); break;
      }
    }
    s.situations.push(std::move(sit));
  }
  std::vector<qv::SituationCalculee> seules;
  for (const Value& sit : s.situations.items()) seules.push_back(qv::calculerSituation(s, pays, sit));
  for (std::size_t k = 1; k < seules.size(); ++k) {
    EXPECT_EQ(seules[k].deductionPrecedente, seules[k - 1].totalCumuleHT) << "situation " << k + 1;
    ASSERT_EQ(seules[k].parLot.size(), 3u);
    for (std::size_t l = 0; l < 3; ++l) {
      double plusHaut = 0;
      for (std::size_t j = 0; j < k; ++j) plusHaut = std::max(plusHaut, seules[j].parLot[l].sousTotal);
      EXPECT_EQ(seules[k].parLot[l].dejaFacture, plusHaut) << "situation " << k + 1 << ", lot " << l;
    }
  }
  // The last situation edited line by line with the chain kept.
  Value derniere = s.situations[39];
  const qv::Anterieur a = qv::calculerAnterieur(s, derniere);
  for (auto& [id, e] : derniere.find("avancement")->members()) {
    e = entree(qv::texteNombre(entier(0, 100)), "pct");
    const qv::SituationCalculee gardee = qv::calculerSituation(s, pays, derniere, a);
    const qv::SituationCalculee neuve = qv::calculerSituation(s, pays, derniere);
    EXPECT_EQ(gardee.totalCumuleHT, neuve.totalCumuleHT);
    EXPECT_EQ(gardee.deduction, neuve.deduction);
    EXPECT_EQ(gardee.netAPayer, neuve.netAPayer);
    const qv::LigneSituation ligneGardee =
        qv::calculerLigneAvancement(*qv::situations::trouverLigne(s, id.vue()), derniere, a);
    EXPECT_EQ(ligneGardee.qtePrecedente,
              qv::calculerLigneAvancement(s, *qv::situations::trouverLigne(s, id.vue()), derniere).qtePrecedente);
  }
}

// The chain of saved situations walked once and kept gives every situation
// what a walk of its own earlier situations gives: situations saved out of
// order, two of one number (the first in the list counts), one without a
// number, a line id repeated in two lots, entries missing or refused; for
// each saved situation, a number between two, one below all, and the draft.
TEST(Situation, ChaineGardeeCommeLaChaineDeChaqueSituation) {
  std::mt19937 gen(11);
  auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); };
  qv::State s = fx::devisVide();
  for (int k = 0; k < 4; ++k) {
    std::vector<Value> lignes;
    for (int i = 0; i < 5; ++i) {
      // Lot 3 repeats the id of lot 0's first line.
      const std::string id = k == 3 && i == 0 ? "l0_0" : "l" + std::to_string(k) + "_" + std::to_string(i);
      lignes.push_back(ligne(id, "Ouvrage", qv::texteNombre(entier(1, 900) / 10.0), qv::texteNombre(entier(1, 90000) / 100.0)));
    }
    s.sections.push(lot("L" + std::to_string(k), k + 1, "Lot", lignes));
  }
  std::vector<Value> liste;
  for (int n = 1; n <= 30; ++n) {
    Value sit = qv::creerBrouillonSituation(s);
    for (auto& [id, e] : sit.find("avancement")->members()) {
      switch (entier(0, 4)) {
        case 0: break;
        case 1: e = entree(qv::texteNombre(entier(0, 100)), "pct"); break;
        case 2: e = entree(qv::texteNombre(entier(-5, 20) / 10.0), "qte", "mois"); break;
        case 3: e = Value(); break;
        default: e = entree(entier(0, 9) == 0 ? "douze" : qv::texteNombre(entier(0, 300) / 10.0), "pct", "mois"); break;
      }
    }
    sit.set("numero", n == 17 ? 12 : n);  // n°12 twice
    if (n == 23) sit.set("numero", "sans numéro");
    liste.push_back(std::move(sit));
  }
  std::shuffle(liste.begin(), liste.end(), gen);
  for (Value& v : liste) s.situations.push(std::move(v));

  const qv::ChaineSituations chaine(s);
  // The same walked in steps of a few entries (a situation at least each).
  qv::ChaineSituations parEtapes = qv::ChaineSituations::aParcourir(s);
  int etapes = 1;
  while (!parEtapes.avancer(45)) ++etapes;
  EXPECT_EQ(etapes, 10);  // 29 numbers of 20 lines: three situations a step
  EXPECT_TRUE(parEtapes.complete());
  std::vector<Value> essais(s.situations.items().begin(), s.situations.items().end());
  essais.push_back(situation("entre", 12.5, "2026-01-01", {}));
  essais.push_back(situation("avant", 0, "2026-01-01", {}));
  essais.push_back(situation("apres", 99, "2026-01-01", {}));
  for (const Value& x : essais) {
    const qv::Anterieur seule = qv::calculerAnterieur(s, x);
    for (const qv::ChaineSituations* c : {&chaine, static_cast<const qv::ChaineSituations*>(&parEtapes)}) {
      const qv::Anterieur gardee = c->anterieur(x);
      const std::string quoi = "situation " + x["id"].str() + (c == &chaine ? "" : ", par étapes");
      EXPECT_EQ(gardee.precedente, seule.precedente) << quoi;
      EXPECT_EQ(gardee.qteParLigne, seule.qteParLigne) << quoi;
      EXPECT_EQ(gardee.plusHautParLot, seule.plusHautParLot) << quoi;
      EXPECT_EQ(gardee.cumulPrecedent, seule.cumulPrecedent) << quoi;
    }
  }
  // The draft drawn with the kept chain is the one drawn on its own.
  Value avecChaine = qv::creerBrouillonSituation(s, chaine);
  Value seul = qv::creerBrouillonSituation(s);
  avecChaine.set("id", "");
  seul.set("id", "");
  EXPECT_EQ(qv::json::stringify(avecChaine), qv::json::stringify(seul));
}

}  // namespace
