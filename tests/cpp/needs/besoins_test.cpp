// Site needs and margin analysis: worked figures, merges by article, sorts,
// the split by building and refused values.
#include <gtest/gtest.h>

#include "model/nombres.h"
#include "needs/besoins.h"
#include "support.h"

using namespace qv;
using qvtest::etatBesoins;

namespace {

// Walks v in order and returns a pointer to the first line whose article key equals cle, or
// nullptr when none matches; the pointer stays usable only while v is alive and unchanged.
const LigneBesoin* trouver(const std::vector<LigneBesoin>& v, const std::string& cle) {
  for (const LigneBesoin& l : v)
    if (cleArticle(l) == cle) return &l;
  return nullptr;
}

// One line of the given quantity and price whose breakdown is `sd`.
State uneLigne(const std::string& quantite, const std::string& pu, const std::string& sd,
               const std::string& remise = "0") {
  // The quantity and price are spliced inside JSON quotes and sd is spliced raw as the breakdown
  // object, so sd must be a whole JSON object and the two texts must hold no double quote; the
  // discount is set on the state after parsing.
  State s = etatBesoins(R"([{"id":"s1","numero":1,"titre":"Lot","lignes":[{"id":"l1","designation":"Article",)"
                        R"("unite":"u","quantite":")" + quantite + R"(","pu":")" + pu + R"(","sousDetail":)" + sd + "}]}]");
  s.remise = remise;
  return s;
}

}  // namespace

TEST(Besoins, ChiffresTravailles) {
  // 10 x 2 of a supply with 5 % loss; 3 h of labour at a yield of 1.5;
  // a 10 % discount on a price of 100 for a cost of 70.
  const State besoin = uneLigne("10", "",
      R"({"fourniture":[{"designation":"Ciment","unite":"sac","quantite":"2","pu":"10"}],"materiel":[],
          "mainOeuvre":[{"designation":"Maçon","unite":"h","quantite":"3","pu":"40"}],
          "perte":"0.05","rendementMateriel":"1","rendementMo":"1.5","coef":"1.35"})");
  // Second state: one unit sold at 100 with a 10 % discount, against a breakdown costing 70 whose
  // loss, yields and coefficient change nothing.
  const State remise = uneLigne("1", "100",
      R"({"fourniture":[{"designation":"Bloc","unite":"u","quantite":"1","pu":"70"}],"materiel":[],"mainOeuvre":[],
          "perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1})", "10");
  const auto lots = calculerBesoins(besoin);
  const TotauxBesoins t = totauxBesoins(lots);
  const AnalysePrix a = analyseParArticle(remise);
  ASSERT_EQ(lots.size(), 1u);
  ASSERT_EQ(a.lignes.size(), 1u);
  // Each case pairs a computed figure with its expected value, so one loop checks them all and
  // names the one that fails.
  struct Cas {
    const char* quoi;
    double obtenu, attendu;
  } cas[] = {
      {"fourniture", lots[0].fourniture.at(0).quantite, 21},
      {"heures du lot", lots[0].mainOeuvre.at(0).quantite, 20},
      {"heures du chantier", t.heures, 20},
      {"montant fourniture", t.totalFourniture, 210},
      {"vente", a.lignes[0].venteTotal, 90},
      {"débours", a.lignes[0].deboursTotal, 70},
      {"marge", a.lignes[0].marge, 20},
      {"taux de marge", a.lignes[0].margePct, 200.0 / 9},
      {"PU net", a.lignes[0].puVente, 90},
      {"taux global", a.margePctGlobale, 200.0 / 9},
      {"part", a.lignes[0].part, 100},
  };
  // Worked: supply 10 x 2 x 1.05 = 21 bags, 21 x 10 = 210; labour 10 x 3 / 1.5 = 20 h; sale 100
  // less 10 % = 90, cost 70, margin 20, rate 20 / 90 = 200/9 %, and the only line holds 100 % of
  // the sale.
  for (const Cas& c : cas) EXPECT_NEAR(c.obtenu, c.attendu, 1e-9) << c.quoi;
  // money rounds to two decimals with a comma, so 22.222… reads "22,22".
  EXPECT_EQ(money(a.lignes[0].margePct), "22,22");
}

TEST(Besoins, UneFournitureDansDeuxLotsEtDeuxBatiments) {
  const State s = etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB);
  const auto lots = calculerBesoins(s);
  // Lot 3 has no breakdown: left out. Lot 4's refused quantity: empty lists.
  ASSERT_EQ(lots.size(), 3u);
  // Kept lots come in quote order, so index 2 is lot 4 once lot 3 is dropped.
  EXPECT_EQ(lots[0].titre, "Lot 1 — Maçonnerie");
  EXPECT_EQ(lots[0].lignesSansSD, 1);
  // The lot carries the id of its building from the fixture.
  EXPECT_EQ(lots[0].blocId, std::optional<std::string>("bA"));
  EXPECT_TRUE(lots[2].fourniture.empty() && lots[2].materiel.empty() && lots[2].mainOeuvre.empty());

  // Lot 1: 10 m2 x 2 sacs x 1.05 = 21; sand 5.25 t; mixer 10 x 0.1 / 2 = 0.5 j.
  ASSERT_EQ(lots[0].fourniture.size(), 2u);
  // Supplies are sorted by amount, highest first: cement at 210 comes before sand at 157.5.
  EXPECT_EQ(lots[0].fourniture[0].designation, "Ciment") << "210 before 157.5";
  EXPECT_NEAR(lots[0].fourniture[0].quantite, 21, 1e-9);
  EXPECT_EQ(lots[0].fourniture[0].lien, "https://exemple.fr/ciment");
  EXPECT_NEAR(lots[0].fourniture[1].quantite, 5.25, 1e-9);
  EXPECT_NEAR(lots[0].materiel.at(0).quantite, 0.5, 1e-9);
  // Lot 2: the same key at another price, and the same designation under
  // another code is another article.
  const LigneBesoin* f1lot2 = trouver(lots[1].fourniture, "F1|Ciment|sac");
  // The key joins code, designation and unit with '|', so the F1 and F2 cements stay two articles.
  ASSERT_TRUE(f1lot2);
  // 7.5 at a price of 12 makes 90 in lot 2.
  EXPECT_NEAR(f1lot2->quantite, 7.5, 1e-9);
  EXPECT_DOUBLE_EQ(f1lot2->pu, 12);
  ASSERT_TRUE(trouver(lots[1].fourniture, "F2|Ciment|sac"));

  const TotauxBesoins t = totauxBesoins(lots);
  // Three supply articles remain across the site: F1 cement merged from both lots, F2 cement and
  // sand.
  ASSERT_EQ(t.fourniture.size(), 3u);
  const LigneBesoin* f1 = trouver(t.fourniture, "F1|Ciment|sac");
  ASSERT_TRUE(f1);
  // 21 from lot 1 plus 7.5 from lot 2.
  EXPECT_NEAR(f1->quantite, 28.5, 1e-9);
  EXPECT_NEAR(f1->montant, 210 + 90, 1e-9) << "each contribution at its own price";
  EXPECT_DOUBLE_EQ(f1->pu, 10) << "price of the first met";
  EXPECT_EQ(cleArticle(t.fourniture[0]), "F1|Ciment|sac");
  // 300 for F1 cement, 157.5 for sand and 25 for F2 cement.
  EXPECT_NEAR(t.totalFourniture, 300 + 157.5 + 25, 1e-9);
  // The dry cost adds the fixture's non-supply amounts to the supply total.
  EXPECT_NEAR(t.deboursSec, t.totalFourniture + 25 + 800, 1e-9);
  EXPECT_NEAR(t.heures, 20, 1e-9);

  // One column per kept lot, each titled with its building's name while multiBlocs is on.
  const CroisementBesoins x = croisementBesoinsParLot(s, lots, Categorie::fourniture);
  EXPECT_EQ(x.lotsTitres, (std::vector<std::string>{"Bâtiment A — Lot 1 — Maçonnerie",
                                                    "Bâtiment B — Lot 2 — Dallage",
                                                    "Bâtiment B — Lot 4 — Refusé"}));
  ASSERT_EQ(x.lignes.size(), 3u);
  EXPECT_EQ(x.lignes[0].designation, "Ciment");
  EXPECT_EQ(x.lignes[0].code, "F1");
  ASSERT_EQ(x.lignes[0].parLot.size(), 3u);
  EXPECT_NEAR(x.lignes[0].parLot[0], 21, 1e-9);
  EXPECT_NEAR(x.lignes[0].parLot[1], 7.5, 1e-9);
  // Lot 4 holds no cement, so its cell is exactly 0 rather than a near value.
  EXPECT_EQ(x.lignes[0].parLot[2], 0);
  EXPECT_NEAR(x.lignes[0].total, f1->quantite, 1e-12) << "the cross table's total is the site total";

  // The split keeps only articles found in more than one building: F1 cement lies in A (21) and B
  // (7.5), sand only in A.
  const RepartitionBlocs r = repartitionFournituresParBloc(s);
  EXPECT_EQ(r.size(), 1u) << "only articles spread over two buildings";
  EXPECT_EQ(texteRepartitionBloc(s, r, "F1|Ciment|sac"), "dont Bâtiment A : 21, Bâtiment B : 7.5");
  // A key without code starts with '|'; sand sits in one building, so its text is empty.
  EXPECT_EQ(texteRepartitionBloc(s, r, "|Sable|t"), "");

  // Without buildings shown: plain lot titles and no split.
  State sansBlocs = s;
  // Only the display flag changes; the lots computed with it on are reused unchanged.
  sansBlocs.multiBlocs = false;
  EXPECT_EQ(croisementBesoinsParLot(sansBlocs, lots, Categorie::fourniture).lotsTitres[0], "Lot 1 — Maçonnerie");
  EXPECT_TRUE(repartitionFournituresParBloc(sansBlocs).empty());
}

TEST(Besoins, TexteDeRepartitionEnFormeSimple) {
  State s = etatBesoins("[]", qvtest::kBatimentsAB);
  // Each key maps to building ids with quantities; "k" lists B before A to show the text puts them
  // back in order.
  RepartitionBlocs r{{"k", {{"bB", 10.0}, {"bA", 12.5}}}, {"seul", {{"bA", 3.0}}}, {"fin", {{"bA", 1.0 / 3}, {"bB", 2.0}}}};
  // The text follows the state's building order, not the order stored in the map.
  EXPECT_EQ(texteRepartitionBloc(s, r, "k"), "dont Bâtiment A : 12.5, Bâtiment B : 10") << "in the order of the buildings";
  EXPECT_EQ(texteRepartitionBloc(s, r, "seul"), "");
  // Quantities print with at most three decimals and no trailing zeros: 1/3 gives 0.333 and 2.0
  // gives 2.
  EXPECT_EQ(texteRepartitionBloc(s, r, "fin"), "dont Bâtiment A : 0.333, Bâtiment B : 2");
  EXPECT_EQ(texteRepartitionBloc(s, r, "absent"), "");
}

TEST(Besoins, ValeursRefuseesHorsDesBesoins) {
  // One breakdown of a single unit costing 5, shared by every case.
  const std::string sd = R"({"fourniture":[{"designation":"Bloc","unite":"u","quantite":"1","pu":"5"}],
      "materiel":[],"mainOeuvre":[],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1})";
  struct Cas {
    const char* quantite;
    const char* pu;
    double attendu;
  } cas[] = {{"-2", "", 0},   {"abc", "", 0},  {"1e3", "", 0}, {"3", "x", 0},   {"3", "-1", 0},
             {"2,5", "", 2.5}, {" 4 ", "", 4}, {"", "", 0},    {"3", "12,5", 3}};
  // Negative, non-numeric, exponent and empty quantities count 0; a comma decimal and surrounding
  // spaces are read; a refused unit price ("x", "-1") zeroes the line as well, while "12,5" and an
  // empty price are accepted.
  for (const Cas& c : cas) {
    const State s = uneLigne(c.quantite, c.pu, sd);
    const auto lots = calculerBesoins(s);
    ASSERT_EQ(lots.size(), 1u) << c.quantite;
    // A refused line gives the lot no supply at all, so an empty list is read as 0.
    const double q = lots[0].fourniture.empty() ? 0 : lots[0].fourniture[0].quantite;
    EXPECT_DOUBLE_EQ(q, c.attendu) << c.quantite << " / " << c.pu;
    const AnalysePrix a = analyseParArticle(s);
    ASSERT_EQ(a.lignes.size(), 1u) << "listed even when it counts 0";
    EXPECT_DOUBLE_EQ(a.lignes[0].quantite, c.attendu) << c.quantite << " / " << c.pu;
    // Only refused cases must show a zero sale; accepted ones have a price.
    if (c.attendu == 0) {
      EXPECT_EQ(a.lignes[0].venteTotal, 0) << c.quantite << " / " << c.pu;
    }
  }
}

TEST(Besoins, TrisStablesEtDeuxPrixPourUnArticle) {
  // Equal amounts keep the order first met; one article at two prices.
  const State s = uneLigne("1", "",
      R"({"fourniture":[{"designation":"B","unite":"u","quantite":"2","pu":"5"},
                        {"designation":"A","unite":"u","quantite":"1","pu":"10"},
                        {"designation":"C","unite":"u","quantite":"1","pu":"20"},
                        {"designation":"B","unite":"u","quantite":"1","pu":"0"}],
          "materiel":[],"mainOeuvre":[],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1})");
  // Worked: B merges 2 x 5 + 1 x 0 into quantity 3 and amount 10 at the first price met, 5; A is
  // 10 and C is 20, so C leads and the B/A tie keeps first-met order.
  const auto lots = calculerBesoins(s);
  ASSERT_EQ(lots[0].fourniture.size(), 3u);
  EXPECT_EQ(lots[0].fourniture[0].designation, "C");
  EXPECT_EQ(lots[0].fourniture[1].designation, "B");
  EXPECT_EQ(lots[0].fourniture[2].designation, "A");
  EXPECT_DOUBLE_EQ(lots[0].fourniture[1].quantite, 3);
  EXPECT_DOUBLE_EQ(lots[0].fourniture[1].montant, 10);
  EXPECT_DOUBLE_EQ(lots[0].fourniture[1].pu, 5);
}

TEST(Besoins, AnalyseQuantiteNulleEtSansSousDetail) {
  State s = etatBesoins(R"([{"id":"s1","numero":1,"titre":"Lot","lignes":[
    {"id":"a","designation":"Petit","unite":"u","quantite":"1","pu":"","sousDetail":{
      "fourniture":[{"designation":"X","unite":"u","quantite":"1","pu":"10"}],"materiel":[],"mainOeuvre":[],
      "perte":0,"rendementMateriel":1,"rendementMo":1,"coef":"1.5"}},
    {"id":"b","designation":"Zéro","unite":"u","quantite":"0","pu":"50","sousDetail":{
      "fourniture":[{"designation":"Y","unite":"u","quantite":"1","pu":"10"}],"materiel":[],"mainOeuvre":[],
      "perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1}},
    {"id":"c","designation":"Grand","unite":"u","quantite":"2","pu":"100","sousDetail":{
      "fourniture":[{"designation":"Z","unite":"u","quantite":"1","pu":"60"}],"materiel":[],"mainOeuvre":[],
      "perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1}},
    {"id":"d","designation":"Libre","unite":"u","quantite":"1","pu":"1000"}]}])");
  // Worked: Petit sells 1 x 10 x 1.5 = 15, Zéro 0, Grand 2 x 100 = 200 for a cost of 2 x 60 = 120;
  // Libre has no breakdown. Sale 215, cost 10 + 0 + 120 = 130, margin 85.
  const AnalysePrix a = analyseParArticle(s);
  ASSERT_EQ(a.lignes.size(), 3u) << "the line without breakdown is out of both sides";
  // Lines are ordered by sale total, largest first.
  EXPECT_EQ(a.lignes[0].designation, "Grand");
  EXPECT_EQ(a.lignes[1].designation, "Petit");
  EXPECT_DOUBLE_EQ(a.lignes[1].venteTotal, 15) << "breakdown price when the line has none";
  // The coefficient keeps its text form for display.
  EXPECT_EQ(a.lignes[1].coefTexte, "1.5");
  EXPECT_EQ(a.lignes[2].designation, "Zéro");
  EXPECT_EQ(a.lignes[2].venteTotal, 0);
  EXPECT_EQ(a.lignes[2].marge, 0);
  EXPECT_EQ(a.lignes[2].part, 0);
  EXPECT_DOUBLE_EQ(a.venteGlobale, 215);
  EXPECT_DOUBLE_EQ(a.deboursGlobal, 130);
  EXPECT_DOUBLE_EQ(a.margeGlobale, 85);
  // Only X and Z remain; Y belongs to the zero-quantity line.
  EXPECT_EQ(calculerBesoins(s).at(0).fourniture.size(), 2u) << "quantity 0 contributes nothing";
}

TEST(Besoins, SansAucunSousDetail) {
  const State s = etatBesoins(R"([{"id":"s1","numero":1,"titre":"Lot","lignes":[
    {"id":"a","designation":"Libre","unite":"u","quantite":"1","pu":"10"}]}])");
  const auto lots = calculerBesoins(s);
  // A lot without any breakdown line is dropped, so nothing remains.
  EXPECT_TRUE(lots.empty());
  const TotauxBesoins t = totauxBesoins(lots);
  // The totals of an empty list are all zero.
  EXPECT_EQ(t.deboursSec, 0);
  EXPECT_EQ(t.heures, 0);
  const AnalysePrix a = analyseParArticle(s);
  EXPECT_TRUE(a.lignes.empty());
  // With no sale the global rate is 0 rather than the result of dividing by zero.
  EXPECT_EQ(a.margePctGlobale, 0);
}
