// Layout and orientation settings without the page: reading stored values
// field by field, the dialog's re-reading, tints and the print style rule.
#include <gtest/gtest.h>

#include <string>

#include "ui/reglages.h"
#include "model/etat.h"
#include "model/json.h"
#include "print/mise_en_page.h"

namespace {

using qv::json::Value;

// Installs an in-memory settings store and empties the layout and print records of the global
// state before each test.
class MiseEnPage : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::definirReglages(&store);
    qv::etat().miseEnPage = Value::object();
    qv::etat().impression = Value::object();
  }
  // The store is a member of the fixture, so its registration is removed before it is destroyed.
  void TearDown() override { qv::definirReglages(nullptr); }
  qv::ReglagesMemoire store;
};

// The default record, in its serialized field order, then every stored text that is not a JSON
// object reads as the defaults.
TEST_F(MiseEnPage, DefaultsAndUnreadableText) {
  EXPECT_EQ(qv::json::stringify(qv::miseEnPageParDefaut()),
            R"({"couleur":"1F3864","margeHaut":14,"margeBas":12,"margeGauche":20,"margeDroite":20,"tailleLogo":15,)"
            R"("piedCoordonnees":true,"piedMention":""})");
  for (const char* t : {"", "{", "null", "[]", "\"x\"", "12"}) {
    EXPECT_EQ(qv::lireMiseEnPage(std::string(t)), qv::miseEnPageParDefaut()) << t;
  }
  // An empty store also loads the defaults.
  EXPECT_EQ(qv::chargerMiseEnPage(), qv::miseEnPageParDefaut());
}

// Each case stores one field and checks what loading keeps. Colour: six hex digits without "#",
// uppercased. Margins: a number or a numeric string, spaces allowed, a comma not; margeBas keeps 5
// and 50 but not 3 or 60. Logo size: 40 kept, 41 refused. Footer flag: a real boolean only.
// Mention: a non-string gives "". Any refused value gives that field's default.
TEST_F(MiseEnPage, StoredFieldsTakenOneByOne) {
  struct Cas {
    const char* stocke;
    const char* champ;
    Value attendu;
  } cas[] = {
      {R"({"couleur":"c0272d"})", "couleur", "C0272D"},
      {R"({"couleur":"#C0272D"})", "couleur", "1F3864"},
      {R"({"couleur":"C0272"})", "couleur", "1F3864"},
      {R"({"couleur":"GGGGGG"})", "couleur", "1F3864"},
      {R"({"margeHaut":"30"})", "margeHaut", 30},
      {R"({"margeHaut":" 7.5 "})", "margeHaut", 7.5},
      {R"({"margeHaut":12.25})", "margeHaut", 12.25},
      {R"({"margeBas":3})", "margeBas", 12},
      {R"({"margeBas":60})", "margeBas", 12},
      {R"({"margeBas":5})", "margeBas", 5},
      {R"({"margeBas":50})", "margeBas", 50},
      {R"({"margeBas":"abc"})", "margeBas", 12},
      {R"({"margeBas":null})", "margeBas", 12},
      {R"({"margeBas":true})", "margeBas", 12},
      {R"({"margeGauche":"5,5"})", "margeGauche", 20},
      {R"({"margeDroite":[30]})", "margeDroite", 30},
      {R"({"tailleLogo":40})", "tailleLogo", 40},
      {R"({"tailleLogo":41})", "tailleLogo", 15},
      {R"({"piedCoordonnees":false})", "piedCoordonnees", false},
      {R"({"piedCoordonnees":"false"})", "piedCoordonnees", true},
      {R"({"piedMention":42})", "piedMention", ""},
  };
  for (const auto& c : cas) {
    // setItem overwrites the same key, so each case is read alone.
    store.setItem(qv::CLE_MISE_EN_PAGE, c.stocke);
    const Value m = qv::chargerMiseEnPage();
    EXPECT_EQ(m[c.champ], c.attendu) << c.stocke;
    // Whatever was stored, the loaded record has exactly the 8 default fields.
    EXPECT_EQ(m.size(), 8u) << c.stocke;
  }
  // A mention of 250 characters keeps its first 200.
  Value s = Value::object();
  s.set("piedMention", std::string(250, 'x'));
  EXPECT_EQ(qv::lireMiseEnPage(qv::json::stringify(s))["piedMention"].str(), std::string(200, 'x'));
}

// These readers go through etat().miseEnPage, not the store.
TEST_F(MiseEnPage, ReadersOfTheRecord) {
  // Not loaded: the defaults.
  auto m = qv::margesDoc();
  EXPECT_EQ(m.haut, 14);
  EXPECT_EQ(m.bas, 12);
  EXPECT_EQ(qv::couleurPrincipaleDoc(), "1F3864");
  EXPECT_TRUE(qv::piedReglages().avecCoordonnees);

  // A partial record: margeGauche is absent and reads 20, the colour is uppercased, a null footer
  // flag reads true, the mention is trimmed.
  qv::etat().miseEnPage = *qv::json::parse(R"({"couleur":"abcdef","margeHaut":30,"piedCoordonnees":null,"piedMention":"  Confidentiel "})");
  EXPECT_EQ(qv::margesDoc().haut, 30);
  EXPECT_EQ(qv::margesDoc().gauche, 20);
  EXPECT_EQ(qv::couleurPrincipaleDoc(), "ABCDEF");
  EXPECT_TRUE(qv::piedReglages().avecCoordonnees);
  EXPECT_EQ(qv::piedReglages().mention, "Confidentiel");
  qv::etat().miseEnPage.set("piedCoordonnees", false);
  // A "#" prefix makes the colour invalid here, so the default comes back.
  qv::etat().miseEnPage.set("couleur", "#abcdef");
  EXPECT_FALSE(qv::piedReglages().avecCoordonnees);
  EXPECT_EQ(qv::couleurPrincipaleDoc(), "1F3864");
}

// teinteClaire moves each channel toward white by pct, teinteFoncee toward black. Example for 1F
// at 0.87: 31 + (255 − 31) × 0.87 = 225.88, printed E2; 31 × 0.13 = 4.03, printed 04. A leading
// "#" is accepted, bad digits read as 0, and a pct above 1 gives the same as 1.
TEST_F(MiseEnPage, Tints) {
  struct {
    const char* hex;
    double pct;
    const char* claire;
    const char* foncee;
  } cas[] = {
      {"1F3864", 0.87, "E2E5EB", "04070D"},
      {"#1F3864", 0, "1F3864", "1F3864"},
      {"1F3864", 1, "FFFFFF", "000000"},
      {"zz3864", 0, "003864", "003864"},
      {"", 0.5, "808080", "000000"},
      {"1F3864", 2, "FFFFFF", "000000"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(qv::teinteClaire(c.hex, c.pct), c.claire) << c.hex << " " << c.pct;
    EXPECT_EQ(qv::teinteFoncee(c.hex, c.pct), c.foncee) << c.hex << " " << c.pct;
  }
  // Derived from the defaults: navy is "#" plus the colour, navySubSub matches the 0.87 light tint
  // above, logoH is the logo size in mm.
  const auto v = qv::variablesDoc(qv::miseEnPageParDefaut());
  EXPECT_EQ(v.navy, "#1F3864");
  EXPECT_EQ(v.navySubSub, "#E2E5EB");
  EXPECT_EQ(v.logoH, "15mm");
}

// A dialog field that is empty or out of bounds keeps the previous value: 60 and 4.9 fall outside
// the bounds, "" is unreadable. The mention is cut to 200 characters.
TEST_F(MiseEnPage, DialogKeepsThePreviousValueOutOfBounds) {
  const Value avant = qv::miseEnPageParDefaut();
  qv::ChampsMiseEnPage c;
  c.couleurHex = "zz";
  c.margeHaut = "60";
  c.margeBas = "";
  c.margeGauche = "25";
  c.margeDroite = "4.9";
  c.tailleLogo = "40";
  c.piedCoordonnees = false;
  c.piedMention = std::string(220, 'y');
  const Value m = qv::relireMiseEnPage(avant, c);
  EXPECT_EQ(m["couleur"], Value("1F3864"));
  EXPECT_EQ(m["margeHaut"], Value(14));
  EXPECT_EQ(m["margeBas"], Value(12));
  EXPECT_EQ(m["margeGauche"], Value(25));
  EXPECT_EQ(m["margeDroite"], Value(20));
  EXPECT_EQ(m["tailleLogo"], Value(40));
  EXPECT_EQ(m["piedCoordonnees"], Value(false));
  EXPECT_EQ(m["piedMention"].str().size(), 200u);
  c.couleurHex = "c0272d";
  EXPECT_EQ(qv::relireMiseEnPage(avant, c)["couleur"], Value("C0272D"));
  EXPECT_EQ(avant, qv::miseEnPageParDefaut());  // the current record is left alone
}

// Only the exact lowercase "portrait" or "paysage" is kept; "Paysage" and the number 1 fall back
// to each key's default, and unknown keys are dropped.
TEST_F(MiseEnPage, Orientations) {
  EXPECT_EQ(qv::json::stringify(qv::orientationsParDefaut()),
            R"({"devis":"portrait","planning":"paysage","sousDetails":"paysage","besoins":"paysage",)"
            R"("metre":"portrait","situations":"paysage","commandes":"portrait"})");
  store.setItem(qv::CLE_IMPRESSION, R"({"devis":"paysage","planning":"Paysage","metre":"paysage","inconnu":"paysage","commandes":1})");
  qv::etat().impression = qv::chargerOrientations();
  EXPECT_EQ(qv::orientationDe("devis"), "paysage");
  EXPECT_EQ(qv::orientationDe("planning"), "paysage");  // "Paysage" refused: the default
  EXPECT_EQ(qv::orientationDe("metre"), "paysage");
  EXPECT_EQ(qv::orientationDe("commandes"), "portrait");
  // A key with no entry reads as portrait.
  EXPECT_EQ(qv::orientationDe("inconnu"), "portrait");
  EXPECT_FALSE(qv::etat().impression.has("inconnu"));
  for (const char* t : {"{", "null", "[]"}) EXPECT_EQ(qv::lireOrientations(std::string(t)), qv::orientationsParDefaut());
  // Storing writes the current record, as JSON, under the print key.
  ASSERT_TRUE(qv::stockerOrientations());
  EXPECT_EQ(*store.getItem(qv::CLE_IMPRESSION), qv::json::stringify(qv::etat().impression));
}

// A default MargesDoc with only the bottom margin changed. Portrait uses a 297 mm page height and
// landscape 210 mm; the footer sits 6 mm up for a 12 mm margin and 2 mm for 5 mm.
TEST_F(MiseEnPage, PrintRule) {
  qv::MargesDoc m;
  m.bas = 12;
  std::string r = qv::regleOrientationCSS(false, m);
  EXPECT_NE(r.find("@page { size: A4 portrait; margin: 0; }"), std::string::npos);
  EXPECT_NE(r.find("min-height: 297mm; padding: 14mm 20mm 12mm 20mm;"), std::string::npos);
  EXPECT_NE(r.find(".pv-pied { left: 20mm; right: 20mm; bottom: 6mm; }"), std::string::npos);
  EXPECT_NE(r.find(".pv-sigespace { height: 26mm; }"), std::string::npos);
  EXPECT_EQ(r.find(".pv-entete"), std::string::npos);
  m.bas = 5;
  m.gauche = 7.5;
  r = qv::regleOrientationCSS(true, m);
  EXPECT_NE(r.find("@page { size: A4 landscape; margin: 0; }"), std::string::npos);
  EXPECT_NE(r.find("min-height: 210mm; padding: 14mm 20mm 5mm 7.5mm;"), std::string::npos);
  EXPECT_NE(r.find("bottom: 2mm;"), std::string::npos);
  EXPECT_NE(r.find(".pv-sigespace { height: 11mm; }"), std::string::npos);
  EXPECT_NE(r.find(".pv-sigcase { padding: 6px 10px 0; }"), std::string::npos);
}

// The chosen orientation's radio is checked and its label shows the default. The footer mention is
// escaped, so the injected markup never shows up raw, and the colour field gets a "#" prefix.
TEST_F(MiseEnPage, DialogMarkup) {
  Value imp = qv::orientationsParDefaut();
  imp.set("devis", "paysage");
  const std::string o = qv::orientationHTML(imp);
  EXPECT_NE(o.find("name=\"or-devis\" value=\"paysage\" data-or=\"devis\" checked"), std::string::npos);
  EXPECT_NE(o.find("name=\"or-devis\" value=\"portrait\" data-or=\"devis\">"), std::string::npos);
  EXPECT_NE(o.find("par défaut : portrait"), std::string::npos);
  Value m = qv::miseEnPageParDefaut();
  m.set("piedMention", "\"><img src=x>");
  const std::string h = qv::miseEnPageHTML(m);
  EXPECT_EQ(h.find("<img src=x>"), std::string::npos);
  EXPECT_NE(h.find("id=\"mepCouleur\" value=\"#1F3864\""), std::string::npos);
  EXPECT_NE(h.find("data-mep=\"margeBas\" value=\"12\""), std::string::npos);
  EXPECT_NE(h.find("id=\"mepPiedCoord\" checked"), std::string::npos);
}

}  // namespace
