// Supplier directory: one-time seeding and sites, deletion, search, French
// order, identifiers after a load, refused writes, its bound, its rows drawn
// near the view.
#include <gtest/gtest.h>

#include <algorithm>

#include "company/pays.h"
#include "model/limites.h"
#include "model/nombres.h"
#include "model/texte.h"
#include "needs/ecran_fournisseurs.h"
#include "needs/fournisseurs.h"
#include "needs/suggestions_fournisseurs.h"
#include "prices/magasin.h"
#include "support.h"

using namespace qv;
using json::Value;
using qvtest::J;

namespace {

struct PaysActif {
  explicit PaysActif(const char* code) { activerPays(code); }
  ~PaysActif() { activerPays("FR"); }
};

// A store that can refuse its writes.
class ReglagesRefus : public ReglagesMemoire {
 public:
  bool refuser = false;
  bool setItem(std::string_view cle, std::string_view valeur) override {
    return refuser ? false : ReglagesMemoire::setItem(cle, valeur);
  }
};

State etatFrance() {
  State s = etatInitial(PaysDevis{});
  s.basePrix = J(R"({"fournitures":[
    {"code":"F1","fournisseur":"FO001 - BATIVAL NEGOCE"},
    {"code":"F2","fournisseur":"X9 -BATIVAL NEGOCE"},
    {"code":"F3","fournisseur":"   "},
    {"code":"F4","fournisseur":" Négoce Éclair "},
    {"code":"F5","fournisseur":"éts - Dupont"},
    {"code":"F6","fournisseur":"ARMAFER DISTRIBUTION"},
    {"code":"F7"}],"materiel":[],"mainOeuvre":[]})");
  return s;
}

std::vector<std::string> noms(const State& s) {
  std::vector<std::string> r;
  for (const Value& f : s.fournisseurs.items()) r.push_back(champTexte(f["nom"]));
  return r;
}

}  // namespace

TEST(Fournisseurs, AmorcageUneSeuleFoisEnFrance) {
  ReglagesMemoire r;
  State s = etatFrance();
  // One name under two codes counts once; a text without a leading ASCII code
  // is kept whole; sorted in the French order.
  EXPECT_EQ(fournisseursConnusBasePrix(s),
            (std::vector<std::string>{"ARMAFER DISTRIBUTION", "BATIVAL NEGOCE", "éts - Dupont", "Négoce Éclair"}));
  EXPECT_EQ(amorcerFournisseursDepuisBasePrix(s, r), 4);
  EXPECT_EQ(r.getItem(CLE_FOURNISSEURS_SEED), std::optional<std::string>("1"));
  const Value& bativ = s.fournisseurs[1];
  EXPECT_EQ(bativ["nom"], Value("BATIVAL NEGOCE"));
  EXPECT_EQ(bativ["site"], Value(siteFournisseurConnu("BATIVAL NEGOCE")));
  EXPECT_FALSE(bativ.has("categorie")) << "no activity on entries seeded in France";
  EXPECT_TRUE(fournisseursConnusBasePrix(s).empty());

  // The user deletes it; the next start loads the directory and seeds nothing.
  s.fournisseurs.items().erase(s.fournisseurs.items().begin() + 1);
  ASSERT_TRUE(enregistrerFournisseurs(s, r));
  State suivant = etatFrance();
  ASSERT_TRUE(chargerFournisseurs(suivant, r));
  EXPECT_EQ(amorcerFournisseursDepuisBasePrix(suivant, r), 0);
  EXPECT_EQ(noms(suivant), (std::vector<std::string>{"ARMAFER DISTRIBUTION", "éts - Dupont", "Négoce Éclair"}));
  EXPECT_EQ(fournisseursConnusBasePrix(suivant), std::vector<std::string>{"BATIVAL NEGOCE"})
      << "offered again among the suggestions";
}

TEST(Fournisseurs, AmorcageHorsDeFranceSansDoublonDeCasse) {
  PaysActif be("BE");
  ReglagesMemoire r;
  State s = etatInitial(paysDevis(PACK()));
  const std::string premier = (*PACK().fournisseurs)[0].nom;
  s.fournisseurs.push(J(R"({"id":"id1","nom":")" + texte::minuscules(premier) + R"("})"));
  const int n = amorcerFournisseursDepuisBasePrix(s, r);
  EXPECT_EQ(n, static_cast<int>(PACK().fournisseurs->size()) - 1);
  EXPECT_TRUE(r.getItem("quilvor_fournisseurs_seed_v1_BE").has_value()) << "the country's own flag";
  EXPECT_FALSE(r.getItem("quilvor_fournisseurs_seed_v1").has_value());
  const Value& seme = s.fournisseurs[1];
  EXPECT_FALSE(champTexte(seme["categorie"]).empty());
  EXPECT_FALSE(champTexte(seme["source"]).empty());
  EXPECT_EQ(seme["contact"], Value(""));
}

TEST(Fournisseurs, SitesCompletesUneFoisSansEcraserLaSaisie) {
  ReglagesMemoire r;
  State s = etatFrance();
  s.fournisseurs = J(R"([{"id":"id1","nom":"BATIVAL NEGOCE","site":"https://mon-site.example"},
                         {"id":"id2","nom":" ARMAFER DISTRIBUTION ","site":"   "},
                         {"id":"id3","nom":"Inconnu","site":""}])");
  EXPECT_EQ(completerSitesFournisseurs(s, r), 1);
  EXPECT_EQ(s.fournisseurs[0]["site"], Value("https://mon-site.example"));
  EXPECT_EQ(s.fournisseurs[1]["site"], Value(siteFournisseurConnu("ARMAFER DISTRIBUTION")));
  EXPECT_EQ(s.fournisseurs[2]["site"], Value(""));
  s.fournisseurs.items()[1].set("site", "");
  EXPECT_EQ(completerSitesFournisseurs(s, r), 0) << "once per company and country";
  EXPECT_EQ(SITES_FOURNISSEURS().size(), 20u);
}

TEST(Fournisseurs, RechercheSurNomContactAdresseSiteActivite) {
  State s = etatFrance();
  s.fournisseurs = J(R"([{"id":"id1","nom":"A","adresse":"12 rue X, PARIS"},
                         {"id":"id2","nom":"B","email":"paris@b.example","telephone":"paris"},
                         {"id":"id3","nom":"C","contact":"M. Parisot"},
                         {"id":"id4","nom":"D","categorie":"Béton"}])");
  EXPECT_EQ(fournisseursListes(s, "  Paris "), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(fournisseursListes(s, "BÉTON"), (std::vector<std::size_t>{3}));
  EXPECT_EQ(fournisseursListes(s, "").size(), 4u);
}

TEST(Fournisseurs, ChargementRecaleLesIdentifiants) {
  ReglagesMemoire r;
  reinitialiserCompteurIds();
  r.setItem(CLE_FOURNISSEURS, R"([{"id":"id57","nom":"Ancien"},{"id":"id3","nom":"Autre"},12])");
  State s = etatFrance();
  ASSERT_TRUE(chargerFournisseurs(s, r));
  EXPECT_EQ(s.fournisseurs.size(), 2u) << "elements that are not records are left out";
  const Value f = nouvelleFicheFournisseur("Nouveau");
  EXPECT_GT(num(f["id"].str().substr(2)), 57);

  for (const char* illisible : {"{", "{\"a\":1}", "null", "\"texte\""}) {
    r.setItem(CLE_FOURNISSEURS, illisible);
    State t = etatFrance();
    t.fournisseurs = J(R"([{"id":"id1","nom":"Garde"}])");
    EXPECT_FALSE(chargerFournisseurs(t, r)) << illisible;
    EXPECT_EQ(t.fournisseurs.size(), 1u) << illisible;
  }
}

TEST(Fournisseurs, EcritureRefuseeSignaleEtGardeEnMemoire) {
  ReglagesRefus r;
  int signaux = 0;
  definirSignalStockage([&] { ++signaux; });
  State s = etatFrance();
  r.refuser = true;
  EXPECT_EQ(amorcerFournisseursDepuisBasePrix(s, r), 4);
  EXPECT_EQ(s.fournisseurs.size(), 4u);
  EXPECT_EQ(signaux, 1);
  r.refuser = false;
  EXPECT_TRUE(enregistrerFournisseurs(s, r));
  definirSignalStockage(nullptr);
}

TEST(Fournisseurs, OrdreFrancais) {
  // The order of the platform's French comparison (localeCompare "fr").
  std::vector<std::string> v = {"Zinc", "éclair", "Eclair", "eclair", "Ébène", "abc", "Abc", "côte", "cote", "coté",
                                "Bâti", "còte", "cöte", "çote", "COTE", "Cote"};
  trierFr(v);
  EXPECT_EQ(v, (std::vector<std::string>{"abc", "Abc", "Bâti", "cote", "Cote", "COTE", "coté", "còte", "côte", "cöte",
                                         "çote", "Ébène", "eclair", "Eclair", "éclair", "Zinc"}));
  // Accents read from the first letter on, a word without them first, the
  // case last; a longer word after its start, accented or not.
  std::vector<std::string> w = {"pêché", "Pêche", "pèche", "péché", "peche", "pêche", "PECHE", "pec", "pécheur", "Pecheur"};
  trierFr(w);
  EXPECT_EQ(w, (std::vector<std::string>{"pec", "peche", "PECHE", "péché", "pèche", "pêche", "Pêche", "pêché", "Pecheur",
                                         "pécheur"}));
}

namespace {

// A directory of n entries, every field filled.
Value repertoire(std::size_t n) {
  Value l = Value::array();
  for (std::size_t i = 0; i < n; ++i) {
    l.push(Value(Value::Object{{"id", "id" + std::to_string(1000 + i)},
                               {"nom", "Négoce " + std::to_string(i)},
                               {"categorie", i % 2 ? "Bois" : "Béton"},
                               {"adresse", std::to_string(i) + " rue du Port"},
                               {"contact", "M. " + std::to_string(i)},
                               {"email", "n" + std::to_string(i) + "@x.example"},
                               {"telephone", "01"},
                               {"site", i % 3 ? "https://n" + std::to_string(i) + ".example" : "ftp://x"}}));
  }
  return l;
}

}  // namespace

TEST(Fournisseurs, BorneDuRepertoire) {
  const std::size_t max = limites::FOURNISSEURS.max;
  // A stored directory beyond the bound keeps its first entries.
  ReglagesMemoire r;
  r.setItem(CLE_FOURNISSEURS, json::stringify(repertoire(max + 30)));
  State s = etatFrance();
  ASSERT_TRUE(chargerFournisseurs(s, r));
  ASSERT_EQ(s.fournisseurs.size(), max);
  EXPECT_EQ(s.fournisseurs[max - 1]["nom"].str(), "Négoce " + std::to_string(max - 1));
  // Full: one more is refused with the bound said; one short of it, not.
  EXPECT_EQ(refusFournisseurEnPlus(s), "Fournisseur non ajouté : le répertoire compte déjà " +
                                           limites::depassement(limites::FOURNISSEURS, max));
  EXPECT_NE(refusFournisseurEnPlus(s).find("1\u202F000 fournisseurs : 1\u202F000 au plus (un bureau"), std::string::npos);
  s.fournisseurs.items().pop_back();
  EXPECT_EQ(refusFournisseurEnPlus(s), "");

  // The one-time seeding stops at the bound: a price base naming many
  // suppliers fills the directory up to it, no further.
  State t = etatFrance();
  t.fournisseurs = repertoire(max - 3);
  Value fournitures = Value::array();
  for (int i = 0; i < 10; ++i) fournitures.push(Value(Value::Object{{"code", "F" + std::to_string(i)}, {"fournisseur", "Dépôt " + std::to_string(i)}}));
  t.basePrix.set("fournitures", fournitures);
  ReglagesMemoire r2;
  EXPECT_EQ(amorcerFournisseursDepuisBasePrix(t, r2), 3);
  EXPECT_EQ(t.fournisseurs.size(), max);
  // Outside France too.
  {
    PaysActif be("BE");
    State u = etatInitial(PaysDevis{});
    u.fournisseurs = repertoire(max - 1);
    ReglagesMemoire r3;
    EXPECT_EQ(amorcerFournisseursDepuisBasePrix(u, r3), 1);
    EXPECT_EQ(u.fournisseurs.size(), max);
  }
}

TEST(Fournisseurs, LignesDessineesParPlagesCommeEntieres) {
  State s = etatFrance();
  s.fournisseurs = repertoire(130);
  for (const char* recherche : {"", "bois", "négoce 1", "introuvable"}) {
    s.fenetres.fournisseursManagerSearch = recherche;
    const std::vector<std::size_t> listes = fournisseursListes(s, recherche);
    const std::string toutes = lignesFournisseursHTML(s, listes, 0, listes.size());
    EXPECT_EQ(toutes.find("<tr data-ligne-fid") == 0, !listes.empty()) << recherche;
    // Any cut of the rows joins back to all of them.
    for (std::size_t pas : {1u, 7u, 40u}) {
      std::string jointes;
      for (std::size_t k = 0; k < listes.size(); k += pas) jointes += lignesFournisseursHTML(s, listes, k, k + pas);
      EXPECT_EQ(jointes, toutes) << recherche << " " << pas;
    }
    // The window holds the first rows between the two spacer rows.
    const std::string fenetre = fournisseursManagerHTML(s, listes, 40, {});
    const std::string corps = corpsFournisseursHTML(s, listes, 40);
    EXPECT_NE(fenetre.find("<tbody>" + corps + "</tbody>"), std::string::npos);
    if (listes.empty()) {
      EXPECT_NE(corps.find("Aucun fournisseur enregistré."), std::string::npos);
    } else {
      const std::string espace = "<tr class=\"lv-espace\" aria-hidden=\"true\"><td colspan=\"8\"></td></tr>";
      EXPECT_EQ(corps, espace + lignesFournisseursHTML(s, listes, 0, 40) + espace) << recherche;
    }
  }
}

TEST(Fournisseurs, SuggestionsBorneesEtPreciseesParLaRecherche) {
  // A price base naming thousands of suppliers: the list offers the first
  // kSuggestionsMax names that contain the search, and says how many more.
  std::vector<std::string> noms;
  for (int i = 0; i < 2500; ++i) noms.push_back("Négoce " + std::to_string(i));
  noms.push_back("<b>Dépôt</b>");
  const auto options = [](const std::string& h) {
    std::vector<std::string> v;
    for (std::size_t p = h.find("<option"); p != std::string::npos; p = h.find("<option", p + 1)) {
      const std::size_t debut = h.find('>', p) + 1;
      v.push_back(h.substr(debut, h.find("</option>", debut) - debut));
    }
    return v;
  };
  struct Cas {
    const char* recherche;
    std::size_t noms;     // names offered
    const char* premier;  // the first name offered
    const char* reste;    // the disabled option's text, "" when none
  };
  const Cas cas[] = {
      {"", kSuggestionsMax, "Négoce 0", "… 2\u202F401 autre(s) : précisez la recherche ci-dessus"},
      {"  NÉGOCE 1 ", kSuggestionsMax, "Négoce 1", "… 1\u202F011 autre(s) : précisez la recherche ci-dessus"},
      {"négoce 123", 11, "Négoce 123", ""},
      {"dépôt", 1, "&lt;b&gt;Dépôt&lt;/b&gt;", ""},
      {"introuvable", 0, "", ""},
  };
  for (const Cas& c : cas) {
    const std::string h = optionsSuggestionsHTML(suggestionsCherchables(noms), c.recherche);
    const std::vector<std::string> v = options(h);
    const bool reste = *c.reste != '\0';
    ASSERT_EQ(v.size(), c.noms + 2 + (reste ? 1 : 0)) << c.recherche;
    EXPECT_EQ(v.front(), "— Choisir un fournisseur —");
    EXPECT_EQ(v.back(), "Autre (nouveau fournisseur)…");
    if (c.noms) {
      EXPECT_EQ(v[1], c.premier) << c.recherche;
    }
    if (reste) {
      EXPECT_EQ(v[v.size() - 2], c.reste) << c.recherche;
      EXPECT_NE(h.find("<option value=\"\" disabled>… "), std::string::npos);
    }
  }
  // The window's list is the same.
  State s = etatFrance();
  s.fenetres.fournisseursManagerSearch = "négoce 12";
  const std::string fenetre = fournisseursManagerHTML(s, {}, 40, suggestionsCherchables(noms));
  EXPECT_NE(fenetre.find("<select id=\"fourChoiceSelect\">" + optionsSuggestionsHTML(suggestionsCherchables(noms), "négoce 12") + "</select>"),
            std::string::npos);
}

TEST(Fournisseurs, CleDeRechercheEnMinusculesCommeLeTexte) {
  // The byte-by-byte lowering of ASCII texts gives what the general one
  // gives, at the edges of the capitals too; other texts go through it.
  for (const char* t : {"BATIVAL NEGOCE", "Dépôt 12", "@AZ[`az{ 09", "ÉTAIS ET COFFRAGES", "ΟΔΟΣ ΑΘΗΝΩΝ", "Œuvre",
                        "", "  Négoce  "}) {
    EXPECT_EQ(cleRechercheFournisseur(t), texte::minuscules(t)) << t;
  }
}

TEST(Fournisseurs, SuggestionsSuiventLeRepertoireCommeSiRefaites) {
  // Entries added, deleted and renamed one by one: the names offered are at
  // each step those worked out again from the base and the directory, in
  // their order, each with its own key, whatever the case of the name taken
  // and however many entries hold it.
  State s = etatInitial(PaysDevis{});
  s.basePrix = J(R"({"fournitures":[{"fournisseur":"Béton Sud"},{"fournisseur":"DÉPÔT NORD"},{"fournisseur":"Bois Est"},
    {"fournisseur":"dépôt nord"},{"fournisseur":"F1 - Dépôt Ouest"}],"materiel":[],"mainOeuvre":[]})");
  s.fournisseurs.push(J(R"({"id":"id1","nom":"Bois Est"})"));
  NomsSuggeres n = nomsSuggeres(s);
  enum Geste { Ajout, Suppression, Renommage };
  struct Pas {
    Geste geste;
    const char* id;
    const char* nom;  // the name added or given
  };
  const Pas pas[] = {
      {Ajout, "id2", "Dépôt Nord"},      {Ajout, "id3", " dépôt nord "}, {Suppression, "id2", ""},
      {Renommage, "id1", "BÉTON SUD"},   {Suppression, "id3", ""},       {Ajout, "id4", ""},
      {Renommage, "id4", "Dépôt Ouest"}, {Renommage, "id1", "Inconnu"},  {Suppression, "id4", ""},
  };
  for (const Pas& p : pas) {
    auto& items = s.fournisseurs.items();
    const auto f = std::find_if(items.begin(), items.end(), [&](const Value& e) { return e["id"] == Value(p.id); });
    if (p.geste == Ajout) {
      prendreNomSuggere(n, p.nom);
      s.fournisseurs.push(Value(Value::Object{{"id", p.id}, {"nom", p.nom}}));
    } else if (p.geste == Suppression) {
      ASSERT_NE(f, items.end());
      rendreNomSuggere(n, champTexte((*f)["nom"]));
      items.erase(f);
    } else {
      ASSERT_NE(f, items.end());
      rendreNomSuggere(n, champTexte((*f)["nom"]));
      prendreNomSuggere(n, p.nom);
      f->set("nom", p.nom);
    }
    const std::string etape = std::string(p.id) + " " + p.nom;
    EXPECT_EQ(n.offerts.noms, fournisseursConnusBasePrix(s)) << etape;
    ASSERT_EQ(n.offerts.cles.size(), n.offerts.noms.size()) << etape;
    for (std::size_t i = 0; i < n.offerts.noms.size(); ++i) {
      EXPECT_EQ(n.offerts.cles[i], cleRechercheFournisseur(n.offerts.noms[i])) << etape;
    }
  }
  // A search finds a name put back by its own key.
  EXPECT_NE(optionsSuggestionsHTML(n.offerts, "DÉPÔT").find(">dépôt nord</option>"), std::string::npos);
}
