// The printed client quote's markup: bands, totals and taxes, recap by
// building, payment terms, headers, and the print title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/blocs.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "print/devis_client.h"
#include "print/lignes_devis.h"
#include "support/texte.h"

namespace {

using qv::json::Value;

// Builds one quote line as a JSON object with unit "u" and a null sub-detail; quantity and unit
// price go in as strings, the way the other tests' lines carry them.
Value ligne(const std::string& id, const std::string& des, const std::string& q, const std::string& pu) {
  Value l = Value::object();
  l.set("id", id);
  l.set("designation", des);
  l.set("unite", "u");
  l.set("quantite", q);
  l.set("pu", pu);
  l.set("sousDetail", nullptr);
  return l;
}

// Builds a lot. The rate is a Value so that a null Value() can stand for a lot without its own
// rate, which the tests below print at the quote's 20 %. The lines are copied into a JSON array in
// the order given.
Value lot(const std::string& id, double numero, const std::string& titre, Value taux, std::vector<Value> lignes,
          const std::string& bloc = "") {
  Value s = Value::object();
  s.set("id", id);
  s.set("numero", numero);
  s.set("titre", titre);
  s.set("tvaRate", std::move(taux));
  s.set("tvaMotif", "");
  // An empty building id gives a null blocId, a lot attached to no building.
  s.set("blocId", bloc.empty() ? Value() : Value(bloc));
  s.set("lignes", Value(Value::Array(lignes.begin(), lignes.end())));
  return s;
}

// One payment term whose label also serves as its id, so the id is only as distinct as the label;
// the schedule test pushes two terms of each label.
Value echeance(const std::string& label, const std::string& pct) {
  Value e = Value::object();
  e.set("id", label);
  e.set("label", label);
  e.set("pct", pct);
  return e;
}

using qvtest::compte;

// Gives every test a fresh initial state holding no lots and no terms, a 20 % quote rate, a
// number, a date, a client and a company, so a test adds only what it checks.
class DevisClient : public ::testing::Test {
 protected:
  void SetUp() override {
    s = qv::etatInitial(qv::PaysDevis{});
    // etatInitial may bring default sections and terms; emptying both keeps the row counts below
    // exact.
    s.sections = Value::array();
    s.echeances = Value::array();
    s.tvaRate = 20;
    s.devisNumero = "03/092026";
    s.dateDevis = "2026-03-12";
    s.clientNom = "M. Client";
    // The town feeds the "Nîmes, le 12/03/2026" line and the signatory the signature block.
    s.societe = *qv::json::parse(R"({"nom":"Bâti Sud","ville":"Nîmes","signataireFonction":"Gérant","signataireNom":"A. Martin"})");
  }
  // Rebuilt from s on every call, so a test can change s and call again to see the new markup;
  // "L1" and "L2" are the footer lines.
  qv::CfgTableauImprimable cfg() { return qv::cfgDevisClient(s, qv::PaysDevis{}, {"L1", "L2"}, false); }
  // Joins the markup of every row group: the table body alone, without column header, totals or
  // closing part.
  std::string corps() {
    std::string h;
    for (const auto& g : cfg().lignes) h += g.html;
    return h;
  }
  qv::State s;
};

TEST_F(DevisClient, BandeauxDeLotSeulementAvecPlusieursLots) {
  s.sections.push(lot("a", 1, "Gros œuvre", Value(), {ligne("l1", "Mur", "2", "10"), ligne("l2", "Dalle", "1", "5")}));
  // A lot whose lines lack a designation prints nothing and does not count.
  s.sections.push(lot("b", 2, "Vide", Value(), {ligne("l3", "  ", "1", "99")}));
  // Two rows: Mur and Dalle; the blank-designation line of lot b yields no row and lot b does not
  // make the quote a multi-lot one.
  auto c = cfg();
  ASSERT_EQ(c.lignes.size(), 2u);
  EXPECT_FALSE(c.lignes[0].bandeau);
  // With a single printing lot there is no lot band at all.
  EXPECT_EQ(compte(corps(), "pv-lot"), 0u);
  EXPECT_EQ(compte(corps(), "99,00"), 0u);

  // A second printing lot, with its own 10 % rate, switches bands on: band a, Mur, Dalle, band c,
  // Cloison, five rows.
  s.sections.push(lot("c", 3, "Plâtrerie", "10", {ligne("l4", "Cloison", "1", "7")}));
  c = cfg();
  ASSERT_EQ(c.lignes.size(), 5u);
  EXPECT_TRUE(c.lignes[0].bandeau);
  // The lot's title isolated: a right-to-left text in it cannot reorder the rate.
  EXPECT_NE(c.lignes[0].html.find("class=\"pv-lot\">Lot 1 — <bdi>Gros œuvre</bdi> (TVA 20 %)"), std::string::npos);
  // Row 3 is lot c's band, showing the lot's own rate rather than the quote's.
  EXPECT_NE(c.lignes[3].html.find("(TVA 10 %)"), std::string::npos);
  // Article numbers run 1, 2, 3 over the whole quote.
  EXPECT_NE(c.lignes[4].html.find("<td class=\"pv-num\">3</td>"), std::string::npos);
}

TEST_F(DevisClient, MontantDeLigneArrondiCommeLesTotaux) {
  // 1 x 1.005 is 1.00499999... in binary: the total counts 1,01, so does the line.
  s.sections.push(lot("a", 1, "Lot", Value(), {ligne("l1", "Pièce", "1", "1.005")}));
  const auto c = cfg();
  // The line cell and the Total HT both show 1,01 €: the line amount is rounded the same way as
  // the totals.
  EXPECT_NE(c.lignes[0].html.find("<td class=\"pv-n\">1,01 €</td></tr>"), std::string::npos) << c.lignes[0].html;
  EXPECT_NE(c.queueHTML.find("Total HT</td><td class=\"pv-n\">1,01 €"), std::string::npos);
}

TEST_F(DevisClient, TotauxRemiseTauxEtMention) {
  s.sections.push(lot("a", 1, "A", "20", {ligne("l1", "x", "1", "100")}));
  s.sections.push(lot("b", 2, "B", "10", {ligne("l2", "y", "1", "100")}));
  auto q = cfg().queueHTML;
  // With no discount neither the discount row nor the after-discount total appears.
  EXPECT_EQ(q.find("Remise commerciale"), std::string::npos);
  EXPECT_EQ(q.find("après remise"), std::string::npos);
  // VAT rows are ordered by rising rate: 10 % before 20 %.
  EXPECT_LT(q.find("TVA (10 %)"), q.find("TVA (20 %)"));

  // Four lots of 100 give 400,00 HT; a 5 % discount is 20,00, leaving 380,00 after discount.
  s.remise = "5";
  s.sections.push(lot("c", 3, "C", "0", {ligne("l3", "z", "1", "100")}));
  s.sections.push(lot("d", 4, "D", "5.5", {ligne("l4", "w", "1", "100")}));
  q = cfg().queueHTML;
  EXPECT_NE(q.find("Remise commerciale (5,00 %)</td><td class=\"pv-n\">- 20,00 €"), std::string::npos) << q;
  EXPECT_NE(q.find("Total HT après remise</td><td class=\"pv-n\">380,00 €"), std::string::npos);
  EXPECT_NE(q.find("TVA (5,5 %)"), std::string::npos);
  // The 0 % row comes first, followed by its mention over the 6 columns.
  const auto p0 = q.find("TVA (0 %)");
  ASSERT_NE(p0, std::string::npos);
  EXPECT_LT(p0, q.find("TVA (5,5 %)"));
  // The search starts at the 0 % row, so it finds the mention that follows that row.
  const auto mention = q.find("<td colspan=\"6\" style=\"font-size:8px;color:#555;font-style:italic;padding:3px 6px\">", p0);
  EXPECT_LT(mention, q.find("TVA (5,5 %)"));
  EXPECT_NE(q.find("class=\"pv-ttc\""), std::string::npos);
}

TEST_F(DevisClient, EcheancierSommeExacte) {
  s.tvaRate = 20;
  s.sections.push(lot("a", 1, "A", Value(), {ligne("l1", "x", "1", "1000.01")}));
  for (const char* p : {"30", "30", "20", "20"}) s.echeances.push(echeance(std::string("Étape ") + p, p));
  // 1 000,01 € HT split 30/30/20/20: the last term takes the cent the rounded shares leave over.
  const std::string a = cfg().apresTableauHTML;
  EXPECT_NE(a.find("• Échéancier de règlement :"), std::string::npos);
  EXPECT_NE(a.find("– Étape 30 : 30% soit 300,00 € HT"), std::string::npos) << a;
  // 300,00 + 300,00 + 200,00 + 200,01 = 1 000,01
  EXPECT_NE(a.find("20% soit 200,01 € HT"), std::string::npos);
  // Signature place and date come from the company's town and dateDevis, printed as
  // day/month/year.
  EXPECT_NE(a.find("Nîmes, le 12/03/2026"), std::string::npos);
  EXPECT_NE(a.find("Date : ......................................</div>"), std::string::npos);

  // With no terms the MODALITES heading is followed directly by the signature table.
  s.echeances = Value::array();
  const std::string b = cfg().apresTableauHTML;
  EXPECT_NE(b.find("MODALITES</div><table class=\"pv-signature\">"), std::string::npos);
}

// Two buildings: A holds lots of 10 and 20, B one lot of 30,50.
TEST_F(DevisClient, BatimentsEtRecap) {
  s.multiBlocs = true;
  s.blocs = *qv::json::parse(R"([{"id":"A","nom":"Bâtiment A"},{"id":"B","nom":"Bâtiment B"}])");
  s.sections.push(lot("a", 1, "A1", Value(), {ligne("l1", "x", "1", "10")}, "A"));
  s.sections.push(lot("b", 2, "A2", Value(), {ligne("l2", "y", "1", "20")}, "A"));
  s.sections.push(lot("c", 3, "B1", Value(), {ligne("l3", "z", "1", "30.5")}, "B"));
  const auto c = cfg();
  std::vector<std::string> bandes;
  // Collects each row that is a building band.
  for (const auto& g : c.lignes) {
    if (g.html.find("pv-bloc") != std::string::npos) bandes.push_back(g.html);
  }
  ASSERT_EQ(bandes.size(), 2u);
  EXPECT_NE(bandes[0].find(">Bâtiment A<"), std::string::npos);
  // The building band comes right before the first lot band of the building.
  EXPECT_NE(c.lignes[0].html.find("pv-bloc"), std::string::npos);
  EXPECT_NE(c.lignes[1].html.find("pv-lot"), std::string::npos);
  const auto recap = qv::recapParBlocDevis(s);
  ASSERT_EQ(recap.size(), 2u);
  // The recap sums each building's lots: 10 + 20 = 30 for A, 30,5 for B.
  EXPECT_DOUBLE_EQ(recap[0].montant, 30);
  EXPECT_DOUBLE_EQ(recap[1].montant, 30.5);
  EXPECT_NE(c.apresTableauHTML.find("RÉCAPITULATIF PAR BÂTIMENT"), std::string::npos);
  EXPECT_NE(c.apresTableauHTML.find("<b>Bâtiment B</b></td><td class=\"pv-n\">30,50 €"), std::string::npos);

  // One building: neither bands nor recap.
  s.blocs = *qv::json::parse(R"([{"id":"A","nom":"Bâtiment A"}])");
  // Every lot moved into the single remaining building.
  for (auto& sec : s.sections.items()) sec.set("blocId", "A");
  const auto d = cfg();
  EXPECT_EQ(corps().find("pv-bloc"), std::string::npos);
  EXPECT_EQ(d.apresTableauHTML.find("RÉCAPITULATIF"), std::string::npos);
}

TEST_F(DevisClient, EnTetesEtTitre) {
  s.sections.push(lot("a", 1, "A", Value(), {ligne("l1", "x", "1", "10")}));
  // The angle brackets must come out escaped in the header.
  s.adresseChantier = "12 rue <Haute>";
  s.objet = "Rénovation";
  auto c = cfg();
  // Headers of page 1 and page 2 of a three-page quote.
  const std::string e1 = c.construireEnTete(1, 3), e2 = c.construireEnTete(2, 3);
  EXPECT_NE(e1.find("<div class=\"pv-titre\">DEVIS N° 03/092026</div>"), std::string::npos);
  EXPECT_NE(e1.find("M. Client — Chantier : 12 rue &lt;Haute&gt;"), std::string::npos);
  EXPECT_NE(e1.find("ÉMETTEUR"), std::string::npos);
  EXPECT_NE(e1.find("OBJET DU DEVIS"), std::string::npos);
  EXPECT_NE(e1.find("DETAIL DES PRESTATIONS ET HONORAIRES"), std::string::npos);
  // Later pages get only the subtitle: no parties block and no section heading.
  EXPECT_NE(e2.find("pv-soustitre"), std::string::npos);
  EXPECT_EQ(e2.find("pv-parties"), std::string::npos);
  EXPECT_EQ(e2.find("pv-h2"), std::string::npos);
  EXPECT_NE(c.construirePied(2, 3).find("Page 2 / 3"), std::string::npos);
  // The print title joins the prefix and the number, with "/" turned into "-".
  EXPECT_EQ(qv::titreImpressionDevis(s, "BATI-SUD_"), "DEVIS_BATI-SUD_03-092026");

  // With no number and no client the header shows "—" and the title falls back to "brouillon".
  s.devisNumero = "";
  s.clientNom = "";
  c = cfg();
  EXPECT_NE(c.construireEnTete(1, 1).find("DEVIS N° —"), std::string::npos);
  EXPECT_NE(c.construireEnTete(1, 1).find("<div class=\"pv-parnom\">—</div>"), std::string::npos);
  EXPECT_EQ(qv::titreImpressionDevis(s, "BATI-SUD_"), "DEVIS_BATI-SUD_brouillon");
}

}  // namespace
