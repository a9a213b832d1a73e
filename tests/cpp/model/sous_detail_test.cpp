/*
 * Tests computeSousDetail, which prices one unit from lists of supplies, equipment and labour, and
 * prixLigneSousDetail, which writes that price as fixed-decimal text. It also tests the empty
 * templates and the copy of a catalogue article into a breakdown. The cases show each list's net
 * total rounded to the currency's decimals before the coefficient applies, while raw totals keep
 * every digit. Unreadable fields and components add nothing or leave values undivided. Tests that
 * change the currency or the id counter set them back at the end.
 */
#include "model/sous_detail.h"

#include <gtest/gtest.h>

#include "model/nombres.h"

using qv::json::Value;

namespace {

// A parse failure is reported without stopping the test, and a default Value is returned so the
// case still runs.
Value lire(const char* texte) {
  auto v = qv::json::parse(texte);
  EXPECT_TRUE(v) << texte;
  return v ? *v : Value();
}

// perte 0.05 adds 5 % to supplies, but the text "5" reads as 5, turning 100 into 600, so perte is
// a fraction, not a percentage. rendementMateriel divides equipment, so 2 halves 50 into 25, while
// blank or 0 leaves it undivided. A blank coef gives the same result as 1.
TEST(SousDetail, PrixDUneUnite) {
  const struct {
    const char* sd;
    double fourn, mat, mo, general, ht;
  } cas[] = {
      {R"({})", 0, 0, 0, 0, 0},
      {R"(null)", 0, 0, 0, 0, 0},
      // The nets are rounded before the coefficient: 3333.33 x 1.35 gives 4500.
      {R"({"fourniture":[{"quantite":1,"pu":3333.33}],"coef":1.35})", 3333.33, 0, 0, 3333.33, 4500},
      {R"({"fourniture":[{"quantite":1,"pu":100}],"perte":0.05,"coef":1})", 105, 0, 0, 105, 105},
      {R"({"fourniture":[{"quantite":1,"pu":100}],"perte":"5","coef":1})", 600, 0, 0, 600, 600},
      {R"({"materiel":[{"quantite":1,"pu":50}],"rendementMateriel":2,"coef":1})", 0, 25, 0, 25, 25},
      {R"({"materiel":[{"quantite":1,"pu":50}],"rendementMateriel":"","coef":1})", 0, 50, 0, 50, 50},
      {R"({"materiel":[{"quantite":1,"pu":50}],"rendementMateriel":0,"coef":1})", 0, 50, 0, 50, 50},
      {R"({"mainOeuvre":[{"quantite":"2,5","pu":"12,50 €"}],"rendementMo":"abc","coef":""})", 0, 0, 31.25, 31.25,
       31.25},
      {R"({"fourniture":[{"quantite":2,"pu":10}],"mainOeuvre":[{"quantite":1,"pu":30}],"coef":"1,5"})", 20, 0, 30,
       50, 75},
      // Negative values enter the sums as they read.
      {R"({"fourniture":[{"quantite":-1,"pu":10}],"coef":1.35})", -10, 0, 0, -10, -13.5},
      {R"({"fourniture":"oops","materiel":[null,{"pu":3}],"coef":1.35})", 0, 0, 0, 0, 0},
  };
  for (const auto& c : cas) {
    qv::PrixSousDetail p = qv::computeSousDetail(lire(c.sd));
    EXPECT_EQ(p.totFournNet, c.fourn) << c.sd;
    EXPECT_EQ(p.totMatNet, c.mat) << c.sd;
    EXPECT_EQ(p.totMoNet, c.mo) << c.sd;
    EXPECT_EQ(p.totalGeneral, c.general) << c.sd;
    EXPECT_EQ(p.totalHT, c.ht) << c.sd;
  }
}

// Nets round per list (10.004 to 10, 0.004 to 0), giving 10 × 1.35 = 13.50. The raw twins keep
// 10.012 × 1.35 = 13.5162. prixLigneSousDetail takes either a computed price or a breakdown value.
TEST(SousDetail, NetsArrondisJumeauxBruts) {
  Value sd = lire(R"({"fourniture":[{"quantite":1,"pu":10.004}],"materiel":[{"quantite":1,"pu":0.004}],
                      "mainOeuvre":[{"quantite":1,"pu":0.004}],"coef":1.35})");
  qv::PrixSousDetail p = qv::computeSousDetail(sd);
  EXPECT_EQ(p.totFournNet, 10.0);
  EXPECT_EQ(p.totMatNet, 0.0);
  EXPECT_EQ(p.totMoNet, 0.0);
  EXPECT_EQ(p.totalGeneral, 10.0);
  EXPECT_EQ(p.totalHT, 13.5);
  EXPECT_NEAR(p.totalGeneralBrut, 10.012, 1e-12);
  EXPECT_NEAR(p.totalHTBrut, 13.5162, 1e-12);
  EXPECT_EQ(qv::prixLigneSousDetail(p), "13.50");
  EXPECT_EQ(qv::prixLigneSousDetail(lire(R"({"fourniture":[{"quantite":1,"pu":3333.33}],"coef":1.35})")),
            "4500.00");
}

// At three decimals, 3 × 1.0005 = 3.0015 rounds up to 3.002, and the line price also shows three
// decimals.
TEST(SousDetail, DinarTunisien) {
  qv::definirMonnaieActive("DT", 3);
  Value sd = lire(R"({"fourniture":[{"quantite":3,"pu":1.0005}],"coef":1})");
  qv::PrixSousDetail p = qv::computeSousDetail(sd);
  EXPECT_EQ(p.totFournNet, 3.002);  // 3.0015 rounds up at the third decimal
  EXPECT_EQ(qv::prixLigneSousDetail(p), "3.002");
  qv::definirMonnaieActive("€", 2);
}

// The counter is reset so the template and copied components get id1, id2 and id3. The copy keeps
// only the three lists (empty when missing) and the four settings, and drops titre, unite, lot and
// fiabilite. Each component gets a fresh id, with missing code and lien filled as empty text.
TEST(SousDetail, ModelesEtCopieDuCatalogue) {
  qv::reinitialiserCompteurIds();
  EXPECT_EQ(qv::json::stringify(qv::emptySousDetail()),
            R"({"fourniture":[],"materiel":[],"mainOeuvre":[],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1.35})");
  EXPECT_EQ(qv::json::stringify(qv::emptyComponent()),
            R"({"id":"id1","designation":"","unite":"","quantite":"","pu":""})");
  Value article = lire(R"({"titre":"MUR","unite":"m²","lot":"6. MACONNERIE ET CLOISONS","fiabilite":"estime",
      "fourniture":[{"designation":"Bloc","unite":"U","quantite":10,"pu":1.5,"code":"F012","lien":"https://x.example/"}],
      "mainOeuvre":[{"designation":"Macon","unite":"H","quantite":"0,8","pu":38}],
      "perte":0.05,"rendementMateriel":1,"rendementMo":"2","coef":1.35})");
  Value copie = qv::cloneSousDetailFromCatalog(article);
  EXPECT_EQ(qv::json::stringify(copie),
            R"({"fourniture":[{"id":"id2","designation":"Bloc","unite":"U","quantite":10,"pu":1.5,"code":"F012","lien":"https://x.example/"}],)"
            R"("materiel":[],"mainOeuvre":[{"id":"id3","designation":"Macon","unite":"H","quantite":"0,8","pu":38,"code":"","lien":""}],)"
            R"("perte":0.05,"rendementMateriel":1,"rendementMo":"2","coef":1.35})");
  // The copy shares nothing with the article.
  copie.members()[0].second.items()[0].set("pu", 99);
  EXPECT_EQ(article["fourniture"][0]["pu"].numberOr(0), 1.5);
  qv::reinitialiserCompteurIds();
}

}  // namespace
