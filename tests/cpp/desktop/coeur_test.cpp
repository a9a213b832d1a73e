// Z85, the invoke key, digests, policy, permissions, services, context and
// download names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "core/contexte.h"
#include "core/empreintes.h"
#include "core/permissions.h"
#include "core/politique.h"
#include "core/secret.h"
#include "core/telechargements.h"
#include "core/z85.h"
#include "model/json.h"

using namespace qv::coquille;

namespace qv::coquille {
// Declared extern so the tests can name the generated asset table defined in another translation
// unit.
extern const TableActifs tableActifsPage;
}

// A fixed eight-byte vector must encode to "HelloWorld" and decode back. The encoder accepts only
// whole groups of four bytes and throws invalid_argument otherwise. The decoder gives a false
// result for a length not a multiple of five, a character outside its alphabet, or a group above
// 32 bits.
TEST(Z85, VecteurDeLaNorme) {
  const std::uint8_t octets[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85Encoder(octets, 8), "HelloWorld");
  auto retour = z85Decoder("HelloWorld");
  ASSERT_TRUE(retour);
  EXPECT_EQ(*retour, std::vector<std::uint8_t>(octets, octets + 8));
  EXPECT_THROW(z85Encoder(octets, 7), std::invalid_argument);
  EXPECT_FALSE(z85Decoder("Hell"));  // length not a multiple of 5
  EXPECT_FALSE(z85Decoder("Hell~"));   // outside the alphabet
  EXPECT_FALSE(z85Decoder("%nSc1"));  // above 2^32 - 1
}

// The all-zero and all-255 groups mark the two ends of the range, so "%nSc0" is the highest valid
// group and the rejected "%nSc1" lies one past it. Since 37 is odd, i*37+11 taken mod 256 visits
// every byte value once, so the 256-byte round trip covers all values.
TEST(Z85, ExtremesEtAllerRetour) {
  const std::uint8_t zero[4] = {0, 0, 0, 0}, plein[4] = {255, 255, 255, 255};
  EXPECT_EQ(z85Encoder(zero, 4), "00000");
  EXPECT_EQ(z85Encoder(plein, 4), "%nSc0");
  std::vector<std::uint8_t> tout(256);
  for (int i = 0; i < 256; ++i) tout[i] = static_cast<std::uint8_t>(i * 37 + 11);
  EXPECT_EQ(*z85Decoder(z85Encoder(tout.data(), tout.size())), tout);
}

// Each key is 20 characters, which is four groups of five, decoding to 16 bytes. No quote or
// backslash may appear, as the key is placed between single quotes in the bridge script (see
// scriptInitialisationPont below). Fifty draws must give fifty distinct keys.
TEST(CleInvocation, VingtCaracteresDifferentsAChaqueTirage) {
  std::set<std::string> vues;
  for (int i = 0; i < 50; ++i) {
    std::string cle = tirerCleInvocation();
    EXPECT_EQ(cle.size(), 20u);
    auto octets = z85Decoder(cle);
    ASSERT_TRUE(octets);
    EXPECT_EQ(octets->size(), 16u);
    EXPECT_FALSE(cle.find('\'') != std::string::npos || cle.find('\\') != std::string::npos);
    vues.insert(cle);
  }
  EXPECT_EQ(vues.size(), 50u);
}

// Only the result is checked, not the timing: one differing character, a case change, a length
// difference, or empty against non-empty is unequal, and two empty strings are equal.
TEST(CleInvocation, ComparaisonEnTempsConstant) {
  struct Cas { const char* a; const char* b; bool egal; };
  const Cas cas[] = {
      {"HelloWorld", "HelloWorld", true}, {"HelloWorld", "HelloWorlD", false},
      {"HelloWorld", "helloWorld", false}, {"HelloWorld", "HelloWorl", false},
      {"", "", true}, {"", "x", false}};
  for (const auto& c : cas) EXPECT_EQ(egalEnTempsConstant(c.a, c.b), c.egal) << c.a << " / " << c.b;
}

// The result is the policy source form: a quote, "sha256-", the base64 digest, and a closing
// quote. Each CR LF pair becomes LF before hashing and a lone CR is kept. The length is 53: a
// 32-byte digest gives 44 base64 characters, plus 9 for "'sha256-" and the closing quote.
TEST(Empreintes, Sha256Base64SurLeTexteEnLF) {
  // SHA-256("abc") is ba7816bf…15ad.
  EXPECT_EQ(empreinteScript("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(empreinteScript("a\r\nb\r\n"), empreinteScript("a\nb\n"));
  EXPECT_NE(empreinteScript("a\rb"), empreinteScript("ab"));     // a lone CR stays
  EXPECT_NE(empreinteScript("a\r\nb"), empreinteScript("a\r\nc"));
  EXPECT_EQ(empreinteScript("x").size(), 53u);
  EXPECT_NE(empreinteScript("\r\r\n"), empreinteScript("\n"));  // CR then CR LF: one CR stays
}

// lirePolitique reads an array of [directive, sources] pairs. entetePolitique joins directives
// with "; " and sources with spaces, adding 'self' and then the digests to script-src only. 'self'
// goes after the existing sources unless it is already present, where it keeps its place and is
// not repeated. An object, a non-string source or truncated JSON fail, and the error text is
// filled when asked for.
TEST(Politique, ScriptSrcRecoitSelfPuisLesEmpreintes) {
  auto p = lirePolitique(R"([["default-src",["'self'"]],["script-src",["'wasm-unsafe-eval'"]],)"
                         R"(["style-src",["'self'","'unsafe-inline'"]]])");
  ASSERT_TRUE(p);
  EXPECT_EQ(entetePolitique(*p, {"'sha256-A'", "'sha256-B'"}),
            "default-src 'self'; script-src 'wasm-unsafe-eval' 'self' 'sha256-A' 'sha256-B'; "
            "style-src 'self' 'unsafe-inline'");
  auto q = lirePolitique(R"([["script-src",["'self'","'wasm-unsafe-eval'"]]])");
  EXPECT_EQ(entetePolitique(*q, {"'sha256-A'"}), "script-src 'self' 'wasm-unsafe-eval' 'sha256-A'");
  std::string erreur;
  EXPECT_FALSE(lirePolitique(R"({"script-src":[]})", &erreur));
  EXPECT_FALSE(erreur.empty());
  EXPECT_FALSE(lirePolitique(R"([["script-src",[1]]])"));
  EXPECT_FALSE(lirePolitique("[[\"script-src\""));
}

// autorisations returns the table and writes its length through the pointer. There are 140 entries
// with no repeated service/command pair, and the per-service counts below add up to 140.
TEST(Permissions, CentQuaranteCommandesParService) {
  std::size_t n = 0;
  const Autorisation* a = autorisations(&n);
  EXPECT_EQ(n, 140u);
  std::map<std::string, int> parService;
  std::set<std::string> uniques;
  for (std::size_t i = 0; i < n; ++i) {
    ++parService[a[i].service];
    uniques.insert(std::string(a[i].service) + "/" + a[i].commande);
  }
  EXPECT_EQ(uniques.size(), 140u);
  const std::map<std::string, int> attendu = {
      {"app", 8}, {"dialog", 3}, {"event", 4}, {"fs", 24}, {"image", 5}, {"menu", 22},
      {"path", 8}, {"process", 2}, {"resources", 1}, {"store", 14}, {"tray", 12},
      {"updater", 4}, {"webview", 4}, {"window", 29}};
  EXPECT_EQ(parService, attendu);
}

// For window "main", estAutorise allows only listed pairs. An unlisted command of a known service,
// an unknown service, another label, an empty label, or a service name in another case are all
// refused.
TEST(Permissions, SeulesLesCommandesDeLaTablePourLaFenetreMain) {
  struct Cas { const char* fenetre; const char* service; const char* commande; bool permis; };
  const Cas cas[] = {
      {"main", "fs", "exists", true},        {"main", "fs", "read_text_file", true},
      {"main", "dialog", "message", true},   {"main", "updater", "check", true},
      {"main", "process", "restart", true},  {"main", "window", "set_title", true},
      {"main", "window", "close", false},    {"main", "window", "set_size", false},
      {"main", "window", "set_position", false}, {"main", "window", "hide", false},
      {"main", "webview", "create_webview_window", false}, {"main", "shell", "open", false},
      {"main", "fs", "chmod", false},        {"autre", "fs", "exists", false},
      {"", "fs", "exists", false},           {"main", "FS", "exists", false}};
  for (const auto& c : cas)
    EXPECT_EQ(estAutorise(c.fenetre, c.service, c.commande), c.permis)
        << c.fenetre << " " << c.service << "/" << c.commande;
}

// The five services come in registration order and each page script holds the internal marker. The
// bridge script puts the key inside single quotes and leaves no @CLE@ placeholder.
TEST(Services, EnregistresDansLOrdre) {
  std::vector<std::string> noms;
  for (const auto& s : servicesEnregistres()) {
    noms.push_back(s.nom);
    EXPECT_NE(std::string(s.scriptPage).find("__QUILVOR_INTERNE__"), std::string::npos);
  }
  EXPECT_EQ(noms, (std::vector<std::string>{"fs", "dialog", "store", "updater", "process"}));
  std::string init = scriptInitialisationPont("HelloWorldHelloWorld");
  EXPECT_NE(init.find("'HelloWorldHelloWorld'"), std::string::npos);
  EXPECT_EQ(init.find("@CLE@"), std::string::npos);
}

// contexteCoquille builds identity, window, folders, file scope, policy and update settings from
// the table and three base folders, given here in config, data, cache order. The version is read
// from QV_SOURCE_DIR/VERSION and also compared to a literal, so changing only one of them fails
// the test.
TEST(Contexte, IdentiteFenetreDossiersMiseAJour) {
  Contexte c = contexteCoquille(tableActifsPage, {"/h/.config", "/h/.local/share", "/h/.cache"});
  std::ifstream f(std::string(QV_SOURCE_DIR) + "/VERSION");
  std::string version;
  std::getline(f, version);
  EXPECT_EQ(c.identite.version, version);
  EXPECT_EQ(c.identite.version, "1.1.9");
  EXPECT_EQ(c.identite.majeure, 1);
  EXPECT_EQ(c.identite.mineure, 1);
  EXPECT_EQ(c.identite.correctif, 9);
  EXPECT_EQ(c.identite.nomProduit, "QUILVOR");
  EXPECT_EQ(c.identite.identifiant, "fr.velmark.quilvor");
  EXPECT_EQ(c.identite.editeur, "VELMARK INTERNATIONAL");
  ASSERT_EQ(c.fenetres.size(), 1u);
  const auto& w = c.fenetres[0];
  EXPECT_EQ(w.etiquette, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.titre, "QUILVOR");
  EXPECT_EQ(w.largeur, 1440);
  EXPECT_EQ(w.hauteur, 900);
  EXPECT_EQ(w.largeurMin, 1100);
  EXPECT_EQ(w.hauteurMin, 700);
  EXPECT_TRUE(w.centree);
  // Each folder is its base joined with the identifier; the webview and logs folders sit inside
  // the local data folder.
  EXPECT_EQ(c.dossiers.donneesLocales, "/h/.local/share/fr.velmark.quilvor");
  EXPECT_EQ(c.dossiers.webview(), "/h/.local/share/fr.velmark.quilvor/EBWebView");
  EXPECT_EQ(c.dossiers.config, "/h/.config/fr.velmark.quilvor");
  EXPECT_EQ(c.dossiers.cache, "/h/.cache/fr.velmark.quilvor");
  EXPECT_EQ(c.dossiers.journaux, "/h/.local/share/fr.velmark.quilvor/logs");
  // Roaming and local data are one folder here: listed once.
  EXPECT_EQ(c.portee.autorises.size(), 4u);
  // The webview folder, where the page's stored data lives, is the only refused path.
  EXPECT_EQ(c.portee.interdits, std::vector<std::string>{c.dossiers.webview()});
  EXPECT_EQ(c.politique, tableActifsPage.entetePolitique);
  // style-src is the one directive reported unchanged, matching the header check in the asset
  // tests.
  EXPECT_EQ(c.directivesInchangees, std::vector<std::string>{"style-src"});
  ASSERT_EQ(c.miseAJour.adresses.size(), 1u);
  // Only the feed's path suffix is checked, not its host.
  EXPECT_NE(c.miseAJour.adresses[0].find("/releases/latest.json"), std::string::npos);
  EXPECT_EQ(c.miseAJour.modeInstallation, "passive");
  EXPECT_EQ(c.miseAJour.plateforme, "linux-x86_64");
}

// nomTelechargement keeps only what follows the last slash or backslash, removes control
// characters (including the two-byte 0x85), and trims outer spaces while keeping inner ones. It
// falls back to "téléchargement" when nothing usable is left, as for "", "..", or a trailing
// slash. Accented letters and guillemets pass through.
TEST(Telechargements, NomDeBaseNettoye) {
  struct Cas { const char* suggere; const char* nom; };
  const Cas cas[] = {
      {"DEVIS_ACME_D-2024-001.pdf", "DEVIS_ACME_D-2024-001.pdf"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\x\\devis.docx", "devis.docx"},
      {"de\nvis\t.xlsx", "devis.xlsx"},
      {"  espacé .json ", "espacé .json"},
      {"sous/", "téléchargement"},
      {"..", "téléchargement"},
      {"", "téléchargement"},
      {"a\xc2\x85" "b.txt", "ab.txt"},
      {"électricité «n°1».pdf", "électricité «n°1».pdf"}};
  for (const auto& c : cas) EXPECT_EQ(nomTelechargement(c.suggere), c.nom) << c.suggere;
}

// cheminTelechargement asks existe for each candidate and numbers from (2) upward, before the
// extension. A name that starts with a dot or has no dot gets the number at its end. With
// devis.pdf and devis (2).pdf present, the first free name is devis (3).pdf.
TEST(Telechargements, JamaisDEcrasement) {
  std::set<std::string> presents = {"/d/devis.pdf", "/d/devis (2).pdf", "/d/.cache", "/d/LISEZMOI"};
  auto existe = [&](const std::string& p) { return presents.count(p) > 0; };
  EXPECT_EQ(cheminTelechargement("/d", "devis.pdf", existe), "/d/devis (3).pdf");
  EXPECT_EQ(cheminTelechargement("/d", "autre.pdf", existe), "/d/autre.pdf");
  EXPECT_EQ(cheminTelechargement("/d", ".cache", existe), "/d/.cache (2)");
  EXPECT_EQ(cheminTelechargement("/d", "LISEZMOI", existe), "/d/LISEZMOI (2)");
}

// A name longer than a file name may be (a long quote number): its base is
// cut, never inside a character, and the extension and number kept.
TEST(Telechargements, NomTropLongCoupe) {
  // Checks structure only: the lead byte gives a length of 1 to 4 and every following byte must
  // match 10xxxxxx.
  auto valideUtf8 = [](const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      const std::size_t n = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
      if (n == 0 || i + n > s.size()) return false;
      for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
      i += n;
    }
    return true;
  };
  std::string e;
  for (int i = 0; i < 200; ++i) e += "é";  // two bytes each
  struct Cas { std::string nom, ext; };  // ext: the extension kept
  // Five shapes are tested: a long ASCII base with an extension, and two-byte letters after one
  // ASCII byte, so a cut at the wrong offset splits a letter. The others are a three-byte € at
  // both ends, a name with no dot, and a dot followed by a long tail, which is expected to keep no
  // extension.
  const Cas cas[] = {{"DEVIS_ACME_" + std::string(300, '7') + ".docx", ".docx"},
                     {"x" + e + ".xlsx", ".xlsx"},
                     {"€" + e + "€€€€.pdf", ".pdf"},
                     {std::string(300, 'n'), ""},
                     {"a." + std::string(300, 'z'), ""}};
  for (const Cas& c : cas) {
    // Each pass first adds the names returned by deja earlier calls, so the final call must end in
    // " (2)" or " (3)" before the extension.
    for (int deja = 0; deja < 3; ++deja) {
      std::set<std::string> presents;
      const auto existe = [&](const std::string& p) { return presents.count(p) > 0; };
      for (int k = 0; k < deja; ++k) presents.insert(cheminTelechargement("/d", c.nom, existe));
      // substr(3) drops the "/d/" folder prefix.
      const std::string nom = cheminTelechargement("/d", c.nom, existe).substr(3);
      EXPECT_LE(nom.size(), kOctetsNomTelechargement) << c.nom;
      EXPECT_GE(nom.size(), kOctetsNomTelechargement - 3) << c.nom;  // cut no shorter than a character needs
      EXPECT_TRUE(valideUtf8(nom)) << nom;
      const std::string fin = (deja ? " (" + std::to_string(deja + 1) + ")" : std::string()) + c.ext;
      ASSERT_GE(nom.size(), fin.size());
      EXPECT_EQ(nom.substr(nom.size() - fin.size()), fin) << nom;
      // The first five bytes of the base survive the cut.
      EXPECT_EQ(nom.substr(0, 5), c.nom.substr(0, 5)) << nom;
    }
  }
}

// The page hears of its download through a script: whatever the name and the
// reason hold (quotes, a line break, a closing tag), the event's detail reads
// back as given.
TEST(Telechargements, AvisALaPageLuTelQuel) {
  // The name mixes both quote kinds, markup, a line break and a closing script tag.
  const std::string nom = "l'offre \"<b>\"\n</script>.xlsx";
  const std::string message = messageEchecTelechargement(nom, "le disque est plein");
  EXPECT_EQ(message, "Téléchargement impossible : « " + nom + " » — le disque est plein.");
  const std::string debut = "window.dispatchEvent(new CustomEvent('quilvor-telechargement',{detail:";
  const std::string fin = "}));";
  struct Cas { EtapeTelechargement etape; const char* etat; };
  for (const Cas& c : {Cas{EtapeTelechargement::Debut, "debut"}, Cas{EtapeTelechargement::Fin, "fin"},
                       Cas{EtapeTelechargement::Echec, "echec"}}) {
    // The address also holds a quote. The script must be the fixed prefix and suffix around a JSON
    // object whose fields parse back to exactly the values given.
    const std::string script = scriptAvisTelechargement("blob:quilvor://localhost/1'2", c.etape, nom, message);
    ASSERT_EQ(script.rfind(debut, 0), 0u) << script;
    ASSERT_EQ(script.substr(script.size() - fin.size()), fin) << script;
    auto detail = qv::json::parse(script.substr(debut.size(), script.size() - debut.size() - fin.size()));
    ASSERT_TRUE(detail && detail->isObject()) << script;
    EXPECT_EQ((*detail)["adresse"].str(), "blob:quilvor://localhost/1'2");
    EXPECT_EQ((*detail)["etat"].str(), c.etat);
    EXPECT_EQ((*detail)["fichier"].str(), nom);
    EXPECT_EQ((*detail)["message"].str(), message);
  }
}
