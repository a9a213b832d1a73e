// The price base's and the catalogue's bounds (model/limites.h) where they
// come in: files, the company settings, the windows' additions; and the
// managers' long lists drawn in pieces, whose markup joined is the whole's.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "company/pays.h"
#include "model/constantes.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "ui/espace_lignes.h"
#include "model/texte.h"
#include "prices/defauts.h"
#include "prices/fenetre_sous_detail.h"
#include "prices/fichiers_prix.h"
#include "prices/gestion_base.h"
#include "prices/gestion_catalogue.h"
#include "prices/magasin.h"
#include "ui/reglages.h"
#include "essai_prix.h"

using qv::json::Value;
namespace limites = qv::limites;

namespace {

class Script : public qv::Dialogues {
 public:
  std::deque<std::optional<std::string>> reponses;
  std::vector<std::string> alertes, questions;
  void alerter(const std::string& m) override { alertes.push_back(m); }
  bool confirmer(const std::string& q) override {
    questions.push_back(q);
    return true;
  }
  std::optional<std::string> demander(const std::string& q, const std::string&) override {
    questions.push_back(q);
    if (reponses.empty()) return std::nullopt;
    auto r = reponses.front();
    reponses.pop_front();
    return r;
  }
};

Value references(std::size_t n, const char* lettre) {
  Value l = Value::array();
  for (std::size_t i = 0; i < n; ++i) {
    Value r = Value::object();
    r.set("code", std::string(lettre) + std::to_string(i + 1));
    r.set("designation", "Référence " + std::to_string(i + 1) + (i % 3 ? " sac" : " seau"));
    r.set("categorie", i % 2 ? "LIANTS" : "GRANULATS");
    r.set("fournisseur", "NEGOCE " + std::to_string(i % 7));
    r.set("unite", "U");
    r.set("pu", static_cast<double>(i % 50) + 0.5);
    r.set("lien", i % 4 ? "https://f.example/" + std::to_string(i) : "");
    l.push(std::move(r));
  }
  return l;
}

Value articles(std::size_t n) {
  const auto& lots = qv::LOTS_OFFICIELS();
  Value l = Value::array();
  for (std::size_t i = 0; i < n; ++i) {
    Value a = Value::object();
    a.set("titre", "Article " + std::to_string(i) + (i % 5 ? " beton" : " bois"));
    a.set("unite", "m²");
    // Lots in a scattered order, one article without lot.
    if (i != 7) a.set("lot", lots[(i * 7) % lots.size()]);
    a.set("fiabilite", i % 3 ? "estime" : "etudie");
    l.push(std::move(a));
  }
  return l;
}

using Limites = EssaiPrix<Script>;

// Joins the pieces as the page appends them: the first `premiers` rows with
// the window, then the rest `pas` at a time at the end of the container that
// ends with `fin` in the whole markup.
std::size_t compter(const std::string& h, const std::string& motif) {
  std::size_t n = 0;
  for (auto p = h.find(motif); p != std::string::npos; p = h.find(motif, p + motif.size())) ++n;
  return n;
}

std::string avecMorceaux(std::string fenetre, const std::string& fin, const std::vector<std::string>& morceaux) {
  std::string suite;
  for (const std::string& m : morceaux) suite += m;
  const auto p = fenetre.find(fin);
  EXPECT_NE(p, std::string::npos);
  fenetre.insert(p, suite);
  return fenetre;
}

}  // namespace

TEST_F(Limites, FichierDeBaseAuDelaDeLaBorneRefuse) {
  const std::size_t max = limites::REFERENCES_BASE_PRIX.max;
  struct Cas {
    const char* onglet;
    const char* libelle;
    std::size_t n;
  };
  const Cas cas[] = {
      {"fournitures", "Fournitures", max},
      {"fournitures", "Fournitures", max + 1},
      {"materiel", "Matériel", max},
      {"mainOeuvre", "Main d'œuvre", max + 250},
  };
  for (const Cas& c : cas) {
    Value base = Value::object();
    for (const char* o : {"fournitures", "materiel", "mainOeuvre"})
      base.set(o, std::string(o) == c.onglet ? references(c.n, "F") : references(3, "M"));
    const auto lu = qv::lireFichierBase(qv::texteFichierBase("Grande", base));
    if (c.n <= max) {
      ASSERT_TRUE(lu.base) << lu.message;
      EXPECT_EQ((*lu.base)[c.onglet].size(), c.n);
    } else {
      EXPECT_FALSE(lu.base);
      EXPECT_EQ(lu.message, "Base de prix non chargée : l'onglet « " + std::string(c.libelle) + " » de ce fichier compte " +
                                limites::depassement(limites::REFERENCES_BASE_PRIX, c.n));
    }
  }
  // The bound said with the count, digits grouped.
  Value base = Value::object();
  base.set("fournitures", references(max + 1, "F"));
  base.set("materiel", Value::array());
  base.set("mainOeuvre", Value::array());
  EXPECT_NE(qv::lireFichierBase(qv::json::stringify(base))
                .message.find("compte 10\u202F001 références : 10\u202F000 au plus (par onglet de la base de prix ;"),
            std::string::npos);
}

TEST_F(Limites, FichierDeModeleAuDelaDeLaBorneRefuse) {
  const std::size_t max = limites::ARTICLES_CATALOGUE.max;
  auto lu = qv::lireFichierModele(qv::texteFichierModele("Grand", articles(max)), "g.json");
  ASSERT_TRUE(lu.catalog) << lu.message;
  EXPECT_EQ(lu.catalog->size(), max);
  lu = qv::lireFichierModele(qv::texteFichierModele("Trop grand", articles(max + 1)), "g.json");
  EXPECT_FALSE(lu.catalog);
  EXPECT_EQ(lu.message, "Modèle non chargé : ce fichier compte " + limites::depassement(limites::ARTICLES_CATALOGUE, max + 1));
  EXPECT_NE(lu.message.find("5\u202F001 articles : 5\u202F000 au plus (le catalogue livré"), std::string::npos);
}

TEST_F(Limites, ReglagesStockesAuDelaDeLaBorneTronques) {
  const std::size_t max = limites::REFERENCES_BASE_PRIX.max;
  Value base = Value::object();
  base.set("fournitures", references(max + 40, "F"));
  base.set("materiel", references(12, "M"));
  base.set("mainOeuvre", Value::array());
  r.setItem("quilvor_baseprix_v1", qv::json::stringify(base));
  ASSERT_TRUE(qv::chargerBasePrix(s, r));
  ASSERT_EQ(s.basePrix["fournitures"].size(), max);
  EXPECT_EQ(s.basePrix["fournitures"][max - 1]["code"].str(), "F" + std::to_string(max));
  EXPECT_EQ(s.basePrix["materiel"].size(), 12u);
  // The store is written again with what was kept.
  ASSERT_TRUE(qv::enregistrerBasePrix(s, r));
  EXPECT_EQ(qv::json::parse(*r.getItem("quilvor_baseprix_v1"))->operator[]("fournitures").size(), max);

  Value cat = Value::object();
  cat.set("nom", "Grand");
  cat.set("catalog", articles(limites::ARTICLES_CATALOGUE.max + 3));
  r.setItem("quilvor_catalogue_v1", qv::json::stringify(cat));
  ASSERT_TRUE(qv::chargerCatalogue(s, r));
  EXPECT_EQ(s.catalog.size(), limites::ARTICLES_CATALOGUE.max);
}

TEST_F(Limites, AjoutsRefusesALaBorne) {
  // A full tab asks nothing and says the bound; one short of it takes one more.
  s.basePrix.set("materiel", references(limites::REFERENCES_BASE_PRIX.max, "M"));
  EXPECT_FALSE(qv::nouvelleReference(s.basePrix, "materiel", d));
  EXPECT_TRUE(d.questions.empty());
  ASSERT_EQ(d.alertes.size(), 1u);
  EXPECT_EQ(d.alertes[0], "Référence non ajoutée : cet onglet compte déjà " +
                              limites::depassement(limites::REFERENCES_BASE_PRIX, limites::REFERENCES_BASE_PRIX.max));
  s.basePrix.find("materiel")->items().pop_back();
  d.reponses = {"Mini-pelle", "J", "180"};
  EXPECT_TRUE(qv::nouvelleReference(s.basePrix, "materiel", d));
  EXPECT_EQ(s.basePrix["materiel"].size(), limites::REFERENCES_BASE_PRIX.max);

  s.catalog = articles(limites::ARTICLES_CATALOGUE.max);
  d.questions.clear();
  d.alertes.clear();
  EXPECT_FALSE(qv::nouvelArticle(s, r, d));
  EXPECT_FALSE(qv::enregistrerSousDetailDansCatalogue(s, r, qv::emptySousDetail(), "X", "U", "", d));
  EXPECT_TRUE(d.questions.empty());
  ASSERT_EQ(d.alertes.size(), 2u);
  EXPECT_EQ(d.alertes[0], "Article non enregistré : le catalogue compte déjà " +
                              limites::depassement(limites::ARTICLES_CATALOGUE, limites::ARTICLES_CATALOGUE.max));
  EXPECT_EQ(s.catalog.size(), limites::ARTICLES_CATALOGUE.max);
}

TEST_F(Limites, BaseDessineePresDeLaVueCommeEntiere) {
  s.basePrix.set("fournitures", references(450, "F"));
  s.basePrix.set("materiel", references(25, "M"));
  struct Cas {
    const char* onglet;
    const char* recherche;
  };
  // More than 400 listed (only 400 drawn), fewer than the first screen,
  // a few screens, none. The rows drawn near the view go between the two
  // spacer rows that stand for the others.
  for (const Cas& c : {Cas{"fournitures", ""}, Cas{"materiel", ""}, Cas{"fournitures", "sac"},
                       Cas{"fournitures", "liants"}, Cas{"fournitures", "introuvable"}}) {
    s.fenetres.basePrixManagerOnglet = c.onglet;
    s.fenetres.basePrixManagerSearch = c.recherche;
    const std::string entiere = qv::gestionBaseHTML(s);
    const auto trouves = qv::referencesListees(s);
    const std::string fin = (trouves.empty() ? std::string() : qv::espaceLignesHTML(qv::colonnesBase(s))) + "</tbody>";
    for (std::size_t premiers : {0u, 1u, 40u, 400u}) {
      std::vector<std::string> morceaux;
      for (std::size_t k = premiers; k < trouves.size(); k += 60) morceaux.push_back(qv::lignesBaseHTML(s, trouves, k, k + 60));
      const std::string fenetre = qv::gestionBaseHTML(s, trouves, premiers);
      EXPECT_EQ(compter(fenetre, "<tr data-i="), std::min(premiers, trouves.size()));
      EXPECT_EQ(avecMorceaux(fenetre, fin, morceaux), entiere) << c.onglet << " « " << c.recherche << " » " << premiers;
    }
    if (!trouves.empty()) {
      const std::string espace = qv::espaceLignesHTML(qv::colonnesBase(s));
      EXPECT_NE(entiere.find("<tbody>" + espace + "<tr data-i="), std::string::npos);
      EXPECT_EQ(compter(entiere, "<col "), static_cast<std::size_t>(qv::colonnesBase(s)));
    }
    // The part a search draws again: the body and the footer of the whole.
    const std::string corps = "<tbody>" + qv::corpsBaseHTML(s, trouves, 400) + "</tbody>";
    EXPECT_NE(entiere.find(corps), std::string::npos) << c.recherche;
    EXPECT_NE(entiere.find(">" + qv::esc(qv::piedBase(trouves.size())) + "</div>"), std::string::npos);
  }
}

TEST_F(Limites, ListeDuCatalogueDessineePresDeLaVueCommeEntiere) {
  s.catalog = articles(700);
  qv::selectionnerArticle(s, 12);
  struct Cas {
    const char* recherche;
    const char* lot;
  };
  for (const Cas& c : {Cas{"", "tous"}, Cas{"beton", "tous"}, Cas{"bois", "3. TERRASSEMENT"}, Cas{"rien de tel", "tous"}}) {
    s.fenetres.catalogManagerSearch = c.recherche;
    s.fenetres.catalogManagerLot = c.lot;
    const qv::ColonneArticles entiere = qv::colonneArticles(s);
    const std::string fenetre = qv::gestionCatalogueHTML(s);
    for (std::size_t premiers : {0u, 1u, 60u, 5000u}) {
      const qv::ColonneArticles debut = qv::colonneArticles(s, premiers);
      EXPECT_EQ(debut.lots, entiere.lots);
      std::vector<std::string> morceaux;
      for (std::size_t k = premiers; k < debut.entrees.size(); k += 300)
        morceaux.push_back(qv::entreesArticlesHTML(s, debut.entrees, k, k + 300));
      // One row an entry drawn; the others go before the last spacer row
      // (there is no table when nothing is listed).
      EXPECT_EQ(compter(debut.liste, "<tr class=\"cm-"), std::min(premiers, debut.entrees.size()));
      std::string liste = debut.liste;
      const std::size_t fin = liste.rfind(qv::espaceLignesHTML(1) + "</tbody>");
      ASSERT_EQ(fin == std::string::npos, debut.entrees.empty()) << c.recherche;
      if (fin != std::string::npos) {
        for (auto m = morceaux.rbegin(); m != morceaux.rend(); ++m) liste.insert(fin, *m);
      }
      EXPECT_EQ(liste, entiere.liste) << c.recherche << " " << premiers;
      EXPECT_NE(qv::gestionCatalogueHTML(s, debut).find(debut.liste), std::string::npos);
    }
    EXPECT_NE(fenetre.find(entiere.liste), std::string::npos);
  }
  // The groups keep the order in which their lots first occur in the
  // catalogue, each article under its own lot.
  s.fenetres.catalogManagerSearch.clear();
  s.fenetres.catalogManagerLot = "tous";
  const auto entrees = qv::colonneArticles(s).entrees;
  std::vector<std::string> vus;
  std::string lot;
  for (const qv::EntreeArticles& e : entrees) {
    if (e.article == qv::EntreeArticles::TETE) {
      lot = e.lot;
      vus.push_back(lot);
      continue;
    }
    const std::string sien = s.catalog[e.article]["lot"].stringOr("");
    EXPECT_EQ(sien.empty() ? std::string("AUTRE") : sien, lot);
  }
  std::vector<std::string> ordre;
  for (const Value& a : s.catalog.items()) {
    const std::string l = a["lot"].stringOr("").empty() ? std::string("AUTRE") : a["lot"].str();
    if (std::find(ordre.begin(), ordre.end(), l) == ordre.end()) ordre.push_back(l);
  }
  EXPECT_EQ(vus, ordre);
}

TEST_F(Limites, RechercheParLIndexQuiSePrecisePartDeLaPrecedente) {
  s.basePrix.set("fournitures", references(300, "F"));
  s.basePrix.set("materiel", references(40, "M"));
  s.fenetres.basePrixManagerOnglet = "fournitures";
  // Each search, from the index and the one before it, lists what the
  // whole tab lists; between searches the index is filled a piece at a
  // time, a row is typed in, the tab changes. A search that holds the
  // index's separator never matches across two fields.
  struct Pas {
    const char* recherche;
    const char* action;
  };
  const Pas suite[] = {{"", "morceau"}, {"s", ""},          {"sa", "morceau"}, {"sac", ""},       {" SAC ", ""},
                       {"Sac 1", ""},   {"seau", "saisie"}, {"zinc", ""},      {"e", ""},         {"réf", ""},
                       {"négoce", ""},  {"", ""},           {"f0", ""},        {"f00", "onglet"}, {"m1", ""},
                       {"liant", ""},   {"sac\x1fliants", ""}, {"x", ""}};
  qv::IndexBase index;
  index.vider("fournitures");
  std::vector<std::size_t> trouves;
  std::string avant;
  bool premier = true;
  for (const Pas& p : suite) {
    const std::string action = p.action;
    if (action == "morceau") index.completer(s, 70);
    if (action == "saisie") {
      ASSERT_TRUE(qv::saisirReference(s.basePrix, "fournitures", 12, "designation", "Zinc laminé"));
      index.modifier(s, 12);
    }
    if (action == "onglet") s.fenetres.basePrixManagerOnglet = "materiel";
    s.fenetres.basePrixManagerSearch = p.recherche;
    // Any change of the list or tab: no narrowing from the last result.
    const bool suite = !premier && action.empty();
    trouves = qv::referencesListees(s, index, suite ? &trouves : nullptr, avant);
    EXPECT_EQ(trouves, qv::referencesListees(s)) << "« " << avant << " » → « " << p.recherche << " »";
    avant = p.recherche;
    premier = false;
  }
  s.fenetres.basePrixManagerSearch = "zinc";
  s.fenetres.basePrixManagerOnglet = "fournitures";
  EXPECT_EQ(qv::referencesListees(s, index, nullptr, ""), std::vector<std::size_t>{12});
}
