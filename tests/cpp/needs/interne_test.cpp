// Printed internal documents: the site-needs request (sections, header band,
// escaping, refusal) and one breakdown table.
#include <gtest/gtest.h>

#include "model/nombres.h"
#include "model/sous_detail.h"
#include "print/interne.h"
#include "support.h"

using namespace qv;
using qvtest::etatBesoins;

namespace {

// Counts every occurrence of motif, overlaps included, because each search restarts one byte after
// the last hit; "aaa" holds "aa" twice.
std::size_t compter(const std::string& texte, const std::string& motif) {
  std::size_t n = 0;
  for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(Interne, BesoinsSectionsEnTeteEtPied) {
  State s = etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB);
  s.devisNumero = "25/092026";
  s.clientNom = "<script>x</script>";
  // An empty result means nothing to print, so the assertion stops the test before the
  // dereferences below.
  auto cfg = cfgBesoinsInterne(s, PiedSociete{"Ligne 1", "Ligne 2"});
  ASSERT_TRUE(cfg);
  EXPECT_TRUE(cfg->paysage);
  // Recap, materials, equipment, three lots, analysis.
  ASSERT_EQ(cfg->sections.size(), 7u);
  EXPECT_NE(cfg->sections[0].html.find("RÉCAPITULATIF GÉNÉRAL — TOUS LOTS"), std::string::npos);
  EXPECT_NE(cfg->sections[1].titreHTML.find("MATÉRIAUX — QUANTITÉS PAR LOT ET TOTAL CHANTIER"), std::string::npos);
  EXPECT_EQ(compter(cfg->sections[1].theadHTML, "width:113px"), 3u) << "340 / 3 lots";
  // 28,50 fits the F1 "Ciment" total: 2 sacs × 10 m2 × 1.05 loss = 21 in lot 1, plus 3 × 2,5 m2 =
  // 7,5 in lot 2; F2 and the refused lot 4 stay out.
  EXPECT_NE(cfg->sections[1].groupes[0].html.find("<b>28,50</b>"), std::string::npos);
  // Section 3 is lot 1, whose "Forfait" line has a null breakdown.
  EXPECT_NE(cfg->sections[3].piedHTML.find("⚠ 1 ligne(s) de ce lot sans sous-détail"), std::string::npos);
  // 3 h of mason × 10 m2 ÷ output 1.5 gives the 20,00 h.
  EXPECT_NE(cfg->sections[3].queueHTML.find("TOTAL (20,00 h)"), std::string::npos);
  // Page 2 of 3; the header must show the client name escaped, never as raw markup.
  const std::string entete = cfg->construireEnTete(2, 3);
  EXPECT_NE(entete.find(std::string(BANDEAU_INTERNE)), std::string::npos);
  EXPECT_NE(entete.find("Devis n° 25/092026 — &lt;script&gt;x&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(entete.find("<script>"), std::string::npos);
  EXPECT_NE(cfg->construirePied(2, 3).find("Page 2 / 3"), std::string::npos);
  // The "/" of the quote number becomes "-" in the print title, and an empty number gives
  // "brouillon".
  EXPECT_EQ(titreImpressionInterne(s, PREFIXE_BESOINS), "INTERNE_BESOINS_25-092026");
  s.devisNumero = "";
  EXPECT_EQ(titreImpressionInterne(s, PREFIXE_SOUS_DETAILS), "INTERNE_SOUS-DETAILS_brouillon");
}

// A lot whose only line has no breakdown leaves both internal documents with nothing to print.
TEST(Interne, RienAImprimerSansSousDetail) {
  const State s = etatBesoins(R"([{"id":"s1","numero":1,"titre":"Lot","lignes":[
    {"id":"a","designation":"Libre","unite":"u","quantite":"1","pu":"10"}]}])");
  EXPECT_FALSE(cfgBesoinsInterne(s, {}));
  EXPECT_FALSE(cfgSousDetailsInterne(s, {}));
}

TEST(Interne, TableauDeSousDetail) {
  const auto sd = qvtest::J(R"({"fourniture":[{"code":"F<1>","designation":"A","unite":"u","quantite":"2","pu":"10"},
      {"designation":"B","unite":"u","quantite":"1","pu":"1"},{"designation":"C","unite":"u","quantite":"1","pu":"1"}],
      "materiel":[{"designation":"M","unite":"j","quantite":"1","pu":"5"}],"mainOeuvre":[],
      "perte":"0.1","rendementMateriel":"1","rendementMo":"1","coef":"1.2"})");
  const std::string h = buildSousDetailTableImprimable(sd, "m2");
  // Three supplies, one equipment and no labour give three rows, the longer lists setting the
  // count.
  EXPECT_EQ(compter(h, "<tr>"), 3u) << "as many rows as the longest list";
  EXPECT_NE(h.find("[F&lt;1&gt;] "), std::string::npos);
  EXPECT_NE(h.find("TOTAL MAIN D'ŒUVRE</td><td class=\"pv-nw\">0,00 €"), std::string::npos);
  // The printed sale price must equal computeSousDetail's total formatted by money, so the table
  // and the computation agree.
  EXPECT_NE(h.find("PRIX DE VENTE HT / m2</td><td class=\"pv-nw\">" + money(computeSousDetail(sd).totalHT) + " €"), std::string::npos);
}
