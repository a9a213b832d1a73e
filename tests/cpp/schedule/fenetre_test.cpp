// The schedule window without the page: tabs, the small box, the editor's
// rows and counts, the strict readings of the day fields, the situation
// view's card and sentence, and the updated schedule built from the
// billing's progress of the last saved situation.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "model/nombres.h"
#include "schedule/fenetre.h"
#include "support/texte.h"

namespace {

using essai::jour;
using essai::ligne;
using essai::lot;
using qv::json::Value;
using namespace qv::planning;

using qvtest::compte;

double pctEssai(const Value& ligne, const Value& situation) {
  return qv::num(situation["avancement"][qv::champTexte(ligne["id"])]["valeur"]);
}

Value entree(const std::string& pct) {
  Value e = Value::object();
  e.set("mode", "pct");
  e.set("base", "cumul");
  e.set("valeur", pct);
  return e;
}

Value situation(const std::string& id, double numero, const std::string& date,
                std::initializer_list<std::pair<const char*, const char*>> pct) {
  Value s = Value::object();
  s.set("id", id);
  s.set("numero", numero);
  s.set("date", date);
  s.set("rgPct", "5");
  s.set("solde", false);
  Value a = Value::object();
  for (const auto& [ligneId, v] : pct) a.set(ligneId, entree(v));
  s.set("avancement", a);
  return s;
}

ContexteFenetre contexte() { return {pctEssai, jour(2026, 3, 2), "paysage"}; }

TEST(FenetrePlanning, OngletsEtPetiteBoite) {
  qv::State s = essai::quoteAD();
  s.situations = Value::array();
  s.situations.push(situation("s2", 2, "2026-03-20", {}));
  s.situations.push(situation("s1", 1, "2026-03-12", {}));
  std::string h = htmlFenetrePlanning(s, "initial", contexte());
  const std::size_t i = h.find("📋 Planning initial"), a = h.find("Situation n°1 — avancement"),
                    b = h.find("Situation n°2 — avancement"), m = h.find("🔄 Créer un planning mis à jour");
  ASSERT_NE(m, std::string::npos);
  EXPECT_LT(i, a);
  EXPECT_LT(a, b);
  EXPECT_LT(b, m);
  EXPECT_NE(h.find("data-pl-onglet=\"sit:s1\""), std::string::npos);
  EXPECT_NE(h.find("id=\"plCloseX\""), std::string::npos);
  EXPECT_EQ(ongletValide(s, "sit:s2"), "sit:s2");
  EXPECT_EQ(ongletValide(s, "sit:disparue"), "initial");
  // The updated tab offers its creation, then edits it.
  h = htmlFenetrePlanning(s, "maj", contexte());
  EXPECT_NE(h.find("id=\"plMajCreer\""), std::string::npos);
  EXPECT_NE(h.find("d&#39;après l&#39;avancement constaté dans la situation n°2"), std::string::npos);
  s.planningActualise = s.planning;
  s.planningActualise.set("dateMaj", "2026-04-01");
  s.planningActualise.set("baseSituationNumero", nullptr);
  h = htmlFenetrePlanning(s, "maj", contexte());
  EXPECT_NE(h.find("🔄 Planning mis à jour</button>"), std::string::npos);
  EXPECT_NE(h.find("établi le 01/04/2026"), std::string::npos);
  EXPECT_NE(h.find("🖨 Imprimer le planning mis à jour"), std::string::npos);
  EXPECT_NE(h.find("id=\"plMajSupprimer\""), std::string::npos);
  // No retained line: the small box, whatever the tab.
  s.sections = Value::array();
  for (const char* onglet : {"initial", "maj", "sit:s1"}) {
    h = htmlFenetrePlanning(s, onglet, contexte());
    EXPECT_NE(h.find("Le devis ne contient aucune ligne : ajoutez des prestations"), std::string::npos);
    EXPECT_NE(h.find("id=\"plClose\""), std::string::npos);
    EXPECT_EQ(h.find("data-pl-onglet"), std::string::npos);
  }
}

TEST(FenetrePlanning, EditeurLignesEtCompteurs) {
  qv::State s = essai::quoteAD();
  const std::string h = htmlEditeurPlanning(s, s.planning, false, contexte());
  EXPECT_NE(h.find("09/03/2026"), std::string::npos);
  EXPECT_NE(h.find("6 jours ouvrés (2 sem.)"), std::string::npos);
  EXPECT_NE(h.find("31,00 h"), std::string::npos);
  EXPECT_NE(h.find("⚠ 2 tâche(s) sans sous-détail"), std::string::npos);
  // B and C have no hours: "à saisir"; A shows its computed 2,00.
  EXPECT_EQ(compte(h, "placeholder=\"à saisir\""), 2u);
  EXPECT_NE(h.find("data-duree=\"A\" value=\"\" placeholder=\"2,00\""), std::string::npos);
  EXPECT_NE(h.find("data-duree=\"C\" value=\"1,5\""), std::string::npos);
  EXPECT_NE(h.find("data-eff=\"A\" value=\"2\""), std::string::npos);
  EXPECT_NE(h.find("1 durée imposée · 1 délai d&#39;attente · 1 chevauchement — "), std::string::npos);
  EXPECT_NE(h.find("id=\"plReset\""), std::string::npos);
  EXPECT_NE(h.find("Tâche C : 13/03/2026 → 16/03/2026 (durée imposée)"), std::string::npos);
  EXPECT_NE(h.find("Attente de 2,00 jour(s) avant « Tâche C »"), std::string::npos);
  // Plurals, and no count line without any adjustment.
  s.planning.find("durees")->set("D", "1");
  EXPECT_NE(htmlEditeurPlanning(s, s.planning, false, contexte()).find("2 durées imposées"), std::string::npos);
  reinitialiserAjustements(s.planning);
  const std::string sans = htmlEditeurPlanning(s, s.planning, false, contexte());
  EXPECT_EQ(sans.find("plReset"), std::string::npos);
}

TEST(FenetrePlanning, LecturesStrictesDesJours) {
  struct Cas {
    const char* texte;
    bool accepte;
    const char* stocke;  // nullptr: no entry
  };
  const Cas cas[] = {
      {"2,5", true, "2,5"}, {" 3 ", true, "3"},   {"0", true, nullptr},    {"", true, nullptr},
      {"  ", true, nullptr}, {"3650", true, "3650"}, {"3651", false, "4"}, {"-1", false, "4"},
      {"deux", false, "4"},  {"1e3", false, "4"},   {"2 j", false, "4"},
  };
  for (ChampJours champ : {ChampJours::Duree, ChampJours::Attente, ChampJours::Chevauchement}) {
    for (const Cas& c : cas) {
      Value r = essai::planning("2026-03-09");
      ASSERT_TRUE(appliquerChampJours(r, champ, "A", "4").accepte);
      const ResultatChamp res = appliquerChampJours(r, champ, "A", c.texte);
      EXPECT_EQ(res.accepte, c.accepte) << c.texte;
      if (c.stocke) EXPECT_EQ(texteChampJours(r, champ, "A"), c.stocke) << c.texte;
      else EXPECT_EQ(texteChampJours(r, champ, "A"), "") << c.texte;
      if (!c.accepte) {
        const char* libelle = champ == ChampJours::Duree     ? "Durée de la tâche"
                              : champ == ChampJours::Attente ? "Délai d'attente"
                                                             : "Chevauchement";
        EXPECT_EQ(res.message, std::string(libelle) + " : saisissez un nombre de jours (ex. 3 ou 2,5).");
      }
    }
  }
  // A record without overlaps receives the map; settings and crews stay as typed.
  Value r = Value::object();
  assurerChevauchements(r);
  EXPECT_TRUE(r["chevauchements"].isObject());
  EXPECT_TRUE(appliquerReglage(r, "plEffectif", "deux"));
  EXPECT_EQ(r["effectif"], Value("deux"));
  EXPECT_FALSE(appliquerReglage(r, "plAutre", "x"));
  appliquerEffectif(r, "A", "");
  EXPECT_EQ(r["effectifs"]["A"], Value(""));
}

// The card and the sentence read the gap alike: within the threshold of
// significance both say the site follows the schedule (−1.5 pt on a 100-day
// site is no "2 j de retard"); beyond it a gap of less than one working day
// (−3 pt on a 6-day site) is "< 1 j", never "conforme" against "0 jour".
TEST(FenetrePlanning, CarteEtPhraseDisentLaMemeChose) {
  const struct {
    const char* duree;
    int ouvres;  // working days from the start to the situation's date
    const char* saisie;
    const char* carte;
    const char* phrase;
  } cas[] = {
      {"100", 51, "48,5", "conforme", "Le chantier suit le planning initial, sans écart significatif à cette date."},
      {"100", 51, "51,5", "conforme", "Le chantier suit le planning initial, sans écart significatif à cette date."},
      {"6", 4, "47", "< 1 j de retard",
       "Le chantier accuse un retard estimé à moins d'un jour ouvré par rapport au planning initial."},
      {"6", 4, "53", "< 1 j d'avance",
       "Le chantier est en avance estimée de moins d'un jour ouvré par rapport au planning initial."},
      {"6", 4, "30", "1 j de retard", "Le chantier accuse un retard estimé à 1 jour ouvré par rapport au planning initial."},
      {"100", 51, "30", "20 j de retard",
       "Le chantier accuse un retard estimé à 20 jours ouvrés par rapport au planning initial."},
  };
  for (const auto& c : cas) {
    qv::State s = essai::quoteAD();
    s.sections = Value::array();
    s.sections.push(lot("s1", 1, "Lot", {ligne("A", "Gros œuvre", "1", 1400)}));
    s.planning = essai::planning("2026-03-09");
    Value durees = Value::object();
    durees.set("A", c.duree);
    s.planning.set("durees", durees);
    const std::string date = isoJour(ajouterJoursOuvres(jour(2026, 3, 9), c.ouvres));
    const std::string h = htmlPlanningSituation(s, situation("x", 1, date, {{"A", c.saisie}}), contexte());
    EXPECT_NE(h.find(">" + qv::esc(c.carte) + "<"), std::string::npos) << c.duree << " " << c.saisie << "\n" << h;
    EXPECT_NE(h.find(qv::esc(c.phrase)), std::string::npos) << c.duree << " " << c.saisie;
  }
}

// A default crew or a number of hours a day that is no number above 0
// ("-3", "0", "abc") makes no schedule: the default applies and the field
// is marked as the editor marks a refused number, its title saying what
// counts; a blank field is no refusal.
TEST(FenetrePlanning, ReglageRefuseMarqueEtRemplace) {
  const struct {
    const char* effectif;
    bool refuse;
    double compte;
  } cas[] = {{"-3", true, 2}, {"0", true, 2}, {"abc", true, 2}, {"", false, 2}, {"3", false, 3}, {"2,5", false, 2.5}};
  for (const auto& c : cas) {
    qv::State s = essai::quoteAD();
    s.planning = essai::planning("2026-03-09");
    s.planning.set("effectif", c.effectif);
    s.planning.set("heuresJour", c.refuse ? "-7" : "7");
    EXPECT_EQ(reglageRefuse(s.planning["effectif"]), c.refuse) << c.effectif;
    const PlanningCalcule P = calculerPlanning(s, s.planning, jour(2026, 3, 2));
    ASSERT_FALSE(P.lots.empty());
    for (const LotPlanning& lot : P.lots) {
      for (const TachePlanning& t : lot.taches) {
        EXPECT_EQ(t.effectif, c.compte) << c.effectif;
        EXPECT_GE(t.joursCalcules, 0) << c.effectif;
      }
    }
    const std::string h = htmlEditeurPlanning(s, s.planning, false, contexte());
    const auto champ = h.find("id=\"plEffectif\"");
    ASSERT_NE(champ, std::string::npos);
    const std::string balise = h.substr(champ, h.find('>', champ) - champ);
    EXPECT_EQ(balise.find("saisie-invalide") != std::string::npos, c.refuse) << balise;
    EXPECT_EQ(balise.find(qv::esc(kInfoEffectifRefuse)) != std::string::npos, c.refuse) << balise;
    const auto heures = h.find("id=\"plHeures\"");
    EXPECT_EQ(h.substr(heures, h.find('>', heures) - heures).find(qv::esc(kInfoHeuresRefusees)) != std::string::npos,
              c.refuse);
  }
}

// A gap of −1.5 points on a 100-day site: within the threshold, the site
// follows the schedule.
TEST(FenetrePlanning, VueSituationSeuils) {
  qv::State s = essai::quoteAD();
  s.sections = Value::array();
  s.sections.push(lot("s1", 1, "Lot", {ligne("A", "Gros œuvre", "1", 1400)}));
  s.planning = essai::planning("2026-03-09");
  const Jour debut = jour(2026, 3, 9);
  const std::string date = isoJour(ajouterJoursOuvres(debut, 51));  // 50 working days elapsed
  const Value sit = situation("x", 1, date, {{"A", "48,5"}});
  const std::string h = htmlPlanningSituation(s, sit, contexte());
  EXPECT_NE(h.find(">conforme<"), std::string::npos);
  EXPECT_NE(h.find(">-1,50 pt<"), std::string::npos);
  EXPECT_NE(h.find("Le chantier suit le planning initial, sans écart significatif à cette date."), std::string::npos);
  EXPECT_NE(h.find("Aucun écart notable tâche par tâche à cette date."), std::string::npos);
  // Further behind: the sentence counts the days.
  const std::string retard = htmlPlanningSituation(s, situation("x", 1, date, {{"A", "30"}}), contexte());
  EXPECT_NE(retard.find("Le chantier accuse un retard estimé à 20 jours ouvrés par rapport au planning initial."),
            std::string::npos);
  EXPECT_NE(retard.find("⚠ Tâches les plus en retard"), std::string::npos);
  EXPECT_NE(retard.find("Gros œuvre — réalisé 30,00 % contre 50,00 % attendu (-20,00 pt)"), std::string::npos);
}

TEST(FenetrePlanning, PlanningActualiseDepuisLaFacturation) {
  qv::State s = essai::quoteAD();
  s.sections = Value::array();
  s.sections.push(lot("s1", 1, "Lot", {ligne("A", "A", "10", 7), ligne("B", "B", "1", 14)}));
  s.planning = essai::planning("2026-03-09");
  // A: 70 h over 2 × 7 h = 5 days; at 40 % (4 of 10) 3 days remain. B finished.
  Value sit = situation("s1", 1, "2026-03-13", {{"B", "100"}});
  Value qte = Value::object();
  qte.set("mode", "qte");
  qte.set("base", "cumul");
  qte.set("valeur", "4");
  sit.find("avancement")->set("A", qte);
  s.situations = Value::array();
  s.situations.push(sit);
  const Value r = creerPlanningActualise(s, jour(2026, 3, 2));
  EXPECT_EQ(r["durees"]["A"], Value("3"));
  EXPECT_EQ(r["tachesExclues"], Value(Value::Array{"B"}));
  EXPECT_EQ(r["baseSituationNumero"], Value(1));
  EXPECT_EQ(r["dateMaj"], Value(isoJour(aujourdhuiUtc())));
  EXPECT_EQ(s.planning["durees"].size(), 0u);
}

}  // namespace
