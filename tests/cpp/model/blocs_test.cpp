// Buildings: default names, grouping, renumbering, moves and deletions.
#include <gtest/gtest.h>

#include "model/blocs.h"
#include "support/devis.h"

using namespace qv;
using json::Value;

namespace {

State sixLots() {
  Value lots = Value::array();
  for (int i = 1; i <= 6; ++i) lots.push(qvtest::lot("s" + std::to_string(i), i, "L" + std::to_string(i)));
  return qvtest::etatAvec(lots);
}

std::vector<std::string> nomsBlocs(const State& s) {
  std::vector<std::string> r;
  for (const Value& b : s.blocs.items()) r.push_back(b["nom"].str());
  return r;
}

std::string blocDe(const State& s, const std::string& secId) {
  const Value* sec = findSection(s, secId);
  return sec ? (*sec)["blocId"].stringOr("?") : "absent";
}

}  // namespace

TEST(Blocs, NomsParDefautEnBase26Bijective) {
  std::pair<long long, const char*> cas[] = {{0, "Bâtiment A"},   {25, "Bâtiment Z"},
                                             {26, "Bâtiment AA"}, {27, "Bâtiment AB"},
                                             {701, "Bâtiment ZZ"}, {702, "Bâtiment AAA"}};
  for (auto& [i, nom] : cas) EXPECT_EQ(nomBlocParDefaut(i), nom) << i;
}

TEST(Blocs, ActiverRegroupeToutSousLePremierBatiment) {
  State s = sixLots();
  activerMultiBlocs(s, true);
  EXPECT_EQ(nomsBlocs(s), std::vector<std::string>{"Bâtiment A"});
  for (const Value& sec : s.sections.items()) EXPECT_EQ(sec["blocId"], s.blocs[0]["id"]);
  EXPECT_FALSE(multiBlocsActifs(s)) << "pas de bande avec un seul bâtiment";
  activerMultiBlocs(s, false);
  EXPECT_FALSE(s.multiBlocs);
  EXPECT_EQ(s.blocs.size(), 1u) << "les bâtiments restent pour plus tard";
}

TEST(Blocs, NombreDeBatimentsSaisi) {
  std::pair<Value, int> cas[] = {{"0", 1}, {"", 1},     {"abc", 1},   {"-3", 1},  {"2.5", 3},
                                 {"2,4", 2}, {"1e9", kMaxBlocs}, {"100", 100}, {"101", 100}};
  for (auto& [saisie, attendu] : cas) EXPECT_EQ(nombreBlocsCible(saisie), attendu) << saisie.str();
}

TEST(Blocs, NombreDeBatimentsMonteEtDescendAvecQuestions) {
  State s = sixLots();
  activerMultiBlocs(s, true);
  qvtest::FauxDialogues d;
  definirNombreBlocs(s, "3", d);
  EXPECT_EQ(nomsBlocs(s), (std::vector<std::string>{"Bâtiment A", "Bâtiment B", "Bâtiment C"}));
  EXPECT_TRUE(d.questions.empty());
  // Lot 6 into Bâtiment B; Bâtiment C stays empty.
  ASSERT_TRUE(deplacerLotVersBloc(s, "s6", s.blocs[1]["id"].str(), d));

  // Back to 1: C removed without a question, then Cancel on B.
  d.confirmations = {false};
  definirNombreBlocs(s, "1", d);
  ASSERT_EQ(d.questions.size(), 1u);
  EXPECT_EQ(d.questions[0],
            "Le bâtiment « Bâtiment B » contient encore 1 lot(s). Les déplacer vers le bâtiment "
            "précédent ?");
  EXPECT_EQ(nomsBlocs(s), (std::vector<std::string>{"Bâtiment A", "Bâtiment B"}));

  // OK: B removed, its lot joins A.
  definirNombreBlocs(s, "1", d);
  EXPECT_EQ(nomsBlocs(s), std::vector<std::string>{"Bâtiment A"});
  EXPECT_EQ(blocDe(s, "s6"), s.blocs[0]["id"].str());
  EXPECT_EQ(nombreBlocsAffiche(s), 1);

  // A typed 1e9 stops at the bound instead of never ending.
  definirNombreBlocs(s, "1e9", d);
  EXPECT_EQ(s.blocs.size(), static_cast<std::size_t>(kMaxBlocs));
  EXPECT_EQ(s.blocs[26]["nom"].str(), "Bâtiment AA");
}

TEST(Blocs, DeplacerUnLotLePlaceApresLesLotsDuBatiment) {
  State s = sixLots();
  activerMultiBlocs(s, true);
  qvtest::FauxDialogues d;
  definirNombreBlocs(s, "2", d);
  const std::string a = s.blocs[0]["id"].str(), b = s.blocs[1]["id"].str();
  deplacerLotVersBloc(s, "s5", b, d);
  deplacerLotVersBloc(s, "s6", b, d);
  // Moving lot 1 of A to B puts it after B's lots; everything renumbered.
  ASSERT_TRUE(deplacerLotVersBloc(s, "s1", b, d));
  EXPECT_EQ(qvtest::titres(s), (std::vector<std::string>{"L2", "L3", "L4", "L5", "L6", "L1"}));
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(s.sections[i]["numero"], Value(static_cast<int>(i + 1)));

  // "__nouveau__": cancelled or empty changes nothing; a name creates it.
  d.reponses = {std::nullopt, std::string(""), std::string("Garage")};
  EXPECT_FALSE(deplacerLotVersBloc(s, "s2", "__nouveau__", d));
  EXPECT_FALSE(deplacerLotVersBloc(s, "s2", "__nouveau__", d));
  EXPECT_EQ(d.questions[0], "Nom du nouveau bâtiment : [Bâtiment C]");
  EXPECT_EQ(blocDe(s, "s2"), a);
  ASSERT_TRUE(deplacerLotVersBloc(s, "s2", "__nouveau__", d));
  EXPECT_EQ(nomsBlocs(s).back(), "Garage");
  EXPECT_EQ(qvtest::titres(s).back(), "L2");
  EXPECT_FALSE(deplacerLotVersBloc(s, "s2", "inconnu", d));
}

TEST(Blocs, NumerotationParBatiment) {
  State s = sixLots();
  s.sections.items().resize(4);
  activerMultiBlocs(s, true);
  qvtest::FauxDialogues d;
  definirNombreBlocs(s, "2", d);
  deplacerLotVersBloc(s, "s3", s.blocs[1]["id"].str(), d);
  deplacerLotVersBloc(s, "s4", s.blocs[1]["id"].str(), d);
  s.blocNumerotation = "parBloc";
  std::vector<std::string> affiches;
  for (const Value& sec : s.sections.items()) affiches.push_back(numeroAffiche(s, sec));
  EXPECT_EQ(affiches, (std::vector<std::string>{"1.1", "1.2", "2.1", "2.2"}));
  // The same in one pass over the lots.
  EXPECT_EQ(numerosAffiches(s), affiches);
  EXPECT_EQ(s.sections[3]["numero"], Value(4));
  EXPECT_EQ(lotLabelAvecBloc(s, s.sections[2]), "Bâtiment B — Lot 2.1 — L3");
  // A single building: plain numbers, no building name.
  definirNombreBlocs(s, "1", d);
  affiches.clear();
  for (const Value& sec : s.sections.items()) affiches.push_back(numeroAffiche(s, sec));
  EXPECT_EQ(affiches, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(numerosAffiches(s), affiches);
  EXPECT_EQ(lotLabelAvecBloc(s, s.sections[2]), "Lot 3 — L3");
}

TEST(Blocs, Suppression) {
  State s = sixLots();
  activerMultiBlocs(s, true);
  qvtest::FauxDialogues d;
  // The only building is never deleted.
  EXPECT_FALSE(supprimerBloc(s, s.blocs[0]["id"].str(), d));
  definirNombreBlocs(s, "3", d);
  // An empty building goes without a question.
  EXPECT_TRUE(supprimerBloc(s, s.blocs[2]["id"].str(), d));
  EXPECT_TRUE(d.questions.empty());
  definirNombreBlocs(s, "3", d);
  const std::string a = s.blocs[0]["id"].str(), b = s.blocs[1]["id"].str(),
                    c = s.blocs[2]["id"].str();
  deplacerLotVersBloc(s, "s2", b, d);
  deplacerLotVersBloc(s, "s3", c, d);
  deplacerLotVersBloc(s, "s4", b, d);
  // A middle building: its lots go to the building before it, contiguous.
  d.confirmations = {false, true};
  EXPECT_FALSE(supprimerBloc(s, b, d));
  EXPECT_TRUE(supprimerBloc(s, b, d));
  EXPECT_EQ(d.questions[1],
            "Le bâtiment « Bâtiment B » contient encore 2 lot(s). Les déplacer vers le bâtiment "
            "précédent ?");
  EXPECT_EQ(qvtest::titres(s), (std::vector<std::string>{"L1", "L5", "L6", "L2", "L4", "L3"}));
  EXPECT_EQ(blocDe(s, "s4"), a);
  // The first building: its lots go to the next one.
  EXPECT_TRUE(supprimerBloc(s, a, d));
  EXPECT_NE(d.questions.back().find("vers le bâtiment suivant ?"), std::string::npos);
  for (const Value& sec : s.sections.items()) EXPECT_EQ(sec["blocId"].str(), c);
  EXPECT_FALSE(supprimerBloc(s, "inconnu", d));
}

TEST(Blocs, LotsDUnBatimentDisparuRejoignentLeDernier) {
  State s = sixLots();
  s.multiBlocs = true;
  s.blocs = qvtest::J(R"([{"id":"b1","nom":"Nord"},{"id":"b2","nom":"Sud"}])");
  for (Value& sec : s.sections.items()) sec.set("blocId", "b1");
  s.sections.items()[0].set("blocId", "b9");
  s.sections.items()[1].set("blocId", "");
  assurerBlocsValides(s);
  EXPECT_EQ(blocDe(s, "s1"), "b2");
  EXPECT_EQ(blocDe(s, "s2"), "b2");
  EXPECT_EQ(blocDe(s, "s3"), "b1");
  renumeroterParBloc(s);
  EXPECT_EQ(qvtest::titres(s), (std::vector<std::string>{"L3", "L4", "L5", "L6", "L1", "L2"}));
  ASSERT_TRUE(renommerBloc(s, "b2", ""));
  EXPECT_EQ(s.blocs[1]["nom"].str(), "");
}

TEST(Blocs, UnNumeroSaisiGardeLesLotsDUnBatimentEnsemble) {
  // Six lots, lots 5 and 6 in "Bâtiment B", then lot 1 given N° 9: it goes
  // last among A's lots, never after B's.
  State s = sixLots();
  activerMultiBlocs(s, true);
  qvtest::FauxDialogues d;
  definirNombreBlocs(s, "2", d);
  const std::string a = s.blocs[0]["id"].str(), b = s.blocs[1]["id"].str();
  deplacerLotVersBloc(s, "s5", b, d);
  deplacerLotVersBloc(s, "s6", b, d);
  ASSERT_TRUE(renumberSection(s, "s1", "9"));
  EXPECT_EQ(qvtest::titres(s), (std::vector<std::string>{"L2", "L3", "L4", "L1", "L5", "L6"}));
  EXPECT_EQ(blocDe(s, "s1"), a);
  // A number below every other one moves a lot of B to the head of B only.
  ASSERT_TRUE(renumberSection(s, "s6", "0"));
  EXPECT_EQ(qvtest::titres(s), (std::vector<std::string>{"L2", "L3", "L4", "L1", "L6", "L5"}));
  // Grouping switched off: plain order by number again.
  activerMultiBlocs(s, false);
  ASSERT_TRUE(renumberSection(s, "s2", "2"));
  EXPECT_EQ(qvtest::titres(s), (std::vector<std::string>{"L6", "L2", "L3", "L4", "L5", "L1"}));
}
