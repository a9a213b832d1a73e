// The printed take-off over a fake layout engine whose heights follow the
// rows: every item's rows reach the pages, pages are numbered right, and an
// item taller than a page is cut between its rows.
#include "takeoff/impression_metre.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/json.h"
#include "print/largeur_texte.h"
#include "print/paginer.h"

namespace qv {
namespace {

// Parses JSON text for a test; on failure it records a non-fatal failure that names the text and
// returns a default Value, so the test goes on to fail at its own checks.
json::Value J(const std::string& t) {
  auto v = json::parse(t);
  EXPECT_TRUE(v.has_value()) << t;
  return v ? *v : json::Value();
}

// Counts non-overlapping occurrences, because the search resumes after the whole match. For
// example, "aaa" with "aa" gives 1, where qvtest::compte gives 2.
int compter(const std::string& s, const std::string& motif) {
  int n = 0;
  for (std::size_t p = s.find(motif); p != std::string::npos; p = s.find(motif, p + motif.size())) ++n;
  return n;
}

// 20 px a table row, 16 px an item title, the block's padding, 120 px the
// page heading, 40 px the footer.
double hauteurDe(const std::string& h) {
  // The quote after pv-titre keeps longer class names that begin with pv-titre from counting as
  // page headings. A page's heading plus footer give 120 + 40 = 160 px, the amount the tests
  // subtract. An item block with a title and two rows measures 16 + PADDING_BLOC_METRE_PX + 40.
  return 20.0 * compter(h, "<tr") + 16.0 * compter(h, "pv-sdtitre") + PADDING_BLOC_METRE_PX * compter(h, "pv-mebloc") +
         120.0 * compter(h, "pv-titre\"") + 40.0 * compter(h, "pv-pied");
}

// Stands in for the layout engine so that the pagination's heights come from the same hauteurDe
// arithmetic the tests use to check each page.
class MesureurLignes : public Mesureur {
 public:
  // Returns one height per fragment, in the fragments' order; the width argument is ignored.
  std::vector<double> blocs(const std::vector<std::string>& f, double) override {
    std::vector<double> h;
    for (const auto& s : f) h.push_back(hauteurDe(s));
    return h;
  }
  // Gives the column-head height from the thead markup and one height per row fragment; the first
  // string and the width are ignored.
  MesureTableau lignesTableau(const std::string&, const std::string& thead, const std::vector<std::string>& g,
                              double) override {
    MesureTableau m;
    m.hauteurEnTeteColonnes = hauteurDe(thead);
    for (const auto& s : g) m.hauteurs.push_back(hauteurDe(s));
    return m;
  }
};

// Splits the document at each page's opening div. Each piece runs to the next opening or to the
// end, text before the first page is dropped, and no opening gives an empty list.
std::vector<std::string> pagesDe(const std::string& html) {
  std::vector<std::string> pages;
  const std::string debut = "<div class=\"pv-page\">";
  for (std::size_t p = html.find(debut); p != std::string::npos;) {
    const std::size_t q = html.find(debut, p + 1);
    pages.push_back(html.substr(p, q == std::string::npos ? std::string::npos : q - p));
    p = q;
  }
  return pages;
}

// Installs the fake measurer before each test and resets it to nullptr afterwards, so the
// installed pointer does not outlive the fixture's member.
class ImpressionMetre : public ::testing::Test {
 protected:
  void SetUp() override { definirMesureur(&mesureur); }
  void TearDown() override { definirMesureur(nullptr); }
  MesureurLignes mesureur;
  // The state starts from etatInitial with a default PaysDevis, and each test then fills metre.
  State s = etatInitial(PaysDevis{});
};

// Builds the JSON text of a "surface" item with `lignes` rows, each 2 by 3 with an empty count.
// For example, poste(1, 2) gives rows "P1L0." and "P1L1.". The final period, with the ">" and "<"
// around searches, keeps P1L1 from matching P1L10 or P11L1.
std::string poste(int i, int lignes) {
  std::string p = R"({"id":"p)" + std::to_string(i) + R"(","nom":"Poste )" + std::to_string(i) +
                  R"(","type":"surface","lignes":[)";
  for (int k = 0; k < lignes; ++k) {
    if (k) p += ",";
    p += R"({"id":"l)" + std::to_string(i) + "_" + std::to_string(k) + R"(","designation":"P)" + std::to_string(i) +
         "L" + std::to_string(k) + R"(.","L":"2","l":"3","nb":""})";
  }
  return p + "]}";
}

TEST_F(ImpressionMetre, TroisCentsPostesChaqueLigneEtPageNumerotee) {
  std::string postes;
  // i % 4 makes items of 1 to 4 rows, so 300 items give 750 rows to spread over the pages.
  for (int i = 1; i <= 300; ++i) postes += (i > 1 ? "," : "") + poste(i, 1 + i % 4);
  s.metre = J("{\"postes\":[" + postes + "]}");
  const ResultatPages r = paginerMetre(s, {"l1", "l2"}, {});
  const std::vector<std::string> pages = pagesDe(r.html);
  ASSERT_GT(r.nbPages, 10);
  // The split count equals nbPages only if each page has exactly one opening div.
  ASSERT_EQ(static_cast<int>(pages.size()), r.nbPages);
  // Same budget as in the other test: 160 px of heading and footer taken off the page.
  const double budget = budgetPageBlocsPx(120 + 40, false);
  for (int k = 0; k < r.nbPages; ++k) {
    const std::string& page = pages[k];
    // Each page's footer must carry its own number and the total, for example "Page 3 / 14".
    EXPECT_NE(page.find("Page " + std::to_string(k + 1) + " / " + std::to_string(r.nbPages)), std::string::npos);
    EXPECT_EQ(compter(page, "MÉTRÉ"), 1);
    // The body of every page fits its budget.
    EXPECT_LE(hauteurDe(page) - 160, budget) << "page " << k + 1;
  }
  // Each row and each item total appears exactly once in the whole document, so no row is lost or
  // repeated at a page break.
  for (int i = 1; i <= 300; ++i) {
    for (int k = 0; k < 1 + i % 4; ++k) {
      EXPECT_EQ(compter(r.html, ">P" + std::to_string(i) + "L" + std::to_string(k) + ".<"), 1) << i << " " << k;
    }
    EXPECT_EQ(compter(r.html, ">TOTAL Poste " + std::to_string(i) + "<"), 1);
  }
  // No block is split: no continuation title.
  EXPECT_EQ(compter(r.html, "(suite)"), 0);
}

TEST_F(ImpressionMetre, PosteTropHautCoupeEntreSesLignes) {
  // Item 2 has 200 rows of 20 px, 4000 px in all, so it cannot fit one page (at least 5 pages are
  // asserted), while items 1 and 3 are small.
  s.metre = J("{\"postes\":[" + poste(1, 3) + "," + poste(2, 200) + "," + poste(3, 2) + "]}");
  const ResultatPages r = paginerMetre(s, {"l1", "l2"}, {});
  const std::vector<std::string> pages = pagesDe(r.html);
  const double budget = budgetPageBlocsPx(160, false);
  ASSERT_GE(r.nbPages, 5);
  for (const std::string& page : pages) EXPECT_LE(hauteurDe(page) - 160, budget);
  for (int k = 0; k < 200; ++k) EXPECT_EQ(compter(r.html, ">P2L" + std::to_string(k) + ".<"), 1) << k;
  // Only the first part carries the plain title; each later part is titled "(suite)", and at least
  // 5 pages mean at least 4 continuations.
  EXPECT_EQ(compter(r.html, ">Poste 2<span"), 1);
  const int suites = compter(r.html, ">Poste 2 (suite)<span");
  EXPECT_GE(suites, 4);
  EXPECT_EQ(compter(r.html, ">TOTAL Poste 2<"), 1);
  // The total closes the last part, after the last row.
  EXPECT_LT(r.html.find(">P2L199.<"), r.html.find(">TOTAL Poste 2<"));
  // Every "(suite)" in the document belongs to item 2: the small items are not split.
  EXPECT_EQ(compter(r.html, "(suite)"), suites);
}

TEST_F(ImpressionMetre, LignesImprimeesEtEnTete) {
  s.devisNumero = "07/2026";
  s.clientNom = "M. <Durand>";
  s.adresseChantier = "3 rue des Lilas";
  // Séjour gives 2 × (4 + 3) × 2,5 × 2 = 70, less 3,60, which is 66,40 m². Placard's empty fields
  // print as 0 and its count as 1. The third line is entirely empty.
  s.metre = J(R"({"postes":[
    {"id":"a","nom":"Murs","type":"murs","lignes":[
      {"id":"1","designation":"Séjour","L":"4","l":"3","h":"2,5","nb":"2","deduction":"3,6"},
      {"id":"2","designation":"Placard","L":"","l":"","h":"","nb":"","deduction":""},
      {"id":"3","designation":"","L":"","l":"","h":"","nb":"","deduction":""}]},
    {"id":"b","nom":"Rien","type":"volume","lignes":[{"id":"4","L":"1","l":"1","h":"1","deduction":"5"}]}]})");
  const ResultatPages r = paginerMetre(s, {"l1", "l2"}, {});
  ASSERT_EQ(r.nbPages, 1);
  EXPECT_NE(r.html.find("<td class=\"pv-c\">2 × (4 + 3) × 2,5 × 2</td><td class=\"pv-n\">3,60</td>"
                        "<td class=\"pv-n\">66,40 m²</td>"),
            std::string::npos);
  EXPECT_NE(r.html.find(">Placard</td><td class=\"pv-c\">2 × (0 + 0) × 0 × 1</td><td class=\"pv-n\">—</td>"
                        "<td class=\"pv-n\">0,00 m²</td>"),
            std::string::npos);
  // Only rows written as a bare "<tr>" are counted; the entirely empty third line gives no row.
  EXPECT_EQ(compter(r.html, "<tr>"), 3);  // head row, Séjour, Placard
  // The item "Rien" is left out of the print, as RienAImprimer also shows for the same item.
  EXPECT_EQ(r.html.find("Rien"), std::string::npos);
  EXPECT_NE(r.html.find("Murs<span class=\"pv-metype\"> — Surface de murs (périmètre × h)</span>"), std::string::npos);
  // The client name is HTML-escaped in the header.
  EXPECT_NE(r.html.find("Devis n° 07/2026 — M. &lt;Durand&gt;<br>Chantier : 3 rue des Lilas"), std::string::npos);
  // The "/" of the quote number becomes "-" in the print title; a blank number gives "brouillon"
  // in the title and "—" in the header.
  EXPECT_EQ(titreImpressionMetre(s), "METRE_07-2026");
  s.devisNumero = "  ";
  EXPECT_EQ(titreImpressionMetre(s), "METRE_brouillon");
  EXPECT_NE(enTeteMetre(s).find("Devis n° —"), std::string::npos);
}

// The calculation column is 150 px; it wraps between the factors, so it
// widens to its widest operand, on every table of the document.
TEST_F(ImpressionMetre, ColonneCalculTientSonPlusLongOperande) {
  // Reads the width of the first "Calcul" column head: it finds the head text, walks back to the
  // last "width:" before it and parses the number in between.
  auto largeurCalcul = [](const std::string& html) {
    const std::size_t fin = html.find("px\">Calcul<");
    const std::size_t debut = html.rfind("width:", fin);
    return std::stod(html.substr(debut + 6, fin - debut - 6));
  };
  const std::string ordinaire = R"({"id":"a","nom":"Murs","type":"murs","lignes":[
      {"id":"1","designation":"Séjour","L":"4","l":"3","h":"2,5","nb":"2","deduction":"3,6"}]})";
  s.metre = J(R"({"postes":[)" + ordinaire + "]}");
  EXPECT_EQ(largeurCalcul(paginerMetre(s, {"l1", "l2"}, {}).html), 150);
  // A 32-character operand is wider than the default column, so the table must widen.
  const std::string operande = "0,333333333333333314829616256247";
  s.metre = J(R"({"postes":[)" + ordinaire + R"(,{"id":"b","nom":"Dalle","type":"volume","lignes":[
      {"id":"2","designation":"Relevé","L":")" + operande + R"(","l":"12","h":"3","nb":"1"}]}]})");
  const std::string html = paginerMetre(s, {"l1", "l2"}, {}).html;
  const double largeur = largeurCalcul(html);
  // Expected width: the operand's em width times 10 plus MARGES_TABLE_PX, within 5 px.
  EXPECT_GE(largeur, largeurTexteEm(operande) * 10 + MARGES_TABLE_PX);
  EXPECT_LT(largeur, largeurTexteEm(operande) * 10 + MARGES_TABLE_PX + 5);
  // Both items' tables have the same head.
  EXPECT_EQ(compter(html, "width:" + json::numberToText(largeur) + "px\">Calcul<"), 2);
}

TEST_F(ImpressionMetre, RienAImprimer) {
  // An item whose only line gives nothing printable, and an empty list, both yield zero pages.
  s.metre = J(R"({"postes":[{"id":"b","nom":"Rien","type":"volume","lignes":[{"L":"1","l":"1","h":"1","deduction":"5"}]}]})");
  EXPECT_FALSE(metreImprimable(s.metre));
  EXPECT_EQ(paginerMetre(s, {"l1", "l2"}, {}).nbPages, 0);
  s.metre = J(R"({"postes":[]})");
  EXPECT_EQ(paginerMetre(s, {"l1", "l2"}, {}).nbPages, 0);
}

}  // namespace
}  // namespace qv
