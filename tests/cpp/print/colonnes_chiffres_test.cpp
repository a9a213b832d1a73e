// The figure columns of the client quote, printed and in Word: an ordinary
// quote keeps its usual widths; a quote whose figures are wider gets the
// columns that hold them on one line in both formats, the designation
// giving up the difference.
#include <gtest/gtest.h>

#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "office/docx.h"
#include "print/devis_client.h"
#include "print/devis_docx.h"
#include "print/docx_commun.h"
#include "print/largeur_texte.h"
#include "print/lignes_devis.h"

namespace {

using qv::json::Value;

Value lot(const std::string& id, const std::string& bloc, const std::string& q, const std::string& pu) {
  return *qv::json::parse(R"({"id":")" + id + R"(","numero":1,"titre":"Lot )" + id + R"(","tvaRate":"20","tvaMotif":"","blocId":")" + bloc +
                          R"(","lignes":[{"id":"l)" + id + R"(","designation":"Ouvrage","unite":"u","quantite":")" + q + R"(","pu":")" + pu +
                          R"(","sousDetail":null}]})");
}

qv::State devis(const std::string& q, const std::string& pu) {
  qv::State s = qv::etatInitial(qv::PaysDevis{});
  s.tvaRate = 20;
  s.multiBlocs = true;
  s.blocs = *qv::json::parse(R"([{"id":"A","nom":"Bâtiment A"},{"id":"B","nom":"Bâtiment B"}])");
  s.sections = Value::array();
  s.sections.push(lot("a", "A", q, pu));
  s.sections.push(lot("b", "B", "1", "10"));
  s.echeances = Value::array();
  return s;
}

template <typename T>
std::vector<T> nombres(const std::string& texte, const std::regex& motif) {
  std::vector<T> r;
  for (std::sregex_iterator i(texte.begin(), texte.end(), motif), fin; i != fin; ++i) r.push_back(static_cast<T>(std::stod((*i)[1])));
  return r;
}

// The widths of the printed quote's figure columns: quantity, unit price,
// amount, then the recap's amount.
std::vector<double> largeursImprimees(const qv::State& s) {
  const qv::CfgTableauImprimable c = qv::cfgDevisClient(s, qv::PaysDevis{}, {"L1", "L2"}, false);
  const std::regex px("width:([0-9.]+)px");
  std::vector<double> r = nombres<double>(c.theadHTML, px);
  for (double w : nombres<double>(c.apresTableauHTML, px)) r.push_back(w);
  return r;
}

// The grid of the Word quote's detail table.
std::vector<int> grilleWord(const qv::State& s) {
  for (const std::string& b : qv::corpsDocxDevis(s, qv::PaysDevis{}, {"L1", "L2"}).blocs) {
    if (b.find("P.U. HT") != std::string::npos) return nombres<int>(b, std::regex("<w:gridCol w:w=\"([0-9]+)\""));
  }
  return {};
}

// What a figure needs in a column: its width at that size, and the cell's
// side margins.
double besoin(const std::string& texte, double taille, bool gras, double marges) {
  return qv::largeurTexteEm(texte, gras) * taille + marges;
}

TEST(ColonnesChiffresDevis, UsuellesPuisElargiesAuxChiffres) {
  // An ordinary quote: the usual widths, in print and in Word.
  const qv::State courant = devis("2", "10");
  EXPECT_EQ(largeursImprimees(courant), (std::vector<double>{62, 100, 110, 140}));
  const int W = qv::reglagesDocx(courant.miseEnPage).DOCX_LARGEUR_UTILE;
  EXPECT_EQ(grilleWord(courant), qv::_docxAdapterColonnes({500, 4030, 870, 1160, 1400, 1678}, W));

  // A line of more than 10^12: its quantity, its amount and the total with
  // tax (bold, larger in print) each hold on one line of their column.
  const qv::State grand = devis("12345678.5", "98765.43");
  const qv::Totaux t = qv::computeTotals(grand, qv::PaysDevis{});
  const std::string ttc = qv::montantDevis(t.totalTTC);
  ASSERT_EQ(ttc, "1\u202F463\u202F191\u202F494\u202F845,10 €");
  const std::vector<double> p = largeursImprimees(grand);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_GT(p[0], 62);
  EXPECT_GE(p[0], besoin("12345678.5", 10, false, qv::MARGES_TABLE_PX));
  EXPECT_EQ(p[1], 100);
  EXPECT_GT(p[2], 110);
  EXPECT_GE(p[2], besoin(ttc, 11.5, true, qv::MARGES_TABLE_PX));
  EXPECT_EQ(p[3], 140);  // 1 219 326 245 694,26 € holds in the recap's usual width

  const std::vector<int> g = grilleWord(grand);
  const std::vector<int> g0 = grilleWord(courant);
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(std::accumulate(g.begin(), g.end(), 0), W);
  EXPECT_GE(g[2], besoin("12345678.5", 180, false, 160));
  EXPECT_EQ(g[4], g0[4]);
  EXPECT_GT(g[5], g0[5]);
  EXPECT_GE(g[5], besoin(ttc, 180, true, 160));
  EXPECT_LT(g[1], g0[1]);  // the designation gives up the difference
}

}  // namespace
