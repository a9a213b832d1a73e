// The quote workbook and the Word client quote: content and order of the
// rows, the figures shared with the printed quote, file names, and
// byte-identical exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "exports/classeur_devis.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/texte.h"
#include "model/totaux.h"
#include "office/docx.h"
#include "office/xlsx.h"
#include "print/devis_docx.h"
#include "support/texte.h"

namespace {

using qv::json::Value;

// Builds a quote line whose quantity and unit price are texts. sousDetail stays null unless one is
// given.
Value ligne(const std::string& id, const std::string& des, const std::string& q, const std::string& pu,
            Value sd = Value()) {
  Value l = Value::object();
  l.set("id", id);
  l.set("designation", des);
  l.set("unite", "u");
  l.set("quantite", q);
  l.set("pu", pu);
  l.set("sousDetail", std::move(sd));
  return l;
}

// Builds a lot. A null rate leaves the quote's own rate in force, and an empty building id is
// stored as null.
Value lot(const std::string& id, double numero, const std::string& titre, Value taux, std::vector<Value> lignes,
          const std::string& bloc = "") {
  Value s = Value::object();
  s.set("id", id);
  s.set("numero", numero);
  s.set("titre", titre);
  s.set("tvaRate", std::move(taux));
  s.set("tvaMotif", "");
  s.set("blocId", bloc.empty() ? Value() : Value(bloc));
  s.set("lignes", Value(Value::Array(lignes.begin(), lignes.end())));
  return s;
}

using qvtest::compte;

class Exports : public ::testing::Test {
 protected:
  // Each test starts from a fresh initial state with a fixed number, date, client and company, so
  // file names, dates and headers are predictable.
  void SetUp() override {
    s = qv::etatInitial(qv::PaysDevis{});
    s.sections = Value::array();
    s.echeances = Value::array();
    s.tvaRate = 20;
    s.devisNumero = "12/092026";
    s.dateDevis = "2026-03-12";
    s.clientNom = "M. Client";
    s.societe = *qv::json::parse(R"({"nom":"Bâti Sud","ville":"Nîmes","signataireFonction":"Gérant","signataireNom":"A. Martin"})");
    s.miseEnPage = Value::object();
  }
  // Returns only the rows' XML of the quote sheet.
  std::string feuilleDevis() { return qv::construireFeuilleDevisXlsx(s, qv::PaysDevis{}).lignesXml(); }
  std::string corpsDocx() {
    std::string c;
    // Concatenates the body blocks so a test can search them as one string.
    for (const std::string& b : qv::corpsDocxDevis(s, qv::PaysDevis{}, {"L1", "L2"}).blocs) c += b;
    return c;
  }
  qv::State s;
};

TEST_F(Exports, FeuilleDevisBandeauxLignesEtTotaux) {
  // The designation holds every XML special character, and "2,5" uses a decimal comma.
  s.sections.push(lot("a", 1, "Gros œuvre", Value(), {ligne("l1", "Mur <porteur> & \"co\"", "2,5", "10")}));
  std::string x = feuilleDevis();
  // One lot still has its band with its rate; "après remise" always there.
  EXPECT_NE(x.find("Lot 1 — Gros œuvre — TVA 20 %"), std::string::npos);
  EXPECT_NE(x.find("Mur &lt;porteur&gt; &amp; &quot;co&quot;"), std::string::npos);
  // The comma quantity is read as 2.5 and written as a number.
  EXPECT_NE(x.find("<c r=\"D6\" s=\"3\"><v>2.5</v></c>"), std::string::npos) << x;
  EXPECT_NE(x.find("<c r=\"A6\" s=\"0\"><v>1</v></c>"), std::string::npos);
  EXPECT_NE(x.find("Total HT après remise"), std::string::npos);
  // With no discount, no discount row is written.
  EXPECT_EQ(x.find("Remise commerciale"), std::string::npos);

  // "5.5" appears as "5,5 %" in the label. DCE numbering writes per-lot numbers such as "2.1" as
  // texts, so they are not read as decimals.
  s.remise = "5.5";
  s.numerotationDCE = true;
  s.sections.push(lot("b", 2, "Menuiseries", "0", {ligne("l2", "Porte", "x", "100"), ligne("l3", "Fenêtre", "1", "50")}));
  x = feuilleDevis();
  EXPECT_NE(x.find("Remise commerciale (5,5 %)"), std::string::npos);
  // Per-lot numbers are texts; an unreadable quantity is 0.
  EXPECT_NE(x.find("<t xml:space=\"preserve\">2.1</t>"), std::string::npos);
  // The unreadable quantity "x" is written as the number 0.
  EXPECT_NE(x.find("<c r=\"D8\" s=\"3\"><v>0</v></c>"), std::string::npos) << x;
  EXPECT_NE(x.find("TVA (0 %) — "), std::string::npos);
  const qv::Totaux t = qv::computeTotals(s, qv::PaysDevis{});
  // The sheet's figures are the same numbers computeTotals gives, in the same text form; the
  // discount amount is negative.
  EXPECT_NE(x.find("<v>" + qv::json::numberToText(-t.remiseMontant) + "</v>"), std::string::npos);
  EXPECT_NE(x.find("<v>" + qv::json::numberToText(t.totalTTC) + "</v>"), std::string::npos);
}

// A 0 % rate's legal mention is longer than the label's merged columns are
// wide: the label wraps and its row is made high enough for every line,
// where a short total keeps one line.
TEST_F(Exports, FeuilleDevisMentionDeTvaRepliee) {
  s.sections.push(lot("a", 1, "Gros œuvre", "0", {ligne("l1", "Mur", "1", "10")}));
  const qv::FeuilleXlsx f = qv::construireFeuilleDevisXlsx(s, qv::PaysDevis{});
  const std::string& x = f.lignesXml();
  const std::size_t mention = x.find("TVA (0 %) — TVA non applicable");
  ASSERT_NE(mention, std::string::npos) << x;
  // Searching back from the mention finds the start of the row that contains it.
  const std::size_t debut = x.rfind("<row ", mention);
  const std::string ligneMention = x.substr(debut, x.find("</row>", mention) - debut);
  const std::size_t ht = ligneMention.find(" ht=\"");
  ASSERT_NE(ht, std::string::npos) << ligneMention;
  // The mention row's height must cover at least three lines of 13.
  EXPECT_GE(std::stod(ligneMention.substr(ht + 5)), 3 * 13.0) << ligneMention;
  EXPECT_NE(ligneMention.find("s=\"" + std::to_string(qv::XLSX_S_TOTAL_LABEL_REPLIE) + "\" t=\"inlineStr\""), std::string::npos)
      << ligneMention;
  // The first r attribute after "<row " is the row's own number.
  const std::string r = ligneMention.substr(ligneMention.find("r=\"") + 3);
  const std::string numero = r.substr(0, r.find('"'));
  // The label is merged from A to E on that same row.
  EXPECT_NE(std::find(f.merges.begin(), f.merges.end(), "A" + numero + ":E" + numero), f.merges.end());
  const std::size_t total = x.rfind(">Total HT</t>", mention);  // the total row, not the column header
  ASSERT_NE(total, std::string::npos);
  const std::size_t debutTotal = x.rfind("<row ", total);
  // The total row's opening tag must have no ht, so it keeps the default height.
  EXPECT_EQ(x.substr(debutTotal, x.find('>', debutTotal) - debutTotal).find(" ht="), std::string::npos);
}

TEST_F(Exports, SousDetailsEtBesoinsSeulementAvecContenu) {
  s.sections.push(lot("a", 1, "A", Value(), {ligne("l1", "Mur", "2", "10")}));
  // With no sub-detail and no components, neither sheet is produced.
  EXPECT_FALSE(qv::construireFeuilleSousDetailsXlsx(s));
  EXPECT_FALSE(qv::construireFeuilleBesoinsXlsx(s));
  // Quantity "0,5" uses a decimal comma. Coefficient "zz" is unreadable and ends up as 1, and the
  // loss rate is 0.05.
  const Value sd = *qv::json::parse(R"({"fourniture":[{"id":"f1","code":"C1","designation":"Ciment","unite":"sac","quantite":"2","pu":"8.5"},
     {"id":"f2","designation":"Sable","unite":"t","quantite":"0,5","pu":"30"}],"materiel":[],
     "mainOeuvre":[{"id":"m1","designation":"Maçon","unite":"h","quantite":"1","pu":"40"},
     {"id":"m2","designation":"Aide","unite":"h","quantite":"1","pu":"30"},{"id":"m3","designation":"Chef","unite":"h","quantite":"0.1","pu":"50"}],
     "perte":"0.05","rendementMateriel":"1","rendementMo":"1","coef":"zz"})");
  s.sections.push(lot("b", 2, "B", "10", {ligne("l2", "Dalle", "3", "100", sd)}));
  const auto f = qv::construireFeuilleSousDetailsXlsx(s);
  ASSERT_TRUE(f);
  const std::string x = f->lignesXml();
  EXPECT_NE(x.find("N° 2 — Lot 2 — B — Dalle (u)"), std::string::npos);
  EXPECT_NE(x.find("[C1] Ciment"), std::string::npos);
  // Three component rows: the equipment columns of each are empty.
  EXPECT_EQ(compte(x, "<c r=\"F"), 1u + 1u + 3u + 4u) << x;  // category band + headers + rows + summaries
  EXPECT_NE(x.find("PERTE (%)"), std::string::npos);
  EXPECT_NE(x.find("s=\"8\"><v>0.05</v>"), std::string::npos);
  EXPECT_NE(x.find("COEFFICIENT"), std::string::npos);
  EXPECT_NE(x.find("s=\"8\"><v>1</v>"), std::string::npos);
  EXPECT_NE(x.find("PRIX DE VENTE HT / u"), std::string::npos);
  // The sub-detail sheet is landscape with 15 columns.
  EXPECT_TRUE(f->paysage);
  EXPECT_EQ(f->colWidths.size(), 15u);

  const auto b = qv::construireFeuilleBesoinsXlsx(s);
  ASSERT_TRUE(b);
  EXPECT_NE(b->lignesXml().find("MATÉRIAUX — QUANTITÉS PAR LOT ET TOTAL CHANTIER"), std::string::npos);
  // With no equipment in any sub-detail, the equipment section is left out.
  EXPECT_EQ(b->lignesXml().find("MATÉRIEL — QUANTITÉS"), std::string::npos);  // no equipment
  EXPECT_NE(b->lignesXml().find("Taux de marge (%)"), std::string::npos);
  EXPECT_EQ(b->colWidths, (std::vector<double>{30, 13, 11, 10, 10, 13}));
}

// Excel keeps at most 32,767 characters in a cell and repairs a file that
// holds more: a longer text is cut to end with "…" at the limit, never
// inside a character, and the export counts the cells it cut.
TEST_F(Exports, TexteDeCelluleCoupeALaLimiteDExcel) {
  // The emoji is 4 bytes in UTF-8 and 2 UTF-16 units.
  const std::string emoji = "\xF0\x9F\xA7\xB1";  // two UTF-16 units
  const struct {
    std::string texte, attendu;
    bool coupe;
  } cas[] = {
      {std::string(32767, 'a'), std::string(32767, 'a'), false},
      {std::string(32768, 'a'), std::string(32766, 'a') + "…", true},
      {std::string(32765, 'a') + emoji + "b", std::string(32765, 'a') + "…", true},  // the pair is not split
      {std::string(32765, 'a') + emoji, std::string(32765, 'a') + emoji, false},
  };
  for (const auto& c : cas) {
    // The flag starts with the opposite value, so the check shows the function sets it in both
    // directions.
    bool coupe = !c.coupe;
    const std::string t = qv::texteCelluleXlsx(c.texte, &coupe);
    EXPECT_EQ(t, c.attendu) << c.texte.size();
    EXPECT_EQ(coupe, c.coupe) << c.texte.size();
    EXPECT_LE(qv::texte::longueurUtf16(t), qv::XLSX_CELLULE_MAX);
  }

  std::string longue;
  while (qv::texte::longueurUtf16(longue) < 40000) longue += "Béton armé ";
  s.sections.push(lot("a", 1, "A", Value(), {ligne("l1", longue, "2", "10"), ligne("l2", longue + "x", "1", "5"),
                                             ligne("l3", "Court", "1", "5")}));
  // The count starts at 9 to show the export replaces it. Two long lines are cut and the short one
  // is not.
  std::size_t coupees = 9;
  const auto octets = qv::construireClasseurXlsx(s, qv::PaysDevis{}, &coupees);
  EXPECT_EQ(coupees, 2u);
  const std::string x = feuilleDevis();
  // Adding 1 skips the ">" so the extracted cell text begins at the designation.
  const auto debut = x.find(">Béton armé") + 1;
  const std::string cellule = x.substr(debut, x.find("</t>", debut) - debut);
  EXPECT_EQ(qv::texte::longueurUtf16(cellule), qv::XLSX_CELLULE_MAX);
  // "…" is 3 bytes in UTF-8.
  EXPECT_EQ(cellule.substr(cellule.size() - 3), "…");
  EXPECT_EQ(qv::messageCellulesCoupees(0), "");
  EXPECT_EQ(qv::messageCellulesCoupees(2),
            " — 2 cellules coupées à 32 767 caractères (limite d'Excel), terminées par « … »");
  s.sections = Value::array();
  s.sections.push(lot("a", 1, "A", Value(), {ligne("l3", "Court", "1", "5")}));
  // A later export without long texts sets the count back to 0.
  qv::construireClasseurXlsx(s, qv::PaysDevis{}, &coupees);
  EXPECT_EQ(coupees, 0u);
}

TEST_F(Exports, NomsDeFichiersEtOctetsIdentiques) {
  s.sections.push(lot("a", 1, "A", Value(), {ligne("l1", "Mur", "2", "10")}));
  // The company name is upper-cased, its accents removed and its space turned into "-". The "/" in
  // the quote number becomes "-".
  EXPECT_EQ(qv::nomFichierClasseurXlsx(s), "QUILVOR_BATI-SUD_12-092026.xlsx");
  EXPECT_EQ(qv::nomFichierWord(s), "DEVIS_BATI-SUD_12-092026.docx");
  EXPECT_EQ(qv::construireClasseurXlsx(s, qv::PaysDevis{}), qv::construireClasseurXlsx(s, qv::PaysDevis{}));
  EXPECT_EQ(qv::construireDocxDevis(s, qv::PaysDevis{}, {"L1", "L2"}), qv::construireDocxDevis(s, qv::PaysDevis{}, {"L1", "L2"}));
  s.devisNumero = "";
  // An empty quote number is replaced by "brouillon".
  EXPECT_EQ(qv::nomFichierWord(s), "DEVIS_BATI-SUD_brouillon.docx");
  // An empty number leaves only the dash in the heading.
  EXPECT_NE(corpsDocx().find(">DEVIS N° —<"), std::string::npos);
}

TEST_F(Exports, DocxLotsNumerotationEtMontantArrondi) {
  // 1 x 1.005 is 1.00499999... in binary: the totals count 1,01, so does the line.
  s.sections.push(lot("a", 1, "Gros œuvre", Value(), {ligne("l1", "Pièce", "1", "1.005"), ligne("l2", " ", "1", "99")}));
  std::string c = corpsDocx();
  // The line " " has a blank designation, so it is left out of the Word body.
  EXPECT_EQ(c.find("Lot 1 — Gros œuvre"), std::string::npos);  // one lot: no lot row
  // The rounded amount appears twice: on the line and in the total HT.
  EXPECT_EQ(compte(c, ">1,01 €<"), 2u);                        // line and total HT
  EXPECT_EQ(c.find("99,00"), std::string::npos);               // no designation: not shown
  s.sections.push(lot("b", 2, "Menuiseries", "10", {ligne("l3", "Porte", "1", "5")}));
  c = corpsDocx();
  EXPECT_NE(c.find("Lot 1 — Gros œuvre (TVA 20 %)"), std::string::npos);
  EXPECT_NE(c.find("Lot 2 — Menuiseries (TVA 10 %)"), std::string::npos);
  // Lot rows use the lot shading, which matches the default DOCX_LOT of the Word settings.
  EXPECT_NE(c.find("w:fill=\"E2E5EB\""), std::string::npos);
  // The first line of lot 2 is numbered 2, after lot 1's single shown line.
  EXPECT_NE(c.find(">2</w:t>"), std::string::npos);  // numbering runs on across lots
  EXPECT_EQ(c.find("Remise commerciale"), std::string::npos);
  // The VAT lines go by rate, 10 % before 20 %.
  EXPECT_LT(c.find("TVA (10 %)"), c.find("TVA (20 %)"));
  EXPECT_NE(c.find("<w:tblHeader/>"), std::string::npos);
  s.remise = "5";
  c = corpsDocx();
  // The Word discount label shows two decimals: "5" gives "5,00 %".
  EXPECT_NE(c.find("Remise commerciale (5,00 %)"), std::string::npos);
  EXPECT_NE(c.find("Total HT après remise"), std::string::npos);
}

TEST_F(Exports, DocxEnteteModalitesEtSignature) {
  s.sections.push(lot("a", 1, "A", Value(), {ligne("l1", "x", "1", "1000.01")}));
  s.adresseChantier = "8 chemin des Vignes";
  s.objet = "Rénovation\ncomplète";
  s.echeances = *qv::json::parse(R"([{"id":"e1","label":"Acompte","pct":"33,33"},{"id":"e2","label":"Solde","pct":"66.67"}])");
  s.societe.set("mentions", "Assurance décennale n° 1");
  const std::string c = corpsDocx();
  EXPECT_NE(c.find(">Bâti Sud<"), std::string::npos);  // no logo: the name heads the document
  EXPECT_NE(c.find("M. Client — Chantier : 8 chemin des Vignes"), std::string::npos);
  EXPECT_NE(c.find("OBJET DU DEVIS"), std::string::npos);
  EXPECT_NE(c.find("Rénovation</w:t><w:br/>"), std::string::npos);
  // "33,33" is shown as 33.33 %. 1000.01 × 33.33 % = 333.3033, shown as 333,30 €.
  EXPECT_NE(c.find("– Acompte : 33.33 % soit 333,30 € HT"), std::string::npos) << c;
  EXPECT_NE(c.find("MODALITÉS"), std::string::npos);
  EXPECT_NE(c.find("Assurance décennale n° 1"), std::string::npos);
  // The quote date is shown as day/month/year after the company's town.
  EXPECT_NE(c.find("Nîmes, le 12/03/2026"), std::string::npos);
  EXPECT_NE(c.find("Date : ......................................<"), std::string::npos);
  EXPECT_NE(c.find("Mention « Bon pour accord » manuscrite,"), std::string::npos);
  // Parties table of two halves of the usable width.
  EXPECT_NE(c.find("<w:gridCol w:w=\"4819\"/><w:gridCol w:w=\"4819\"/>"), std::string::npos);
  s.echeances = Value::array();
  // With no payment schedule, a default sentence is written in its place.
  EXPECT_NE(corpsDocx().find("Conditions de règlement à convenir entre les parties."), std::string::npos);
}

TEST_F(Exports, DocxBatimentsMargesEtLogo) {
  s.multiBlocs = true;
  s.blocs = *qv::json::parse(R"([{"id":"A","nom":"Bâtiment A"},{"id":"B","nom":"Bâtiment B"}])");
  s.sections.push(lot("a", 1, "A1", Value(), {ligne("l1", "x", "1", "10")}, "A"));
  s.sections.push(lot("c", 2, "B1", Value(), {ligne("l3", "z", "1", "30.5")}, "B"));
  // Margins of 25 give a usable width of 9072. The column widths checked below are the ones
  // _docxAdapterColonnes gives for 9072.
  s.miseEnPage = *qv::json::parse(R"({"margeGauche":25,"margeDroite":25,"tailleLogo":15})");
  // A 620 x 180 PNG header.
  s.societe.set("logo", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAmwAAAC0CAYAAAAAAAAA");
  const auto d = qv::corpsDocxDevis(s, qv::PaysDevis{}, {"L1", "L2"});
  ASSERT_TRUE(d.logo);
  std::string c;
  for (const std::string& b : d.blocs) c += b;
  // The logo has the same extent as the image paragraph built with a height of 1.5.
  EXPECT_NE(c.find("<wp:extent cx=\"1860000\" cy=\"540000\"/>"), std::string::npos);
  // The six fills are two building heading rows plus two recap rows of two cells each.
  EXPECT_EQ(compte(c, "w:fill=\"C0272D\""), 2u + 2u * 2u);  // two building rows, recap rows of two cells
  EXPECT_NE(c.find("RÉCAPITULATIF PAR BÂTIMENT"), std::string::npos);
  // Every section heading is kept on the page of the table or text under it.
  for (const char* titre : {"RÉCAPITULATIF PAR BÂTIMENT", "MODALITÉS"}) {
    const std::size_t fin = c.find(std::string(titre) + "</w:t>");
    ASSERT_NE(fin, std::string::npos) << titre;
    // The heading's paragraph starts at the last "<w:p>" before its text; its properties must
    // contain keepNext.
    const std::size_t debut = c.rfind("<w:p>", fin);
    EXPECT_NE(c.substr(debut, fin - debut).find("<w:keepNext/>"), std::string::npos) << titre;
  }
  EXPECT_NE(c.find("<w:gridCol w:w=\"471\"/><w:gridCol w:w=\"3793\"/><w:gridCol w:w=\"819\"/><w:gridCol w:w=\"1092\"/>"
                   "<w:gridCol w:w=\"1318\"/><w:gridCol w:w=\"1579\"/>"),
            std::string::npos);
  // Never two tables in a row.
  EXPECT_EQ(c.find("</w:tbl><w:tbl>"), std::string::npos);
}

}  // namespace
