// The company's price base and catalogue in the company settings: loads with
// their shape checks, the update merges, skipped identical writes, writes of
// changed records only, refused writes, the delayed catalogue write, the
// writes after the frame and their flush, and the reload after a conflict.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>

#include "company/pays.h"
#include "ui/reglages.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "prices/defauts.h"
#include "prices/magasin.h"
#include "prices/texte_par_etapes.h"

using qv::json::Value;

namespace {

class ReglagesComptes : public qv::ReglagesMemoire {
 public:
  bool setItem(std::string_view cle, std::string_view valeur) override {
    ++ecritures;
    if (refuser) return false;
    return ReglagesMemoire::setItem(cle, valeur);
  }
  int ecritures = 0;
  bool refuser = false;
};

Value lire(qv::Reglages& r, std::string_view cle) {
  auto t = r.getItem(cle);
  return t ? qv::json::parse(*t).value_or(Value()) : Value();
}
const Value* parTitre(const Value& cat, std::string_view titre) {
  for (const Value& a : cat.items())
    if (a["titre"].str() == titre) return &a;
  return nullptr;
}
const Value* parCode(const Value& l, std::string_view code) {
  for (const Value& r : l.items())
    if (r["code"].str() == code) return &r;
  return nullptr;
}

// Timers run one task at a time, as the page's come.
class MinuteurPasAPas : public qv::Minuteur {
 public:
  long demarrer(double, std::function<void()> f) override {
    taches.emplace_back(++suivant, std::move(f));
    return suivant;
  }
  void arreter(long id) override {
    std::erase_if(taches, [&](const auto& t) { return t.first == id; });
  }
  bool pas() {
    if (taches.empty()) return false;
    auto f = std::move(taches.front().second);
    taches.pop_front();
    f();
    return true;
  }
  std::deque<std::pair<long, std::function<void()>>> taches;
  long suivant = 0;
};

class Magasin : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::activerPays("FR");
    qv::oublierDerniersEcrits();
    qv::definirMinuteur(&minuteur);
    qv::definirReglages(&r);
    qv::definirSignalStockage([this] { ++alertes; });
    defauts = qv::construireDefautsPrix(*qv::packPays("FR"));
    qv::initialiserPrixEtat(s, defauts.basePrix, defauts.catalog);
  }
  void TearDown() override {
    qv::definirMinuteur(nullptr);
    qv::definirReglages(nullptr);
    qv::definirSignalStockage(nullptr);
    qv::activerPays("FR");
  }
  void stocker(std::string_view cle, const Value& v) { r.ReglagesMemoire::setItem(cle, qv::json::stringify(v)); }

  ReglagesComptes r;
  qv::MinuteurManuel minuteur;
  qv::State s;
  qv::DefautsPrix defauts;
  int alertes = 0;
};

TEST_F(Magasin, BaseSansListeMainOeuvreIgnoree) {
  Value stockee = qv::json::parse(R"({"fournitures":[],"materiel":[]})").value();
  stocker("quilvor_baseprix_v1", stockee);
  EXPECT_FALSE(qv::chargerBasePrix(s, r));
  EXPECT_EQ(s.basePrix, defauts.basePrix);
  EXPECT_EQ(qv::fusionnerNouveauxPrixBase(s, r, defauts.basePrix), 0);
  EXPECT_EQ(r.ecritures, 0);
  // Unreadable text and absent key: the defaults stay too.
  r.ReglagesMemoire::setItem("quilvor_baseprix_v1", "{pas du json");
  EXPECT_FALSE(qv::chargerBasePrix(s, r));
  r.removeItem("quilvor_baseprix_v1");
  EXPECT_FALSE(qv::chargerBasePrix(s, r));
  EXPECT_EQ(s.basePrix, defauts.basePrix);
}

TEST_F(Magasin, BaseAvecMaterielVideRecoitLesTrente) {
  Value stockee = defauts.basePrix;
  stockee.set("materiel", Value::array());
  stocker("quilvor_baseprix_v1", stockee);
  ASSERT_TRUE(qv::chargerBasePrix(s, r));
  EXPECT_EQ(s.basePrix["materiel"].size(), 0u);
  EXPECT_EQ(qv::fusionnerNouveauxPrixBase(s, r, defauts.basePrix), 30);
  EXPECT_EQ(s.basePrix["materiel"], defauts.basePrix["materiel"]);
  EXPECT_EQ(lire(r, "quilvor_baseprix_v1"), s.basePrix);  // written once merged
  EXPECT_EQ(r.ecritures, 1);
  EXPECT_EQ(qv::fusionnerNouveauxPrixBase(s, r, defauts.basePrix), 0);
}

TEST_F(Magasin, CodeSupprimeRevientPrixReviseReste) {
  Value stockee = defauts.basePrix;
  auto& f = stockee.members()[0].second.items();
  f.erase(f.begin() + 34);                            // F035 deleted by the user
  f[0].set("pu", 11.2);                               // F001 revised
  f[1].set("designation", "Ciment 42,5 - negocie");   // F002 relabelled
  stockee.members()[2].second.items().resize(20);     // labour saved before P021/P022
  stocker("quilvor_baseprix_v1", stockee);
  ASSERT_TRUE(qv::chargerBasePrix(s, r));
  EXPECT_EQ(qv::fusionnerNouveauxPrixBase(s, r, defauts.basePrix), 3);
  const Value& fourn = s.basePrix["fournitures"];
  EXPECT_EQ(fourn.size(), 230u);
  EXPECT_EQ(fourn[229]["code"].str(), "F035");  // appended, at its default price
  EXPECT_EQ(fourn[229]["pu"].numberOr(0), 2.42);
  EXPECT_EQ((*parCode(fourn, "F001"))["pu"].numberOr(0), 11.2);
  EXPECT_EQ((*parCode(fourn, "F002"))["designation"].str(), "Ciment 42,5 - negocie");
  EXPECT_EQ(s.basePrix["mainOeuvre"].size(), 22u);
}

TEST_F(Magasin, ElementsQuiNeSontPasDesRecordsIgnores) {
  Value stockee = qv::json::parse(R"({"fournitures":[1,null,"F001",[],{"code":"F001","pu":9}],
    "materiel":[{"code":7},{"pas":"de code"}],"mainOeuvre":[true],"autre":1})").value();
  stocker("quilvor_baseprix_v1", stockee);
  ASSERT_TRUE(qv::chargerBasePrix(s, r));
  EXPECT_EQ(s.basePrix["fournitures"].size(), 1u);
  EXPECT_EQ(s.basePrix["mainOeuvre"].size(), 0u);
  EXPECT_EQ(s.basePrix["autre"].numberOr(0), 1);
  EXPECT_EQ(qv::fusionnerNouveauxPrixBase(s, r, defauts.basePrix), 229 + 30 + 22);
  EXPECT_EQ((*parCode(s.basePrix["fournitures"], "F001"))["pu"].numberOr(0), 9);

  Value cat = Value::object();
  cat.set("nom", "Mon modele");
  cat.set("catalog", qv::json::parse(R"([null, 5, "x", {"titre":"A","lot":"2. DEMOLITION"}, {"titre":"B"}])").value());
  stocker("quilvor_catalogue_v1", cat);
  ASSERT_TRUE(qv::chargerCatalogue(s, r));
  EXPECT_EQ(s.catalog.size(), 2u);
  EXPECT_EQ(s.catalogName, "Mon modele");
  // Lot 2 is the company's: its defaults stay out; the others arrive, plus
  // the unlotted article's "" lot is no default lot.
  int ajoutes = qv::fusionnerNouveauxArticlesCatalogue(s, r, defauts.catalog);
  EXPECT_EQ(ajoutes, 572 - 3);
  EXPECT_EQ(parTitre(s.catalog, "DEMOLITION DE CLOISONS ET DOUBLAGES (evacuation comprise)"), nullptr);

  // A catalogue record whose catalog is not a list is ignored.
  stocker("quilvor_catalogue_v1", qv::json::parse(R"({"nom":"X","catalog":{}})").value());
  qv::State t;
  qv::initialiserPrixEtat(t, defauts.basePrix, defauts.catalog);
  EXPECT_FALSE(qv::chargerCatalogue(t, r));
  EXPECT_EQ(t.catalogName, "Modèle par défaut");
  EXPECT_EQ(t.catalog.size(), 572u);
}

TEST_F(Magasin, CatalogueDe538DevientDe572) {
  Value enr = Value::object();
  enr.set("nom", "");
  enr.set("catalog", qv::catalogueLivre());
  stocker("quilvor_catalogue_v1", enr);
  ASSERT_TRUE(qv::chargerCatalogue(s, r));
  EXPECT_EQ(s.catalogName, "Modèle par défaut");  // empty name: the default stays
  EXPECT_EQ(s.catalog.size(), 538u);
  EXPECT_EQ(qv::fusionnerNouveauxArticlesCatalogue(s, r, defauts.catalog), 34);
  EXPECT_EQ(s.catalog.size(), 572u);
  int lot17 = 0;
  for (const Value& a : s.catalog.items()) lot17 += a["lot"].str() == "17. CHARPENTE ET COUVERTURE";
  EXPECT_EQ(lot17, 33);
  EXPECT_NE(parTitre(s.catalog, "PLAQUETTE DE PAREMENT FOURNIE ET POSEE"), nullptr);
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1")["catalog"], s.catalog);
  EXPECT_EQ(qv::fusionnerNouveauxArticlesCatalogue(s, r, defauts.catalog), 0);
}

TEST_F(Magasin, ArticleNonMarqueSupprimeResteSupprime) {
  Value cat = defauts.catalog;
  auto& l = cat.items();
  auto retirer = [&](std::string_view titre) {
    l.erase(std::remove_if(l.begin(), l.end(), [&](const Value& a) { return a["titre"].str() == titre; }), l.end());
  };
  retirer("FOUILLE EN PLEINE MASSE");
  retirer("PLAQUETTE DE PAREMENT FOURNIE ET POSEE");
  // A marked article given another title comes back under its own.
  for (Value& a : l)
    if (a["titre"].str() == "POSE COUVERTURE TUILE PLATE de Pays (MONIER) - fournie et posee") a.set("titre", "MA POSE");
  Value enr = Value::object();
  enr.set("nom", "Societe");
  enr.set("catalog", cat);
  stocker("quilvor_catalogue_v1", enr);
  ASSERT_TRUE(qv::chargerCatalogue(s, r));
  EXPECT_EQ(qv::fusionnerNouveauxArticlesCatalogue(s, r, defauts.catalog), 2);
  EXPECT_EQ(parTitre(s.catalog, "FOUILLE EN PLEINE MASSE"), nullptr);
  EXPECT_NE(parTitre(s.catalog, "PLAQUETTE DE PAREMENT FOURNIE ET POSEE"), nullptr);
  EXPECT_NE(parTitre(s.catalog, "MA POSE"), nullptr);
  EXPECT_NE(parTitre(s.catalog, "POSE COUVERTURE TUILE PLATE de Pays (MONIER) - fournie et posee"), nullptr);
}

TEST_F(Magasin, CatalogueVideRecoitToutLotParLot) {
  Value enr = Value::object();
  enr.set("nom", "Nouveau modèle");
  enr.set("catalog", Value::array());
  stocker("quilvor_catalogue_v1", enr);
  ASSERT_TRUE(qv::chargerCatalogue(s, r));
  EXPECT_EQ(qv::fusionnerNouveauxArticlesCatalogue(s, r, defauts.catalog), 572);
  EXPECT_EQ(s.catalog, defauts.catalog);
}

TEST_F(Magasin, ChargementRehausseLesIdentifiants) {
  Value cat = qv::json::parse(R"({"nom":"M","catalog":[{"titre":"A","lot":"2. DEMOLITION",
    "fourniture":[{"id":"id9040","designation":"x"}]}]})").value();
  stocker("quilvor_catalogue_v1", cat);
  ASSERT_TRUE(qv::chargerCatalogue(s, r));
  std::string id = qv::nextId();
  EXPECT_GT(std::stol(id.substr(2)), 9040);
}

TEST_F(Magasin, EcritureIdentiqueNonRenvoyee) {
  EXPECT_TRUE(qv::enregistrerCatalogue(s, r));
  EXPECT_TRUE(qv::enregistrerCatalogue(s, r));
  EXPECT_TRUE(qv::enregistrerBasePrix(s, r));
  EXPECT_TRUE(qv::enregistrerBasePrix(s, r));
  EXPECT_EQ(r.ecritures, 2);
  s.catalog.items()[0].set("titre", "AUTRE TITRE");
  EXPECT_TRUE(qv::enregistrerCatalogue(s, r));
  EXPECT_EQ(r.ecritures, 3);
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1")["catalog"][0]["titre"].str(), "AUTRE TITRE");
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1")["nom"].str(), "Modèle par défaut");
  // After a reload of the settings the next write is sent whatever its text.
  qv::oublierDerniersEcrits();
  EXPECT_TRUE(qv::enregistrerCatalogue(s, r));
  EXPECT_EQ(r.ecritures, 4);
}

TEST_F(Magasin, EcritureRefuseeSignaleLeStockage) {
  r.refuser = true;
  Value avant = s.basePrix;
  EXPECT_FALSE(qv::enregistrerBasePrix(s, r));
  EXPECT_EQ(alertes, 1);
  EXPECT_EQ(s.basePrix, avant);
  // The refused text is not taken for written: the next try sends it again.
  r.refuser = false;
  EXPECT_TRUE(qv::enregistrerBasePrix(s, r));
  EXPECT_EQ(r.ecritures, 2);
  EXPECT_EQ(alertes, 1);
}

TEST_F(Magasin, EcritureDiffereeDuCatalogue) {
  qv::etat() = s;
  qv::planifierEnregistrementCatalogue();
  minuteur.avancer(300);
  qv::planifierEnregistrementCatalogue();
  minuteur.avancer(300);
  qv::planifierEnregistrementCatalogue();
  EXPECT_EQ(minuteur.enAttente(), 1u);
  EXPECT_EQ(r.ecritures, 0);
  // An immediate write meanwhile does not cancel the pending one.
  qv::enregistrerCatalogue();
  EXPECT_EQ(r.ecritures, 1);
  qv::etat().catalogName = "Renomme";
  minuteur.avancer(499);
  EXPECT_EQ(r.ecritures, 1);
  minuteur.avancer(1);
  EXPECT_EQ(r.ecritures, 2);
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1")["nom"].str(), "Renomme");
  EXPECT_EQ(minuteur.enAttente(), 0u);
}

TEST_F(Magasin, SeulEcritCeQuiAChange) {
  qv::State& e = qv::etat();
  e = s;
  qv::enregistrerBasePrix();
  qv::enregistrerCatalogue();
  int n = r.ecritures;
  // A manager drawn again over unchanged records writes nothing, even once
  // the store's memory is forgotten (a reload of the settings).
  qv::oublierDerniersEcrits();
  qv::enregistrerBasePrixSiModifiee();
  qv::enregistrerCatalogueSiModifie();
  EXPECT_EQ(r.ecritures, n);
  // A marked change is written once.
  e.basePrix.find("fournitures")->items()[0].set("pu", 3.0);
  qv::marquerBasePrixModifiee();
  qv::enregistrerBasePrixSiModifiee();
  qv::enregistrerBasePrixSiModifiee();
  EXPECT_EQ(r.ecritures, ++n);
  EXPECT_EQ(lire(r, "quilvor_baseprix_v1")["fournitures"][0]["pu"].numberOr(0), 3);
  // Typing in the catalogue marks it: a write before the planned one (an
  // article chosen) sends it, the planned one then nothing more.
  e.catalog.items()[0].set("titre", "TAPE");
  qv::planifierEnregistrementCatalogue();
  qv::enregistrerCatalogueSiModifie();
  EXPECT_EQ(r.ecritures, ++n);
  minuteur.avancer(1000);
  qv::enregistrerCatalogueSiModifie();
  EXPECT_EQ(r.ecritures, n);
  // A refused write keeps the mark: the next one sends it again.
  e.catalog.items()[0].set("titre", "REFUSE PUIS ECRIT");
  qv::marquerCatalogueModifie();
  r.refuser = true;
  qv::enregistrerCatalogueSiModifie();
  r.refuser = false;
  qv::enregistrerCatalogueSiModifie();
  EXPECT_EQ(r.ecritures, n += 2);
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1")["catalog"][0]["titre"].str(), "REFUSE PUIS ECRIT");
  // After a conflict the state holds the server's record: nothing to write.
  qv::marquerBasePrixModifiee();
  qv::marquerCatalogueModifie();
  qv::surChangementReglages("conflit", "quilvor_baseprix_v1");
  qv::surChangementReglages("conflit", "quilvor_catalogue_v1");
  qv::enregistrerBasePrixSiModifiee();
  qv::enregistrerCatalogueSiModifie();
  EXPECT_EQ(r.ecritures, n);
}

TEST_F(Magasin, EcritureApresImage) {
  qv::State& e = qv::etat();
  e = s;
  qv::enregistrerPrixEnAttente();
  qv::enregistrerBasePrix();
  qv::enregistrerCatalogue();
  int n = r.ecritures;
  // Nothing marked: nothing scheduled.
  qv::enregistrerBasePrixBientot();
  qv::enregistrerCatalogueBientot();
  EXPECT_EQ(minuteur.enAttente(), 0u);
  // A deletion, then an edit before the frame: one write, in a task of its
  // own, with both.
  e.basePrix.find("fournitures")->items().erase(e.basePrix.find("fournitures")->items().begin());
  qv::marquerBasePrixModifiee();
  qv::enregistrerBasePrixBientot();
  e.basePrix.find("fournitures")->items()[0].set("pu", 4.5);
  qv::marquerBasePrixModifiee();
  qv::enregistrerBasePrixBientot();
  EXPECT_EQ(r.ecritures, n);
  EXPECT_EQ(minuteur.enAttente(), 1u);
  minuteur.avancer(0);
  EXPECT_EQ(r.ecritures, ++n);
  EXPECT_EQ(lire(r, "quilvor_baseprix_v1"), e.basePrix);
  // Typing in the catalogue (written after a pause), then a change shown
  // on screen: the pending write comes after the frame instead, once.
  e.catalog.items()[0].set("titre", "TAPE PUIS SUPPRIME");
  qv::planifierEnregistrementCatalogue();
  qv::enregistrerCatalogueBientot();
  EXPECT_EQ(minuteur.enAttente(), 1u);
  minuteur.avancer(0);
  EXPECT_EQ(r.ecritures, ++n);
  minuteur.avancer(1000);
  EXPECT_EQ(r.ecritures, n);
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1")["catalog"][0]["titre"].str(), "TAPE PUIS SUPPRIME");
  // Leaving the page: what is pending is written at once, and not again.
  e.basePrix.find("materiel")->items().clear();
  qv::marquerBasePrixModifiee();
  qv::enregistrerBasePrixBientot();
  e.catalog.items()[0].set("titre", "AVANT DE PARTIR");
  qv::planifierEnregistrementCatalogue();
  qv::enregistrerPrixEnAttente();
  EXPECT_EQ(r.ecritures, n += 2);
  EXPECT_EQ(lire(r, "quilvor_baseprix_v1")["materiel"].size(), 0u);
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1")["catalog"][0]["titre"].str(), "AVANT DE PARTIR");
  minuteur.avancer(1000);
  EXPECT_EQ(r.ecritures, n);
  // A conflict on the base drops its pending write (the state holds the
  // server's record).
  e.basePrix.find("fournitures")->items()[0].set("pu", 9.0);
  qv::marquerBasePrixModifiee();
  qv::enregistrerBasePrixBientot();
  Value serveur = defauts.basePrix;
  stocker("quilvor_baseprix_v1", serveur);
  qv::surChangementReglages("conflit", "quilvor_baseprix_v1");
  minuteur.avancer(0);
  qv::enregistrerPrixEnAttente();
  EXPECT_EQ(r.ecritures, n);
  EXPECT_EQ(e.basePrix, serveur);
}

TEST(TexteParEtapes, MemeTexteQueLEcrivainEntier) {
  const char* records[] = {
      R"({})",
      R"({"a":[]})",
      R"({"a":[1,2.5,-0,1e21,null,"x"],"b":"texte","c":{"d":[1,{"e":[]}]},"f":[[1,2],[3]],"g":[{}]})",
      R"({"clé \" \\ \u0001":["é\u2028",{"k\n":true}],"vide":"","liste":[false]})",
      // A key that is an array index comes first in the writer's text.
      R"({"b":[1,2],"2":[3],"a":"x"})",
  };
  for (const char* texte : records) {
    const auto lu = qv::json::parse(texte);
    ASSERT_TRUE(lu.has_value()) << texte;
    const Value& v = *lu;
    for (std::size_t octets : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(1) << 30}) {
      qv::TexteParEtapes t([&] {
        qv::TexteParEtapes::Membres m;
        for (const Value::Member& e : v.members()) m.emplace_back(e.first.str(), &e.second);
        return m;
      });
      int etapes = 0;
      while (!t.avancer(octets)) ASSERT_LT(++etapes, 1000);
      EXPECT_EQ(t.prendre(), qv::json::stringify(v)) << texte << " par " << octets;
    }
  }
}

TEST_F(Magasin, EcritureParEtapes) {
  MinuteurPasAPas pas;
  qv::definirMinuteur(&pas);
  qv::State& e = qv::etat();
  e = s;
  qv::enregistrerPrixEnAttente();
  // A base of about 1.5 MB: several steps of OCTETS_PAR_ETAPE_ECRITURE.
  for (const char* onglet : {"fournitures", "materiel", "mainOeuvre"}) {
    Value liste = Value::array();
    for (int i = 0; i < 3000; ++i)
      liste.push(Value(Value::Object{{"code", "R" + std::to_string(i)}, {"designation", std::string(120, 'd')},
                                     {"unite", "U"}, {"pu", 1.25 * i}}));
    e.basePrix.set(onglet, std::move(liste));
  }
  qv::enregistrerBasePrix();
  const int n = r.ecritures;
  auto ecrireEtCompterLesPas = [&] {
    int pas_ = 0;
    while (pas.pas()) ++pas_;
    return pas_;
  };
  // A deletion: its text made over several tasks, written once, whole.
  e.basePrix.find("materiel")->items().erase(e.basePrix.find("materiel")->items().begin() + 10);
  qv::marquerBasePrixModifiee();
  qv::enregistrerBasePrixBientot();
  EXPECT_GE(ecrireEtCompterLesPas(), 5);
  EXPECT_EQ(r.ecritures, n + 1);
  EXPECT_EQ(*r.getItem("quilvor_baseprix_v1"), qv::json::stringify(e.basePrix));
  // A change between two steps starts the text over: the one write carries
  // it.
  e.basePrix.find("fournitures")->items().erase(e.basePrix.find("fournitures")->items().begin());
  qv::marquerBasePrixModifiee();
  qv::enregistrerBasePrixBientot();
  ASSERT_TRUE(pas.pas());
  ASSERT_TRUE(pas.pas());
  e.basePrix.find("fournitures")->items().erase(e.basePrix.find("fournitures")->items().begin());
  e.basePrix.find("mainOeuvre")->items()[2999].set("pu", 7.0);
  qv::marquerBasePrixModifiee();
  qv::enregistrerBasePrixBientot();
  EXPECT_EQ(pas.taches.size(), 1u);
  ecrireEtCompterLesPas();
  EXPECT_EQ(r.ecritures, n + 2);
  EXPECT_EQ(*r.getItem("quilvor_baseprix_v1"), qv::json::stringify(e.basePrix));
  // The page left between two steps: written whole at once, and no more.
  e.basePrix.find("fournitures")->items().clear();
  qv::marquerBasePrixModifiee();
  qv::enregistrerBasePrixBientot();
  ASSERT_TRUE(pas.pas());
  qv::enregistrerPrixEnAttente();
  EXPECT_EQ(r.ecritures, n + 3);
  EXPECT_EQ(*r.getItem("quilvor_baseprix_v1"), qv::json::stringify(e.basePrix));
  EXPECT_EQ(ecrireEtCompterLesPas(), 0);
  EXPECT_EQ(r.ecritures, n + 3);
  // The catalogue the same way, as {nom, catalog}.
  e.catalog.items()[3].set("titre", "PAR ETAPES");
  qv::marquerCatalogueModifie();
  qv::enregistrerCatalogueBientot();
  ecrireEtCompterLesPas();
  EXPECT_EQ(r.ecritures, n + 4);
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1")["catalog"][3]["titre"].str(), "PAR ETAPES");
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1")["nom"].str(), e.catalogName);
  qv::definirMinuteur(&minuteur);
}

TEST_F(Magasin, ConflitRechargeLaValeurDuServeur) {
  qv::State& e = qv::etat();
  e = s;
  qv::enregistrerCatalogue();
  qv::enregistrerBasePrix();
  // The user edits; a delayed write is pending.
  e.catalog.items()[0].set("titre", "MODIFIE LOCALEMENT");
  e.basePrix.find("fournitures")->items()[0].set("pu", 1.0);
  qv::planifierEnregistrementCatalogue();
  // Another user's values won on the server; the store now holds them.
  Value serveur = Value::object();
  serveur.set("nom", "Modele du collegue");
  serveur.set("catalog", qv::catalogueLivre());
  stocker("quilvor_catalogue_v1", serveur);
  Value baseServeur = defauts.basePrix;
  baseServeur.find("fournitures")->items()[0].set("pu", 12.0);
  stocker("quilvor_baseprix_v1", baseServeur);
  int redessins = 0;
  qv::surRechargementPrix([&] { ++redessins; });
  const int avant = r.ecritures;
  qv::surChangementReglages("conflit", "quilvor_societe_v1");  // another key: nothing to reload
  qv::surChangementReglages("conflit", "quilvor_catalogue_v1");
  qv::surChangementReglages("conflit", "quilvor_baseprix_v1");
  qv::surRechargementPrix(nullptr);
  EXPECT_EQ(redessins, 2);
  EXPECT_EQ(e.catalogName, "Modele du collegue");
  EXPECT_EQ(e.catalog.size(), 538u);
  EXPECT_EQ(e.basePrix["fournitures"][0]["pu"].numberOr(0), 12);
  // The stale copy is never written back: the pending write was cancelled.
  minuteur.avancer(1000);
  EXPECT_EQ(r.ecritures, avant);
  EXPECT_EQ(lire(r, "quilvor_catalogue_v1"), serveur);
  // Writing what the store holds sends nothing; a real change is sent.
  qv::enregistrerBasePrix();
  EXPECT_EQ(r.ecritures, avant);
  e.basePrix.find("fournitures")->items()[0].set("pu", 13.0);
  qv::enregistrerBasePrix();
  EXPECT_EQ(r.ecritures, avant + 1);
}

TEST_F(Magasin, ClesParPays) {
  qv::activerPays("BE");
  EXPECT_TRUE(qv::enregistrerBasePrix(s, r));
  EXPECT_TRUE(r.getItem("quilvor_baseprix_v1_BE").has_value());
  EXPECT_FALSE(r.getItem("quilvor_baseprix_v1").has_value());
  // A conflict on the French key does not touch the Belgian state.
  EXPECT_FALSE(qv::rechargerApresConflit(s, r, "quilvor_baseprix_v1"));
  // Outside France the merges bring the converted prices.
  auto be = qv::construireDefautsPrix(*qv::packPays("BE"));
  Value stockee = be.basePrix;
  stockee.set("materiel", Value::array());
  stocker("quilvor_baseprix_v1_BE", stockee);
  ASSERT_TRUE(qv::chargerBasePrix(s, r));
  EXPECT_EQ(qv::fusionnerNouveauxPrixBase(s, r, be.basePrix), 30);
  EXPECT_EQ((*parCode(s.basePrix["materiel"], "M001"))["pu"], (*parCode(be.basePrix["materiel"], "M001"))["pu"]);
  EXPECT_EQ((*parCode(s.basePrix["fournitures"], "F002"))["pu"].numberOr(0), 8.51);
}

}  // namespace
