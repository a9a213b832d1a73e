// Pagination without the page: the page filler, and the three requests over a
// fake layout engine that reads each fragment's height from its data-h mark.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "print/paginer.h"

namespace {

using qv::PagesIndex;

// Height of a fragment: the sum of its data-h="..." marks (0 when none).
double hauteurDe(const std::string& html) {
  // Compiled once for all calls. Summing every mark lets a whole page be measured later as the sum
  // of all that it holds.
  static const std::regex marque("data-h=\"([0-9.]+)\"");
  double h = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), marque); it != std::sregex_iterator(); ++it) {
    h += std::strtod((*it)[1].str().c_str(), nullptr);
  }
  return h;
}

// Returns the heights read from the marks and keeps the width of every call. It counts calls to
// tout, and separately the calls to blocs and lignesTableau made outside tout.
class MesureurFactice : public qv::Mesureur {
 public:
  std::vector<double> blocs(const std::vector<std::string>& f, double largeurMm) override {
    largeurs.push_back(largeurMm);
    std::vector<double> h;
    for (const auto& s : f) h.push_back(hauteurDe(s));
    // While tout runs, dansTout is set, so calls made from inside it are not counted as separate.
    if (!dansTout) ++appelsSepares;
    return h;
  }
  qv::MesureTableau lignesTableau(const std::string&, const std::string& thead, const std::vector<std::string>& g,
                                  double largeurMm) override {
    largeurs.push_back(largeurMm);
    qv::MesureTableau m;
    m.hauteurEnTeteColonnes = hauteurDe(thead);
    for (const auto& s : g) m.hauteurs.push_back(hauteurDe(s));
    if (!dansTout) ++appelsSepares;
    return m;
  }
  qv::Mesures tout(const qv::DemandeMesure& d, double largeurMm) override {
    ++appelsTout;
    dansTout = true;
    // Delegates to the base class, which fills the Mesures through the overrides above.
    qv::Mesures m = qv::Mesureur::tout(d, largeurMm);
    dansTout = false;
    return m;
  }
  std::vector<double> largeurs;
  int appelsTout = 0, appelsSepares = 0;
  bool dansTout = false;
};

// Counts occurrences that do not overlap, resuming after each match.
int compter(const std::string& s, const std::string& motif) {
  int n = 0;
  for (std::size_t p = s.find(motif); p != std::string::npos; p = s.find(motif, p + motif.size())) ++n;
  return n;
}

// Cuts the output at each page's opening div; each piece runs to the next opening or to the end,
// and anything before the first page is dropped.
std::vector<std::string> pagesDe(const std::string& html) {
  std::vector<std::string> pages;
  const std::string debut = "<div class=\"pv-page\">";
  for (std::size_t p = html.find(debut); p != std::string::npos;) {
    // Searching from p + 1 skips the opening that starts the current page.
    const std::size_t q = html.find(debut, p + 1);
    pages.push_back(html.substr(p, q == std::string::npos ? std::string::npos : q - p));
    p = q;
  }
  return pages;
}

// Each case gives heights, optional band flags (lot or building headings), a budget and the pages
// expected as lists of indices. A band never ends a page but moves on with the row after it, and
// consecutive bands move together; if carrying them would overflow the next page too, they stay.
// An item taller than the budget gets a page of its own. An empty input still yields one empty
// page.
TEST(RepartirEnPages, Table) {
  struct Cas {
    const char* nom;
    std::vector<double> hauteurs;
    std::vector<bool> bandes;
    double budget;
    PagesIndex attendu;
  };
  // In the fraction case the budget equals 0.1 + 0.2 as computed in doubles, so an exact fit with
  // no tolerance still stays on the page.
  const std::vector<Cas> cas = {
      {"entree vide: une page vide", {}, {}, 100, {{}}},
      {"ajustement exact: reste", {50, 50}, {}, 100, {{0, 1}}},
      {"un pixel de plus: passe a la page suivante", {50, 51}, {}, 100, {{0}, {1}}},
      {"fractions: 0.1+0.2 dans 0.3", {0.1, 0.2}, {}, 0.30000000000000004, {{0, 1}}},
      {"bandeau de lot suit sa ligne", {40, 40, 10, 30}, {false, false, true, false}, 100, {{0, 1}, {2, 3}}},
      {"batiment et lot suivent ensemble", {80, 5, 5, 30}, {false, true, true, false}, 100, {{0}, {1, 2, 3}}},
      {"bandeau qui tient avec sa ligne reste", {40, 10, 50}, {false, true, false}, 100, {{0, 1, 2}}},
      {"page de bandeaux seuls les garde", {50, 60, 10}, {true, true, false}, 100, {{0}, {1, 2}}},
      {"element trop haut seul sur sa page", {30, 250, 20}, {}, 100, {{0}, {1}, {2}}},
      {"element trop haut en tete", {250, 20}, {}, 100, {{0}, {1}}},
  };
  for (const Cas& c : cas) {
    std::function<bool(std::size_t)> bande;
    // With no flags the function stays empty, and no item is a band.
    if (!c.bandes.empty()) bande = [&](std::size_t i) { return static_cast<bool>(c.bandes[i]); };
    EXPECT_EQ(qv::_repartirEnPages(c.hauteurs, c.budget, bande), c.attendu) << c.nom;
  }
}

TEST(RepartirEnPages, BudgetParPage) {
  // Page 1 holds less (full header) than the following pages.
  auto budget = [](std::size_t k) { return k == 0 ? 100.0 : 200.0; };
  EXPECT_EQ(qv::_repartirEnPages({60, 60, 60, 60, 60}, budget), (PagesIndex{{0}, {1, 2, 3}, {4}}));
}

// Each test starts from the default layout and measures through the fake engine, which is
// unregistered afterwards.
class Pagination : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::etat().miseEnPage = qv::json::Value::object();
    qv::definirMesureur(&m);
  }
  void TearDown() override { qv::definirMesureur(nullptr); }
  MesureurFactice m;
};

// std::to_string writes six decimals, so the height read back is h rounded to six places.
std::string groupe(double h, const std::string& id) {
  return "<tr data-h=\"" + std::to_string(h) + "\"><td>" + id + "</td></tr>";
}

// Page 1's header is 200 px, later headers 50 px; footer 30 px and column header 20 px.
qv::CfgTableauImprimable cfgBase() {
  qv::CfgTableauImprimable c;
  c.classeTable = "pv-table pv-presta";
  c.theadHTML = "<thead data-h=\"20\"><tr><th>N°</th></tr></thead>";
  c.construireEnTete = [](int k, int) {
    return k == 1 ? std::string("<div class=\"e1\" data-h=\"200\">E</div>") : std::string("<div class=\"e2\" data-h=\"50\">e</div>");
  };
  c.construirePied = [](int k, int n) {
    return "<div class=\"pv-pied\" data-h=\"30\">Page " + std::to_string(k) + " / " + std::to_string(n) + "</div>";
  };
  return c;
}

// Default portrait margins: 297 - 26 = 271 mm; minus header, footer, column
// header and 8 mm.
double budgetAttendu(double fixesPx) { return qv::mmVersPx(271 - qv::_pxVersMm(fixesPx) - 8); }

TEST_F(Pagination, DimensionsSuiventLesMarges) {
  // Portrait: 210 − 20 − 20 = 170 mm wide, vertical padding 14 + 12 = 26 mm.
  const auto p = qv::_dimensionsPage(false);
  EXPECT_DOUBLE_EQ(p.largeurMm, 170);
  EXPECT_DOUBLE_EQ(p.hauteurMm, 297);
  EXPECT_DOUBLE_EQ(p.paddingVertMm, 26);
  // Landscape with margins 10 and 15: 297 − 25 = 272 mm wide, padding 20 + 5 = 25 mm.
  qv::etat().miseEnPage = *qv::json::parse(R"({"margeGauche":10,"margeDroite":15,"margeHaut":20,"margeBas":5})");
  const auto l = qv::_dimensionsPage(true);
  EXPECT_DOUBLE_EQ(l.largeurMm, 272);
  EXPECT_DOUBLE_EQ(l.hauteurMm, 210);
  EXPECT_DOUBLE_EQ(l.paddingVertMm, 25);
  // Measuring uses the content width of the orientation asked for.
  qv::_mesurerHauteursBlocs({"x"}, true);
  EXPECT_DOUBLE_EQ(m.largeurs.back(), 272);
}

TEST_F(Pagination, PremierePageAvecEnTeteComplet) {
  qv::CfgTableauImprimable c = cfgBase();
  // Floors to thousandths, so the heights read back after to_string never add up past the budget.
  auto bas = [](double v) { return std::floor(v * 1000) / 1000; };
  const double b1 = budgetAttendu(200 + 30 + 20), bN = budgetAttendu(50 + 30 + 20);
  // Page 1 full with 10 rows, then 4 rows that fill page 2, whose budget is
  // larger (compact header): with the first page's budget they would not fit.
  ASSERT_GT(4 * bas(bN / 4), b1);
  for (int i = 0; i < 10; ++i) c.lignes.push_back({groupe(bas(b1 / 10), "a" + std::to_string(i))});
  for (int i = 0; i < 4; ++i) c.lignes.push_back({groupe(bas(bN / 4), "b" + std::to_string(i))});
  const auto r = qv::paginerTableauImprimable(c);
  ASSERT_EQ(r.nbPagesTotal, 2);
  const auto pages = pagesDe(r.html);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(compter(pages[0], "<tr data-h"), 10);
  EXPECT_EQ(compter(pages[1], "<tr data-h"), 4);
  EXPECT_NE(pages[0].find("class=\"e1\""), std::string::npos);
  EXPECT_NE(pages[1].find("class=\"e2\""), std::string::npos);
  EXPECT_NE(pages[1].find("Page 2 / 2"), std::string::npos);
  // The column header is repeated on both pages.
  EXPECT_EQ(compter(r.html, "<thead"), 2);
}

TEST_F(Pagination, BudgetJamaisSous40mm) {
  // Margins of 50 mm and a 600 px header leave a negative budget; the 40 mm floor is about 151.18
  // px, so rows of half of it go two to a page and four rows make 2 pages.
  qv::etat().miseEnPage = *qv::json::parse(R"({"margeHaut":50,"margeBas":50})");
  qv::CfgTableauImprimable c = cfgBase();
  c.construireEnTete = [](int, int) { return std::string("<div data-h=\"600\"></div>"); };
  const double b = qv::mmVersPx(40);
  EXPECT_NEAR(b, 151.18, 0.01);
  for (int i = 0; i < 4; ++i) c.lignes.push_back({groupe(b / 2, "x")});
  EXPECT_EQ(qv::paginerTableauImprimable(c).nbPagesTotal, 2);
}

// No rows and no totals: no table is printed, yet the closing content still gets its page.
TEST_F(Pagination, SansLignesNiTotaux) {
  qv::CfgTableauImprimable c = cfgBase();
  c.apresTableauHTML = "<div data-h=\"40\">MODALITES</div>";
  auto r = qv::paginerTableauImprimable(c);
  EXPECT_EQ(r.nbPagesTotal, 1);
  EXPECT_EQ(r.html.find("<table"), std::string::npos);
  EXPECT_NE(r.html.find("MODALITES"), std::string::npos);
  // With totals and no rows: one page whose table holds only the totals.
  c.queueHTML = "<tr class=\"pv-tot\" data-h=\"25\"><td>Total HT</td></tr>";
  r = qv::paginerTableauImprimable(c);
  EXPECT_EQ(r.nbPagesTotal, 1);
  EXPECT_EQ(compter(r.html, "<table"), 1);
  EXPECT_NE(r.html.find("Total HT</td></tr></tbody></table>"), std::string::npos);
}

TEST_F(Pagination, TotauxPuisClotureSurDesPagesPropres) {
  qv::CfgTableauImprimable c = cfgBase();
  const double b1 = budgetAttendu(200 + 30 + 20);
  // The row leaves 10 px on page 1, less than the 25 px totals, which move to page 2; the 2000 px
  // closing part cannot join them and takes page 3.
  c.lignes.push_back({groupe(b1 - 10, "a")});
  c.queueHTML = "<tr class=\"pv-tot\" data-h=\"25\"><td>TOTAUX</td></tr>";
  c.apresTableauHTML = "<div data-h=\"2000\">CLOTURE</div>";
  const auto r = qv::paginerTableauImprimable(c);
  const auto pages = pagesDe(r.html);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(compter(pages[0], "<tr data-h"), 1);
  EXPECT_EQ(pages[0].find("TOTAUX"), std::string::npos);
  // Totals alone, inside a table with its column header.
  EXPECT_NE(pages[1].find("<thead"), std::string::npos);
  EXPECT_NE(pages[1].find("TOTAUX"), std::string::npos);
  EXPECT_EQ(compter(pages[1], "<tr data-h"), 0);
  // Closing content alone, without a table; every footer counts that page.
  EXPECT_EQ(pages[2].find("<table"), std::string::npos);
  EXPECT_NE(pages[2].find("CLOTURE"), std::string::npos);
  for (int k = 1; k <= 3; ++k) EXPECT_NE(pages[k - 1].find("Page " + std::to_string(k) + " / 3"), std::string::npos);
}

TEST_F(Pagination, ClotureQuiTientSuitLesTotaux) {
  qv::CfgTableauImprimable c = cfgBase();
  // Row, totals and closing part all fit on page 1, in that order, above the footer.
  c.lignes.push_back({groupe(100, "a")});
  c.queueHTML = "<tr data-h=\"25\"><td>TOTAUX</td></tr>";
  c.apresTableauHTML = "<div data-h=\"100\">CLOTURE</div>";
  const auto r = qv::paginerTableauImprimable(c);
  EXPECT_EQ(r.nbPagesTotal, 1);
  EXPECT_LT(r.html.find("TOTAUX"), r.html.find("CLOTURE"));
  EXPECT_LT(r.html.find("CLOTURE"), r.html.find("pv-pied"));
}

TEST_F(Pagination, BlocsIndivisibles) {
  qv::CfgBlocsImprimable c;
  c.construireEnTete = [](int, int) { return std::string("<div data-h=\"100\"></div>"); };
  c.construirePied = [](int k, int n) { return qv::_piedPagine("L1", "L2", k, n); };
  // Each block also pays its bottom margin.
  const double b = qv::mmVersPx(271 - qv::_pxVersMm(100) - 8) - 2 * qv::MARGE_BLOC_SIMPLE_PX;
  c.blocs = {"<div class=\"pv-sdbloc\" data-h=\"" + std::to_string(b / 2) + "\">A</div>",
             "<div class=\"pv-sdbloc\" data-h=\"" + std::to_string(b / 2) + "\">B</div>",
             "<div class=\"pv-sdbloc\" data-h=\"5000\">C</div>", "<div class=\"pv-sdbloc\" data-h=\"1\">D</div>"};
  const auto r = qv::paginerBlocsImprimable(c);
  ASSERT_EQ(r.nbPages, 3);
  const auto pages = pagesDe(r.html);
  EXPECT_NE(pages[0].find(">B<"), std::string::npos);
  EXPECT_NE(pages[1].find(">C<"), std::string::npos);
  EXPECT_EQ(pages[1].find(">D<"), std::string::npos);
  EXPECT_NE(pages[2].find("Page 3 / 3"), std::string::npos);
}

// A breakdown taller than a page is cut between its rows: every piece fits
// its page, repeats the table's head, and after the first carries "(suite)";
// its closing rows come once, at the end. A smaller block before it keeps
// its own page.
TEST_F(Pagination, BlocPlusHautQuUnePageCoupeEntreSesLignes) {
  qv::CfgBlocsImprimable c;
  c.construireEnTete = [](int, int) { return std::string("<div data-h=\"100\"></div>"); };
  c.construirePied = [](int k, int n) { return qv::_piedPagine("L1", "L2", k, n); };
  const double budget = qv::mmVersPx(271 - qv::_pxVersMm(100) - 8);
  qv::BlocDecoupable d;
  d.ouverture = "<div class=\"pv-sdbloc\">";
  d.fermeture = "</div>";
  d.titreHTML = "<div class=\"pv-sdtitre\" data-h=\"20\">N° 7 <span>(m²)</span></div>";
  d.classeTable = "pv-sd3";
  d.theadHTML = "<thead data-h=\"30\"><tr><th>Désignation</th></tr></thead>";
  // 60 rows of 40 px make 2400 px, more than one page.
  for (int i = 0; i < 60; ++i) d.lignes.push_back(groupe(40, "c" + std::to_string(i)));
  d.queueHTML = "<tr data-h=\"50\"><td>TOTAL GÉNÉRAL</td></tr>";
  // entier is the block's markup uncut, as it would print whole; decoupables runs parallel to
  // blocs, with nullopt for A, which cannot be cut.
  std::string entier = d.ouverture + d.titreHTML + "<table>" + d.theadHTML;
  for (const auto& l : d.lignes) entier += l;
  entier += d.queueHTML + "</table>" + d.fermeture;
  c.blocs = {"<div class=\"pv-sdbloc\" data-h=\"100\">A</div>", entier};
  c.decoupables = {std::nullopt, d};
  const auto r = qv::paginerBlocsImprimable(c);
  const auto pages = pagesDe(r.html);
  ASSERT_EQ(static_cast<int>(pages.size()), r.nbPages);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_NE(pages[0].find(">A<"), std::string::npos);
  // Page 1 holds A alone; the cut block starts on page 2 with no "(suite)" mark.
  EXPECT_EQ(pages[0].find("N° 7"), std::string::npos);
  EXPECT_EQ(pages[1].find("(suite)"), std::string::npos);
  int lignes = 0;
  for (std::size_t k = 1; k < pages.size(); ++k) {
    // Each piece: its title, the head, some rows, within the page's budget.
    EXPECT_NE(pages[k].find("N° 7"), std::string::npos) << k;
    EXPECT_EQ(compter(pages[k], "<thead"), 1) << k;
    // Rows on every piece; the closing rows may stand alone on the last.
    if (k + 1 < pages.size()) {
      EXPECT_GT(compter(pages[k], "<tr data-h=\"40"), 0) << k;
    }
    // _piedPagine adds no height mark, so a page's marks minus the 100 px header are its content,
    // plus one block margin within budget.
    EXPECT_LE(hauteurDe(pages[k]) - 100 + qv::MARGE_BLOC_SIMPLE_PX, budget) << k;
    if (k > 1) {
      EXPECT_NE(pages[k].find("(suite)"), std::string::npos) << k;
    }
    lignes += compter(pages[k], "<tr data-h=\"40");
  }
  EXPECT_EQ(lignes, 60);
  EXPECT_EQ(compter(r.html, "TOTAL GÉNÉRAL"), 1);
  EXPECT_NE(pages.back().find("TOTAL GÉNÉRAL"), std::string::npos);
}

// A page of a long table is filled to its budget: it pays the repeated title
// and header only where it continues the table, not on every page.
TEST_F(Pagination, DocumentMultiTableauPagesPleines) {
  // No header or footer builders are set here; the budget below counts them as 0.
  qv::CfgDocumentMultiTable c;
  qv::SectionImprimable t;
  t.estTableau = true;
  t.titreHTML = "<div class=\"pv-sdtitre\" data-h=\"30\">Lot</div>";
  t.classeTable = "pv-sd3";
  t.theadHTML = "<thead data-h=\"20\"></thead>";
  for (int i = 0; i < 100; ++i) t.groupes.push_back({groupe(30, "r")});
  c.sections = {t};
  const auto pages = pagesDe(qv::paginerDocumentMultiTable(c).html);
  const double budget = qv::mmVersPx(271 - qv::MARGE_SECURITE_MULTI_MM) - qv::MARGE_TABLE_PX;
  // Rows per full page: the budget less the title (30) and head (20), divided by the 30 px rows,
  // rounded down.
  const int parPage = static_cast<int>(std::floor((budget - 30 - 20) / 30));
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(compter(pages[0], "<tr data-h"), parPage);
  EXPECT_EQ(compter(pages[1], "<tr data-h"), parPage);
  // What a full page leaves blank above its footer is less than the safety
  // margin and one row.
  EXPECT_LT(qv::mmVersPx(271) - (50 + parPage * 30), qv::mmVersPx(qv::MARGE_SECURITE_MULTI_MM) + 30 + qv::MARGE_TABLE_PX);
}

TEST_F(Pagination, DocumentMultiTableauRepeteTitreEtEnTete) {
  qv::CfgDocumentMultiTable c;
  // A 100 px header and a 20 px footer on every page; an intro block comes before the table.
  c.construireEnTete = [](int, int) { return std::string("<div data-h=\"100\"></div>"); };
  c.construirePied = [](int k, int n) { return "<div class=\"pv-pied\" data-h=\"20\">Page " + std::to_string(k) + " / " + std::to_string(n) + "</div>"; };
  qv::SectionImprimable intro;
  intro.html = "<div class=\"pv-sdbloc\" data-h=\"50\">INTRO</div>";
  qv::SectionImprimable t;
  t.estTableau = true;
  t.titreHTML = "<div class=\"pv-sdtitre\" data-h=\"30\"><span>Analyse des prix</span><span>12 articles</span></div>";
  t.classeTable = "pv-table";
  t.theadHTML = "<thead data-h=\"20\"><tr><th>A</th></tr></thead>";
  for (int i = 0; i < 30; ++i) t.groupes.push_back({groupe(60, "r" + std::to_string(i))});
  t.queueHTML = "<tr data-h=\"20\"><td>TOTAL</td></tr>";
  t.piedHTML = "<div data-h=\"30\">NOTE</div>";
  c.sections = {intro, t};
  const auto r = qv::paginerDocumentMultiTable(c);
  const auto pages = pagesDe(r.html);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NE(pages[0].find("INTRO"), std::string::npos);
  EXPECT_EQ(pages[0].find("(suite)"), std::string::npos);
  // The continuation mark follows the main label, before the summary.
  EXPECT_NE(pages[1].find("<span>Analyse des prix <span style=\"font-weight:normal;font-style:italic\">(suite)</span></span><span>12 articles</span>"),
            std::string::npos);
  EXPECT_NE(pages[1].find("<thead"), std::string::npos);
  // All 30 rows print exactly once across the pages, and the note comes at the end.
  EXPECT_EQ(compter(r.html, "<tr data-h=\"60"), 30);
  EXPECT_NE(pages.back().find("NOTE"), std::string::npos);
}

TEST_F(Pagination, SuiteAvecNoteSeuleSansTableauVide) {
  qv::CfgDocumentMultiTable c;
  // With no header or footer, the budget is the page less the safety margin and the table margin.
  const double b = qv::mmVersPx(271 - qv::MARGE_SECURITE_MULTI_MM) - qv::MARGE_TABLE_PX;  // header 0, footer 0
  qv::SectionImprimable t;
  t.estTableau = true;
  t.titreHTML = "<div data-h=\"30\">Titre</div>";
  t.classeTable = "pv-table";
  t.theadHTML = "<thead data-h=\"20\"></thead>";
  // Title and head (50), the row and the table's margin fill the page; the note does not fit under them.
  t.groupes.push_back({groupe(b - 50 - 10 - 5, "r")});
  t.piedHTML = "<div data-h=\"40\">NOTE</div>";
  c.sections = {t};
  const auto pages = pagesDe(qv::paginerDocumentMultiTable(c).html);
  ASSERT_EQ(pages.size(), 2u);
  // Page 2 carries the continued title and the note, with no table since every row stayed on page
  // 1.
  EXPECT_NE(pages[1].find("(suite)"), std::string::npos);
  EXPECT_NE(pages[1].find("NOTE"), std::string::npos);
  EXPECT_EQ(pages[1].find("<table"), std::string::npos);
}

// The page lays out what it measures once per call: each document hands
// over all of its fragments and tables at once.
TEST_F(Pagination, UnSeulAppelDeMesureParDocument) {
  // A table document with rows, totals and closing content must need just one tout call and no
  // separate one.
  qv::CfgTableauImprimable tab = cfgBase();
  for (int i = 0; i < 5; ++i) tab.lignes.push_back({groupe(40, "l" + std::to_string(i))});
  tab.queueHTML = "<tr data-h=\"25\"><td>TOTAUX</td></tr>";
  tab.apresTableauHTML = "<div data-h=\"100\">CLOTURE</div>";
  qv::paginerTableauImprimable(tab);
  EXPECT_EQ(m.appelsTout, 1);
  EXPECT_EQ(m.appelsSepares, 0);

  qv::CfgDocumentMultiTable multi;
  multi.construireEnTete = [](int, int) { return std::string("<div data-h=\"100\"></div>"); };
  multi.construirePied = [](int, int) { return std::string("<div class=\"pv-pied\" data-h=\"20\"></div>"); };
  // Three block and table pairs; the second table has no title and the third no note, so optional
  // parts are left out of the one measuring request.
  for (int s = 0; s < 3; ++s) {
    qv::SectionImprimable bloc;
    bloc.html = "<div data-h=\"50\">BLOC</div>";
    qv::SectionImprimable t;
    t.estTableau = true;
    if (s != 1) t.titreHTML = "<div data-h=\"30\">Titre</div>";
    t.classeTable = "pv-table";
    t.theadHTML = "<thead data-h=\"20\"></thead>";
    for (int i = 0; i < 4; ++i) t.groupes.push_back({groupe(60, "r")});
    if (s != 2) t.piedHTML = "<div data-h=\"30\">NOTE</div>";
    multi.sections.push_back(bloc);
    multi.sections.push_back(t);
  }
  // Only appelsTout is reset; appelsSepares must still be 0 after both documents.
  m.appelsTout = 0;
  const auto r = qv::paginerDocumentMultiTable(multi);
  EXPECT_EQ(m.appelsTout, 1);
  EXPECT_EQ(m.appelsSepares, 0);
  // Every block, note and row is printed once: 3 blocks, 2 notes, 3 × 4 rows.
  EXPECT_EQ(compter(r.html, "BLOC"), 3);
  EXPECT_EQ(compter(r.html, "NOTE"), 2);
  EXPECT_EQ(compter(r.html, "<tr data-h"), 12);
}

TEST(PiedPagine, SelonLesReglages) {
  // Default-constructed settings print both contact lines, escaped and joined by <br>, no mention,
  // then the grey page counter.
  qv::PiedReglages r;
  EXPECT_EQ(qv::_piedPagine("A & B", "L2", 2, 5, r),
            "<div class=\"pv-pied\">A &amp; B<br>L2<br><span style=\"color:#999\">Page 2 / 5</span></div>");
  // Without contact lines the mention takes their place.
  r.avecCoordonnees = false;
  r.mention = "Document confidentiel";
  EXPECT_EQ(qv::_piedPagine("A", "B", 1, 1, r),
            "<div class=\"pv-pied\">Document confidentiel<br><span style=\"color:#999\">Page 1 / 1</span></div>");
}

}  // namespace

TEST(TexteEnTete, CoupeAuxBornesAvecPointsDeSuspension) {
  // A bound of 10 characters and 2 lines; whatever goes past either is cut and ends with "…".
  const qv::BornesTexte b{10, 2};
  struct Cas {
    std::string texte, attendu;
  } cas[] = {
      {"court", "court"},
      {"0123456789", "0123456789"},               // exactly at the bound: whole
      {"0123456789A", "0123456789…"},
      {"l1\nl2", "l1\nl2"},
      {"l1\nl2\nl3", "l1\nl2…"},                  // a third line is cut
      {"abcd      efgh", "abcd…"},                // no trailing blank before "…"
      {"éééééééééé", "éééééééééé"},               // counted in characters, not bytes
      {"123456789😀", "123456789…"},              // never half an emoji
  };
  // The emoji case is cut although it has ten code points, so a character like it weighs more than
  // one toward the bound, and the cut lands before it.
  for (const Cas& c : cas) EXPECT_EQ(qv::texteEnTete(c.texte, b), c.attendu) << c.texte;
}
