// Totals and list summary of a stored document.
#include <gtest/gtest.h>

#include <random>

#include "model/document.h"
#include "model/nombres.h"
#include "model/resume.h"
#include "support/devis.h"

using namespace qv;
using json::Value;
using qvtest::J;

namespace {

// Summarizes a stored document's JSON text with default country settings. The cases compare the
// whole JSON text it returns.
std::string resume(const std::string& doc) { return resumeDevisTexte(doc, PaysDevis{}); }

}  // namespace

// The first case shows that a line with a blank designation is left out of both totals and count,
// and that VAT is 10 % of 300.07, rounded to 30.01. A v3 or unversioned remise is an amount, and
// 2000 off 1000 gives 0, not a negative total. A v5 "5 %" is a percentage, and a missing rate
// means 0. A null lot, a null line, a non-object or unreadable text makes every field null.
TEST(Resume, ChiffresTravailles) {
  struct Cas {
    const char* nom;
    const char* doc;
    const char* attendu;
  } cas[] = {
      {"deux lots à 10 %",
       R"({"schemaVersion":5,"tvaRate":10,"sections":[
          {"lignes":[{"designation":"A","quantite":"1","pu":"100.04"},{"designation":" ","quantite":"1","pu":"9"}]},
          {"lignes":[{"designation":"B","quantite":"1","pu":"200,03"}]}]})",
       R"({"totalHT":300.07,"montantTVA":30.01,"totalTTC":330.08,"lignes":2})"},
      {"v3 remise 2000 sur 1000",
       R"({"schemaVersion":3,"tvaRate":20,"remise":2000,"sections":[{"lignes":[{"designation":"A","quantite":"10","pu":"100"}]}]})",
       R"({"totalHT":0,"montantTVA":0,"totalTTC":0,"lignes":1})"},
      {"v3 remise 50 sur 1000",
       R"({"schemaVersion":3,"tvaRate":20,"remise":50,"sections":[{"lignes":[{"designation":"A","quantite":"10","pu":"100"}]}]})",
       R"({"totalHT":950,"montantTVA":190,"totalTTC":1140,"lignes":1})"},
      {"sans version : remise en montant",
       R"({"tvaRate":20,"remise":"50","sections":[{"lignes":[{"designation":"A","quantite":"10","pu":"100"}]}]})",
       R"({"totalHT":950,"montantTVA":190,"totalTTC":1140,"lignes":1})"},
      {"v5 remise en pourcentage",
       R"({"schemaVersion":5,"tvaRate":20,"remise":"5 %","sections":[{"lignes":[{"designation":"A","quantite":"10","pu":"100"}]}]})",
       R"({"totalHT":950,"montantTVA":190,"totalTTC":1140,"lignes":1})"},
      {"sans taux : 0 %",
       R"({"schemaVersion":5,"sections":[{"lignes":[{"designation":"A","quantite":"1","pu":"100"}]}]})",
       R"({"totalHT":100,"montantTVA":0,"totalTTC":100,"lignes":1})"},
      {"sans lots", R"({"schemaVersion":5})", R"({"totalHT":0,"montantTVA":0,"totalTTC":0,"lignes":0})"},
      {"lot sans lignes",
       R"({"schemaVersion":5,"tvaRate":10,"sections":[{"titre":"vide"},{"lignes":[{"designation":"A","quantite":"1","pu":"10"}]}]})",
       R"({"totalHT":10,"montantTVA":1,"totalTTC":11,"lignes":1})"},
      {"ligne nulle", R"({"sections":[{"lignes":[{"designation":"A"},null]}]})",
       R"({"totalHT":null,"montantTVA":null,"totalTTC":null,"lignes":null})"},
      {"lot nul", R"({"sections":[null]})",
       R"({"totalHT":null,"montantTVA":null,"totalTTC":null,"lignes":null})"},
      {"pas un document", "null", R"({"totalHT":null,"montantTVA":null,"totalTTC":null,"lignes":null})"},
      {"texte illisible", "{", R"({"totalHT":null,"montantTVA":null,"totalTTC":null,"lignes":null})"},
  };
  for (auto& c : cas) EXPECT_EQ(resume(c.doc), c.attendu) << c.nom;
}

namespace {

// A random quote as a user may type it: commas, markers, blanks, refused
// values, lines without designation, own rates, breakdowns.
Value devisAleatoire(std::mt19937& g) {
  // tirage(n) draws an integer from 0 to n-1.
  auto tirage = [&](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
  // Makes an amount up to 99999.99 with two decimals whose first is never 0. With one chance in
  // six each, it is then given a comma, followed by " €", negated, or replaced with empty or
  // non-numeric text.
  auto montant = [&]() {
    std::string t = std::to_string(tirage(100000)) + "." + std::to_string(10 + tirage(90));
    switch (tirage(6)) {
      case 0: t[t.find('.')] = ','; break;
      case 1: t += " €"; break;
      case 2: t = "-" + t; break;
      case 3: t = tirage(2) ? "" : "abc"; break;
      default: break;
    }
    return Value(t);
  };
  // Rates include a comma decimal, zero, blank and a percent-marked text.
  static const char* const kTaux[] = {"10", "20", "5,5", "0", "", "7 %"};
  State s = etatInitial(PaysDevis{});
  s.sections = Value::array();
  const int lots = 1 + tirage(6);
  for (int i = 0; i < lots; ++i) {
    Value lignes = Value::array();
    const int n = tirage(8);
    for (int k = 0; k < n; ++k) {
      Value l = emptyLine();
      // About one line in five gets an empty or blank designation, which must leave it out of
      // totals and counts.
      l.set("designation", tirage(5) ? "Article " + std::to_string(k) : (tirage(2) ? "  " : ""));
      l.set("quantite", tirage(3) ? Value(std::to_string(tirage(50)) + "," + std::to_string(tirage(1000)))
                                  : montant());
      l.set("pu", montant());
      if (!tirage(4)) {
        // One line in four carries the same breakdown, with coefficient 1.35.
        l.set("sousDetail", J(R"({"fourniture":[{"quantite":"2","pu":"13,37"}],"coef":1.35})"));
      }
      lignes.push(std::move(l));
    }
    Value sec = emptySection(i + 1, "Lot " + std::to_string(i));
    sec.set("lignes", std::move(lignes));
    // One lot in three gets its own rate.
    if (!tirage(3)) sec.set("tvaRate", kTaux[tirage(6)]);
    s.sections.push(std::move(sec));
  }
  s.tvaRate = kTaux[tirage(6)];
  // The remise is a whole number half of the time and a comma text otherwise, to exercise both
  // readings.
  s.remise = tirage(2) ? Value(tirage(30)) : Value(std::to_string(tirage(100)) + ",5");
  // The stored form, read both by resumeDevis and by loadFromText in the test below.
  return serializeState(s, PaysDevis{});
}

}  // namespace

// For 500 random quotes, the summary read straight from the stored JSON must match the totals of
// computeTotals after loadFromText loads the same text into a fresh state. Its line count must
// match the retained lines summed over every lot.
TEST(Resume, EgalAuxTotauxDuDevisCharge) {
  std::mt19937 g(20260915);
  ContexteChargement c;
  for (int i = 0; i < 500; ++i) {
    Value doc = devisAleatoire(g);
    Value r = resumeDevis(doc, c.pays);
    State s = etatInitial(c.pays);
    ASSERT_EQ(loadFromText(s, json::stringify(doc), c).issue, IssueChargement::Charge);
    Totaux t = computeTotals(s, c.pays);
    ASSERT_EQ(r["totalHT"], Value(t.totalHT)) << json::stringify(doc);
    ASSERT_EQ(r["montantTVA"], Value(t.montantTVA)) << json::stringify(doc);
    ASSERT_EQ(r["totalTTC"], Value(t.totalTTC)) << json::stringify(doc);
    double lignes = 0;
    // Summed as a double because the summary holds the count as a JSON number.
    for (const Value& sec : s.sections.items()) lignes += static_cast<double>(lignesRetenues(sec).size());
    ASSERT_EQ(r["lignes"], Value(lignes));
  }
}
