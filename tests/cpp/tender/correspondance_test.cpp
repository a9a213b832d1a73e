// Matching against the catalogue: keywords, units, lot families, scores, and
// a pass over a hand-made tender against the default catalogue.
#include "tender/correspondance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/json.h"
#include "model/nombres.h"
#include "prices/defauts.h"

namespace qv {
namespace {

// Parses JSON text; a failure records a non-fatal error and yields a default Value.
json::Value J(const std::string& t) {
  auto v = json::parse(t);
  EXPECT_TRUE(v.has_value()) << t;
  return v ? *v : json::Value();
}

using Mots = std::vector<std::string>;

TEST(Correspondance, MotsCles) {
  // Keywords are lowercased and stripped of accents, and the slash splits "C25/30".
  EXPECT_EQ(_motsCles("Béton armé C25/30"), (Mots{"beton", "arme", "c25", "30"}));
  // Stop words such as "fournitures", "et", "pose" and "de" are dropped, and a final "s" or "x" is
  // cut.
  EXPECT_EQ(_motsCles("Fournitures et pose de cloisons"), (Mots{"cloison"}));
  // "Mise en œuvre" and "x" are dropped, and the repeated "chassi" is kept once.
  EXPECT_EQ(_motsCles("Mise en œuvre des CHÂSSIS, châssis x 2"), (Mots{"chassi", "2"}));
  EXPECT_EQ(_motsCles("tous les tuyaux"), (Mots{"tuyau"}));
  EXPECT_EQ(_motsCles(""), Mots{});
  EXPECT_EQ(_normTxt("ŒUVRE Élévation"), "oeuvre elevation");
}

TEST(Correspondance, Unites) {
  // "mc" also normalises to m2.
  for (const char* u : {"m²", "M2", "mc", "m2"}) EXPECT_EQ(_uniteNorm(u), "m2") << u;
  for (const char* u : {"ml", "m", "ML", "m.l."}) EXPECT_EQ(_uniteNorm(u), "ml") << u;
  // Piece and count units all become "u"; an unknown unit such as "kg" is kept, and an empty unit
  // stays empty.
  for (const char* u : {"U", "pce", "Pièce", "nb"}) EXPECT_EQ(_uniteNorm(u), "u") << u;
  EXPECT_EQ(_uniteNorm("m³"), "m3");
  EXPECT_EQ(_uniteNorm("Forfait"), "ft");
  EXPECT_EQ(_uniteNorm("kg"), "kg");
  EXPECT_EQ(_uniteNorm(""), "");
}

TEST(Correspondance, FamillesDeLot) {
  struct Cas {
    const char* titre;
    int famille;
  };
  // A leading number before "." or ")", or after "LOT", gives the family; 123 gives 0. Some title
  // words give a family on their own. "Gros  oeuvre", with two spaces, matches nothing.
  const Cas cas[] = {
      {"9. ELECTRICITE", 9},           {"14. ISOLATION", 14},
      {"LOT 14 - ITE", 14},            {"17. CHARPENTE ET COUVERTURE", 17},
      {"21) Divers", 21},              {"Divers", 0},
      {"Gros-œuvre", 5},               {"Gros  oeuvre", 0},
      {"Ouverture dans mur porteur", 15}, {"Petite trémie", 16},
      {"Réalité", 0},                  {"123. Divers", 0},
  };
  for (const Cas& c : cas) EXPECT_EQ(familleLot(c.titre), c.famille) << c.titre;
  // Every official lot title ("8. REVETEMENTS"...) has its own number as
  // family.
  json::Value base = basePrixLivree(), cat = catalogueLivre();
  appliquerAjoutsDefauts(base, cat);
  std::set<std::string> lots;
  for (const json::Value& a : cat.items()) lots.insert(champTexte(a["lot"]));
  EXPECT_GE(lots.size(), 17u);
  // std::stoi reads each lot title's leading number, which must equal familleLot.
  for (const std::string& t : lots) EXPECT_EQ(familleLot(t), std::stoi(t)) << t;
}

TEST(Correspondance, Similarite) {
  // An empty keyword list scores 0, and identical lists score 1.
  EXPECT_DOUBLE_EQ(_similarite({}, {"a"}), 0);
  EXPECT_DOUBLE_EQ(_similarite({"beton", "arme"}, {"beton", "arme"}), 1);
  // "cloisons" cut to "cloison" vs "cloisonnement": 5 leading characters.
  EXPECT_DOUBLE_EQ(_similarite({"cloison"}, {"cloisonnement", "placo"}), 2 * 0.7 / 3);
}

json::Value catalogue() {
  // Three lot 8 articles in ml, m² and m², whose supply prices are 10, 30 and 20.
  return J(R"([
    {"titre":"Plinthe bois","unite":"ml","lot":"8. REVETEMENTS","fourniture":[{"designation":"p","unite":"ml","quantite":1,"pu":10}],"mainOeuvre":[],"materiel":[],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1},
    {"titre":"Carrelage sol grès","unite":"m²","lot":"8. REVETEMENTS","fourniture":[{"designation":"c","unite":"m2","quantite":1,"pu":30}],"mainOeuvre":[],"materiel":[],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1},
    {"titre":"Plinthe carrelage","unite":"m²","lot":"8. REVETEMENTS","fourniture":[{"designation":"c","unite":"m2","quantite":1,"pu":20}],"mainOeuvre":[],"materiel":[],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1}
  ])");
}

TEST(Correspondance, UneAutreUniteNEstJamaisAuto) {
  State s = etatInitial(PaysDevis{});
  s.catalog = catalogue();
  s.sections = J(R"([{"id":"s1","numero":1,"titre":"Revêtements","lignes":[
    {"id":"l1","designation":"Plinthe bois","unite":"m²","quantite":"3","pu":"","sousDetail":null,"refDCE":"1.1"},
    {"id":"l2","designation":"Carrelage sol grès","unite":"","quantite":"3","pu":"","sousDetail":null,"refDCE":"1.2"},
    {"id":"l3","designation":"Peinture","unite":"m²","quantite":"3","pu":"99","sousDetail":null},
    {"id":"l4","designation":"Plinthe carrelage","unite":"m2","quantite":"1","pu":"","sousDetail":null,"refDCE":"1.4","dce":{"mode":"manuel","score":1,"titre":"Plinthe bois"}}]}])");
  // Only lines with a refDCE are candidates, and a manual choice is kept.
  const ComptesAssociation c = associerSousDetailsDCE(s);
  const json::Value& l = s.sections[0]["lignes"];
  // "Plinthe bois" in m² scores 1 + 0.06 - 0.25 in ml: never "auto"; the
  // first m² candidate is applied by analogy.
  EXPECT_EQ(champTexte(l[0]["dce"]["mode"]), "analogie");
  EXPECT_EQ(champTexte(l[0]["dce"]["titre"]), "Plinthe carrelage");
  // The price comes from the chosen article's sub-detail, 20, written with two decimals.
  EXPECT_EQ(champTexte(l[0]["pu"]), "20.00");
  // An empty unit matches any unit.
  EXPECT_EQ(champTexte(l[1]["dce"]["mode"]), "auto");
  EXPECT_EQ(l[1]["dce"]["score"].numberOr(-1), 1);
  EXPECT_EQ(champTexte(l[1]["pu"]), "30.00");
  EXPECT_TRUE(l[1]["sousDetail"].isObject());
  // A line typed by the user (no tender reference) and a manual choice are
  // left alone.
  EXPECT_EQ(champTexte(l[2]["pu"]), "99");
  EXPECT_FALSE(l[2].has("dce"));
  EXPECT_EQ(champTexte(l[3]["dce"]["mode"]), "manuel");
  // Only l1 and l2 are counted: one auto, one by analogy.
  EXPECT_EQ(c.autoAssocies + c.analogie + c.aucun, 2);
  EXPECT_EQ(c.autoAssocies, 1);
  EXPECT_EQ(c.analogie, 1);
}

TEST(Correspondance, CatalogueParDefaut) {
  const json::Value cat = catalogueLivre();
  // The unit "m3" is not empty, so each article's unit alone decides between bonus and malus
  // below.
  const auto c = candidatsSousDetail(cat, "Béton armé pour semelles filantes", "m3", "4. FONDATIONS");
  ASSERT_EQ(c.size(), NB_CANDIDATS);
  // Candidates come sorted by decreasing score.
  for (std::size_t i = 1; i < c.size(); ++i) EXPECT_GE(c[i - 1].score, c[i].score);
  EXPECT_TRUE(c[0].memeUnite);
  EXPECT_GE(c[0].score, SEUIL_ANALOGIE);
  // The indexed scores are those of the plain formula.
  for (const CandidatSousDetail& k : c) {
    double attendu = _similarite(_motsCles("Béton armé pour semelles filantes"), _motsCles(champTexte((*k.entree)["titre"])));
    const std::string u = _uniteNorm(champTexte((*k.entree)["unite"]));
    if (!u.empty()) attendu += u == "m3" ? BONUS_MEME_UNITE : -MALUS_AUTRE_UNITE;
    if (familleLot(champTexte((*k.entree)["lot"])) == 4) attendu += BONUS_MEME_FAMILLE;
    EXPECT_DOUBLE_EQ(k.score, std::clamp(attendu, 0.0, 1.0)) << champTexte((*k.entree)["titre"]);
  }

  State s = etatInitial(PaysDevis{});
  s.catalog = cat;
  json::Value lignes = json::Value::array();
  // Every line has a refDCE, so all five are processed and counted.
  const char* designations[][2] = {{"Fouilles en rigole", "m3"},   {"Enduit de façade", "m²"},
                                   {"Cloisons en plaques de plâtre", "m²"}, {"Xylophone doré", "U"},
                                   {"Installation de chantier", "forfait"}};
  int k = 0;
  for (auto& d : designations) {
    const std::string n = std::to_string(++k);
    lignes.push(J(R"({"id":"x)" + n + R"(","designation":")" + d[0] + R"(","unite":")" + d[1] +
                  R"(","quantite":"1","pu":"","sousDetail":null,"refDCE":"1.)" + n + "\"}"));
  }
  s.sections = json::Value::array();
  json::Value lot = J(R"({"id":"s1","numero":1,"titre":"Divers"})");
  lot.set("lignes", lignes);
  s.sections.push(lot);
  const ComptesAssociation r = associerSousDetailsDCE(s);
  EXPECT_EQ(r.autoAssocies + r.analogie + r.aucun, 5);
  for (const json::Value& l : s.sections[0]["lignes"].items()) {
    const std::string mode = champTexte(l["dce"]["mode"]);
    // A line left without a match keeps a null sub-detail and an empty price; any match gives a
    // positive price.
    if (mode == "aucun") {
      EXPECT_TRUE(l["sousDetail"].isNull());
      EXPECT_EQ(champTexte(l["pu"]), "");
    } else {
      EXPECT_GT(num(l["pu"]), 0) << champTexte(l["designation"]);
    }
  }
  // The fourth line, "Xylophone doré", matches nothing.
  EXPECT_EQ(champTexte(s.sections[0]["lignes"][3]["dce"]["mode"]), "aucun");
}

// The indexed search gives, for any line, exactly the six articles (same
// order, same scores to the last bit) that scoring every article with the
// plain formula and a stable sort gives: lines made of catalogue titles cut,
// completed and misspelt, in known, unknown and empty units, under lots of
// every family and none.
TEST(Correspondance, RechercheIndexeeEgaleAuCalculComplet) {
  json::Value base = basePrixLivree(), cat = catalogueLivre();
  appliquerAjoutsDefauts(base, cat);
  const IndexCatalogue index = indexerCatalogue(cat);
  const auto& articles = cat.items();
  const char* unites[] = {"", "m²", "ml", "U", "forfait", "m3", "kg", "M2"};
  const char* lots[] = {"", "4. FONDATIONS", "Lot 8 revêtements", "PEINTURE", "Divers", "12 - VRD"};
  // The reference scores every article. The stable sort keeps catalogue order among equal scores,
  // so ties must come out in the same order and are compared by entry pointer.
  auto reference = [&](const std::string& designation, const std::string& unite, const std::string& lot) {
    const Mots mots = _motsCles(designation);
    const std::string u = _uniteNorm(unite);
    const int famille = familleLot(lot);
    std::vector<CandidatSousDetail> tous;
    for (const json::Value& a : articles) {
      double score = _similarite(mots, _motsCles(champTexte(a["titre"])));
      const std::string ua = _uniteNorm(champTexte(a["unite"]));
      if (!u.empty() && !ua.empty()) score += u == ua ? BONUS_MEME_UNITE : -MALUS_AUTRE_UNITE;
      if (famille != 0 && famille == familleLot(champTexte(a["lot"]))) score += BONUS_MEME_FAMILLE;
      // The same unit is assumed when either unit is empty.
      tous.push_back({&a, std::clamp(score, 0.0, 1.0), u.empty() || ua.empty() || u == ua});
    }
    std::stable_sort(tous.begin(), tous.end(), [](const auto& x, const auto& y) { return x.score > y.score; });
    tous.resize(std::min(tous.size(), NB_CANDIDATS));
    return tous;
  };
  int essais = 0;
  // Every third article is sampled. For each, six designations are built: whole, completed,
  // halved, mixed with a neighbour at (i × 7 + 1) mod size, misspelt, and empty. Units and lots
  // are cycled through with (i + k) and (i / 3 + k).
  for (std::size_t i = 0; i < articles.size(); i += 3) {
    const std::string titre = champTexte(articles[i]["titre"]);
    const std::string voisin = champTexte(articles[(i * 7 + 1) % articles.size()]["titre"]);
    const std::string designations[] = {titre, titre + " y compris sujétions", titre.substr(0, titre.size() / 2),
                                        voisin + " " + titre.substr(titre.size() / 3), titre + "s" + "x", ""};
    for (std::size_t k = 0; k < std::size(designations); ++k) {
      const std::string unite = unites[(i + k) % std::size(unites)];
      const std::string lot = lots[(i / 3 + k) % std::size(lots)];
      const auto attendu = reference(designations[k], unite, lot);
      const auto obtenu = candidatsSousDetail(index, designations[k], unite, lot);
      ASSERT_EQ(obtenu.size(), attendu.size());
      for (std::size_t j = 0; j < attendu.size(); ++j) {
        EXPECT_EQ(obtenu[j].entree, attendu[j].entree) << designations[k] << " / " << unite << " / " << lot << " #" << j;
        // Doubles are compared exactly, so the index must add the terms in the same order as the
        // formula.
        EXPECT_EQ(obtenu[j].score, attendu[j].score) << designations[k] << " #" << j;
        EXPECT_EQ(obtenu[j].memeUnite, attendu[j].memeUnite) << designations[k] << " #" << j;
      }
      ++essais;
    }
  }
  // Six trials per sampled article means more than 1000 need at least 167 sampled articles, that
  // is a catalogue of at least 499 articles.
  EXPECT_GT(essais, 1000);
  // An empty catalogue proposes nothing.
  EXPECT_TRUE(candidatsSousDetail(json::Value::array(), "Béton", "m3", "").empty());
}

}  // namespace
}  // namespace qv
