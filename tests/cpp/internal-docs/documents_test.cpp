// Internal documents and the supplier price request: column widths, file
// names, the red band only on the site needs, quantities as shown, empty
// price columns, refusals, escaping; the files themselves are opened by
// outside readers in tests/js/internal-docs.
#include <gtest/gtest.h>

#include "../needs/support.h"
#include "company/pays.h"
#include "internal-docs/consultation.h"
#include "internal-docs/docx_interne.h"
#include "model/nombres.h"
#include "office/docx.h"
#include "print/largeur_texte.h"
#include "support/texte.h"

using namespace qv;
using qvtest::J;
using qv::json::Value;

namespace {

using qvtest::compte;

using qvtest::documentXml;

class Documents : public ::testing::Test {
 protected:
  void SetUp() override { activerPays("FR"); }
};

State etatDeuxBatiments() {
  State s = qvtest::etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB);
  s.devisNumero = "12/092026";
  s.clientNom = "SCI <Les & \"Pins\">";
  return s;
}

Value commande(const std::string& blocId = "", const std::string& blocNom = "") {
  return J(R"({"id":"c1","numero":3,"blocId":")" + blocId + R"(","blocNom":")" + blocNom +
           R"(","notes":"Livraison <urgente> & rapide","dateLimite":"2026-10-05","lignes":[
     {"code":"F1","designation":"Ciment","unite":"sac","quantite":"12,5","inclus":true},
     {"code":"","designation":"Sable","unite":"t","quantite":"1,23456","inclus":true},
     {"code":"","designation":"Gravier","unite":"t","quantite":"4","inclus":false}]})");
}

const Value kFournisseur = J(R"({"nom":"Négoce <Sud>","adresse":"1 rue X","contact":"M. Y","telephone":"","email":"a@b.fr"})");

}  // namespace

TEST_F(Documents, LargeursDesTablesSelonLesMarges) {
  const std::vector<int> l = largeursSousDetail3col(14570);
  ASSERT_EQ(l.size(), 15u);
  EXPECT_EQ(l[0], 2258);
  EXPECT_EQ(l[5], 2256);
  EXPECT_EQ(l[10], 2256);
  int somme = 0;
  for (int w : l) somme += w;
  EXPECT_EQ(somme, 14570);
  // 25 mm margins: usable width 14004.
  const std::vector<int> m = largeursSousDetail3col(14004);
  EXPECT_EQ(m[0], 2068);
  EXPECT_EQ(m[5], 2068);
}

// 8-point figures never split in the Word breakdown: the quantity, unit
// price and total columns of a group widen to their widest figure (the
// designations give up the difference), the others keep their width.
TEST_F(Documents, LargeursDesSousDetailsTiennentLeursChiffres) {
  const Value sd = J(R"({"fourniture":[{"designation":"A","unite":"u","quantite":"1","pu":"12345.67"},
    {"designation":"B","unite":"u","quantite":"2","pu":"1250"},{"designation":"C","unite":"u","quantite":"100","pu":"0.05"}],
    "materiel":[],"mainOeuvre":[{"designation":"D","unite":"h","quantite":"10","pu":"11.8"}],
    "perte":"0","rendementMateriel":"1","rendementMo":"1","coef":"1"})");
  const std::vector<int> l = largeursSousDetail3col(14570, {&sd});
  ASSERT_EQ(l.size(), 15u);
  int somme = 0;
  for (int w : l) somme += w;
  EXPECT_EQ(somme, 14570);
  // Width of a figure at 8 points in twips, with the cell's 2 × 80 margins.
  auto besoin = [](const std::string& t) { return largeurTexteEm(t) * 160 + 160; };
  EXPECT_GE(l[2], besoin("100,00"));        // supplies' Q
  EXPECT_GE(l[3], besoin("12 345,67 €"));   // P.U.
  EXPECT_GE(l[4], besoin("12 345,67 €"));   // total, and the totals under it
  EXPECT_GE(l[12], besoin("10,00"));        // labour's Q ("10,⏎00" at 480)
  EXPECT_GT(l[12], 480);
  // Equipment has no figure: its usual widths.
  EXPECT_EQ(l[6], 600);
  EXPECT_EQ(l[7], 480);
  EXPECT_EQ(l[8], 680);
  EXPECT_EQ(l[9], 840);
}

TEST_F(Documents, NomsDeFichiers) {
  State s = etatDeuxBatiments();
  EXPECT_EQ(nomFichierSousDetailsWord(s, "BATI-SUD_"), "INTERNE_SOUS-DETAILS_BATI-SUD_12-092026.docx");
  EXPECT_EQ(nomFichierBesoinsWord(s, "BATI-SUD_"), "INTERNE_BESOINS_BATI-SUD_12-092026.docx");
  EXPECT_EQ(nomBaseCommande(s, commande(), "BATI-SUD_"), "CONSULTATION_N03_BATI-SUD_12-092026");
  s.devisNumero = "A:B*C?\"<>|\\";
  EXPECT_EQ(nomFichierBesoinsWord(s, ""), "INTERNE_BESOINS_A-B-C------.docx");
  s.devisNumero = "";
  Value c = commande();
  c.set("numero", 123);
  EXPECT_EQ(nomBaseCommande(s, c, ""), "CONSULTATION_N123_brouillon");
  EXPECT_EQ(nomFichierSousDetailsWord(s, ""), "INTERNE_SOUS-DETAILS_brouillon.docx");
}

TEST_F(Documents, QuantitesDeLaConsultation) {
  struct Cas {
    const char* saisi;
    const char* montre;
  } cas[] = {{"12,5", "12.5"}, {"1,23456", "1.235"}, {"10", "10"}, {"", "0"}, {"abc", "0"}, {"0,0005", "0.001"}};
  for (const Cas& c : cas) EXPECT_EQ(quantiteConsultation(Value(std::string(c.saisi))), c.montre) << c.saisi;
}

TEST_F(Documents, BandeauSeulementSurLesBesoins) {
  const State s = etatDeuxBatiments();
  const auto sd = construireDocxSousDetails(s, PACK());
  const auto bs = construireDocxBesoinsAnalyse(s, PACK());
  ASSERT_TRUE(sd && bs);
  const std::string xsd = documentXml(*sd), xbs = documentXml(*bs);
  EXPECT_EQ(compte(xsd, BANDEAU_DOCX_INTERNE), 0u);
  EXPECT_EQ(compte(xbs, BANDEAU_DOCX_INTERNE), 1u);
  // Red whatever the main colour; both landscape; the client's name escaped.
  State bleu = s;
  bleu.miseEnPage = J(R"({"couleurPrincipaleDoc":"#123456"})");
  const std::string xb = documentXml(*construireDocxBesoinsAnalyse(bleu, PACK()));
  EXPECT_NE(xb.find("w:fill=\"C0272D\""), std::string::npos);
  EXPECT_NE(xsd.find("w:orient=\"landscape\""), std::string::npos);
  EXPECT_NE(xbs.find("w:orient=\"landscape\""), std::string::npos);
  EXPECT_NE(xsd.find("SCI &lt;Les &amp; &quot;Pins&quot;&gt;"), std::string::npos);
  EXPECT_EQ(xsd.find("<Les"), std::string::npos);
  // Breakdowns: every retained line with one (three); a lot's
  // building row in red on the site needs.
  EXPECT_EQ(compte(xsd, "SOUS-DÉTAILS DE PRIX"), 1u);
  EXPECT_EQ(compte(xsd, "TOTAL GÉNÉRAL"), 3u);
  EXPECT_NE(xbs.find("Bâtiment A"), std::string::npos);
  EXPECT_NE(xbs.find("ligne(s) de ce lot sans sous-détail"), std::string::npos);
  // Two builds are byte-identical.
  EXPECT_EQ(*construireDocxBesoinsAnalyse(s, PACK()), *bs);
}

TEST_F(Documents, RienAExporterSansSousDetail) {
  State s = qvtest::etatBesoins(R"([{"id":"s1","numero":1,"titre":"Lot","lignes":[
      {"id":"l1","designation":"A","unite":"u","quantite":"1","pu":"10"}]}])");
  EXPECT_FALSE(construireDocxSousDetails(s, PACK()));
  EXPECT_FALSE(construireDocxBesoinsAnalyse(s, PACK()));
}

TEST_F(Documents, ValeursSaisiesTellesQuelles) {
  // A loss typed 0,05 is written as typed; one supply and four labour
  // components give four component rows, the equipment totals 0.
  const Value sd = J(R"({"fourniture":[{"designation":"Bloc","unite":"u","quantite":"2","pu":"3"}],"materiel":[],
      "mainOeuvre":[{"designation":"A","unite":"h","quantite":"1","pu":"1"},{"designation":"B","unite":"h","quantite":"1","pu":"1"},
                    {"designation":"C","unite":"h","quantite":"1","pu":"1"},{"designation":"D","unite":"h","quantite":"1","pu":"1"}],
      "perte":"0,05","rendementMateriel":"1","rendementMo":"1","coef":"1.35"})");
  const std::string x = construireDocxLignesSousDetail3col(ReglagesDocx{}, sd, "m2");
  EXPECT_NE(x.find(">0,05<"), std::string::npos);
  EXPECT_EQ(compte(x, "<w:tr>") + compte(x, "<w:tr "), 2u + 4u + 4u);
  EXPECT_NE(x.find("PRIX DE VENTE HT / m2"), std::string::npos);
  EXPECT_NE(x.find(">" + money(0) + " " + DEV() + "<"), std::string::npos);
}

TEST_F(Documents, ConsultationSansPrixEtRefus) {
  const State s = etatDeuxBatiments();
  const Value c = commande();
  const auto lignes = lignesIncluses(c);
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(refusConsultation(std::nullopt, lignes, false), MSG_CONSULTATION_SANS_FOURNISSEUR_WORD);
  EXPECT_EQ(refusConsultation(std::nullopt, lignes, true), MSG_CONSULTATION_SANS_FOURNISSEUR_IMPRESSION);
  EXPECT_EQ(refusConsultation(kFournisseur, {}, true), MSG_CONSULTATION_SANS_LIGNE);
  EXPECT_FALSE(refusConsultation(kFournisseur, lignes, false));

  const std::string x = documentXml(construireDocxConsultation(s, PACK(), c, kFournisseur, lignes));
  EXPECT_NE(x.find(">12.5<"), std::string::npos);
  EXPECT_NE(x.find(">1.235<"), std::string::npos);
  EXPECT_EQ(x.find("Gravier"), std::string::npos);
  EXPECT_EQ(x.find("w:orient=\"landscape\""), std::string::npos);
  EXPECT_NE(x.find("Négoce &lt;Sud&gt;"), std::string::npos);
  EXPECT_NE(x.find("Livraison &lt;urgente&gt; &amp; rapide"), std::string::npos);
  EXPECT_NE(x.find("avant le 05/10/2026."), std::string::npos);
  // The whole-site request shows the split of a supply used in two buildings.
  EXPECT_NE(x.find("dont Bâtiment A"), std::string::npos);
  // Restricted to building A: its red line, no split.
  const std::string xa = documentXml(construireDocxConsultation(s, PACK(), commande("bA", "Bâtiment A"), kFournisseur, lignes));
  EXPECT_NE(xa.find("Bâtiment : Bâtiment A"), std::string::npos);
  EXPECT_EQ(xa.find("dont Bâtiment"), std::string::npos);
}

TEST_F(Documents, ConsultationImprimable) {
  const State s = etatDeuxBatiments();
  const Value c = commande();
  const auto lignes = lignesIncluses(c);
  const CfgTableauImprimable cfg = cfgConsultationImprimable(s, PiedSociete{"L1 <x>", "L2"}, c, kFournisseur, lignes);
  ASSERT_EQ(cfg.lignes.size(), 2u);
  EXPECT_NE(cfg.lignes[0].html.find("<td class=\"pv-c\">12.5</td><td class=\"pv-n\"></td><td class=\"pv-n\"></td>"),
            std::string::npos);
  EXPECT_NE(cfg.lignes[1].html.find(">1.235<"), std::string::npos);
  EXPECT_FALSE(cfg.paysage);
  const std::string p1 = cfg.construireEnTete(1, 2), p2 = cfg.construireEnTete(2, 2);
  EXPECT_NE(p1.find("FOURNISSEUR CONSULTÉ"), std::string::npos);
  EXPECT_NE(p1.find("Négoce &lt;Sud&gt;"), std::string::npos);
  EXPECT_NE(p1.find("MATÉRIAUX À COMMANDER"), std::string::npos);
  EXPECT_EQ(p2.find("FOURNISSEUR CONSULTÉ"), std::string::npos);
  EXPECT_NE(p2.find("CONSULTATION DE PRIX N° 3"), std::string::npos);
  EXPECT_NE(cfg.construirePied(2, 2).find("Page 2 / 2"), std::string::npos);
  EXPECT_NE(cfg.construirePied(1, 2).find("L1 &lt;x&gt;"), std::string::npos);
}

TEST_F(Documents, MargesDe25mm) {
  // Usable widths 14004 (landscape) and 9072 (portrait): the analysis and
  // the request's table are scaled to them, the breakdowns' designations
  // become 2068 each.
  State s = etatDeuxBatiments();
  s.miseEnPage = J(R"({"margeGauche":25,"margeDroite":25})");
  auto grille = [](const std::string& x, std::size_t depuis) {
    const std::size_t a = x.find("<w:tblGrid>", depuis), b = x.find("</w:tblGrid>", a);
    int somme = 0;
    for (std::size_t p = x.find("w:w=\"", a); p < b; p = x.find("w:w=\"", p + 1)) somme += std::stoi(x.substr(p + 5));
    return std::pair<int, std::size_t>{somme, a};
  };
  const std::string c = documentXml(construireDocxConsultation(s, PACK(), commande(), kFournisseur, lignesIncluses(commande())));
  // The parties table first, then the materials.
  const auto parties = grille(c, 0);
  EXPECT_EQ(grille(c, parties.second + 1).first, 9072);
  const std::string b = documentXml(*construireDocxBesoinsAnalyse(s, PACK()));
  std::size_t p = 0, derniere = 0;
  while ((p = b.find("<w:tblGrid>", p + 1)) != std::string::npos) derniere = p;
  EXPECT_EQ(grille(b, derniere).first, 14004);
  // The breakdown tables fill the usable width of 25 mm margins.
  const std::string sd = documentXml(*construireDocxSousDetails(s, PACK()));
  EXPECT_EQ(grille(sd, sd.rfind("<w:tblGrid>")).first, 14004);
}
