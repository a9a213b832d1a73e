// The company profile without the page: loading, footer lines, the
// configuration file's name and its import.
#include <gtest/gtest.h>

#include <string>

#include "company/pays.h"
#include "ui/reglages.h"
#include "company/societe.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/texte.h"

namespace {

using qv::json::Value;

// Dereferences the parse result without a check, so it is used only on texts known to parse.
Value lire(const std::string& t) { return *qv::json::parse(t); }

// A store whose writes can be refused.
class ReglagesRefus : public qv::ReglagesMemoire {
 public:
  // Tests set this to make every later write fail, as a full or unavailable store would.
  bool refuser = false;
  bool setItem(std::string_view cle, std::string_view valeur) override {
    if (refuser) return false;
    return ReglagesMemoire::setItem(cle, valeur);
  }
};

class Societe : public ::testing::Test {
 protected:
  // The store is installed before the profile is reset, so each test starts with an empty store
  // and a blank profile. TearDown detaches the store before the member holding it is destroyed.
  void SetUp() override {
    qv::definirReglages(&store);
    qv::etat().societe = qv::societeParDefaut();
  }
  void TearDown() override { qv::definirReglages(nullptr); }
  ReglagesRefus store;
};

TEST_F(Societe, LoadingLaysTheStoredProfileOverABlankOne) {
  const Value blanc = qv::societeParDefaut();
  // The blank profile has thirteen fields, each an empty string.
  ASSERT_EQ(blanc.size(), 13u);
  for (const auto& [k, v] : blanc.members()) EXPECT_EQ(v, Value("")) << k;

  struct Cas {
    const char* stocke;  // nullptr: absent
    const char* attendu;
  } cas[] = {
      {nullptr, nullptr},
      {"{pas du json", nullptr},
      {"[1,2]", nullptr},
      {"null", nullptr},
      {R"({"nom":"Bâti Sud","ancien":{"x":1}})", "Bâti Sud"},
  };
  // A stored profile swollen by an older import: its other keys are kept
  // up to the bound only.
  {
    std::string gonfle = R"({"nom":"Gonflé")";
    for (int k = 0; k < 100000; ++k) gonfle += ",\"k" + std::to_string(k) + "\":" + std::to_string(k);
    store.setItem(qv::CLE_SOCIETE, gonfle + "}");
    const Value s = qv::chargerSociete();
    // Of the 100000 extra keys only the first 50, k0 to k49, are kept: 13 fields plus 50 keys.
    EXPECT_EQ(s.size(), 13u + 50u);
    EXPECT_EQ(s["nom"].str(), "Gonflé");
    EXPECT_EQ(s["k49"], Value(49));
    EXPECT_FALSE(s.has("k50"));
  }
  for (const auto& c : cas) {
    // Clearing the store keeps the bloated profile, and each earlier case, from leaking into the
    // next one.
    store.vider();
    if (c.stocke) store.setItem(qv::CLE_SOCIETE, c.stocke);
    const Value s = qv::chargerSociete();
    // Absent, unparsable, list and null values all give the blank thirteen-field profile; the last
    // case adds "ancien", making fourteen.
    EXPECT_EQ(s.size(), c.attendu ? 14u : 13u) << (c.stocke ? c.stocke : "absent");
    EXPECT_EQ(s["nom"].str(), c.attendu ? c.attendu : "");
  }
  // Keys of the stored profile that are not fields are kept and written back.
  qv::etat().societe = qv::chargerSociete();
  ASSERT_TRUE(qv::enregistrerSociete());
  // numberOr(0) would give 0 if the key had been dropped, so 1 shows that it was written back.
  EXPECT_EQ(lire(*store.getItem(qv::CLE_SOCIETE))["ancien"]["x"].numberOr(0), 1);
  store.refuser = true;
  // A refused write is reported as false.
  EXPECT_FALSE(qv::enregistrerSociete());
}

TEST_F(Societe, NamedOnlyWithANonBlankTradeName) {
  for (const auto& [nom, renseignee] : std::initializer_list<std::pair<Value, bool>>{
           {"", false}, {"   ", false}, {"\u00a0\t", false}, {Value(), false}, {"A", true}, {" Dupont ", true}}) {
    Value s = qv::societeParDefaut();
    s.set("nom", nom);
    EXPECT_EQ(qv::societeRenseignee(s), renseignee) << qv::json::stringify(nom);
  }
}

TEST_F(Societe, FooterLines) {
  const qv::PackPays& fr = *qv::packPays("FR");
  Value s = qv::societeParDefaut();
  s.set("nom", "Dupont");
  s.set("raisonSociale", "DUPONT BTP SARL");
  s.set("siren", "123 456 789");
  s.set("adresse", "3 rue Haute, Lyon");
  auto p = qv::piedSocieteTexte(s, fr);
  // Parts are joined with two spaces, and the identifier gets the pack's prefix. With no phone,
  // email or site, the second line is empty.
  EXPECT_EQ(p.l1, "DUPONT BTP SARL  " + fr.id.prefix + " 123 456 789  3 rue Haute, Lyon");
  EXPECT_EQ(p.l2, "");
  EXPECT_EQ(fr.id.prefix, "Siren");

  s.set("siren", "");
  s.set("raisonSociale", "");
  s.set("telephone", "01 02");
  s.set("siteWeb", "dupont.fr");
  p = qv::piedSocieteTexte(s, fr);
  // Without a registered company name, the trade name is used. Without an identifier, the prefix
  // disappears too.
  EXPECT_EQ(p.l1, "Dupont  3 rue Haute, Lyon");
  EXPECT_EQ(p.l2, "Tel : 01 02  dupont.fr");
  s.set("email", "a@b.fr");
  // When an email is present, it comes before the phone on the second line.
  EXPECT_EQ(qv::piedSocieteTexte(s, fr).l2, "Email : a@b.fr  Tel : 01 02  dupont.fr");
}

TEST_F(Societe, HeaderMarkIsTheEscapedLogoOrTheName) {
  Value s = qv::societeParDefaut();
  s.set("nom", "A&B <x>");
  EXPECT_EQ(qv::enteteLogoSociete(s), "<div class=\"pv-nomsociete\">A&amp;B &lt;x&gt;</div>");
  s.set("logo", "data:image/png;base64,AAAA\"><script>");
  const std::string h = qv::enteteLogoSociete(s);
  // A logo text with a quote and a tag must not break out of the image markup. The alt text
  // carries the escaped name.
  EXPECT_EQ(h.find("<script>"), std::string::npos);
  EXPECT_NE(h.find("class=\"pv-logo\""), std::string::npos);
  EXPECT_NE(h.find("alt=\"A&amp;B &lt;x&gt;\""), std::string::npos);
  // A named profile gets no reminder; a blank one gets the warning.
  EXPECT_EQ(qv::rappelSocieteHTML(s), "");
  EXPECT_NE(qv::rappelSocieteHTML(qv::societeParDefaut()).find("⚠ Renseignez votre entreprise"), std::string::npos);
}

TEST_F(Societe, ConfigurationFileName) {
  struct {
    const char* nom;
    const char* fichier;
  } cas[] = {
      {"Bâti Sud", "CONFIG_ENTREPRISE_B_ti_Sud.json"},
      {"", "CONFIG_ENTREPRISE_societe.json"},
      {"A  B / C", "CONFIG_ENTREPRISE_A_B_C.json"},
      {"Dupont-BTP_2", "CONFIG_ENTREPRISE_Dupont-BTP_2.json"},
      {"Élan 🏗 Été", "CONFIG_ENTREPRISE__lan_t_.json"},
  };
  for (const auto& c : cas) EXPECT_EQ(qv::nomFichierConfig(c.nom), c.fichier) << c.nom;
  Value s = qv::societeParDefaut();
  s.set("nom", "X");
  // The configuration text is indented by two spaces, with "nom" as its first key.
  EXPECT_EQ(qv::texteConfig(s).substr(0, 15), "{\n  \"nom\": \"X\",");
}

TEST_F(Societe, LogoCheck) {
  struct {
    std::string logo;
    bool accepte;
  } cas[] = {
      {"data:image/png;base64,iVBO", true},
      {"DATA:IMAGE/JPEG;BASE64,/9j/", true},
      {"data:image/jpg;base64,x", true},
      {"data:image/gif;base64,x", true},
      {"data:image/webp;base64,x", true},
      {"data:image/svg+xml;base64,PHN2Zz4=", true},
      {"data:image/svg+xml,<svg onload=alert(1)>", false},
      {"data:image/bmp;base64,x", false},
      {"data:text/html;base64,x", false},
      {"https://exemple.fr/logo.png", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  // The data prefix is matched without regard to case. Only PNG, JPEG, JPG, GIF, WebP and base64
  // SVG images pass; plain-text SVG, BMP, other types and links are refused.
  for (const auto& c : cas) EXPECT_EQ(qv::logoImageAccepte(c.logo), c.accepte) << c.logo;
  // The size comes from the base64 length minus padding: four characters give 3 bytes, one "="
  // takes off 1 and "==" takes off 2.
  EXPECT_EQ(qv::tailleLogoOctets("data:image/png;base64,QUJD"), 3u);
  EXPECT_EQ(qv::tailleLogoOctets("data:image/png;base64,QUI="), 2u);
  EXPECT_EQ(qv::tailleLogoOctets("data:image/png;base64,QQ=="), 1u);
}

// A base64 data address holding exactly n bytes of image.
std::string logoDe(std::size_t n) {
  // Whole groups of three bytes take four characters each. For 409601 bytes, that is 136533 groups
  // plus "AAA=" for the last 2 bytes.
  std::string b64((n / 3) * 4, 'A');
  if (n % 3 == 1) b64 += "AA==";
  if (n % 3 == 2) b64 += "AAA=";
  return "data:image/png;base64," + b64;
}

TEST_F(Societe, ImportRefusals) {
  struct {
    const char* fichier;
    const char* motif;
  } cas[] = {
      {"[]", "Ce fichier n'est pas une configuration QUILVOR."},
      {"null", "Ce fichier n'est pas une configuration QUILVOR."},
      {"42", "Ce fichier n'est pas une configuration QUILVOR."},
      {"\"texte\"", "Ce fichier n'est pas une configuration QUILVOR."},
      {"{}", "Configuration sans nom commercial : l'entreprise ne peut pas être identifiée."},
      {R"({"nom":"   "})", "Configuration sans nom commercial : l'entreprise ne peut pas être identifiée."},
      // A wrapper whose societe is a list is read as a plain profile: no name.
      {R"({"type":"QUILVOR_CONFIG","societe":[{"nom":"X"}]})",
       "Configuration sans nom commercial : l'entreprise ne peut pas être identifiée."},
      {R"({"type":"QUILVOR_CONFIG","societe":{"nom":""},"nom":"Dehors"})",
       "Configuration sans nom commercial : l'entreprise ne peut pas être identifiée."},
      // A text field holding a record or a list, which would be stored as
      // "[object Object]" or as its items joined.
      {R"({"nom":{"texte":"Bâti Sud"}})", "Champ « nom » illisible : un texte est attendu."},
      {R"({"nom":"Bâti Sud","adresse":["1 rue Haute","Lyon"]})", "Champ « adresse » illisible : un texte est attendu."},
      {R"({"type":"QUILVOR_CONFIG","societe":{"nom":"Bâti Sud","mentions":{}}})",
       "Champ « mentions » illisible : un texte est attendu."},
  };
  // Every case must be refused with its exact message.
  for (const auto& c : cas) {
    const auto r = qv::appliquerConfigQuilvor(lire(c.fichier));
    EXPECT_FALSE(r.ok) << c.fichier;
    EXPECT_EQ(r.motif, c.motif) << c.fichier;
  }
  // No refused import wrote a profile to the store.
  EXPECT_FALSE(store.getItem(qv::CLE_SOCIETE).has_value());
}

TEST_F(Societe, ImportKeepsTheProfileWithinBounds) {
  Value src = Value::object();
  // The name is cut to 200 characters, a number becomes text, null becomes empty and the mentions
  // are cut to 2000.
  src.set("nom", std::string(300, 'N'));
  src.set("raisonSociale", 12.5);
  src.set("adresse", Value());
  src.set("mentions", std::string(2500, 'm'));
  // The emoji takes two UTF-16 units, so the limit of 200 keeps the pair and 198 "v".
  src.set("ville", "😀" + std::string(199, 'v'));  // a pair must not be split
  src.set("logo", "https://exemple.fr/logo.png");
  src.set("version", 3);
  src.set("ancienneListe", Value::array());
  src.set("ancienRecord", Value::object());
  Value wrapper = Value::object();
  wrapper.set("type", "QUILVOR_CONFIG");
  wrapper.set("societe", src);

  // refuse starts true so that the test shows it is cleared when the store accepts the write.
  bool refuse = true;
  const auto r = qv::appliquerConfigQuilvor(wrapper, &refuse);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(refuse);
  // A link is not an embedded image, so no logo is kept and the field is emptied.
  EXPECT_FALSE(r.logo);
  EXPECT_EQ(r.nom, std::string(200, 'N'));
  const Value& s = qv::etat().societe;
  EXPECT_EQ(s["nom"].str().size(), 200u);
  EXPECT_EQ(s["raisonSociale"], Value("12.5"));
  EXPECT_EQ(s["adresse"], Value(""));
  EXPECT_EQ(s["mentions"].str().size(), 2000u);
  EXPECT_EQ(qv::texte::longueurUtf16(s["ville"].str()), 200u);
  EXPECT_EQ(s["logo"], Value(""));
  // Keys that are not the profile's fields are dropped, plain values too.
  EXPECT_FALSE(s.has("version"));
  EXPECT_EQ(s.size(), 13u);
  EXPECT_FALSE(s.has("ancienneListe"));
  EXPECT_FALSE(s.has("ancienRecord"));
  EXPECT_FALSE(s.has("type"));
  // What was stored is exactly the profile held in memory.
  EXPECT_EQ(lire(*store.getItem(qv::CLE_SOCIETE)), s);

  // The logo: an embedded image of at most 400 KB is kept.
  for (const auto& [taille, garde] : {std::pair{409600u, true}, std::pair{409601u, false}}) {
    Value p = Value::object();
    p.set("nom", "Logo");
    p.set("logo", logoDe(taille));
    const auto rl = qv::appliquerConfigQuilvor(p);
    ASSERT_TRUE(rl.ok);
    EXPECT_EQ(rl.logo, garde) << taille;
    // Checks that logoDe produces exactly the intended byte count.
    EXPECT_EQ(qv::tailleLogoOctets(logoDe(taille)), taille);
  }

  // A refused store still applies the profile in memory.
  store.refuser = true;
  // A refused write sets refuse but still reports ok, and the name is applied in memory.
  const auto rs = qv::appliquerConfigQuilvor(lire(R"({"nom":"Hors ligne"})"), &refuse);
  EXPECT_TRUE(rs.ok);
  EXPECT_TRUE(refuse);
  EXPECT_EQ(qv::etat().societe["nom"].str(), "Hors ligne");
}

}  // namespace

TEST_F(Societe, ImportSansSurrogatIsole) {
  // Each lone surrogate escape becomes U+FFFD, written as the bytes EF BF BD, while the escaped â
  // keeps its two UTF-8 bytes.
  const auto r = qv::appliquerConfigQuilvor(lire(R"({"nom":"B\u00e2ti \ud800","mentions":"fin \udc00"})"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.nom, "B\xC3\xA2ti \xEF\xBF\xBD");
  EXPECT_EQ(qv::etat().societe["mentions"].str(), "fin \xEF\xBF\xBD");
  // The serialized profile carries no surrogate escape at all.
  EXPECT_EQ(qv::json::stringify(qv::etat().societe).find("\\ud"), std::string::npos);
}
