// Supplier price requests: numbering, drafts drawn again by building with
// ticks and quantities kept, checks and snapshot on saving, deletion.
#include <gtest/gtest.h>

#include "ui/reglages.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "needs/commandes.h"
#include "needs/fournisseurs.h"
#include "support.h"

using namespace qv;
using json::Value;
using qvtest::J;

namespace {

// Dialogs that record every alert and question; confirmer answers with reponse, which a test sets
// false to decline, and demander never answers.
class FauxDialogues : public Dialogues {
 public:
  std::vector<std::string> alertes, questions;
  bool reponse = true;
  void alerter(const std::string& m) override { alertes.push_back(m); }
  bool confirmer(const std::string& q) override {
    questions.push_back(q);
    return reponse;
  }
  std::optional<std::string> demander(const std::string&, const std::string&) override { return std::nullopt; }
};

// Finds the request line with this designation whose code field reads as code (empty by default,
// for lines without a code); returns a pointer into c, or nullptr.
const Value* ligneDe(const Value& c, const std::string& designation, const std::string& code = "") {
  for (const Value& l : c["lignes"].items())
    if (l["designation"].str() == designation && champTexte(l["code"]) == code) return &l;
  return nullptr;
}

// Writable pointer to the same line inside c's line array; fetch it again after the lines are
// regenerated.
Value* ligneMod(Value& c, const std::string& designation, const std::string& code = "") {
  return const_cast<Value*>(ligneDe(c, designation, code));
}

}  // namespace

TEST(Commandes, Numerotation) {
  State s = etatInitial(PaysDevis{});
  // A site with no requests starts at 1.
  EXPECT_EQ(prochainNumeroCommande(s), 1);
  // The next number is the highest plus one; "2" stored as text still counts.
  s.commandes = J(R"([{"id":"a","numero":1},{"id":"b","numero":"2"},{"id":"c","numero":3}])");
  EXPECT_EQ(prochainNumeroCommande(s), 4);
  FauxDialogues d;
  // A copy is passed, and the question is built from its number.
  Value deux = s.commandes[1];
  ASSERT_TRUE(supprimerCommande(s, deux, d));
  EXPECT_EQ(d.questions.at(0), "Supprimer la consultation n°2 ?");
  EXPECT_EQ(prochainNumeroCommande(s), 4) << "a gap stays";
  Value trois = s.commandes[1];
  ASSERT_TRUE(supprimerCommande(s, trois, d));
  // Once 3 is removed the highest is 1, so the next is 2.
  EXPECT_EQ(prochainNumeroCommande(s), 2);
  // Declining the confirmation removes nothing and returns false.
  d.reponse = false;
  Value un = s.commandes[0];
  EXPECT_FALSE(supprimerCommande(s, un, d));
  EXPECT_EQ(s.commandes.size(), 1u);
}

TEST(Commandes, BrouillonEtChangementDeBatiment) {
  State s = qvtest::etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB);
  // A fresh draft takes the next number, the default notes, today's date and one unticked line per
  // article at its site total, written as text.
  Value c = creerBrouillonCommande(s);
  EXPECT_EQ(c["numero"], Value(1));
  EXPECT_EQ(c["notes"], Value(NOTES_COMMANDE_DEFAUT));
  EXPECT_EQ(c["date"], Value(aujourdhuiIso()));
  ASSERT_EQ(c["lignes"].size(), 3u) << "one line per supply article of the site";
  const Value* ciment = ligneDe(c, "Ciment", "F1");
  ASSERT_TRUE(ciment);
  // 21 + 7.5 = 28.5, as in the needs.
  EXPECT_EQ((*ciment)["quantite"], Value("28.5"));
  EXPECT_EQ((*ciment)["inclus"], Value(false));

  // Tick the cement, type 15, then limit the request to building B.
  ligneMod(c, "Ciment", "F1")->set("inclus", true);
  ligneMod(c, "Ciment", "F1")->set("quantite", "15");
  // Regenerating for building B keeps the tick and typed quantity of lines still present, drops
  // articles B does not use and gives the rest B's quantity.
  regenererLignesCommande(s, c, "bB");
  EXPECT_EQ(c["blocId"], Value("bB"));
  EXPECT_EQ(c["blocNom"], Value("Bâtiment B"));
  // Pointers taken before regeneration are not reused.
  ciment = ligneDe(c, "Ciment", "F1");
  ASSERT_TRUE(ciment);
  EXPECT_EQ((*ciment)["quantite"], Value("15"));
  EXPECT_EQ((*ciment)["inclus"], Value(true));
  EXPECT_FALSE(ligneDe(c, "Sable")) << "used only by building A";
  EXPECT_EQ(ligneDe(c, "Ciment", "F2")->operator[]("quantite"), Value("2.5"));

  // An empty building id goes back to the whole site.
  regenererLignesCommande(s, c, "");
  EXPECT_EQ(c["blocNom"], Value(""));
  EXPECT_EQ(c["lignes"].size(), 3u);
  EXPECT_EQ(ligneDe(c, "Sable")->operator[]("quantite"), Value("5.25")) << "back with the site total";
  // F1 cement is still the one ticked line.
  EXPECT_EQ(lignesCocheesCommande(c), 1);
}

TEST(Commandes, LignesDesBesoinsDejaCalcules) {
  // The lots' needs given (the needs box's) make the lines they would make
  // if worked out here, for the whole site or a building.
  State s = qvtest::etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB);
  // Computed once and passed by pointer to both calls.
  const std::vector<LotBesoins> besoins = calculerBesoins(s);
  Value seul = creerBrouillonCommande(s);
  Value donne = creerBrouillonCommande(s, &besoins);
  // The lines are the same whether the needs are computed inside or given.
  EXPECT_EQ(donne["lignes"], seul["lignes"]);
  ligneMod(seul, "Ciment", "F1")->set("inclus", true);
  ligneMod(donne, "Ciment", "F1")->set("inclus", true);
  regenererLignesCommande(s, seul, "bB");
  regenererLignesCommande(s, donne, "bB", &besoins);
  EXPECT_EQ(donne["lignes"], seul["lignes"]);
  EXPECT_EQ(donne["blocNom"], Value("Bâtiment B"));
  EXPECT_EQ(besoins.size(), calculerBesoins(s).size()) << "the given needs are left whole";
  // They are taken as given: the quote is not read for them again.
  State autre = s;
  // Doubles the quantity of lot 1's first line in a copy only; sand in those needs becomes 10.5
  // while s still gives 5.25, so the draft must use the given needs.
  autre.sections.items()[0].find("lignes")->items()[0].set("quantite", "20");
  const std::vector<LotBesoins> besoinsAutre = calculerBesoins(autre);
  Value c = creerBrouillonCommande(s, &besoinsAutre);
  EXPECT_EQ(ligneDe(c, "Sable")->operator[]("quantite"), Value("10.5"));
}

TEST(Commandes, EnregistrementVerifieEtGardeLeFournisseur) {
  State s = qvtest::etatBesoins(qvtest::kDeuxLotsDeuxBatiments, qvtest::kBatimentsAB);
  s.fournisseurs = J(R"([{"id":"id900","nom":"Négoce <b>","adresse":"1 rue A","contact":"Léa","email":"a@b.example"}])");
  FauxDialogues d;
  Value c = creerBrouillonCommande(s);
  // Saving checks the supplier first, then for at least one ticked line; each failure alerts and
  // saves nothing.
  EXPECT_FALSE(enregistrerCommande(s, c, d));
  EXPECT_EQ(d.alertes.back(), ALERTE_SANS_FOURNISSEUR);
  EXPECT_EQ(choisirFournisseurCommande(s, c, "id900", d), ChoixFournisseur::Choisi);
  EXPECT_FALSE(enregistrerCommande(s, c, d));
  EXPECT_EQ(d.alertes.back(), ALERTE_SANS_MATERIAU);
  EXPECT_TRUE(s.commandes.items().empty());

  ligneMod(c, "Sable")->set("inclus", true);
  // A status text comes back on success and nothing on refusal.
  auto statut = enregistrerCommande(s, c, d);
  ASSERT_TRUE(statut);
  EXPECT_EQ(*statut, "Consultation n°1 enregistrée dans le devis — pensez à « Enregistrer » le fichier.");
  ASSERT_EQ(s.commandes.size(), 1u);
  // The supplier's fields are copied into the request as they are, and an absent phone becomes an
  // empty text.
  EXPECT_EQ(s.commandes[0]["fournisseurNom"], Value("Négoce <b>"));
  EXPECT_EQ(s.commandes[0]["fournisseurTelephone"], Value(""));

  // The supplier leaves the directory: the request keeps its addressee, and
  // saving it again keeps the snapshot.
  s.fournisseurs = Value::array();
  // With the supplier gone from the directory, the copied fields give it back.
  auto f = fournisseurDeCommande(s, s.commandes[0]);
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)["nom"], Value("Négoce <b>"));
  EXPECT_EQ((*f)["contact"], Value("Léa"));
  Value copie = s.commandes[0];
  // A request with the same id replaces the stored one.
  ASSERT_TRUE(enregistrerCommande(s, copie, d));
  EXPECT_EQ(s.commandes.size(), 1u) << "replaced by id";
  EXPECT_EQ(s.commandes[0]["fournisseurNom"], Value("Négoce <b>"));

  // A second request comes after it, whatever the order of saving.
  Value c2 = creerBrouillonCommande(s);
  // Numbering continues from the saved requests.
  EXPECT_EQ(c2["numero"], Value(2));
  // A draft with no supplier chosen yields none.
  EXPECT_FALSE(fournisseurDeCommande(s, c2));
}

TEST(Commandes, FournisseurConnuDeLaBaseEntreDansLeRepertoire) {
  State s = qvtest::etatBesoins("[]");
  FauxDialogues d;
  Value c = creerBrouillonCommande(s);
  EXPECT_EQ(c["lignes"].size(), 0u);
  // The "bp:" prefix names a supplier from the price base; choosing it adds a directory entry and
  // points the request at that entry's new id.
  EXPECT_EQ(choisirFournisseurCommande(s, c, "bp:BATIVAL NEGOCE", d), ChoixFournisseur::AjouteAuRepertoire)
      << "the directory to store";
  ASSERT_EQ(s.fournisseurs.size(), 1u);
  EXPECT_EQ(s.fournisseurs[0]["nom"], Value("BATIVAL NEGOCE"));
  EXPECT_EQ(c["fournisseurId"], s.fournisseurs[0]["id"]);
  EXPECT_TRUE(d.alertes.empty());
}

// A full directory takes no entry from the request window either: the same
// refusal as the directory window's, the request and the directory unchanged.
TEST(Commandes, RepertoirePleinRefuseLeFournisseurDeLaBase) {
  State s = qvtest::etatBesoins("[]");
  FauxDialogues d;
  // Fills the directory exactly to its bound.
  for (std::size_t i = 0; i < limites::FOURNISSEURS.max; ++i)
    s.fournisseurs.push(Value(Value::Object{{"id", "f" + std::to_string(i)}, {"nom", "Négoce " + std::to_string(i)}}));
  Value c = creerBrouillonCommande(s);
  c.set("fournisseurId", "f3");
  // Copy kept to prove the refusal leaves the request, with its earlier choice f3, untouched.
  const Value avant = c;
  EXPECT_EQ(choisirFournisseurCommande(s, c, "bp:BATIVAL NEGOCE", d), ChoixFournisseur::Refuse);
  EXPECT_EQ(s.fournisseurs.size(), limites::FOURNISSEURS.max);
  EXPECT_EQ(c, avant);
  ASSERT_EQ(d.alertes.size(), 1u);
  EXPECT_EQ(d.alertes.back(), refusFournisseurEnPlus(s));
  EXPECT_NE(d.alertes.back().find("Fournisseur non ajouté"), std::string::npos) << d.alertes.back();
  // An entry already there is still chosen.
  EXPECT_EQ(choisirFournisseurCommande(s, c, "f7", d), ChoixFournisseur::Choisi);
  EXPECT_EQ(c["fournisseurId"], Value("f7"));
}
