// The schedule engine: the worked A–D example, the readings of the settings,
// overlaps, the site's totals, planned against actual progress and the
// updated schedule. Every date is a civil day: the three time zones the
// tests run under (and the change of 29 March 2026) must give the same days.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixture.h"
#include "model/nombres.h"
#include "schedule/planning.h"

namespace {

using essai::jour;
using essai::ligne;
using essai::lot;
using qv::json::Value;
using namespace qv::planning;

const TachePlanning& tache(const PlanningCalcule& P, const std::string& id) {
  for (const LotPlanning& l : P.lots) {
    for (const TachePlanning& t : l.taches) {
      if (t.id == id) return t;
    }
  }
  throw std::runtime_error("no task " + id);
}

// Progress read straight from a test situation: avancement[id] = percent.
double pctEssai(const Value& ligne, const Value& situation) {
  return qv::num(situation["avancement"][qv::champTexte(ligne["id"])]);
}

Value situation(double numero, const std::string& date, std::initializer_list<std::pair<const char*, double>> pct) {
  Value s = Value::object();
  s.set("id", "sit" + std::to_string(static_cast<int>(numero)));
  s.set("numero", numero);
  s.set("date", date);
  Value a = Value::object();
  for (const auto& [id, v] : pct) a.set(id, v);
  s.set("avancement", a);
  return s;
}

TEST(Planning, ExempleAD) {
  const qv::State s = essai::quoteAD();
  const PlanningCalcule P = calculerPlanning(s, s.planning, jour(2000, 1, 1));
  ASSERT_EQ(P.lots.size(), 2u);
  const TachePlanning& A = tache(P, "A");
  EXPECT_DOUBLE_EQ(A.heures, 28);
  EXPECT_DOUBLE_EQ(A.jours, 2);
  EXPECT_EQ(A.debut, jour(2026, 3, 9));
  EXPECT_EQ(A.fin, jour(2026, 3, 10));
  const TachePlanning& B = tache(P, "B");
  EXPECT_EQ(B.jours, 0);
  EXPECT_TRUE(B.sansDetail);
  EXPECT_EQ(B.debut, jour(2026, 3, 11));
  EXPECT_EQ(B.fin, jour(2026, 3, 11));
  const TachePlanning& C = tache(P, "C");
  EXPECT_TRUE(C.forcee);
  EXPECT_DOUBLE_EQ(C.jours, 1.5);
  EXPECT_EQ(C.debutAttente, jour(2026, 3, 11));
  EXPECT_EQ(C.debut, jour(2026, 3, 13));
  EXPECT_EQ(C.fin, jour(2026, 3, 16));
  const TachePlanning& D = tache(P, "D");
  EXPECT_DOUBLE_EQ(D.jours, 0.5);
  EXPECT_EQ(D.debut, jour(2026, 3, 16));
  EXPECT_EQ(D.fin, jour(2026, 3, 16));
  EXPECT_EQ(P.debutChantier, jour(2026, 3, 9));
  EXPECT_EQ(P.finChantier, jour(2026, 3, 16));
  EXPECT_EQ(P.joursTotal, 6);
  EXPECT_EQ(P.semaines, 2);
  EXPECT_DOUBLE_EQ(P.heuresTotal, 31);
  EXPECT_EQ(P.sansDetail, 2);
  // Lot 2 starts at its cursor (Wednesday 11) and ends with C and D.
  EXPECT_EQ(P.lots[0].debut, jour(2026, 3, 9));
  EXPECT_EQ(P.lots[0].fin, jour(2026, 3, 11));
  EXPECT_EQ(P.lots[1].debut, jour(2026, 3, 13));
  EXPECT_EQ(P.lots[1].fin, jour(2026, 3, 16));
  EXPECT_EQ(P.lots[1].lot, "Lot 2 — Peinture");
  EXPECT_EQ(formatJour(D.fin), "16/03/2026");
}

// Across the change to summer time (Sunday 29 March 2026 in Europe; the
// tests also run in other zones): a task spanning it keeps whole days.
TEST(Planning, ChangementHeureEte) {
  qv::State s = essai::quoteAD();
  s.planning.set("dateDebut", "2026-03-26");
  s.sections = Value::array();
  s.sections.push(lot("s1", 1, "Gros œuvre", {ligne("A", "Tâche A", "1", 42), ligne("B", "Tâche B", "1", 14)}));
  const PlanningCalcule P = calculerPlanning(s, s.planning, jour(2000, 1, 1));
  // 42 h / 14 h = 3 days: Thursday 26, Friday 27, Monday 30.
  EXPECT_EQ(formatJour(tache(P, "A").debut), "26/03/2026");
  EXPECT_EQ(formatJour(tache(P, "A").fin), "30/03/2026");
  EXPECT_EQ(formatJour(tache(P, "B").debut), "31/03/2026");
  EXPECT_EQ(P.joursTotal, 4);
  // The same change in autumn (25 October 2026).
  s.planning.set("dateDebut", "2026-10-22");
  const PlanningCalcule Q = calculerPlanning(s, s.planning, jour(2000, 1, 1));
  EXPECT_EQ(formatJour(tache(Q, "A").fin), "26/10/2026");
  EXPECT_EQ(formatJour(tache(Q, "B").fin), "27/10/2026");
}

struct CasDuree {
  const char* heuresJour;
  const char* effectif;
  const char* effectifLigne;
  const char* duree;
  double heuresMo;
  double jours;     // duration used
  bool forcee;
  int joursOccupes; // working days from start to end, both included
};

TEST(Planning, LecturesDesReglages) {
  const CasDuree cas[] = {
      {"7", "2", "", "", 10, 10.0 / 14, false, 1},    // 0.714 day: one day
      {"7", "2", "", "", 30.8, 2.2, false, 3},        // 2.2 days: three days
      {"0", "2", "", "", 28, 2, false, 2},            // 0 hours a day counts 7
      {"", "2", "", "", 28, 2, false, 2},             // empty counts 7
      {"7", "0", "", "", 28, 2, false, 2},            // crew 0 counts 2
      {"7", "deux", "", "", 28, 2, false, 2},         // unreadable crew counts 2
      {"7", "2", "0", "", 28, 2, false, 2},           // line crew 0: default crew
      {"7", "2", "4", "", 28, 1, false, 1},           // line crew 4
      {"7", "2", "", "0", 28, 2, false, 2},           // imposed 0: none
      {"7", "2", "", "-3", 28, 2, false, 2},          // negative: none
      {"7", "2", "", "2,5", 28, 2.5, true, 3},        // imposed 2,5
      {"7", "2", "", "", 0.1, 0.5, false, 1},         // at least half a day
      {"7", "2", "", "", 0, 0, false, 1},             // no hours: no duration
  };
  for (const CasDuree& c : cas) {
    qv::State s = essai::quoteAD();
    s.sections = Value::array();
    s.sections.push(lot("s1", 1, "Lot", {ligne("X", "Tâche", "1", c.heuresMo)}));
    s.planning = essai::planning("2026-03-09");
    s.planning.set("heuresJour", c.heuresJour);
    s.planning.set("effectif", c.effectif);
    s.planning.find("effectifs")->set("X", c.effectifLigne);
    s.planning.find("durees")->set("X", c.duree);
    const TachePlanning t = calculerPlanning(s, s.planning, 0).lots.at(0).taches.at(0);
    SCOPED_TRACE(std::string(c.heuresJour) + "/" + c.effectif + "/" + c.effectifLigne + "/" + c.duree);
    EXPECT_NEAR(t.jours, c.jours, 1e-12);
    EXPECT_EQ(t.forcee, c.forcee);
    EXPECT_EQ(joursOuvresEntre(t.debut, t.fin) + 1, c.joursOccupes);
  }
}

TEST(Planning, RendementEtQuantitesIllisibles) {
  qv::State s = essai::quoteAD();
  s.sections = Value::array();
  // Yield 2 halves the hours; a yield of 0 counts 1; quantity "abc" counts 0.
  s.sections.push(lot("s1", 1, "Lot", {ligne("X", "Tâche", "4", 7, "1", "2"), ligne("Y", "Tâche", "2", 7, "1", "0"),
                                       ligne("Z", "Tâche", "abc", 7)}));
  const PlanningCalcule P = calculerPlanning(s, s.planning, 0);
  EXPECT_DOUBLE_EQ(tache(P, "X").heures, 14);
  EXPECT_DOUBLE_EQ(tache(P, "Y").heures, 14);
  EXPECT_DOUBLE_EQ(tache(P, "Z").heures, 0);
  EXPECT_EQ(tache(P, "Z").jours, 0);
  EXPECT_FALSE(tache(P, "Z").sansDetail);
}

TEST(Planning, Chevauchements) {
  qv::State s = essai::quoteAD();
  s.sections = Value::array();
  // A 5 days (Mon 9 – Fri 13), B 2 days overlapping A by 10: starts with A.
  s.sections.push(lot("s1", 1, "Lot", {ligne("A", "A", "1", 70), ligne("B", "B", "1", 28), ligne("C", "C", "1"),
                                       ligne("D", "D", "1", 14)}));
  s.planning = essai::planning("2026-03-09");
  s.planning.find("chevauchements")->set("A", "3");   // first task: no effect
  s.planning.find("chevauchements")->set("B", "10");  // longer than A
  s.planning.find("chevauchements")->set("D", "1");   // after C without duration
  const PlanningCalcule P = calculerPlanning(s, s.planning, 0);
  EXPECT_EQ(tache(P, "A").debut, jour(2026, 3, 9));
  EXPECT_EQ(tache(P, "B").debut, jour(2026, 3, 9));
  EXPECT_EQ(tache(P, "B").fin, jour(2026, 3, 10));
  // The overlap never moves the rest back: the cursor follows A's end.
  EXPECT_EQ(tache(P, "C").debut, jour(2026, 3, 16));
  // C did not overlap and starts at the cursor: D's overlap cannot go
  // before C's start.
  EXPECT_EQ(tache(P, "D").debut, jour(2026, 3, 16));
  // A task without duration last: the site ends one working day later.
  s.planning = essai::planning("2026-03-09");
  s.sections = Value::array();
  s.sections.push(lot("s1", 1, "Lot", {ligne("A", "A", "1", 14), ligne("B", "B", "1")}));
  const PlanningCalcule Q = calculerPlanning(s, s.planning, 0);
  EXPECT_EQ(Q.finChantier, jour(2026, 3, 10));
  EXPECT_EQ(Q.joursTotal, 2);
}

TEST(Planning, ExclusionsEtDevisVide) {
  qv::State s = essai::quoteAD();
  s.planning.set("tachesExclues", Value(Value::Array{"A", "B"}));
  PlanningCalcule P = calculerPlanning(s, s.planning, 0);
  ASSERT_EQ(P.lots.size(), 1u);
  EXPECT_EQ(P.lots[0].lot, "Lot 2 — Peinture");
  s.planning.set("tachesExclues", Value(Value::Array{"A", "B", "C", "D"}));
  P = calculerPlanning(s, s.planning, 0);
  EXPECT_TRUE(P.lots.empty());
  EXPECT_FALSE(P.debutChantier.has_value());
  EXPECT_EQ(P.joursTotal, 0);
  EXPECT_EQ(P.semaines, 0);
  // A line without designation is not scheduled.
  s.planning.set("tachesExclues", Value::array());
  s.sections = Value::array();
  s.sections.push(lot("s1", 1, "Lot", {ligne("A", "   ", "1", 14)}));
  EXPECT_TRUE(calculerPlanning(s, s.planning, 0).lots.empty());
}

// An empty or unreadable start (31 February) starts from today's local day.
TEST(Planning, DemarrageVideOuInexistant) {
  qv::State s = essai::quoteAD();
  for (const char* debut : {"", "2026-02-31", "31/02/2026"}) {
    s.planning.set("dateDebut", debut);
    const PlanningCalcule P = calculerPlanning(s, s.planning, jour(2026, 3, 7));
    EXPECT_EQ(P.debutChantier, jour(2026, 3, 9)) << debut;
  }
}

// A quantity of 1e9 (or an infinite reading) gives far dates at once.
TEST(Planning, QuantiteAbsurde) {
  qv::State s = essai::quoteAD();
  s.sections = Value::array();
  s.sections.push(lot("s1", 1, "Lot", {ligne("A", "A", "1e9", 14), ligne("B", "B", "1000000000", 14),
                                       ligne("C", "C", "1", 14)}));
  s.planning.find("effectifs")->set("C", "0.0000000000000000000000000000000000000000001");
  const PlanningCalcule P = calculerPlanning(s, s.planning, 0);
  // The lenient reading takes "1e9" with its exponent, like the plain text.
  EXPECT_DOUBLE_EQ(tache(P, "A").jours, 1e9);
  EXPECT_DOUBLE_EQ(tache(P, "B").jours, 1e9);
  EXPECT_EQ(joursOuvresEntre(tache(P, "B").debut, tache(P, "B").fin), 999999999LL);
  EXPECT_GT(tache(P, "C").fin, tache(P, "C").debut);
  EXPECT_GT(P.semaines, 200000000);
}

TEST(Avancement, PrevuContreReel) {
  const qv::State s = essai::quoteAD();
  // Thursday 12 March: A (Mon 9 – Tue 10) is due, B (Wed 11, no duration)
  // too, C (Fri 13 – Mon 16) not started.
  const Value sit = situation(1, "2026-03-12", {{"A", 50}, {"B", 100}, {"C", 30}});
  const AvancementPlanning a = calculerAvancementPlanning(s, sit, s.planning, pctEssai, 0);
  ASSERT_EQ(a.lots.size(), 2u);
  const TacheAvancement& A = a.lots[0].taches[0];
  EXPECT_EQ(A.pctPrevu, 100);
  EXPECT_EQ(A.pctReel, 50);
  EXPECT_EQ(A.ecart, -50);
  EXPECT_EQ(A.statut, "retard");
  EXPECT_EQ(a.lots[0].taches[1].statut, "conforme");
  EXPECT_EQ(a.lots[1].taches[0].statut, "avance");
  // Weights: 2 × 100, 1 × 100 each; actual 100 + 100 + 30 + 0 of 500.
  EXPECT_DOUBLE_EQ(a.avancementReelGlobal, 46);
  EXPECT_DOUBLE_EQ(a.avancementPrevuGlobal, 60);
  EXPECT_DOUBLE_EQ(a.ecartGlobal, -14);
  EXPECT_EQ(a.retardJours, 1);  // 0.14 × 6 = 0.84
  EXPECT_EQ(a.avanceJours, 0);
  ASSERT_EQ(a.enRetard.size(), 1u);
  ASSERT_EQ(a.enAvance.size(), 1u);
  EXPECT_EQ(a.enAvance[0].id, "C");
}

TEST(Avancement, BornesDesTaches) {
  qv::State s = essai::quoteAD();
  s.sections = Value::array();
  s.sections.push(lot("s1", 1, "Lot", {ligne("A", "A", "1", 42), ligne("B", "B", "1", 14)}));
  s.planning.set("dateDebut", "2026-03-09");
  const PlanningCalcule P = calculerPlanning(s, s.planning, 0);
  const TachePlanning& A = tache(P, "A");  // Mon 9 – Wed 11
  EXPECT_EQ(pctPrevuTache(A, jour(2026, 3, 9)), 0);
  EXPECT_NEAR(pctPrevuTache(A, jour(2026, 3, 10)), 100.0 / 3, 1e-12);
  EXPECT_EQ(pctPrevuTache(A, jour(2026, 3, 11)), 100);
  EXPECT_EQ(pctPrevuTache(tache(P, "B"), jour(2026, 3, 12)), 100);  // one-day task on its day
  EXPECT_EQ(pctPrevuTache(tache(P, "B"), jour(2026, 3, 11)), 0);
  // Equal gaps keep the schedule order.
  const Value sit = situation(1, "2026-03-12", {{"A", 90}, {"B", 90}});
  const AvancementPlanning a = calculerAvancementPlanning(s, sit, s.planning, pctEssai, 0);
  ASSERT_EQ(a.enRetard.size(), 2u);
  EXPECT_EQ(a.enRetard[0].id, "A");
  EXPECT_EQ(a.enRetard[1].id, "B");
}

TEST(PlanningActualise, DepuisLaDerniereSituation) {
  qv::State s = essai::quoteAD();
  s.sections = Value::array();
  // A: 5 days; B: 5 days; C: 2 days imposed; D: 5 days.
  s.sections.push(lot("s1", 1, "Lot", {ligne("A", "A", "1", 70), ligne("B", "B", "1", 70), ligne("C", "C", "1"),
                                       ligne("D", "D", "1", 70)}));
  s.planning = essai::planning("2026-03-09");
  s.planning.find("durees")->set("C", "2");
  s.planning.find("attentes")->set("D", "1");
  s.planning.find("effectifs")->set("D", "3");
  const Value base = situation(2, "2026-03-20", {{"A", 40}, {"B", 99.995}, {"D", 99.99}});
  const Value r = creerPlanningActualise(s, s.planning, base, pctEssai, "2026-04-01", 0);
  EXPECT_EQ(qv::json::stringify(r),
            "{\"dateDebut\":\"2026-04-01\",\"dateEtablissement\":\"2026-04-01\",\"heuresJour\":7,\"effectif\":2,"
            "\"effectifs\":{\"D\":\"3\"},\"durees\":{\"C\":\"2\",\"A\":\"3\",\"D\":\"0.5\"},\"attentes\":{\"D\":\"1\"},"
            "\"chevauchements\":{},\"tachesExclues\":[\"B\"],\"dateMaj\":\"2026-04-01\",\"baseSituationNumero\":2}");
  // The engine leaves the excluded task out and restarts on 1 April.
  qv::State t = s;
  const PlanningCalcule P = calculerPlanning(t, r, 0);
  EXPECT_EQ(P.debutChantier, jour(2026, 4, 1));
  EXPECT_EQ(P.lots[0].taches.size(), 3u);
  // Without a situation: the whole initial schedule started today.
  const Value r0 = creerPlanningActualise(s, s.planning, Value(), pctEssai, "2026-04-01", 0);
  EXPECT_EQ(r0["durees"], s.planning["durees"]);
  EXPECT_EQ(r0["tachesExclues"].size(), 0u);
  EXPECT_TRUE(r0["baseSituationNumero"].isNull());
  // The initial record is never changed.
  EXPECT_EQ(s.planning["durees"].size(), 1u);
}

TEST(PlanningActualise, TexteDesNombres) {
  EXPECT_EQ(texteNombre(2.5), "2.5");
  EXPECT_EQ(texteNombre(3), "3");
  EXPECT_EQ(texteNombre(1e22), "10000000000000000000000");
  EXPECT_EQ(texteNombre(5e-7), "0.0000005");
  EXPECT_DOUBLE_EQ(qv::num(texteNombre(5e-7)), 5e-7);
}

}  // namespace
