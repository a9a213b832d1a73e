// The schedule's Word document: week columns and their grouping, shaded
// cells of tasks and waits, the updated schedule's title and note, the file
// name; the file read back by python-docx (an outside reader).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "company/pays.h"
#include "fixture.h"
#include "model/nombres.h"
#include "office/docx.h"
#include "print/largeur_texte.h"
#include "schedule/docx_planning.h"
#include "support/texte.h"

namespace {

using essai::jour;
using essai::ligne;
using essai::lot;
using qv::json::Value;
using namespace qv::planning;

using qvtest::compte;

using qvtest::documentXml;

std::string executer(const std::string& commande) {
  std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
  std::string sortie;
  char tampon[4096];
  while (std::size_t n = std::fread(tampon, 1, sizeof tampon, flux.get())) sortie.append(tampon, n);
  return sortie;
}

PlanningCalcule site(Jour debut, Jour fin) {
  PlanningCalcule P;
  P.debutChantier = debut;
  P.finChantier = fin;
  return P;
}

TEST(ColonnesSemainesDocx, GroupementEtLargeurs) {
  const Jour lun = jour(2026, 1, 5);
  // Up to 14 weeks: one column a week, floor(6470 / n) twips.
  ColonnesSemaines c = colonnesSemaines(site(lun, lun + 14 * 7 - 3), 14570);
  EXPECT_EQ(c.semainesBrutes, 14);
  EXPECT_EQ(c.semainesParColonne, 1);
  EXPECT_EQ(c.nombre, 14);
  EXPECT_EQ(c.largeur, 462);
  // 20 weeks: two weeks a column, ten columns of 647.
  c = colonnesSemaines(site(lun, lun + 20 * 7 - 3), 14570);
  EXPECT_EQ(c.semainesParColonne, 2);
  EXPECT_EQ(c.nombre, 10);
  EXPECT_EQ(c.largeur, 647);
  EXPECT_EQ(c.colonne(lun + 13), 0);
  EXPECT_EQ(c.colonne(lun + 14), 1);
  EXPECT_EQ(c.colonne(lun - 5), 0);
  EXPECT_EQ(c.colonne(lun + 7000), 9);
  // Millions of weeks: still at most 14 columns, computed at once.
  c = colonnesSemaines(site(lun, ajouterJoursOuvres(lun, 1e9)), 14570);
  EXPECT_EQ(c.nombre, 14);
  EXPECT_GT(c.semainesParColonne, 10000000);
  // Narrow margins leave no room: at least one column.
  EXPECT_EQ(colonnesSemaines(site(lun, lun + 30), 8000).nombre, 1);
}

class PlanningWord : public ::testing::Test {
 protected:
  void SetUp() override {
    s = essai::quoteAD();
    s.devisNumero = "07/092026";
    s.dateDevis = "2026-03-02";
    s.clientNom = "M. Durand";
    s.societe.set("nom", "Bâti Sud");
    s.societe.set("ville", "Toulouse");
  }
  qv::State s;
};

TEST_F(PlanningWord, TacheAttenteEtEnTete) {
  const auto octets = construireDocxPlanning(s, *qv::packPays("FR"), s.planning, "", 0);
  ASSERT_TRUE(octets.has_value());
  const std::string x = documentXml(*octets);
  ASSERT_FALSE(x.empty());
  EXPECT_NE(x.find("PLANNING DE RÉALISATION<"), std::string::npos);
  EXPECT_EQ(x.find("Planning mis à jour"), std::string::npos);
  EXPECT_EQ(x.find("Chaque colonne"), std::string::npos);
  // Site 9–16 March: grid 9 to 23 March, two columns (09/03 dated, 16/03 same month).
  EXPECT_EQ(compte(x, "<w:gridCol "), 2u + 3u + 5u + 2u + 2u);
  EXPECT_NE(x.find(">09/03<"), std::string::npos);
  EXPECT_EQ(x.find(">16/03<"), std::string::npos);
  // A (two days) shades one column; C's wait (11–12 March) one column in
  // FDF0E3; D (one day, 16 March) the second column.
  EXPECT_EQ(compte(x, "w:fill=\"FDF0E3\""), 1u);
  EXPECT_NE(x.find("Attente avant « Tâche C »"), std::string::npos);
  EXPECT_NE(x.find("2,00 j"), std::string::npos);
  EXPECT_NE(x.find("Toulouse, le 02/03/2026"), std::string::npos);
  EXPECT_NE(x.find("w:orient=\"landscape\""), std::string::npos);
  EXPECT_EQ(nomFichierPlanningWord(s, false, "BATI-SUD_"), "PLANNING_BATI-SUD_07-092026.docx");
  EXPECT_EQ(nomFichierPlanningWord(s, true, ""), "PLANNING_MAJ_07-092026.docx");
}

// The Word chart shades a task's columns from its first to its last working
// day: C (Friday 13 → Monday 16 March) both weeks, D (Monday 16) the second.
TEST_F(PlanningWord, BarresDuPremierAuDernierJour) {
  const std::string x = documentXml(*construireDocxPlanning(s, *qv::packPays("FR"), s.planning, "", 0));
  auto rangee = [&](const std::string& tache) {
    const std::size_t p = x.find(">" + tache + "<");
    if (p == std::string::npos) return std::string();
    const std::size_t debut = x.rfind("<w:tr", p);
    return x.substr(debut, x.find("</w:tr>", p) - debut);
  };
  const std::string c = rangee("Tâche C"), d = rangee("Tâche D");
  EXPECT_EQ(compte(c, "w:fill=\"1F3864\""), 2u) << c;
  EXPECT_EQ(compte(d, "w:fill=\"1F3864\""), 1u);
  EXPECT_EQ(d.rfind("w:fill=\"1F3864\""), d.rfind("w:fill=")) << "D shades the last column";
}

TEST_F(PlanningWord, MisAJourEtVide) {
  Value maj = s.planning;
  maj.set("dateMaj", "2026-04-01");
  maj.set("baseSituationNumero", 3);
  maj.set("tachesExclues", Value::array());
  const std::string x = documentXml(*construireDocxPlanning(s, *qv::packPays("FR"), maj, " — MIS À JOUR", 0));
  EXPECT_NE(x.find("PLANNING DE RÉALISATION — MIS À JOUR<"), std::string::npos);
  EXPECT_NE(x.find("Planning mis à jour établi le 01/04/2026, d'après l'avancement constaté dans la "
                   "situation n° 3"),
            std::string::npos);
  maj.set("tachesExclues", Value(Value::Array{"A", "B", "C", "D"}));
  EXPECT_FALSE(construireDocxPlanning(s, *qv::packPays("FR"), maj, "", 0).has_value());
}

// The chart table's five text columns: the usual widths for an ordinary
// site; a quantity of 10^7, an imposed duration of 2.5 million days and an
// end in a five-digit year each held on one line of 8 points (80 twips of
// margin each side, half-point borders), the task's name giving up the
// difference.
TEST_F(PlanningWord, ColonnesTenantLeursChiffres) {
  auto colonnesTexte = [&] {
    const std::string x = documentXml(*construireDocxPlanning(s, *qv::packPays("FR"), s.planning, "", 0));
    std::vector<int> w;
    // The chart's grid is the one with more than five columns.
    for (std::size_t p = x.find("<w:tblGrid>"); p != std::string::npos; p = x.find("<w:tblGrid>", p + 1)) {
      const std::size_t fin = x.find("</w:tblGrid>", p);
      w.clear();
      for (std::size_t q = x.find("w:w=\"", p); q < fin; q = x.find("w:w=\"", q + 1)) w.push_back(std::stoi(x.substr(q + 5)));
      if (w.size() > 5) break;
    }
    w.resize(5);
    return std::make_pair(w, x);
  };
  EXPECT_EQ(colonnesTexte().first, (std::vector<int>{4200, 1000, 900, 1000, 1000}));

  s.sections.items()[0].find("lignes")->items()[0].set("quantite", "12345678.5");
  s.planning.find("durees")->set("D", "2500000");
  const auto [w, x] = colonnesTexte();
  auto tient = [&](int largeur, const std::string& texte) {
    EXPECT_NE(x.find(">" + texte), std::string::npos) << texte;
    EXPECT_GE(largeur, qv::largeurTexteEm(texte) * 160 + 180) << texte;
  };
  tient(w[1], qv::qty(12345678.5));
  tient(w[2], qv::money(2500000) + " j");
  const PlanningCalcule P = calculerPlanning(s, s.planning, 0);
  const std::string fin = formatJour(*P.finChantier);
  ASSERT_EQ(fin.size(), 11u) << fin;
  tient(w[4], fin);
  EXPECT_EQ(w[0] + w[1] + w[2] + w[3] + w[4], DOCX_LARGEUR_TEXTE);
  EXPECT_LT(w[0], 4200);
}

// A 20-week site: 15 grid columns (5 + 10), the grouping note, and the
// file read back by python-docx.
TEST_F(PlanningWord, ChantierDeVingtSemaines) {
  s.sections = Value::array();
  // 100 working days from Monday 5 January 2026 end on Friday 22 May:
  // 20 weeks.
  s.sections.push(lot("s1", 1, "Gros œuvre", {ligne("A", "Fondations", "1", 700), ligne("B", "Élévation", "1", 700)}));
  s.planning.set("dateDebut", "2026-01-05");
  const auto octets = construireDocxPlanning(s, *qv::packPays("FR"), s.planning, "", 0);
  ASSERT_TRUE(octets.has_value());
  const std::string x = documentXml(*octets);
  EXPECT_NE(x.find("Chaque colonne du diagramme représente 2 semaines (chantier de longue durée)."), std::string::npos);
  const auto dossier = std::filesystem::temp_directory_path() / ("planning_word_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  const auto fichier = dossier / "planning.docx";
  std::ofstream(fichier, std::ios::binary).write(reinterpret_cast<const char*>(octets->data()), octets->size());
  const std::string script =
      "import docx,sys\n"
      "d=docx.Document(sys.argv[1])\n"
      "t=d.tables[2]\n"
      "print(len(t._tbl.tblGrid.findall('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}gridCol')))\n"
      "print(any('Chaque colonne du diagramme représente 2 semaines' in p.text for p in d.paragraphs))\n"
      "print('|'.join(c.text for c in t.rows[0].cells[5:]))\n"
      "print(int(d.sections[0].orientation))\n";
  std::ofstream(dossier / "lire.py") << script;
  const std::string sortie =
      executer("/usr/bin/python3 " + (dossier / "lire.py").string() + " " + fichier.string() + " 2>&1");
  std::filesystem::remove_all(dossier);
  EXPECT_EQ(sortie, "15\nTrue\n05/01||02/02||02/03|||13/04||11/05\n1\n");
}

}  // namespace
