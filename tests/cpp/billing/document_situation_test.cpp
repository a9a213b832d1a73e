// The printed situation's markup: building and lot subtotals, the closing
// totals with the net to pay naming the situation once, the header's
// subtitle, and the refusal of an empty situation.
#include <gtest/gtest.h>

#include <string>

#include "billing/document_situation.h"
#include "billing/situations.h"
#include "fixtures.h"
#include "model/nombres.h"
#include "support/texte.h"

namespace {

using fx::entree;
using fx::ligne;
using fx::lot;
using fx::situation;
using qv::json::Value;

using qvtest::compte;

qv::State devisDeuxBatiments() {
  qv::State s = fx::devisVide();
  s.devisNumero = "07/092026";
  s.clientNom = "M. Client";
  s.clientAdresse = "1 rue Haute";
  s.adresseChantier = "Chantier des Pins";
  s.remise = "5";
  s.societe = *qv::json::parse(R"({"nom":"Bâti Sud"})");
  s.multiBlocs = true;
  s.blocs = *qv::json::parse(R"([{"id":"B1","nom":"Bâtiment A"},{"id":"B2","nom":"Bâtiment B"}])");
  s.sections.push(lot("A", 1, "Gros œuvre", {ligne("a1", "Voile", "10", "100")}, Value(), "B1"));
  s.sections.push(lot("B", 2, "Enduits", {ligne("b1", "Enduit", "100", "10")}, Value(), "B1"));
  s.sections.push(lot("C", 3, "Peinture", {ligne("c1", "Murs", "50", "20")}, Value("10"), "B2"));
  s.situations.push(situation("s1", 1, "2026-01-31", {{"a1", entree("5")}, {"b1", entree("10")}}));
  s.situations.push(situation("s2", 2, "2026-02-28", {{"a1", entree("6")}, {"b1", entree("20")}, {"c1", entree("5")}}));
  return s;
}

// The lots' walk that both documents follow: a building opens when a lot's
// building differs from the previous lot's (again when it comes back after
// another), closes with the sum of its lots before the next one and after
// the last lot; a building no longer in the quote is named by none.
TEST(SituationImprimee, EtapesDesLotsParBatiment) {
  using Genre = qv::EtapeLotsSituation::Genre;
  qv::State s = devisDeuxBatiments();
  s.sections.push(lot("D", 4, "Sols", {ligne("d1", "Carrelage", "10", "30")}, Value(), "B1"));
  s.sections.push(lot("E", 5, "Abords", {ligne("e1", "Clôture", "1", "80")}, Value(), "B9"));
  const Value x = situation("s3", 3, "2026-03-31",
                            {{"a1", entree("10")}, {"b1", entree("100")}, {"c1", entree("50")}, {"d1", entree("10")},
                             {"e1", entree("1")}});
  const qv::SituationCalculee c = qv::calculerSituation(s, qv::PaysDevis{}, x);
  struct Attendu {
    Genre genre;
    const char* bloc;  // "" when none is named
    const char* lot;
    double sousTotalBloc;
  };
  const Attendu attendus[] = {
      {Genre::OuvertureBloc, "Bâtiment A", "", 0}, {Genre::Lot, "", "A", 0},
      {Genre::Lot, "", "B", 0},                    {Genre::FermetureBloc, "Bâtiment A", "", 2000},
      {Genre::OuvertureBloc, "Bâtiment B", "", 0}, {Genre::Lot, "", "C", 0},
      {Genre::FermetureBloc, "Bâtiment B", "", 1000}, {Genre::OuvertureBloc, "Bâtiment A", "", 0},
      {Genre::Lot, "", "D", 0},                    {Genre::FermetureBloc, "Bâtiment A", "", 300},
      {Genre::OuvertureBloc, "", "", 0},           {Genre::Lot, "", "E", 0},
      {Genre::FermetureBloc, "", "", 80},
  };
  const auto etapes = qv::etapesLotsSituation(s, c);
  ASSERT_EQ(etapes.size(), std::size(attendus));
  for (std::size_t i = 0; i < etapes.size(); ++i) {
    const auto& e = etapes[i];
    const Attendu& a = attendus[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.genre, a.genre);
    EXPECT_EQ(e.bloc ? qv::champTexte((*e.bloc)["nom"]) : std::string(), a.bloc);
    EXPECT_EQ(e.lot ? qv::champTexte((*e.lot->sec)["id"]) : std::string(), a.lot);
    EXPECT_DOUBLE_EQ(e.sousTotalBloc, a.sousTotalBloc);
  }
  // Without buildings, the lots alone.
  s.multiBlocs = false;
  for (const auto& e : qv::etapesLotsSituation(s, qv::calculerSituation(s, qv::PaysDevis{}, x))) {
    EXPECT_EQ(e.genre, Genre::Lot);
  }
}

TEST(SituationImprimee, BandesSousTotauxEtTotaux) {
  qv::State s = devisDeuxBatiments();
  Value x = situation("s3", 3, "2026-03-31", {{"a1", entree("4.5")}, {"b1", entree("30")}, {"c1", entree("25")}});
  x.set("solde", true);
  const auto cfg = qv::cfgSituationImprimable(s, qv::PaysDevis{}, {"Bâti Sud SARL", "Tel : 01"}, x);
  ASSERT_TRUE(cfg);
  EXPECT_TRUE(cfg->paysage);
  std::string corps;
  for (const auto& g : cfg->lignes) corps += g.html;
  // Each building's subtotal stands before the next building's band, and
  // after the last lot.
  const auto sousTotalA = corps.find("Sous-total Bâtiment A");
  const auto bandeB = corps.find(">Bâtiment B<");
  ASSERT_NE(sousTotalA, std::string::npos);
  ASSERT_NE(bandeB, std::string::npos);
  EXPECT_LT(sousTotalA, bandeB);
  // Lot titles sit in their own isolate (bdi).
  EXPECT_LT(corps.find("Sous-total Lot 2 — <bdi>Enduits</bdi>"), sousTotalA);
  EXPECT_GT(corps.rfind("Sous-total Bâtiment B"), corps.find("Sous-total Lot 3 — <bdi>Peinture</bdi>"));
  EXPECT_NE(corps.find("750,00 €</td></tr>"), std::string::npos);  // building A: 450 + 300
  // A negative period quantity prints in the plain text colour.
  EXPECT_NE(corps.find("<td class=\"pv-c\">-1,50</td>"), std::string::npos);
  // Lines numbered 1 to n whatever the quote's numbering.
  EXPECT_NE(corps.find("<td class=\"pv-num\">3</td>"), std::string::npos);

  const qv::SituationCalculee c = qv::calculerSituation(s, qv::PaysDevis{}, x);
  const std::string& t = cfg->queueHTML;
  // Lot 1 fell from 600 to 450: what is deducted is what was billed of each
  // lot's cumul (450 + 200 + 100), not situation 2's cumul (900).
  EXPECT_NE(t.find(std::string(qv::kDeductionDejaFacture) + "</td><td class=\"pv-n\">− 750,00 €"), std::string::npos);
  EXPECT_NE(t.find("Remise (5,00 %)"), std::string::npos);
  EXPECT_NE(t.find("TVA (10 %)"), std::string::npos);
  EXPECT_NE(t.find("TVA (20 %)"), std::string::npos);
  EXPECT_NE(t.find("Retenue de garantie (5,00 % sur TTC)"), std::string::npos);
  EXPECT_NE(t.find("NET À PAYER — SITUATION DE SOLDE N° 3</td><td class=\"pv-n\">" + qv::money(c.netAPayer) + " €"),
            std::string::npos);
  EXPECT_EQ(compte(t, "N° 3"), 1u);
  EXPECT_EQ(compte(t, "pv-ttc"), 1u);

  const std::string entete = cfg->construireEnTete(1, 2);
  EXPECT_NE(entete.find("Devis n° 07/092026 — au 31/03/2026 — M. Client"), std::string::npos);
  EXPECT_NE(entete.find("1 rue Haute\nChantier des Pins"), std::string::npos);
  EXPECT_EQ(cfg->construireEnTete(2, 2).find("pv-parties"), std::string::npos);
  EXPECT_NE(cfg->construirePied(2, 2).find("Page 2 / 2"), std::string::npos);
}

TEST(SituationImprimee, PremiereSituationEtDevisVide) {
  qv::State s = devisDeuxBatiments();
  s.situations = Value::array();
  s.devisNumero = "";
  s.clientNom = "";
  const auto cfg = qv::cfgSituationImprimable(s, qv::PaysDevis{}, {}, situation("s1", 1, "2026-01-31", {}));
  ASSERT_TRUE(cfg);
  EXPECT_NE(cfg->queueHTML.find(">Déduction situation précédente<"), std::string::npos);
  EXPECT_NE(cfg->construireEnTete(1, 1).find("Devis n° — — au 31/01/2026</div>"), std::string::npos);
  s.sections = Value::array();
  EXPECT_FALSE(qv::cfgSituationImprimable(s, qv::PaysDevis{}, {}, situation("s1", 1, "2026-01-31", {})));
}

}  // namespace
