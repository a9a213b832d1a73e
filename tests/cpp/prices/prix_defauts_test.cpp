// The shipped price base and catalogue, the scripted additions and the
// conversion for each country.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <map>
#include <set>
#include <string>

#include "company/pays.h"
#include "model/constantes.h"
#include "model/sous_detail.h"
#include "prices/defauts.h"

using qv::json::Value;

namespace {

// Builds a histogram of a JSON array: f gives each element's key, and the map counts how many
// elements share it. Because std::map is ordered, the result equals an expected map whatever the
// order of the source list. An empty list gives an empty map.
std::map<std::string, int> compter(const Value& liste, const std::function<std::string(const Value&)>& f) {
  std::map<std::string, int> m;
  for (const Value& e : liste.items()) ++m[f(e)];
  return m;
}

// Linear search for the first article whose "titre" matches exactly. It returns nullptr when none
// does, and the tests check that with ASSERT_NE before dereferencing. The pointer points into cat,
// so it holds only while that array is left unchanged.
const Value* article(const Value& cat, std::string_view titre) {
  for (const Value& a : cat.items())
    if (a["titre"].str() == titre) return &a;
  return nullptr;
}
// Same first-match search as article, keyed on "code", over one list of the price base such as
// "fournitures" or "mainOeuvre".
const Value* ref(const Value& liste, std::string_view code) {
  for (const Value& r : liste.items())
    if (r["code"].str() == code) return &r;
  return nullptr;
}

class Defauts : public ::testing::Test {
 protected:
  // Every test starts with France active. A test that switches country, as
  // PreparesAvantLePaysPuisConvertis does with TN, therefore cannot leak that country into the
  // next test.
  void SetUp() override { qv::activerPays("FR"); }
};

// Held compressed in the program, the shipped data read back are their
// files' values exactly.
TEST_F(Defauts, DonneesLivreesCommeLeursFichiers) {
  const auto fichier = [](const char* nom) {
    // Opened in binary mode and read whole through rdbuf, so the file's bytes reach the parser
    // unchanged.
    std::ifstream f(std::string(QV_SOURCE_DIR) + "/data/prix/" + nom, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    std::optional<Value> v = qv::json::parse(o.str());
    EXPECT_TRUE(v.has_value()) << nom;
    // Both sides go through parse and then stringify, so whitespace and layout in the file do not
    // matter, only values and key order. A parse failure returns an empty string, which also makes
    // the comparison below fail.
    return v ? qv::json::stringify(*v) : std::string();
  };
  EXPECT_EQ(qv::json::stringify(qv::basePrixLivree()), fichier("base-prix.json"));
  EXPECT_EQ(qv::json::stringify(qv::catalogueLivre()), fichier("catalogue.json"));
}

TEST_F(Defauts, BaseLivreeCompteEtRepartition) {
  Value b = qv::basePrixLivree();
  const Value& f = b["fournitures"];
  // ASSERT rather than EXPECT because the loops below index by these sizes, so a wrong count must
  // stop the test.
  ASSERT_EQ(f.size(), 187u);
  ASSERT_EQ(b["materiel"].size(), 28u);
  ASSERT_EQ(b["mainOeuvre"].size(), 20u);
  // Field order of each list.
  auto cles = [](const Value& r) {
    std::string s;
    // Relies on members() keeping insertion order. Each key is followed by a comma, hence the
    // trailing comma in the expected strings.
    for (const auto& m : r.members()) s += m.first.str() + ",";
    return s;
  };
  for (const Value& r : f.items()) EXPECT_EQ(cles(r), "code,designation,categorie,fournisseur,ref,unite,pu,source,lien,");
  for (const Value& r : b["materiel"].items()) EXPECT_EQ(cles(r), "code,designation,unite,pu,lien,");
  for (const Value& r : b["mainOeuvre"].items()) EXPECT_EQ(cles(r), "code,designation,unite,pu,lien,");

  char code[24];
  std::set<std::string> fournisseurs;
  int https = 0, http = 0, nc = 0, ttc = 0;
  double mini = 1e9, maxi = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const Value& r = f[i];
    // Zero-based i gives the expected code, e.g. i = 34 gives "F035", so codes must run without
    // gaps in list order.
    std::snprintf(code, sizeof code, "F%03zu", i + 1);
    EXPECT_EQ(r["code"].str(), code);
    EXPECT_EQ(r["source"].str(), "Fiche produit");
    const std::string& fo = r["fournisseur"].str();
    // Guards the substr calls below. Characters 0 to 7 must exist before checking "FO", the " - "
    // at offset 5, and the five-character supplier code.
    ASSERT_GE(fo.size(), 8u) << code;
    EXPECT_EQ(fo.substr(0, 2), "FO");
    EXPECT_EQ(fo.substr(5, 3), " - ");
    fournisseurs.insert(fo.substr(0, 5));
    const std::string& lien = r["lien"].str();
    // rfind(prefix, 0) == 0 is a starts-with test, and the bool adds 0 or 1. The expected 182 + 5
    // = 187 means every row's link starts with one scheme or the other.
    https += lien.rfind("https://", 0) == 0;
    http += lien.rfind("http://", 0) == 0;
    // Invented suppliers on reserved domains only.
    EXPECT_NE(lien.find(".example."), std::string::npos) << lien;
    EXPECT_FALSE(r["ref"].str().empty());
    nc += r["ref"].str() == "n.c.";
    ttc += r["designation"].str().find("prix public TTC") != std::string::npos;
    // numberOr(-1) makes a missing or non-numeric price pull the minimum to -1, so the exact 0.69
    // check below also catches it.
    mini = std::min(mini, r["pu"].numberOr(-1));
    maxi = std::max(maxi, r["pu"].numberOr(-1));
  }
  EXPECT_EQ(fournisseurs, (std::set<std::string>{"FO001", "FO002", "FO003", "FO004", "FO005", "FO006", "FO007",
                                                 "FO008", "FO009", "FO010", "FO011", "FO012", "FO013", "FO014",
                                                 "FO015", "FO017", "FO018", "FO019", "FO042", "FO043"}));
  EXPECT_EQ(https, 182);
  EXPECT_EQ(http, 5);
  EXPECT_EQ(nc, 79);
  EXPECT_EQ(ttc, 19);
  // Exact double equality holds because both sides come from the same decimal literal.
  EXPECT_EQ(mini, 0.69);
  EXPECT_EQ(maxi, 369);

  // Categories with their units.
  std::map<std::string, std::map<std::string, int>> cat;
  // Nested counts: category, then unit, then count. Keys compare exactly, so "ACIER & ARMATURES"
  // and "ACIER / ARMATURES", or "ml" and "ML", are separate entries. The expected counts sum to
  // 187, so every row must fall in one of these fifteen categories.
  for (const Value& r : f.items()) ++cat[r["categorie"].str()][r["unite"].str()];
  using U = std::map<std::string, int>;
  std::map<std::string, U> attendu = {
      {"PROFILES METALLIQUES", {{"ml", 28}, {"U", 2}, {"KIT", 1}}},
      {"ACIER & ARMATURES", {{"PANNEAU", 18}, {"BARRE", 9}}},
      {"BETON PRET A L'EMPLOI", {{"m³", 14}, {"SAC", 6}, {"BIG BAG", 2}}},
      {"GRANULATS", {{"BIG BAG", 12}, {"m³", 5}}},
      {"CIMENTS & LIANTS", {{"SAC", 13}}},
      {"BLOCS & MACONNERIE", {{"U", 12}}},
      {"PLANCHER", {{"U", 12}}},
      {"ISOLATION THERMIQUE",
       {{"BARRE", 3}, {"ROULEAU", 2}, {"SAC", 2}, {"PANNEAU", 2}, {"PLAQUE", 1}, {"LOT (16 PANNEAUX)", 1}}},
      {"BRIQUES TERRE CUITE", {{"U", 9}}},
      {"REMBLAIS / GRAVES", {{"GODET", 4}, {"BIG BAG", 3}, {"m³", 2}}},
      {"BOIS DE COFFRAGE", {{"PIECE", 5}, {"PANNEAU", 4}}},
      {"ISOLANTS SOUS DALLE", {{"PANNEAU", 8}}},
      {"BOULONNERIE / ASSEMBLAGE METALLIQUE", {{"U", 2}, {"SACHET (50 U)", 1}}},
      {"ACIER / ARMATURES", {{"BARRE", 2}}},
      {"ETAIEMENT / RENFORT PROVISOIRE", {{"U", 1}, {"ML", 1}}},
  };
  EXPECT_EQ(cat, attendu);

  // Telling rows.
  EXPECT_EQ(f[34]["code"].str(), "F035");
  // Index 34 is the thirty-fifth row, hence code F035; this row has "n.c." as its reference.
  EXPECT_EQ(f[34]["fournisseur"].str(), "FO007 - BLOCS ET AGGLOS DE LA BRIE");
  EXPECT_EQ(f[34]["designation"].str(), "Parpaing creux beton, L.50 x l.20 x H.25 cm");
  EXPECT_EQ(f[34]["categorie"].str(), "BLOCS & MACONNERIE");
  EXPECT_EQ(f[34]["unite"].str(), "U");
  EXPECT_EQ(f[34]["pu"].numberOr(0), 2.42);
  EXPECT_EQ(f[34]["ref"].str(), "n.c.");
  EXPECT_EQ(f[56]["designation"].str(), "Fer a beton HA, diam. 6 mm, barre L.6 m");
  EXPECT_EQ(f[56]["categorie"].str(), "ACIER & ARMATURES");
  EXPECT_EQ(f[56]["unite"].str(), "BARRE");
  EXPECT_EQ(f[56]["pu"].numberOr(0), 3.09);
  EXPECT_EQ(f[60]["designation"].str(), "Treillis soude panneau ST25C maille 15x15, fil 7 mm, 6,00x2,40 m (~58 kg)");
  EXPECT_EQ(f[60]["unite"].str(), "PANNEAU");
  EXPECT_EQ(f[60]["pu"].numberOr(0), 60);

  // Labour and equipment tables.
  const std::pair<const char*, double> mo[] = {
      {"Conducteur de travaux", 60}, {"Chef de chantier", 48}, {"Chef d'equipe", 42}, {"Macon qualifie (N3)", 38},
      {"Coffreur-bancheur", 38}, {"Ferrailleur", 36}, {"Grutier / conducteur d'engins (CACES)", 36},
      {"Macon (N2)", 33}, {"Manoeuvre (N1)", 28}, {"Plombier qualifie", 40}, {"Electricien qualifie", 38},
      {"Menuisier qualifie", 42}, {"Carreleur qualifie", 38}, {"Peintre qualifie", 33}, {"Platrier qualifie", 36},
      {"Serrurier/metallier qualifie", 40}, {"Etancheur qualifie", 38}, {"Manoeuvre terrassement (N2)", 28},
      {"Operateur centrale a beton", 33}, {"Isoleur / poseur d'isolation qualifie", 35}};
  // The bound 20 matches both the mo table and the asserted list size. Row i carries code P(i+1)
  // and unit "H", and each labour row has an empty link.
  for (std::size_t i = 0; i < 20; ++i) {
    const Value& r = b["mainOeuvre"][i];
    std::snprintf(code, sizeof code, "P%03zu", i + 1);
    EXPECT_EQ(r["code"].str(), code);
    EXPECT_EQ(r["designation"].str(), mo[i].first);
    EXPECT_EQ(r["unite"].str(), "H");
    EXPECT_EQ(r["pu"].numberOr(0), mo[i].second);
    EXPECT_EQ(r["lien"].str(), "");
  }
  // Equipment rows are checked here only for code sequence and empty link. A few rows are pinned
  // by index below: index 25 is M026 at 900.
  for (std::size_t i = 0; i < 28; ++i) {
    std::snprintf(code, sizeof code, "M%03zu", i + 1);
    EXPECT_EQ(b["materiel"][i]["code"].str(), code);
    EXPECT_EQ(b["materiel"][i]["lien"].str(), "");
  }
  EXPECT_EQ(b["materiel"][0]["designation"].str(), "Mini-pelle 2,5 t (sans chauffeur)");
  EXPECT_EQ(b["materiel"][6]["unite"].str(), "ROTATION");
  EXPECT_EQ(b["materiel"][25]["designation"].str(), "Transport plateau (amenee/repli engins et materiel)");
  EXPECT_EQ(b["materiel"][25]["pu"].numberOr(0), 900);
  EXPECT_EQ(b["materiel"][27]["pu"].numberOr(0), 180);
}

TEST_F(Defauts, CatalogueLivreCompteEtRepartition) {
  const Value b = qv::basePrixLivree();
  const Value c = qv::catalogueLivre();
  ASSERT_EQ(c.size(), 538u);
  std::set<std::string> titres;
  std::map<std::string, std::pair<int, int>> lots;
  for (const Value& a : c.items()) {
    titres.insert(a["titre"].str());
    auto& l = lots[a["lot"].str()];
    (a["fiabilite"].str() == "etudie" ? l.first : l.second)++;
    EXPECT_EQ(a["coef"].numberOr(0), 1.35);
    // Shipped articles carry no "maj" key. After the scripted additions, eight articles carry maj
    // = true.
    EXPECT_FALSE(a.has("maj"));
    std::string cles;
    for (const auto& m : a.members()) cles += m.first.str() + ",";
    EXPECT_EQ(cles, "titre,unite,lot,fiabilite,fourniture,materiel,mainOeuvre,perte,rendementMateriel,rendementMo,coef,");
  }
  // 538 distinct titles for 538 articles means titles are unique, which lets article() look one up
  // by title.
  EXPECT_EQ(titres.size(), 538u);
  std::map<std::string, std::pair<int, int>> attendu = {
      {"1. INSTALLATION DE CHANTIER", {16, 16}}, {"2. DEMOLITION", {1, 2}}, {"3. TERRASSEMENT", {8, 8}},
      {"4. FONDATION", {20, 15}}, {"5. SUPERSTRUCTURE", {43, 50}}, {"6. MACONNERIE ET CLOISONS", {6, 36}},
      {"7. PEINTURE ET RAVALEMENT", {1, 13}}, {"8. REVETEMENT DES MURS ET DES SOLS", {4, 36}},
      {"9. ELECTRICITE", {8, 25}}, {"10. PLOMBERIE", {10, 39}}, {"11. MENUISERIE", {5, 75}}, {"12. VRD", {5, 40}},
      {"13. ETANCHEITE", {35, 0}}, {"14. ISOLATION", {0, 9}}, {"15. OUVERTURE DE MURS PORTEURS", {0, 9}},
      {"16. OUVERTURE DE TREMIE", {0, 3}}};
  EXPECT_EQ(lots, attendu);
  // Every lot is an official title, spelled as the list spells it.
  for (const auto& [lot, n] : lots)
    EXPECT_NE(std::find(qv::LOTS_OFFICIELS().begin(), qv::LOTS_OFFICIELS().end(), lot), qv::LOTS_OFFICIELS().end());

  // The unit counts sum to 538, so every article has one of these ten units.
  EXPECT_EQ(compter(c, [](const Value& a) { return a["unite"].str(); }),
            (std::map<std::string, int>{{"U", 156}, {"m²", 135}, {"ENS", 73}, {"ml", 59}, {"m³", 54}, {"FORFAIT", 48},
                                        {"kg", 10}, {"MOIS", 1}, {"SAC", 1}, {"J", 1}}));
  // Losses are keyed through numberToText, so the map uses exact decimal strings rather than
  // double keys. The counts sum to 538, one per article.
  EXPECT_EQ(compter(c, [](const Value& a) { return qv::json::numberToText(a["perte"].numberOr(-1)); }),
            (std::map<std::string, int>{{"0.05", 418}, {"0", 69}, {"0.1", 21}, {"0.08", 18}, {"0.02", 9},
                                        {"0.03", 2}, {"0.06", 1}}));
  int rm1 = 0, rmo1 = 0;
  double rMin = 1e9, rMax = 0;
  for (const Value& a : c.items()) {
    for (const char* k : {"rendementMateriel", "rendementMo"}) {
      double r = a[k].numberOr(-1);
      // A yield of exactly 1 is counted per field, and every other value feeds the range. A
      // missing field reads as -1 and would drop rMin below the expected 3.
      if (r == 1) {
        (std::string_view(k) == "rendementMo" ? rmo1 : rm1)++;
      } else {
        rMin = std::min(rMin, r);
        rMax = std::max(rMax, r);
      }
    }
  }
  EXPECT_EQ(rm1, 490);
  EXPECT_EQ(rmo1, 523);
  EXPECT_EQ(rMin, 3);
  EXPECT_EQ(rMax, 45);

  // Components.
  std::map<std::string, const Value*> parCode;
  for (const char* l : {"fournitures", "materiel", "mainOeuvre"})
    for (const Value& r : b[l].items()) parCode[r["code"].str()] = &r;
  // Arrays indexed like listes: components, articles with that list empty, and coded components.
  int n[3] = {0, 0, 0}, vides[3] = {0, 0, 0}, codes[3] = {0, 0, 0};
  int prixBase = 0, prixPropre = 0, liens = 0;
  std::size_t minComp = 99, maxComp = 0;
  double prixMin = 1e9, prixMax = 0;
  const char* listes[3] = {"fourniture", "materiel", "mainOeuvre"};
  for (const Value& a : c.items()) {
    std::size_t total = 0;
    for (int i = 0; i < 3; ++i) {
      const Value& l = a[listes[i]];
      n[i] += static_cast<int>(l.size());
      vides[i] += l.size() == 0;
      total += l.size();
      for (const Value& comp : l.items()) {
        EXPECT_FALSE(comp.has("id"));
        // Uncoded components still count in n and vides but are not matched against the base.
        if (!comp.has("code")) continue;
        ++codes[i];
        auto it = parCode.find(comp["code"].str());
        // ASSERT because the matched reference is dereferenced next, so a coded component naming
        // no base row must end the test.
        ASSERT_NE(it, parCode.end()) << comp["code"].str() << " dans " << a["titre"].str();
        (comp["pu"] == (*it->second)["pu"] ? prixBase : prixPropre)++;
        // Only a non-empty link is checked, and it must be the base row's link.
        if (comp["lien"].truthy()) {
          ++liens;
          EXPECT_EQ(comp["lien"], (*it->second)["lien"]);
        }
      }
    }
    minComp = std::min(minComp, total);
    maxComp = std::max(maxComp, total);
    double prix = qv::computeSousDetail(a).totalHT;
    prixMin = std::min(prixMin, prix);
    prixMax = std::max(prixMax, prix);
  }
  EXPECT_EQ(n[0] + n[1] + n[2], 1776);
  EXPECT_EQ(n[0], 823);
  EXPECT_EQ(n[1], 224);
  EXPECT_EQ(n[2], 729);
  EXPECT_EQ(minComp, 1u);
  EXPECT_EQ(maxComp, 12u);
  EXPECT_EQ(vides[0], 20);
  EXPECT_EQ(vides[1], 327);
  EXPECT_EQ(vides[2], 45);
  EXPECT_EQ(codes[0] + codes[1] + codes[2], 930);
  EXPECT_EQ(codes[2], 643);
  EXPECT_EQ(codes[1], 164);
  EXPECT_EQ(codes[0], 123);
  EXPECT_EQ(prixBase, 852);
  EXPECT_EQ(prixPropre, 78);
  EXPECT_EQ(liens, 92);
  EXPECT_EQ(prixMin, 1.85);
  EXPECT_EQ(prixMax, 4500);
}

TEST_F(Defauts, ArticlesReperesPrixParSousDetail) {
  const Value c = qv::catalogueLivre();
  struct Cas {
    const char* titre;
    const char* unite;
    const char* lot;
    double fourn, mat, mo, total, prix;
  };
  // Worked case for the first row. Equipment is M026 at 900. Labour is P003 8 h × 42 + P009 16 h ×
  // 28 = 336 + 448 = 784, so the total is 1684. Multiplying by the 1.35 coefficient every article
  // carries gives 2273.40. Likewise 21.20 × 1.35 = 28.62 and 45.10 × 1.35 = 60.885 → 60.89.
  const Cas cas[] = {
      {"AMENEE ET REPLI DU MATERIEL DE CHANTIER", "FORFAIT", "1. INSTALLATION DE CHANTIER", 0, 900, 784, 1684, 2273.40},
      {"FOUILLE EN PLEINE MASSE", "m³", "3. TERRASSEMENT", 0, 3.78, 17.42, 21.20, 28.62},
      {"POINT ELECTRIQUE - PRISE DE COURANT SIMPLE (encastree)", "U", "9. ELECTRICITE", 14.70, 0, 30.4, 45.10, 60.89},
  };
  for (const Cas& k : cas) {
    const Value* a = article(c, k.titre);
    ASSERT_NE(a, nullptr) << k.titre;
    EXPECT_EQ((*a)["unite"].str(), k.unite);
    EXPECT_EQ((*a)["lot"].str(), k.lot);
    EXPECT_EQ((*a)["fiabilite"].str(), "etudie");
    auto p = qv::computeSousDetail(*a);
    EXPECT_EQ(p.totFournNet, k.fourn) << k.titre;
    EXPECT_EQ(p.totMatNet, k.mat) << k.titre;
    EXPECT_EQ(p.totMoNet, k.mo) << k.titre;
    EXPECT_EQ(p.totalGeneral, k.total) << k.titre;
    EXPECT_EQ(p.totalHT, k.prix) << k.titre;
  }
  // The breakdowns themselves, as stated.
  const Value& amenee = *article(c, cas[0].titre);
  EXPECT_EQ(amenee["materiel"][0]["code"].str(), "M026");
  EXPECT_EQ(amenee["mainOeuvre"][0]["code"].str(), "P003");
  EXPECT_EQ(amenee["mainOeuvre"][0]["quantite"].numberOr(0), 8);
  EXPECT_EQ(amenee["mainOeuvre"][1]["code"].str(), "P009");
  EXPECT_EQ(amenee["mainOeuvre"][1]["quantite"].numberOr(0), 16);
  const Value& point = *article(c, cas[2].titre);
  EXPECT_EQ(point["fourniture"][0]["designation"].str(), "Prise de courant 2P+T encastree (mecanisme + boitier)");
  // This supply has no code, so its price is its own and not a base reference.
  EXPECT_FALSE(point["fourniture"][0].has("code"));
  EXPECT_EQ(point["fourniture"][1]["designation"].str(), "Cable electrique 3G2,5mm2");
  EXPECT_EQ(point["mainOeuvre"][0]["code"].str(), "P011");
}

// ---- Scripted additions -------------------------------------------------------

TEST_F(Defauts, AjoutsDonnentLesComptesApres) {
  Value b = qv::basePrixLivree(), c = qv::catalogueLivre();
  // The additions change b and c in place: 187 → 230 supplies, 28 → 30 equipment, 20 → 22 labour
  // and 538 → 572 articles, with a seventeenth lot.
  qv::appliquerAjoutsDefauts(b, c);
  EXPECT_EQ(b["fournitures"].size(), 230u);
  EXPECT_EQ(b["materiel"].size(), 30u);
  EXPECT_EQ(b["mainOeuvre"].size(), 22u);
  EXPECT_EQ(c.size(), 572u);
  std::set<std::string> lots, titres;
  int maj = 0;
  for (const Value& a : c.items()) {
    lots.insert(a["lot"].str());
    titres.insert(a["titre"].str());
    // Only entries equal to boolean true are counted.
    maj += a["maj"] == Value(true);
  }
  EXPECT_EQ(lots.size(), 17u);
  EXPECT_EQ(titres.size(), 572u);
  EXPECT_EQ(maj, 8);
  EXPECT_EQ(qv::LOTS_OFFICIELS().size(), 17u);
  EXPECT_EQ(qv::LOTS_OFFICIELS().back(), "17. CHARPENTE ET COUVERTURE");
  // Codes follow on without gaps, unique within each list.
  char code[24];
  for (std::size_t i = 0; i < 230; ++i) {
    std::snprintf(code, sizeof code, "F%03zu", i + 1);
    EXPECT_EQ(b["fournitures"][i]["code"].str(), code);
  }
  EXPECT_EQ(b["materiel"][28]["code"].str(), "M029");
  EXPECT_EQ(b["materiel"][29]["pu"].numberOr(0), 190);
  EXPECT_EQ(b["mainOeuvre"][20]["designation"].str(), "Charpentier bois qualifie");
  EXPECT_EQ(b["mainOeuvre"][21]["code"].str(), "P022");
  // Every coded component names a reference of the base.
  std::set<std::string> codes;
  for (const char* l : {"fournitures", "materiel", "mainOeuvre"})
    for (const Value& r : b[l].items()) codes.insert(r["code"].str());
  for (const Value& a : c.items())
    for (const char* l : {"fourniture", "materiel", "mainOeuvre"})
      for (const Value& comp : a[l].items()) {
        if (comp.has("code")) {
          EXPECT_TRUE(codes.count(comp["code"].str())) << comp["code"].str();
        }
      }

  // Index 187 is the first supply added after the 187 shipped. Its exact serialization fixes its
  // key order, the same as the shipped rows, and its empty supplier, reference and link.
  const Value& f188 = b["fournitures"][187];
  EXPECT_EQ(qv::json::stringify(f188),
            R"j({"code":"F188","designation":"Bois de charpente sapin/epicea traite classe 2 (section courante)","categorie":"CHARPENTE BOIS","fournisseur":"","ref":"","unite":"M3","pu":520,"source":"Estimation 2026","lien":""})j");
}

TEST_F(Defauts, AjoutsPrixReperes) {
  Value b = qv::basePrixLivree(), c = qv::catalogueLivre();
  qv::appliquerAjoutsDefauts(b, c);
  // 36.08 + 44.80 = 80.88 with no equipment, and 80.88 × 1.35 = 109.188 → 109.19.
  auto p = qv::computeSousDetail(*article(c, "CHARPENTE TRADITIONNELLE BOIS (fermes, pannes, chevrons) FOURNIE ET POSEE"));
  EXPECT_EQ(p.totFournNet, 36.08);
  EXPECT_EQ(p.totMoNet, 44.80);
  EXPECT_EQ(p.totalHT, 109.19);
  const Value* plaquette = article(c, "PLAQUETTE DE PAREMENT FOURNIE ET POSEE");
  ASSERT_NE(plaquette, nullptr);
  EXPECT_EQ((*plaquette)["lot"].str(), "8. REVETEMENT DES MURS ET DES SOLS");
  EXPECT_EQ((*plaquette)["maj"], Value(true));
  EXPECT_EQ(qv::computeSousDetail(*plaquette).totalHT, 126.93);
  const Value* pose = article(c, "POSE COUVERTURE TUILE PLATE Sologne 1P17 (TERREAL) - fournie et posee");
  ASSERT_NE(pose, nullptr);
  // 114.26 + 46.90 = 161.16, and × 1.35 = 217.566 → 217.57.
  p = qv::computeSousDetail(*pose);
  EXPECT_EQ(p.totFournNet, 114.26);
  EXPECT_EQ(p.totMoNet, 46.90);
  EXPECT_EQ(p.totalHT, 217.57);
  // The tile carries its product page; battens and fixings none.
  const Value& f = (*pose)["fourniture"];
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0]["code"].str(), "F224");
  EXPECT_EQ(f[0]["quantite"].numberOr(0), 59);
  EXPECT_EQ(f[0]["lien"], (*ref(b["fournitures"], "F224"))["lien"]);
  EXPECT_TRUE(f[0]["lien"].str().rfind("https://", 0) == 0);
  EXPECT_EQ(f[1]["code"].str(), "F191");
  EXPECT_EQ(f[1]["quantite"].numberOr(0), 10);
  EXPECT_EQ(f[1]["lien"].str(), "");
  EXPECT_EQ(f[2]["code"].str(), "F207");
  EXPECT_EQ(f[2]["lien"].str(), "");
  // Batten lengths from tiles per m2 × width, one decimal.
  const std::pair<const char*, double> liteaux[] = {{"Eminence 1EM (TERREAL)", 10.5}, {"Perigord 1PG (TERREAL)", 9.9},
                                                    {"Segala 1P20 (TERREAL)", 9.0}};
  for (const auto& [nom, l] : liteaux) {
    // Titles are built from the tile name, so a missing article fails the ASSERT naming the tile.
    const Value* a = article(c, std::string("POSE COUVERTURE TUILE PLATE ") + nom + " - fournie et posee");
    ASSERT_NE(a, nullptr) << nom;
    EXPECT_EQ((*a)["fourniture"][1]["quantite"].numberOr(0), l) << nom;
  }
}

TEST_F(Defauts, TuilesPrixParPieceEtSource) {
  // Each expected piece price equals the price per thousand divided by 1200, rounded to three
  // decimals. For example, 1989.90 / 1200 = 1.65825 → 1.658 and 3026.98 / 1200 = 2.52248 → 2.522.
  EXPECT_EQ(qv::prixTuileParPiece(1989.90), 1.658);
  const std::pair<double, double> cas[] = {{2015.42, 1.68}, {3026.98, 2.522}, {1612.82, 1.344},
                                           {1728.10, 1.44}, {2067.55, 1.723}, {2492.74, 2.077}};
  for (const auto& [mille, pu] : cas) EXPECT_EQ(qv::prixTuileParPiece(mille), pu) << mille;
  Value b = qv::basePrixLivree();
  // Runs on the shipped base alone. The new tile row takes its supplier text from an existing row,
  // not a new supplier.
  qv::importerTuilesPlatesPointP(b);
  const Value& t = *ref(b["fournitures"], "F224");
  EXPECT_EQ(t["pu"].numberOr(0), 1.658);
  EXPECT_EQ(t["categorie"].str(), "COUVERTURE");
  EXPECT_EQ(t["unite"].str(), "U");
  EXPECT_EQ(t["fournisseur"], b["fournitures"][8]["fournisseur"]);  // the FO001 text
  EXPECT_EQ(t["fournisseur"].str().substr(0, 5), "FO001");
  EXPECT_EQ(t["source"].str(),
            "BATIVAL NEGOCE prix catalogue 1989,90 EUR TTC/1000 (dont eco-part 12 EUR), converti HT/piece");
}

TEST_F(Defauts, AjoutsGardes) {
  // Plaquette and tiles are added once; laying skips a missing tile.
  Value b = qv::basePrixLivree(), c = qv::catalogueLivre();
  // Each call is made twice to show a repeat adds nothing. The counts, 187 + 3 + 7 supplies and
  // 538 + 1 articles, mean the plaquette brings three supplies and one article, and the tiles
  // bring seven supplies.
  qv::ajouterPlaquetteParement(b, c);
  qv::ajouterPlaquetteParement(b, c);
  qv::importerTuilesPlatesPointP(b);
  qv::importerTuilesPlatesPointP(b);
  EXPECT_EQ(b["fournitures"].size(), 187u + 3 + 7);
  EXPECT_EQ(c.size(), 539u);
  // Without F225 and without F191, the laying articles leave them out.
  auto& f = b.find("fournitures")->items();
  f.erase(std::remove_if(f.begin(), f.end(), [](const Value& r) { return r["code"].str() == "F225"; }), f.end());
  // With F225 gone, six laying articles are added. The one looked up below keeps only its tile,
  // because F191 and F207 exist only after the full additions.
  qv::ajouterPoseTuiles(b, c);
  EXPECT_EQ(c.size(), 539u + 6);
  const Value* pose = article(c, "POSE COUVERTURE TUILE PLATE Sologne 1P17 (TERREAL) - fournie et posee");
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ((*pose)["fourniture"].size(), 1u);  // no F191/F207 yet in this base
  // The second call adds nothing, since titles already present are skipped.
  qv::ajouterPoseTuiles(b, c);
  EXPECT_EQ(c.size(), 545u);  // each title once in lot 17
}

// ---- Conversion ----------------------------------------------------------------

struct CasPays {
  const char* code;
  double ciment;    // F002, "CIMENTS & LIANTS" at 10.5
  double qualifie;  // P004 at 38
  double chef;      // P001 at 60
};

TEST_F(Defauts, ConversionParPays) {
  // Worked by the rule: price × fx × coefficient, rounded to the currency.
  const CasPays cas[] = {
      {"BE", 8.51, 35.2, 51.38}, {"LU", 4.93, 28, 41.13}, {"CH", 5.23, 68.5, 92.63}, {"DZ", 231.48, 290, 600},
      {"MA", 35.83, 45, 93.75},  {"TN", 7.069, 4.78, 9.963}, {"MR", 138.31, 43.5, 96.25},
  };
  // For each pack, the second supply (F002), P004 and P001 are checked against worked figures.
  // Belgium gives 10.5 × 0.81 = 8.505 → 8.51. TN figures are given to three decimals.
  for (const CasPays& k : cas) {
    const qv::PackPays* pack = qv::packPays(k.code);
    ASSERT_NE(pack, nullptr);
    auto d = qv::construireDefautsPrix(*pack);
    const Value& f = d.basePrix["fournitures"];
    EXPECT_EQ(f[1]["pu"].numberOr(0), k.ciment) << k.code;
    EXPECT_EQ((*ref(d.basePrix["mainOeuvre"], "P004"))["pu"].numberOr(0), k.qualifie) << k.code;
    EXPECT_EQ((*ref(d.basePrix["mainOeuvre"], "P001"))["pu"].numberOr(0), k.chef) << k.code;
    // Every converted supply row must carry this source text and lose its supplier, reference and
    // link.
    std::string source = std::string("Estimation ") + pack->nom + " (" + pack->prix->date + ") — à vérifier et valider";
    for (const Value& r : f.items()) {
      EXPECT_EQ(r["source"].str(), source);
      EXPECT_EQ(r["fournisseur"].str(), "");
      EXPECT_EQ(r["ref"].str(), "");
      EXPECT_EQ(r["lien"].str(), "");
    }
    // Catalogue components with a base code take exactly the converted price;
    // no link survives.
    std::map<std::string, double> prix;
    // Maps converted base prices by code. A code missing here would read 0 through operator[] and
    // fail the check.
    for (const char* l : {"fournitures", "materiel", "mainOeuvre"})
      for (const Value& r : d.basePrix[l].items()) prix[r["code"].str()] = r["pu"].numberOr(0);
    int codes = 0;
    for (const Value& a : d.catalog.items())
      for (const char* l : {"fourniture", "materiel", "mainOeuvre"})
        for (const Value& comp : a[l].items()) {
          if (comp.has("lien")) {
            EXPECT_EQ(comp["lien"].str(), "");
          }
          if (comp.has("code")) {
            ++codes;
            EXPECT_EQ(comp["pu"].numberOr(-1), prix[comp["code"].str()]) << k.code << " " << comp["code"].str();
          }
        }
    // A lower bound only: the shipped catalogue alone has 930 coded components.
    EXPECT_GT(codes, 900);
  }
  EXPECT_EQ(qv::packPays("BE")->devise.dec, 2);
}

TEST_F(Defauts, ConversionReglesDeDetail) {
  const qv::PackPays& be = *qv::packPays("BE");
  // Category maps to family, and family to coefficient. When the family has no entry, or the
  // category has no family, Belgium's default 0.97 applies.
  EXPECT_EQ(qv::coefMatPays(be, "CIMENTS & LIANTS"), 0.81);
  EXPECT_EQ(qv::coefMatPays(be, "ACIER & ARMATURES"), 0.97);  // family not listed: def
  EXPECT_EQ(qv::coefMatPays(be, "CHARPENTE BOIS"), 0.97);     // category without family
  EXPECT_EQ(qv::famillePrix("ETAIEMENT / RENFORT PROVISOIRE"), "bois");
  EXPECT_EQ(qv::groupeMainOeuvre("P018"), "manoeuvre");
  EXPECT_EQ(qv::groupeMainOeuvre("P003"), "chef");
  EXPECT_EQ(qv::groupeMainOeuvre("P021"), "qualifie");
  EXPECT_EQ(qv::puMoPays(be, "P001", 60), 51.38);

  // Components without code: generic conversion by kind; texts read leniently.
  Value base = Value::object();
  base.set("fournitures", Value::array());
  base.set("materiel", Value::array());
  base.set("mainOeuvre", Value::array());
  Value cat = qv::json::parse(R"([{"titre":"X","fourniture":[{"designation":"a","pu":"10,5 EUR","lien":"https://x.example.com"}],
    "materiel":[{"designation":"b","pu":100}],"mainOeuvre":[{"designation":"c","pu":"38"},{"designation":"d","pu":"abc"}]}])")
                  .value();
  qv::adapterPrixAuPays(base, cat, be);
  const Value& a = cat[0];
  EXPECT_EQ(a["fourniture"][0]["pu"].numberOr(0), 10.19);  // 10.5 × 1 × 0.97
  EXPECT_EQ(a["fourniture"][0]["lien"].str(), "");
  // Equipment at 100 stays 100 for Belgium, and no link key is added where none existed.
  EXPECT_EQ(a["materiel"][0]["pu"].numberOr(0), 100);
  // The text "38" converts to 35.2, the same figure as coded P004 at 38 for Belgium. The text
  // "abc" reads as 0.
  EXPECT_EQ(a["mainOeuvre"][0]["pu"].numberOr(0), 35.2);
  EXPECT_EQ(a["mainOeuvre"][1]["pu"].numberOr(-1), 0);
  EXPECT_FALSE(a["materiel"][0].has("lien"));

  // A leading space is skipped, a comma is taken as the decimal point and trailing text is
  // ignored. Exponent notation is accepted, while a non-finite result or a null value gives 0.
  EXPECT_EQ(qv::lirePrixConversion(Value(" 12,5abc")), 12.5);
  EXPECT_EQ(qv::lirePrixConversion(Value("1e3")), 1000);
  EXPECT_EQ(qv::lirePrixConversion(Value("Infinity")), 0);
  EXPECT_EQ(qv::lirePrixConversion(Value()), 0);
}

TEST_F(Defauts, FranceGardeTout) {
  // For France the defaults are exactly the shipped data plus the additions, with no conversion,
  // so links and suppliers are kept.
  auto d = qv::construireDefautsPrix(*qv::packPays("FR"));
  Value b = qv::basePrixLivree(), c = qv::catalogueLivre();
  qv::appliquerAjoutsDefauts(b, c);
  EXPECT_EQ(d.basePrix, b);
  EXPECT_EQ(d.catalog, c);
}

TEST_F(Defauts, AjoutsConvertisHorsFrance) {
  // TN converts the additions too. F188 and P021 take converted prices, and the laying article's
  // tile follows the converted F224 price with its link cleared.
  auto d = qv::construireDefautsPrix(*qv::packPays("TN"));
  // F188 (category without family) at 520 × 3.4 × 0.285; P021 qualified.
  EXPECT_EQ((*ref(d.basePrix["fournitures"], "F188"))["pu"].numberOr(0), 503.88);
  EXPECT_EQ((*ref(d.basePrix["mainOeuvre"], "P021"))["pu"].numberOr(0), 5.283);
  const Value* pose = article(d.catalog, "POSE COUVERTURE TUILE PLATE Sologne 1P17 (TERREAL) - fournie et posee");
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ((*pose)["fourniture"][0]["pu"], (*ref(d.basePrix["fournitures"], "F224"))["pu"]);
  EXPECT_EQ((*pose)["fourniture"][0]["lien"].str(), "");
}

// The page reads the shipped data before the company's country is known,
// then converts them for it at their first use: the same defaults as built
// at once for that country, and a late preparation changes nothing.
TEST_F(Defauts, PreparesAvantLePaysPuisConvertis) {
  // Prepared while the fixture's France is active. Activating TN afterwards must still give TN
  // defaults on first access, and preparing again must leave them unchanged.
  qv::preparerDefautsPrix();
  qv::activerPays("TN");
  const auto attendu = qv::construireDefautsPrix(*qv::packPays("TN"));
  EXPECT_EQ(qv::DEFAULT_BASE_PRIX(), attendu.basePrix);
  EXPECT_EQ(qv::DEFAULT_SOUS_DETAILS_CATALOG(), attendu.catalog);
  qv::preparerDefautsPrix();
  EXPECT_EQ(qv::DEFAULT_BASE_PRIX(), attendu.basePrix);
}

}  // namespace
