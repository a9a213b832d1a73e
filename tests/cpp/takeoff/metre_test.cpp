// Take-off items: quantities of the five types, the printed calculation and
// the window's changes to the record.
#include "takeoff/metre.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "takeoff/fenetre_metre.h"

namespace qv {
namespace {

// Parses JSON text; a failure records a non-fatal error and yields a default Value.
json::Value J(const std::string& t) {
  auto v = json::parse(t);
  EXPECT_TRUE(v.has_value()) << t;
  return v ? *v : json::Value();
}

// Builds an item object with a fixed id and name, the given type and the given lines, moved in.
json::Value poste(const std::string& type, std::vector<json::Value> lignes) {
  json::Value p = json::Value::object();
  p.set("id", "id900");
  p.set("nom", "Murs");
  p.set("type", type);
  json::Value ls = json::Value::array();
  for (auto& l : lignes) ls.push(std::move(l));
  p.set("lignes", std::move(ls));
  return p;
}

// Each case is one line of one item, so the line quantity and the item quantity must be equal.
TEST(Metre, QuantitesEtCalculsImprimes) {
  struct Cas {
    const char* nom;
    const char* type;
    const char* ligne;  // JSON of the line
    double quantite;
    const char* calcul;
  };
  // Worked cases: walls are 2 × (4 + 3) × 2,5 × 2 = 70 − 3,6 = 66,4. The volume 6 − 10 stays at 0.
  // A count of "0" prints as 0 but multiplies as 1, giving 12,5. A negative deduction adds (2 + 1
  // = 3). Negative products clamp to 0. Unreadable or exponent text prints as 0. JSON numbers
  // print with a dot.
  const Cas cas[] = {
      {"surface, nb vide", "surface", R"({"L":"4","l":"3","nb":""})", 12, "4 × 3 × 1"},
      {"murs avec deduction", "murs", R"({"L":"4","l":"3","h":"2,5","nb":"2","deduction":"3,6"})", 66.4,
       "2 × (4 + 3) × 2,5 × 2"},
      {"ml, compte 0 compte 1", "ml", R"({"L":"12,5","nb":"0"})", 12.5, "12,5 × 0"},
      {"unite, nb vide", "unite", R"({"nb":""})", 0, "0 unité(s)"},
      {"unite, nb 3", "unite", R"({"nb":"3","L":"99"})", 3, "3 unité(s)"},
      {"volume, deduction plus grande", "volume", R"({"L":"1","l":"2","h":"3","nb":"1","deduction":"10"})", 0,
       "1 × 2 × 3 × 1"},
      {"type inconnu: surface", "piscine", R"({"L":"2","l":"5","h":"9","nb":"1"})", 10, "2 × 5 × 1"},
      {"type non texte: surface", nullptr, R"({"L":"2","l":"5"})", 10, "2 × 5 × 1"},
      {"deduction negative ajoute", "ml", R"({"L":"2","deduction":"-1"})", 3, "2 × 1"},
      {"dimensions negatives: 0", "surface", R"({"L":"-4","l":"3"})", 0, "-4 × 3 × 1"},
      {"texte illisible: 0", "surface", R"({"L":"quatre","l":"3"})", 0, "0 × 3 × 1"},
      {"nombres JSON", "surface", R"({"L":4,"l":2.5,"nb":2})", 20, "4 × 2.5 × 2"},
      {"balisage refuse: 0", "ml", R"({"L":"2<b>","nb":"1"})", 0, "0 × 1"},
      {"1e308 refuse: 0", "surface", R"({"L":"1e308","l":"1e308"})", 0, "0 × 0 × 1"},
      {"nombres JSON en exposant: refuses", "surface", R"({"L":1e308,"l":1e308})", 0, "0 × 0 × 1"},
      {"exposants refuses: 0", "ml", R"({"L":"1e308","nb":"10","deduction":"1e309"})", 0, "0 × 10"},
      {"ligne non record", "surface", "7", 0, "0 × 0 × 1"},
  };
  for (const Cas& c : cas) {
    json::Value p = poste("x", {J(c.ligne)});
    // A null type in the table stands for a numeric type value, which, like an unknown type name,
    // is computed as a surface.
    if (c.type) p.set("type", c.type);
    else p.set("type", 12);
    const double q = quantiteLigneMetre(p, p["lignes"][0]);
    // Checked so that no overflow can reach the item total.
    EXPECT_TRUE(std::isfinite(q)) << c.nom;
    EXPECT_DOUBLE_EQ(q, c.quantite) << c.nom;
    EXPECT_DOUBLE_EQ(quantitePosteMetre(p), c.quantite) << c.nom;
    EXPECT_EQ(calculImprimeMetre(p, p["lignes"][0]), c.calcul) << c.nom;
  }
}

// A dimension is read as the editor reads a quantity: "12,5 m2", "1e2" or
// "abc" are refused and count 0 (1 for a count that multiplies), and the
// window marks the field, its title saying what counts instead.
TEST(Metre, DimensionRefuseeMarqueeEtComptee) {
  const struct {
    const char* texte;
    bool refusee;
    double quantite;  // of a "surface" line L × 3 × nb with this text as L
  } cas[] = {
      {"abc", true, 0},   {"12,5 m2", true, 0}, {"1e2", true, 0},   {"12,5", false, 37.5},
      {"1 250,5", false, 3751.5}, {"-2", false, 0}, {"", false, 0}, {" ", false, 0},
  };
  for (const auto& c : cas) {
    json::Value l = J(R"({"id":"id2","L":"","l":"3","nb":"1"})");
    l.set("L", c.texte);
    json::Value p = poste("surface", {l});
    EXPECT_EQ(dimensionRefusee(l["L"]), c.refusee) << c.texte;
    EXPECT_DOUBLE_EQ(quantiteLigneMetre(p, p["lignes"][0]), c.quantite) << c.texte;
    json::Value metre = json::Value::object();
    // Wraps the single item in a take-off record so that metreHTML can render the window.
    metre.set("postes", json::Value(json::Value::Array{p}));
    const std::string h = metreHTML(metre);
    const auto champ = h.find("data-ch=\"L\"");
    ASSERT_NE(champ, std::string::npos);
    // Takes the L input tag, from the "<input" before the data-ch attribute to the next ">", to
    // check its class and title.
    const std::string balise = h.substr(h.rfind("<input", champ), h.find('>', champ) - h.rfind("<input", champ));
    // Only a refused value gets the invalid-entry class and a title saying what it counts for.
    EXPECT_EQ(balise.find("saisie-invalide") != std::string::npos, c.refusee) << balise;
    EXPECT_EQ(balise.find("ce champ compte pour 0") != std::string::npos, c.refusee) << balise;
  }
  // A refused count multiplies by 1, and the title says so; a refused
  // deduction takes nothing off.
  json::Value p = poste("surface", {J(R"({"id":"id2","L":"4","l":"3","nb":"deux","deduction":"2 m2"})")});
  // "deux" is refused and multiplies as 1, and "2 m2" is refused and takes off 0, so the result is
  // 4 × 3 × 1 = 12.
  EXPECT_DOUBLE_EQ(quantiteLigneMetre(p, p["lignes"][0]), 12);
  // The count's title depends on the type: a surface multiplies by it, so it counts 1; a unit item
  // uses it as the quantity itself, so it counts 0.
  EXPECT_EQ(titreChampMetre(typeMetre(std::string_view("surface")), p["lignes"][0], "nb"),
            "Valeur non reconnue : ce champ compte pour 1 dans le calcul de la ligne.");
  EXPECT_EQ(titreChampMetre(typeMetre(std::string_view("unite")), p["lignes"][0], "nb"),
            "Valeur non reconnue : ce champ compte pour 0 dans le calcul de la ligne.");
  // An accepted field keeps its plain label as title.
  EXPECT_EQ(titreChampMetre(typeMetre(std::string_view("surface")), p["lignes"][0], "L"), "Longueur");
  EXPECT_EQ(calculImprimeMetre(p, p["lignes"][0]), "4 × 3 × 1");
  // Numbers typed in full whose product is not finite still count 0.
  const std::string immense = "1" + std::string(200, '0');
  const json::Value infini = poste("surface", {J(R"({"L":")" + immense + R"(","l":")" + immense + R"("})")});
  EXPECT_EQ(quantiteLigneMetre(infini, infini["lignes"][0]), 0);
}

TEST(Metre, MursDonne66Virgule4Exactement) {
  json::Value p = poste("murs", {J(R"({"L":"4","l":"3","h":"2,5","nb":"2","deduction":"3,6"})")});
  // 70 − 3,6 in binary is not exactly 66,4, but after roundQty it prints as "66.4".
  EXPECT_EQ(json::numberToText(roundQty(quantitePosteMetre(p))), "66.4");
  EXPECT_EQ(typeMetre(p["type"]).unite, "m²");
}

TEST(Metre, SommeExacteNonArrondie) {
  json::Value p = poste("ml", {J(R"({"L":"0,3334"})"), J(R"({"L":"0,3334"})"), J(R"({"L":"0,3334"})")});
  // The sum 1,0002 is kept unrounded; only the display qty rounds it, to two decimals: "1,00".
  EXPECT_DOUBLE_EQ(quantitePosteMetre(p), 0.3334 * 3);
  EXPECT_EQ(qty(quantitePosteMetre(p)), "1,00");
  // Lines each finite whose sum is not: nothing measurable.
  json::Value enorme = poste("ml", {J(R"({"L":"1e308","nb":"1"})"), J(R"({"L":"1e308","nb":"1"})")});
  EXPECT_EQ(quantitePosteMetre(enorme), 0);
  // An item with no lignes field, or with lignes that are not an array, measures 0.
  EXPECT_EQ(quantitePosteMetre(J(R"({"type":"ml"})")), 0);
  EXPECT_EQ(quantitePosteMetre(J(R"({"type":"ml","lignes":"abc"})")), 0);
}

TEST(Metre, ChangerDeTypeGardeLesChamps) {
  json::Value metre = J(R"({"postes":[]})");
  // ajouterPosteMetre creates a surface item with one line, whose ids the changes below use.
  ajouterPosteMetre(metre);
  json::Value& p = metre.find("postes")->items()[0];
  const std::string pid = champTexte(p["id"]);
  const std::string lid = champTexte(p["lignes"][0]["id"]);
  ASSERT_TRUE(changerChampLigneMetre(metre, pid, lid, "L", "2,5"));
  ASSERT_TRUE(changerChampLigneMetre(metre, pid, lid, "l", "4"));
  // The surface is 2,5 × 4 = 10.
  EXPECT_DOUBLE_EQ(quantitePosteMetre(p), 10);
  ASSERT_TRUE(changerChampPosteMetre(metre, pid, "type", "ml"));
  // An ml item uses only L, giving 2,5, yet the width stays stored, so switching back to surface
  // gives 10 again.
  EXPECT_DOUBLE_EQ(quantitePosteMetre(p), 2.5);
  EXPECT_EQ(champTexte(p["lignes"][0]["l"]), "4");
  ASSERT_TRUE(changerChampPosteMetre(metre, pid, "type", "surface"));
  EXPECT_DOUBLE_EQ(quantitePosteMetre(p), 10);
  // The id field, an unknown line id and the item's lignes field cannot be changed; each attempt
  // returns false.
  EXPECT_FALSE(changerChampLigneMetre(metre, pid, lid, "id", "x"));
  EXPECT_FALSE(changerChampLigneMetre(metre, pid, "absente", "L", "1"));
  EXPECT_FALSE(changerChampPosteMetre(metre, pid, "lignes", "x"));
}

TEST(Metre, NouveauxPostesEtLignes) {
  json::Value vide = json::Value::object();
  // Works on an object without "postes"; the second item is named from its position, "Poste 2".
  ajouterPosteMetre(vide);
  ajouterPosteMetre(vide);
  ASSERT_EQ(vide["postes"].size(), 2u);
  EXPECT_EQ(champTexte(vide["postes"][1]["nom"]), "Poste 2");
  const json::Value& p = vide["postes"][0];
  EXPECT_EQ(champTexte(p["type"]), "surface");
  ASSERT_EQ(p["lignes"].size(), 1u);
  json::Value ligne = p["lignes"][0];
  EXPECT_TRUE(ligne.erase("id"));
  // A new line has an empty text in every field except its count, "1"; its generated id is erased
  // before the comparison.
  EXPECT_EQ(json::stringify(ligne), R"({"designation":"","L":"","l":"","h":"","nb":"1","deduction":""})");
  EXPECT_EQ(champTexte(nouveauPosteMetre("")["nom"]), "Nouveau poste");

  // Deleting the last line leaves an item of quantity 0.
  const std::string pid = champTexte(p["id"]);
  // Deleting the only line is allowed and leaves an item of quantity 0.
  EXPECT_TRUE(supprimerLigneMetre(vide, pid, champTexte(p["lignes"][0]["id"])));
  EXPECT_EQ(vide["postes"][0]["lignes"].size(), 0u);
  EXPECT_EQ(quantitePosteMetre(vide["postes"][0]), 0);
  EXPECT_TRUE(ajouterLigneMetre(vide, pid));
  EXPECT_EQ(vide["postes"][0]["lignes"].size(), 1u);
  EXPECT_TRUE(supprimerPosteMetre(vide, pid));
  EXPECT_EQ(vide["postes"].size(), 1u);
  // A second deletion finds no item with that id and returns false.
  EXPECT_FALSE(supprimerPosteMetre(vide, pid));
}

TEST(FenetreMetre, ChampsSelonLeTypeEtTexteEchappe) {
  // The name and designation carry markup and a quote, to check escaping both in text and in an
  // attribute value.
  json::Value metre = J(R"({"postes":[
    {"id":"id1","nom":"<script>","type":"ml","lignes":[{"id":"id2","designation":"a\"b","L":"3","l":"9","nb":"2"}]}]})");
  const std::string h = metreHTML(metre);
  EXPECT_NE(h.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(h.find("<script>"), std::string::npos);
  EXPECT_NE(h.find("value=\"a&quot;b\""), std::string::npos);
  EXPECT_NE(h.find("data-ch=\"L\""), std::string::npos);
  EXPECT_EQ(h.find("data-ch=\"l\""), std::string::npos);  // width unused in "ml"
  EXPECT_EQ(h.find("data-ch=\"h\""), std::string::npos);
  // The ml item measures 3 × 2 = 6,00 ml; the stored width 9 is ignored.
  EXPECT_NE(h.find("6,00 ml"), std::string::npos);
  EXPECT_NE(h.find("Linéaire — ml</option>"), std::string::npos);
  EXPECT_NE(h.find("Linéaire — déduction en ml"), std::string::npos);
  EXPECT_NE(metreHTML(J(R"({"postes":[]})")).find(METRE_AUCUN_POSTE), std::string::npos);
  // An empty list and a null record both show the no-item message.
  EXPECT_NE(metreHTML(J("null")).find(METRE_AUCUN_POSTE), std::string::npos);
}

}  // namespace
}  // namespace qv
