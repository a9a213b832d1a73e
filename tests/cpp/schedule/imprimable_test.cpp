// The printed schedule: the weekly grid (positions, labels, the bound on
// drawn weeks), the company's identity lines and the document's rows,
// header and closing block.
#include <gtest/gtest.h>

#include <string>

#include "company/pays.h"
#include "fixture.h"
#include "model/nombres.h"
#include "schedule/imprimable.h"
#include "support/texte.h"

namespace {

using essai::jour;
using essai::ligne;
using essai::lot;
using qv::json::Value;
using namespace qv::planning;

using qvtest::compte;

PlanningCalcule site(Jour debut, Jour fin) {
  PlanningCalcule P;
  P.debutChantier = debut;
  P.finChantier = fin;
  return P;
}

TEST(GanttImprimable, GrilleDUnSiteCourt) {
  // Wednesday 4 to Thursday 12 March 2026.
  const GanttImprimable g = ganttImprimable(site(jour(2026, 3, 4), jour(2026, 3, 12)), "1F3864");
  EXPECT_EQ(g.debutGrille, jour(2026, 3, 2));
  EXPECT_EQ(g.finGrille, jour(2026, 3, 16));
  EXPECT_EQ(g.span, 14);
  ASSERT_EQ(g.semaines.size(), 2u);
  EXPECT_NE(g.entete.find(">02/03<"), std::string::npos);
  EXPECT_NE(g.entete.find(">09/03<"), std::string::npos);
  // A one-day task on 4 March covers that whole day: 1 of 14 days from 14.286 %.
  const std::string b = g.barre(etendueBarre(jour(2026, 3, 4), jour(2026, 3, 4)), GenreBarre::Tache);
  EXPECT_NE(b.find("left:14.286%;width:7.143%"), std::string::npos) << b;
  EXPECT_NE(b.find("background:#1F3864;border:1px solid #172949"), std::string::npos);
  EXPECT_NE(g.barre(etendueBarre(jour(2026, 3, 4), jour(2026, 3, 12)), GenreBarre::Lot).find("#A8B1C3;border:1px solid #7B818E"),
            std::string::npos);
  EXPECT_NE(g.barre(etendueAttente(jour(2026, 3, 4), jour(2026, 3, 6)), GenreBarre::Attente).find("#FBF3E6;border:1px dashed #C09050"),
            std::string::npos);
  // A Monday end moves a full week forward, a Sunday end one day.
  EXPECT_EQ(ganttImprimable(site(jour(2026, 3, 9), jour(2026, 3, 16)), "1F3864").finGrille, jour(2026, 3, 23));
  EXPECT_EQ(ganttImprimable(site(jour(2026, 3, 9), jour(2026, 3, 15)), "1F3864").finGrille, jour(2026, 3, 16));
}

TEST(GanttImprimable, EtiquettesParSemaineOuUneSurDeux) {
  const Jour lun = jour(2026, 1, 5);
  // 14 weeks: every week dated but the last one, which would be printed
  // over the one before it at the right edge.
  const GanttImprimable g14 = ganttImprimable(site(lun, lun + 14 * 7 - 3), "1F3864");
  ASSERT_EQ(g14.semaines.size(), 14u);
  EXPECT_EQ(g14.pasEtiquette, 1);
  EXPECT_EQ(compte(g14.entete, "<span"), 13u);
  EXPECT_EQ(compte(g14.entete, "#E8ECF2"), 0u);
  // 15 weeks: weeks 1, 3, 5... dated and darker.
  const GanttImprimable g15 = ganttImprimable(site(lun, lun + 15 * 7 - 3), "1F3864");
  ASSERT_EQ(g15.semaines.size(), 15u);
  EXPECT_EQ(g15.pasEtiquette, 2);
  EXPECT_EQ(compte(g15.entete, "<span"), 8u);
  // The scale draws the dated lines only: none runs through a date.
  EXPECT_EQ(compte(g15.entete, "#E8ECF2"), 0u);
  EXPECT_EQ(compte(g15.entete, "#C9D2E0"), 8u);
  EXPECT_NE(g15.entete.find(">05/01<"), std::string::npos);
  EXPECT_EQ(g15.entete.find(">12/01<"), std::string::npos);
  EXPECT_NE(g15.entete.find(">19/01<"), std::string::npos);
  // Two years: never more than 14 dates, which would be printed over each other.
  const GanttImprimable g104 = ganttImprimable(site(lun, lun + 104 * 7 - 3), "1F3864");
  ASSERT_EQ(g104.semaines.size(), 104u);
  EXPECT_LE(compte(g104.entete, "<span"), 14u);
  EXPECT_GE(compte(g104.entete, "<span"), 12u);
  // Across the end of summer time (25 October 2026): every line a Monday.
  const GanttImprimable ete = ganttImprimable(site(jour(2026, 10, 14), jour(2026, 11, 4)), "1F3864");
  for (Jour l : ete.semaines) EXPECT_EQ(lundiDeLaSemaine(l), l);
  EXPECT_NE(ete.entete.find(">26/10<"), std::string::npos);
  EXPECT_NE(ete.entete.find(">02/11<"), std::string::npos);
}

// Millions of weeks (an absurd quantity) draw at most the bound of lines.
TEST(GanttImprimable, BorneDesSemaines) {
  const Jour lun = jour(2026, 3, 9);
  const GanttImprimable g = ganttImprimable(site(lun, ajouterJoursOuvres(lun, 1e9)), "1F3864");
  EXPECT_LE(static_cast<long long>(g.semaines.size()), TRAITS_SEMAINES_MAX);
  EXPECT_GT(g.semaines.size(), 80u);
  EXPECT_GT(g.pasSemaines, 1000);
  EXPECT_LE(g.barre(etendueBarre(lun, lun + 7), GenreBarre::Tache).size(), 100u * TRAITS_SEMAINES_MAX);
  for (Jour l : g.semaines) EXPECT_EQ(lundiDeLaSemaine(l), l);
  // Two years still draw every week; one more week, every other one.
  const GanttImprimable deux = ganttImprimable(site(lun, lun + 7 * 103), "1F3864");
  EXPECT_EQ(deux.semaines.size(), 104u);
  EXPECT_EQ(deux.pasSemaines, 1);
  const GanttImprimable plus = ganttImprimable(site(lun, lun + 7 * 104), "1F3864");
  EXPECT_EQ(plus.pasSemaines, 2);
  EXPECT_EQ(plus.semaines.size(), 53u);
  EXPECT_EQ(plus.semaines[1], lun + 14);
}

TEST(LignesSociete, OrdreEtLibelles) {
  Value soc = Value::object();
  soc.set("nom", "Bâti Sud");
  soc.set("raisonSociale", "Bâti Sud SARL");
  soc.set("siren", "123 456 789");
  soc.set("tva", "FR12345678901");
  soc.set("adresse", "3 rue des Lilas, 31000 Toulouse");
  soc.set("telephone", "05 61 00 00 00");
  soc.set("email", "contact@batisud.fr");
  soc.set("siteWeb", "");
  const auto fr = lignesSocietePlanning(soc, *qv::packPays("FR"));
  ASSERT_EQ(fr.size(), 5u);
  EXPECT_EQ(fr[0], "Bâti Sud SARL");
  EXPECT_EQ(fr[1], qv::packPays("FR")->id.prefix + " 123 456 789");
  EXPECT_EQ(fr[2], "TVA FR12345678901");
  EXPECT_EQ(fr[4], "Tél. 05 61 00 00 00  ·  contact@batisud.fr");
  const auto ch = lignesSocietePlanning(soc, *qv::packPays("CH"));
  EXPECT_EQ(ch[2], "N° TVA FR12345678901");
  soc.set("raisonSociale", "Bâti Sud");
  soc.set("telephone", "");
  EXPECT_EQ(lignesSocietePlanning(soc, *qv::packPays("FR")).back(), "contact@batisud.fr");
  EXPECT_EQ(lignesSocietePlanning(soc, *qv::packPays("FR")).front(), qv::packPays("FR")->id.prefix + " 123 456 789");
}

class PlanningImprime : public ::testing::Test {
 protected:
  void SetUp() override {
    s = essai::quoteAD();
    s.devisNumero = "07/092026";
    s.dateDevis = "2026-03-02";
    s.clientNom = "M. Durand";
    s.societe.set("nom", "Bâti Sud");
    s.societe.set("ville", "Toulouse");
  }
  std::string tout(const qv::CfgTableauImprimable& c) {
    std::string h = c.theadHTML;
    for (const auto& g : c.lignes) h += g.html;
    return h + c.apresTableauHTML;
  }
  qv::State s;
};

TEST_F(PlanningImprime, LignesEtCloture) {
  const auto c = cfgPlanningImprimable(s, *qv::packPays("FR"), s.planning, "", 0);
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(c->paysage);
  // Lot 1, A, B, lot 2, C (with its wait row in the same unit), D.
  ASSERT_EQ(c->lignes.size(), 6u);
  EXPECT_TRUE(c->lignes[0].bandeau);
  EXPECT_FALSE(c->lignes[1].bandeau);
  EXPECT_NE(c->lignes[4].html.find("Attente avant « Tâche C »"), std::string::npos);
  EXPECT_NE(c->lignes[4].html.find("2,00 j"), std::string::npos);
  EXPECT_EQ(compte(c->lignes[4].html, "<tr>"), 2u);
  // B has no duration: dashes and no bar.
  EXPECT_EQ(compte(c->lignes[2].html, "—"), 3u);
  EXPECT_EQ(compte(c->lignes[2].html, "background:#1F3864"), 0u);
  EXPECT_NE(c->lignes[1].html.find("09/03/2026"), std::string::npos);
  EXPECT_NE(c->lignes[1].html.find("2,00 j"), std::string::npos);
  const std::string h = tout(*c);
  EXPECT_NE(h.find("Calendrier prévisionnel"), std::string::npos);
  EXPECT_NE(h.find("Toulouse, le 02/03/2026"), std::string::npos);
  EXPECT_NE(h.find("communiquée par Bâti Sud."), std::string::npos);
  const std::string e1 = c->construireEnTete(1, 2);
  EXPECT_NE(e1.find("PLANNING DE RÉALISATION<"), std::string::npos);
  EXPECT_NE(e1.find("Devis n° 07/092026 — établi le 02/03/2026 — M. Durand"), std::string::npos);
  EXPECT_NE(e1.find("09/03/2026"), std::string::npos);
  EXPECT_NE(e1.find("6 jours ouvrés"), std::string::npos);
  EXPECT_NE(e1.find("soit 2 semaine(s)"), std::string::npos);
  EXPECT_EQ(e1.find("mis à jour"), std::string::npos);
  EXPECT_EQ(c->construireEnTete(2, 2).find("DÉMARRAGE"), std::string::npos);
  EXPECT_NE(c->construirePied(1, 2).find("Page 1 / 2"), std::string::npos);
}

// A bar covers its task from the first to the last working day, that day
// included, as the window draws it: C runs Friday 13 to Monday 16 March.
TEST_F(PlanningImprime, BarresDuPremierAuDernierJour) {
  const auto c = cfgPlanningImprimable(s, *qv::packPays("FR"), s.planning, "", 0);
  ASSERT_TRUE(c.has_value());
  // Grid 9–23 March (14 days): C from 13 March (28.571 %) over 4 days.
  EXPECT_NE(c->lignes[4].html.find("left:28.571%;width:28.571%"), std::string::npos) << c->lignes[4].html;
  // The one-day task D, Monday 16: one whole day.
  EXPECT_NE(c->lignes[5].html.find("left:50.000%;width:7.143%"), std::string::npos) << c->lignes[5].html;
  // C's wait, 11 and 12 March, ends where C starts.
  EXPECT_NE(c->lignes[4].html.find("left:14.286%;width:14.286%"), std::string::npos);
}

TEST_F(PlanningImprime, SansVilleMisAJourEtVide) {
  s.societe.set("ville", "");
  Value maj = s.planning;
  maj.set("dateMaj", "2026-04-01");
  maj.set("baseSituationNumero", 2);
  maj.set("tachesExclues", Value::array());
  const auto c = cfgPlanningImprimable(s, *qv::packPays("FR"), maj, " — MIS À JOUR", 0);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->apresTableauHTML.find(", le "), std::string::npos);
  EXPECT_NE(c->apresTableauHTML.find(">02/03/2026<"), std::string::npos);
  const std::string e = c->construireEnTete(1, 1);
  EXPECT_NE(e.find("PLANNING DE RÉALISATION — MIS À JOUR"), std::string::npos);
  EXPECT_NE(e.find("Planning mis à jour établi le 01/04/2026, d&#39;après l&#39;avancement constaté dans la situation n° 2 — "
                   "ne représente que le reste à faire à cette date."),
            std::string::npos);
  maj.set("baseSituationNumero", nullptr);
  EXPECT_NE(cfgPlanningImprimable(s, *qv::packPays("FR"), maj, "", 0)
                ->construireEnTete(1, 1)
                .find("(aucune situation enregistrée à cette date : reprise intégrale du planning initial)"),
            std::string::npos);
  maj.set("tachesExclues", Value(Value::Array{"A", "B", "C", "D"}));
  EXPECT_FALSE(cfgPlanningImprimable(s, *qv::packPays("FR"), maj, "", 0).has_value());
  EXPECT_EQ(titreImpressionPlanning(s, true), "PLANNING_MAJ_07-092026");
  s.devisNumero = "";
  EXPECT_EQ(titreImpressionPlanning(s, false), "PLANNING_brouillon");
}

// Heights by kind of fragment: 60 px a row, 500 px the closing block.
class MesureurEssai : public qv::Mesureur {
 public:
  std::vector<double> blocs(const std::vector<std::string>& f, double) override {
    std::vector<double> h;
    for (const auto& x : f) h.push_back(x.find("ÉTABLI PAR") != std::string::npos ? 500 : 100);
    return h;
  }
  qv::MesureTableau lignesTableau(const std::string&, const std::string&, const std::vector<std::string>& g,
                                  double) override {
    qv::MesureTableau m;
    m.hauteurEnTeteColonnes = 40;
    m.hauteurs.assign(g.size(), 60);
    return m;
  }
};

// A closing block that does not fit under the rows goes on a page of its
// own, without an empty table head.
TEST_F(PlanningImprime, ClotureSurSaProprePage) {
  MesureurEssai m;
  qv::definirMesureur(&m);
  const auto c = cfgPlanningImprimable(s, *qv::packPays("FR"), s.planning, "", 0);
  const qv::ResultatTableau r = qv::paginerTableauImprimable(*c);
  qv::definirMesureur(nullptr);
  ASSERT_EQ(r.nbPagesTotal, 2);
  const std::size_t page2 = r.html.find("<div class=\"pv-page\"", 1);
  ASSERT_NE(page2, std::string::npos);
  EXPECT_EQ(compte(r.html.substr(0, page2), "<table class=\"pv-table\""), 1u);
  EXPECT_EQ(compte(r.html.substr(page2), "<table class=\"pv-table\""), 0u);
  EXPECT_NE(r.html.find("ÉTABLI PAR", page2), std::string::npos);
  EXPECT_NE(r.html.find("Page 2 / 2"), std::string::npos);
}

TEST_F(PlanningImprime, BandesDeBatiments) {
  s.multiBlocs = true;
  s.blocs = Value::array();
  for (const char* id : {"b1", "b2"}) {
    Value b = Value::object();
    b.set("id", id);
    b.set("nom", std::string("Bâtiment ") + (id[1] == '1' ? "A" : "B"));
    s.blocs.push(b);
  }
  s.sections.items()[0].set("blocId", "b1");
  s.sections.items()[1].set("blocId", "b2");
  const auto c = cfgPlanningImprimable(s, *qv::packPays("FR"), s.planning, "", 0);
  ASSERT_EQ(c->lignes.size(), 8u);
  EXPECT_NE(c->lignes[0].html.find("pv-bloc\">Bâtiment A<"), std::string::npos);
  EXPECT_NE(c->lignes[4].html.find("pv-bloc\">Bâtiment B<"), std::string::npos);
}

}  // namespace
