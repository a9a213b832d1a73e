// The matching report: listed lines, counters, the choice list, and manual
// choices through a new pass.
#include "tender/rapport_dce.h"

#include <gtest/gtest.h>

#include "model/json.h"
#include "prices/defauts.h"

namespace qv {
namespace {

json::Value J(const std::string& t) {
  auto v = json::parse(t);
  EXPECT_TRUE(v.has_value()) << t;
  return v ? *v : json::Value();
}

int compter(const std::string& s, const std::string& motif) {
  int n = 0;
  for (std::size_t p = s.find(motif); p != std::string::npos; p = s.find(motif, p + motif.size())) ++n;
  return n;
}

State devisDCE() {
  State s = etatInitial(PaysDevis{});
  s.catalog = catalogueLivre();
  s.numerotationDCE = true;
  s.dceSource = J(R"({"concepteur":"Atelier <A>","operation":"Maison","numero":"","phase":"Finalisé","importeLe":"2026-03-04","articles":3})");
  s.sections = J(R"([{"id":"s1","numero":3,"titre":"3. TERRASSEMENTS","lignes":[
    {"id":"a","designation":"Fouilles en rigole","unite":"m3","quantite":"4","pu":"","sousDetail":null,"refDCE":"3.1"},
    {"id":"b","designation":"Xylophone doré","unite":"U","quantite":"1","pu":"","sousDetail":null,"refDCE":"3.2"},
    {"id":"c","designation":"Ligne ajoutée","unite":"U","quantite":"1","pu":"5","sousDetail":null},
    {"id":"d","designation":"Métré IA","unite":"m2","quantite":"1","pu":"","sousDetail":null,"iaMetre":{},"dce":{"mode":"ia","score":0.5,"titre":"Article disparu"}}]}])");
  associerSousDetailsDCE(s);
  // A result brought by a document made elsewhere.
  s.sections.items()[0].find("lignes")->items()[3].set("dce", J(R"({"mode":"ia","score":0.5,"titre":"Article disparu"})"));
  return s;
}

TEST(RapportDCE, LignesCompteursEtChoix) {
  State s = devisDCE();
  const std::vector<PositionLigne> pos = lignesRapportDCE(s);
  ASSERT_EQ(pos.size(), 3u);
  EXPECT_EQ(pos[2].ligne, 3u);
  const IndexCatalogue index = indexerCatalogue(s.catalog);
  const std::string h = rapportDCEHTML(s, index);
  // The tender's texts isolated from the sentence around them.
  EXPECT_NE(h.find("<b><bdi>Maison</bdi></b> — maître d&#39;œuvre : <bdi>Atelier &lt;A&gt;</bdi> — phase <bdi>Finalisé</bdi>."),
            std::string::npos);
  EXPECT_EQ(compter(h, "<select"), 3);
  // Each list is drawn with the option it shows alone, marked so.
  EXPECT_EQ(compter(h, "<option"), 3);
  EXPECT_EQ(compter(h, ATTRIBUT_CHOIX_SEUL), 3);
  EXPECT_NE(h.find("<option value=\"\" selected>— aucun : prix à saisir —</option>"), std::string::npos);
  // The lists' whole options, put in when the user comes to a list.
  std::string options;
  for (const PositionLigne& p : pos) {
    const json::Value& lot = s.sections[p.lot];
    options += optionsChoixRapportHTML(lot["lignes"][p.ligne],
                                       candidatsLigneRapport(s, index, p, familleLot(champTexte(lot["titre"]))));
  }
  EXPECT_EQ(compter(options, "— aucun : prix à saisir —"), 3);
  // The current title of the "ia" line is not among its candidates: shown
  // alone, selected, in the row as in the whole list.
  const std::string disparu = "<option value=\"Article disparu\" selected>\u2068Article disparu\u2069</option>";
  EXPECT_NE(h.find(disparu), std::string::npos);
  EXPECT_NE(options.find(disparu), std::string::npos);
  // A candidate's title and unit are isolated inside the option's text.
  EXPECT_EQ(compter(options, "\u2069) — "), 18);
  EXPECT_NE(h.find(">Assistant IA<"), std::string::npos);
  EXPECT_EQ(champTexte(s.sections[0]["lignes"][1]["dce"]["mode"]), "aucun");
  EXPECT_NE(h.find("data-rd-compte=\"aucun\"><span class=\"rd-badge rd-aucun\">à chiffrer</span> 1<"), std::string::npos);
  EXPECT_EQ(compter(options, " %</option>"), 18);
  // Its price, or a dash.
  EXPECT_NE(h.find(">—</td></tr>"), std::string::npos);
}

// The option a list is drawn with is the one its whole list selects (of
// several marked selected, the last), for a line priced automatically, by
// hand, not priced, and one whose choice is not among its candidates.
TEST(RapportDCE, ListeDessineeMontreSonChoix) {
  State s = devisDCE();
  ASSERT_TRUE(choisirSousDetailDCE(s, 0, 0, champTexte(s.catalog[3]["titre"])));
  const IndexCatalogue index = indexerCatalogue(s.catalog);
  const std::vector<PositionLigne> pos = lignesRapportDCE(s);
  const auto choisie = [](const std::string& h) {
    std::string o;
    for (std::size_t p = h.find("<option"); p != std::string::npos; p = h.find("<option", p + 1)) {
      const std::string une = h.substr(p, h.find("</option>", p) - p);
      if (une.find(" selected>") != std::string::npos) o = une;
    }
    return o;
  };
  for (const char* mode : {"manuel", "aucun", "ia"}) {
    std::size_t k = 0;
    while (k < pos.size() && champTexte(s.sections[pos[k].lot]["lignes"][pos[k].ligne]["dce"]["mode"]) != mode) ++k;
    ASSERT_LT(k, pos.size()) << mode;
    const json::Value& lot = s.sections[pos[k].lot];
    const std::string rang = lignesRapportDCEHTML(s, index, pos, {}, k, k + 1);
    const std::string entiere = optionsChoixRapportHTML(
        lot["lignes"][pos[k].ligne], candidatsLigneRapport(s, index, pos[k], familleLot(champTexte(lot["titre"]))));
    EXPECT_EQ(compter(rang, "<option"), 1) << mode;
    EXPECT_GT(compter(entiere, "<option"), 1) << mode;
    EXPECT_FALSE(choisie(rang).empty()) << mode;
    EXPECT_EQ(choisie(rang), choisie(entiere)) << mode;
  }
}

// A large report drawn piece by piece (the first rows with the window, the
// others as they come near the view) reads as the report drawn whole: its
// rows between the two spacer rows, one row a listed line, in order.
TEST(RapportDCE, DessineParMorceaux) {
  State s = devisDCE();
  json::Value& lignes = *s.sections.items()[0].find("lignes");
  for (int i = 0; i < 117; ++i) {
    json::Value l = lignes[i % 2];
    l.set("id", "x" + std::to_string(i));
    l.set("refDCE", "3." + std::to_string(i + 3));
    lignes.push(std::move(l));
  }
  const IndexCatalogue index = indexerCatalogue(s.catalog);
  const std::vector<PositionLigne> pos = lignesRapportDCE(s);
  ASSERT_EQ(pos.size(), 120u);
  const std::string entier = rapportDCEHTML(s, index);
  EXPECT_EQ(compter(entier, "<select"), 120);
  EXPECT_EQ(compter(entier, "<tr class=\"rd-ligne\">"), 120);
  EXPECT_EQ(compter(entier, "class=\"lv-espace\""), 2);
  const std::string debut = rapportDCEHTML(s, index, 50);
  EXPECT_EQ(compter(debut, "<select"), 50);
  // The counters count every listed line from the start.
  EXPECT_EQ(debut.substr(0, debut.find("<table")), entier.substr(0, entier.find("<table")));
  const std::string fin = "<tr class=\"lv-espace\"";
  const std::size_t coupe = debut.rfind(fin);
  ASSERT_NE(coupe, std::string::npos);
  const auto numeros = numerosLignesDevis(s);
  const std::string morceaux = debut.substr(0, coupe) + lignesRapportDCEHTML(s, index, pos, numeros, 50, 100) +
                               lignesRapportDCEHTML(s, index, pos, numeros, 100, 500) + debut.substr(coupe);
  EXPECT_EQ(morceaux, entier);
  EXPECT_EQ(lignesRapportDCEHTML(s, index, pos, numeros, 120, 200), "");
  // The row of the 119th listed line alone: its number and its designation,
  // whole in the tooltip of a cell cut to one line.
  const std::string une = lignesRapportDCEHTML(s, index, pos, numeros, 118, 119);
  EXPECT_EQ(compter(une, "<tr"), 1);
  EXPECT_NE(une.find("<td>3.118</td><td class=\"rd-des\" title=\"Xylophone doré\">Xylophone doré</td>"), std::string::npos) << une;
}

// The candidates of each row are scored once while the report is open: a
// row drawn again, or after the matching pass scored its line, offers the
// candidates kept, and a row drawn first keeps the ones scored for it,
// those candidatsSousDetail gives.
TEST(RapportDCE, CandidatsCalculesUneFois) {
  State s = devisDCE();
  const IndexCatalogue index = indexerCatalogue(s.catalog);
  const std::vector<PositionLigne> pos = lignesRapportDCE(s);
  const auto numeros = numerosLignesDevis(s);
  const std::string sans = lignesRapportDCEHTML(s, index, pos, numeros, 0, pos.size());
  CandidatsRapport candidats(pos.size());
  EXPECT_EQ(lignesRapportDCEHTML(s, index, pos, numeros, 0, pos.size(), false, &candidats), sans);
  for (std::size_t k = 0; k < pos.size(); ++k) {
    ASSERT_TRUE(candidats[k]) << k;
    const json::Value& lot = s.sections[pos[k].lot];
    const json::Value& l = lot["lignes"][pos[k].ligne];
    const auto attendus =
        candidatsSousDetail(index, champTexte(l["designation"]), champTexte(l["unite"]), champTexte(lot["titre"]));
    ASSERT_EQ(candidats[k]->size(), attendus.size());
    for (std::size_t c = 0; c < attendus.size(); ++c) {
      EXPECT_EQ(candidats[k]->at(c).entree, attendus[c].entree);
      EXPECT_EQ(candidats[k]->at(c).score, attendus[c].score);
    }
  }
  // Kept candidates are offered as they are, not scored again: the line's
  // choice among them shows the kept score.
  ASSERT_TRUE(choisirSousDetailDCE(s, pos[0].lot, pos[0].ligne, champTexte(s.catalog[7]["titre"])));
  candidats[0] = std::vector<CandidatSousDetail>{{&s.catalog[7], 0.42, true}};
  const std::string garde = lignesRapportDCEHTML(s, index, pos, numeros, 0, 1, false, &candidats);
  EXPECT_EQ(compter(garde, " %</option>"), 1);
  EXPECT_NE(garde.find(champTexte(s.catalog[7]["titre"])), std::string::npos);
  EXPECT_NE(garde.find(" — 42 %</option>"), std::string::npos);
}

// The matching pass keeps the candidates each line was chosen from, for
// the report: those candidatsSousDetail gives for the line.
TEST(RapportDCE, LaPasseGardeSesCandidats) {
  State s = devisDCE();
  PasseAssociation p = commencerAssociation(s);
  while (!avancerAssociation(p, s, 1)) {
  }
  ASSERT_EQ(p.candidats.size(), p.lignes.size());
  ASSERT_FALSE(p.lignes.empty());
  for (std::size_t k = 0; k < p.lignes.size(); ++k) {
    const json::Value& lot = s.sections[p.lignes[k].lot];
    const json::Value& l = lot["lignes"][p.lignes[k].ligne];
    const auto attendus = candidatsSousDetail(p.index, champTexte(l["designation"]), champTexte(l["unite"]),
                                              champTexte(lot["titre"]));
    ASSERT_EQ(p.candidats[k].size(), attendus.size());
    for (std::size_t c = 0; c < attendus.size(); ++c) EXPECT_EQ(p.candidats[k][c].entree, attendus[c].entree);
  }
}

// The report's listed lines take the candidates the pass kept for the same
// positions; listed lines the pass did not price, and pass lines not
// listed, are skipped; candidates of another size than the pass's lines
// give none.
TEST(RapportDCE, CandidatsDeLaPasseParPosition) {
  const auto marque = [](double score) { return std::vector<CandidatSousDetail>{{nullptr, score, true}}; };
  const std::vector<PositionLigne> pos = {{0, 0}, {0, 1}, {0, 3}, {1, 0}, {2, 5}};
  const std::vector<PositionLigne> lignes = {{0, 1}, {0, 2}, {1, 0}, {2, 4}};
  CandidatsRapport r = candidatsDeLaPasse(pos, lignes, {marque(0.1), marque(0.2), marque(0.3), marque(0.4)});
  ASSERT_EQ(r.size(), pos.size());
  const std::vector<double> attendus = {-1, 0.1, -1, 0.3, -1};
  for (std::size_t k = 0; k < pos.size(); ++k) {
    if (attendus[k] < 0) {
      EXPECT_FALSE(r[k]) << k;
    } else {
      ASSERT_TRUE(r[k]) << k;
      EXPECT_EQ(r[k]->front().score, attendus[k]) << k;
    }
  }
  r = candidatsDeLaPasse(pos, lignes, {marque(0.1)});
  ASSERT_EQ(r.size(), pos.size());
  for (const auto& c : r) EXPECT_FALSE(c);
}

TEST(RapportDCE, ChoixManuelGardeAuRelancement) {
  State s = devisDCE();
  const std::string titre = champTexte(s.catalog[5]["titre"]);
  ASSERT_TRUE(choisirSousDetailDCE(s, 0, 1, titre));
  EXPECT_EQ(json::stringify(s.sections[0]["lignes"][1]["dce"]), R"({"mode":"manuel","score":1,"titre":")" + titre + "\"}");
  ASSERT_TRUE(choisirSousDetailDCE(s, 0, 0, ""));
  EXPECT_EQ(champTexte(s.sections[0]["lignes"][0]["dce"]["mode"]), "aucun");
  EXPECT_FALSE(choisirSousDetailDCE(s, 0, 9, ""));
  EXPECT_FALSE(choisirSousDetailDCE(s, 0, 0, "Titre inconnu"));
  associerSousDetailsDCE(s);
  EXPECT_EQ(champTexte(s.sections[0]["lignes"][1]["dce"]["titre"]), titre);
  EXPECT_EQ(champTexte(s.sections[0]["lignes"][1]["dce"]["mode"]), "manuel");
  // A choice of nothing is matched again.
  EXPECT_NE(champTexte(s.sections[0]["lignes"][0]["dce"]["mode"]), "aucun");
  EXPECT_NE(fenetreModuleHTML(TITRE_RAPPORT_DCE, LARGEUR_RAPPORT_DCE, "x", piedRapportDCEHTML()).find("width:1180px"),
            std::string::npos);
}

}  // namespace
}  // namespace qv
