// Carrying a take-off item into the quote: the lot question and its answers,
// the blank lines removed, the line written, and the refusals.
#include "takeoff/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "model/json.h"
#include "support/devis.h"
#include "model/nombres.h"
#include "takeoff/metre.h"

namespace qv {
namespace {

// Parses JSON text; a failure records a non-fatal error and yields a default Value.
json::Value J(const std::string& t) {
  auto v = json::parse(t);
  EXPECT_TRUE(v.has_value()) << t;
  return v ? *v : json::Value();
}

using DialoguesScript = qvtest::FauxDialogues;

// Three lots; lot 2 holds one blank line only.
State devis() {
  State s = etatInitial(PaysDevis{});
  s.sections = J(R"([
    {"id":"s1","numero":1,"titre":"Gros œuvre","lignes":[{"id":"l1","designation":"Fouilles","unite":"m³","quantite":"3","pu":"40","sousDetail":null}]},
    {"id":"s2","numero":2,"titre":"Plâtrerie","lignes":[{"id":"l2","designation":"","unite":"m²","quantite":"","pu":"","sousDetail":null}]},
    {"id":"s3","numero":3,"titre":"Peinture","lignes":[]}])");
  return s;
}

// The same walls as in the take-off tests: 66,40 m².
json::Value murs() {
  return J(R"({"id":"id77","nom":"Murs séjour","type":"murs",
    "lignes":[{"id":"id78","designation":"séjour","L":"4","l":"3","h":"2,5","nb":"2","deduction":"3,6"}]})");
}

TEST(ReportMetre, MursDansLeLot2) {
  State s = devis();
  DialoguesScript d;
  // The answer is read by its leading number, so "2 — Lot" chooses lot 2.
  d.reponses.push_back("2 — Lot");
  const ResultatReportMetre r = reporterMetreVersDevis(s, murs(), d);
  ASSERT_TRUE(r.reporte);
  EXPECT_TRUE(d.alertes.empty());
  ASSERT_EQ(d.questions.size(), 1u);
  // The question lists each lot as its position, then its number and title, with 1 proposed by
  // default.
  EXPECT_EQ(d.questions[0],
            "Reporter « Murs séjour » (66,40 m²) dans quel lot ?\n\n1 — Lot 1 — Gros œuvre\n2 — Lot 2 — Plâtrerie\n"
            "3 — Lot 3 — Peinture\n\nSaisissez le numéro du lot : [1]");
  const json::Value& lignes = s.sections[1]["lignes"];
  ASSERT_EQ(lignes.size(), 1u);  // the blank line is gone
  json::Value l = lignes[0];
  EXPECT_TRUE(l.erase("id"));
  // The quantity is stored with a dot and the price is left empty; metreId links the line to the
  // item's id.
  EXPECT_EQ(json::stringify(l),
            R"({"designation":"Murs séjour","unite":"m²","quantite":"66.4","pu":"","sousDetail":null,"metreId":"id77"})");
  EXPECT_EQ(r.lotId, "s2");
  EXPECT_EQ(r.statut, "« Murs séjour » reporté dans Lot 2 — Plâtrerie — 66,40 m²");
  // The other lots are untouched.
  EXPECT_EQ(s.sections[0]["lignes"].size(), 1u);
  EXPECT_EQ(s.sections[2]["lignes"].size(), 0u);
}

TEST(ReportMetre, ReponsesRefuseesOuAbandonnees) {
  struct Cas {
    const char* nom;
    std::optional<std::string> reponse;
    bool alerte;  // "Numéro de lot invalide."
  };
  // Numbers out of range and unreadable text get one alert. Empty text, blanks and a cancel
  // (nullopt) abandon silently. In every case the sections are left unchanged.
  const Cas cas[] = {
      {"0", "0", true},           {"9 sur 3 lots", "9", true}, {"deux", "deux", true},
      {"vide", "", false},        {"blancs", "   ", false},    {"annuler", std::nullopt, false},
      {"negatif", "-1", true},    {"enorme", "99999999999999999999999", true},
  };
  for (const Cas& c : cas) {
    State s = devis();
    const std::string avant = json::stringify(s.sections);
    DialoguesScript d;
    d.reponses.push_back(c.reponse);
    EXPECT_FALSE(reporterMetreVersDevis(s, murs(), d).reporte) << c.nom;
    EXPECT_EQ(json::stringify(s.sections), avant) << c.nom;
    if (c.alerte) {
      ASSERT_EQ(d.alertes.size(), 1u) << c.nom;
      EXPECT_EQ(d.alertes[0], MSG_METRE_LOT_INVALIDE) << c.nom;
    } else {
      EXPECT_TRUE(d.alertes.empty()) << c.nom;
    }
  }
}

TEST(ReportMetre, NumeroEnTete) {
  // Leading blanks, a no-break space (UTF-8 C2 A0) and a "+" are skipped, and trailing text after
  // the digits is ignored.
  EXPECT_EQ(numeroLotReponse("  3abc"), 3);
  EXPECT_EQ(numeroLotReponse("+2"), 2);
  EXPECT_EQ(numeroLotReponse("\xC2\xA0" "1"), 1);
  // Text before the digits, or a sign alone, gives no number.
  EXPECT_FALSE(numeroLotReponse("lot 2").has_value());
  EXPECT_FALSE(numeroLotReponse("-").has_value());
  // Overflowing digits yield a very large number rather than nothing, which is then out of range,
  // as the "enorme" case shows.
  EXPECT_GT(*numeroLotReponse("99999999999999999999999"), 1'000'000);
}

TEST(ReportMetre, QuantiteNulleOuAbsurdeRefusee) {
  // These items measure 0: no lines, everything deducted, a value that rounds to 0, exponent text
  // refused, and an unreadable length with a negative width.
  const char* postes[] = {
      R"({"id":"a","nom":"Vide","type":"surface","lignes":[]})",
      R"({"id":"b","nom":"Tout deduit","type":"volume","lignes":[{"L":"1","l":"2","h":"3","deduction":"10"}]})",
      // Rounds to 0 at three decimals.
      R"({"id":"c","nom":"Minuscule","type":"ml","lignes":[{"L":"0,0004"}]})",
      R"({"id":"d","nom":"Absurde","type":"volume","lignes":[{"L":"1e308","l":"1e308","h":"1e308"}]})",
      R"({"id":"e","nom":"Texte","type":"surface","lignes":[{"L":"beaucoup","l":"-3"}]})",
  };
  for (const char* p : postes) {
    State s = devis();
    const std::string avant = json::stringify(s.sections);
    DialoguesScript d;
    d.reponses.push_back("1");
    EXPECT_FALSE(reporterMetreVersDevis(s, J(p), d).reporte) << p;
    ASSERT_EQ(d.alertes.size(), 1u) << p;
    EXPECT_EQ(d.alertes[0], MSG_METRE_QUANTITE_NULLE) << p;
    // The quantity is checked before any lot question is asked.
    EXPECT_TRUE(d.questions.empty()) << p;
    EXPECT_EQ(json::stringify(s.sections), avant) << p;
  }
}

TEST(ReportMetre, GrandeQuantiteFinieResteLisible) {
  State s = devis();
  DialoguesScript d;
  d.reponses.push_back("3");
  // 10^150 typed in full (a dimension is read as the editor reads a quantity: no exponent).
  const std::string grand = "1" + std::string(150, '0');
  const json::Value p =
      J(R"({"id":"f","nom":"Dalle","type":"surface","lignes":[{"L":")" + grand + R"(","l":")" + grand + R"("}]})");
  ASSERT_TRUE(reporterMetreVersDevis(s, p, d).reporte);
  const std::string q = champTexte(s.sections[2]["lignes"][0]["quantite"]);
  EXPECT_TRUE(std::isfinite(num(q)));
  // 10^150 × 10^150 = 10^300 is still finite, and its stored text reads back to exactly 1e300.
  EXPECT_DOUBLE_EQ(num(q), 1e300);
}

TEST(ReportMetre, ChaqueReportCreeUneLigne) {
  State s = devis();
  DialoguesScript d;
  d.reponses = {"1", "1"};
  ASSERT_TRUE(reporterMetreVersDevis(s, murs(), d).reporte);
  ASSERT_TRUE(reporterMetreVersDevis(s, murs(), d).reporte);
  const json::Value& lignes = s.sections[0]["lignes"];
  // Lot 1 had one line and gains one per report, with no merging on metreId, and each new line
  // gets its own id.
  ASSERT_EQ(lignes.size(), 3u);
  EXPECT_NE(champTexte(lignes[1]["id"]), champTexte(lignes[2]["id"]));
}

}  // namespace
}  // namespace qv
