// The updater's decisions: version precedence, the release feed, the
// minisign signature (fixtures made here with Debian's minisign) and the
// installer's format.
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <variant>

#include "core/mise_a_jour.h"

using namespace qv::coquille::maj;

namespace {

// One case: whether offerte counts as an update over courante.
struct CasVersion {
  const char* offerte;
  const char* courante;
  bool miseAJour;
};

// Numeric fields compare as numbers, so 1.1.10 beats 1.1.9 and 10.0.0 beats 2.0.0. A pre-release
// ranks below its release and build metadata after "+" is ignored. Pre-release parts compare
// numerically when numeric, otherwise as text with numbers lower, and a longer list wins on an
// equal prefix. For 1.1.10-beta against 1.1.9, the core already differs, so the pre-release is
// never consulted.
TEST(MiseAJour, VersionsComparees) {
  const CasVersion cas[] = {
      {"1.1.9", "1.1.9", false},        {"1.1.8", "1.1.9", false},   {"1.1.10", "1.1.9", true},
      {"1.1.10-beta", "1.1.9", true},   {"1.2.0", "1.1.9", true},    {"1.1.9-rc.1", "1.1.9", false},
      {"2.0.0", "10.0.0", false},       {"1.1.9+build.7", "1.1.9", false},
      {"1.0.0-alpha.1", "1.0.0-alpha", true}, {"1.0.0-alpha.beta", "1.0.0-alpha.1", true},
      {"1.0.0-beta.11", "1.0.0-beta.2", true}, {"1.0.0-rc.1", "1.0.0-beta.11", true},
      {"1.0.0", "1.0.0-rc.1", true},
  };
  for (const auto& c : cas) {
    auto a = lireVersion(c.offerte), b = lireVersion(c.courante);
    ASSERT_TRUE(a && b) << c.offerte << " / " << c.courante;
    EXPECT_EQ(comparer(*a, *b) > 0, c.miseAJour) << c.offerte << " / " << c.courante;
  }
  // Rejected: other than three numeric fields, leading zeros in a number or numeric pre-release
  // part, non-digits, a "v" prefix, empty input, and an empty pre-release or build part.
  for (const char* faux : {"1.1", "1.1.9.1", "01.1.9", "1.1.x", "v1.2.0", "", "1.1.9-", "1.1.9-01", "1..9", "1.1.9+"})
    EXPECT_FALSE(lireVersion(faux)) << faux;
}

// Builds a feed with version, notes and date, splicing the platforms object in raw.
std::string flux(const std::string& version, const std::string& plateformes) {
  return R"({"version":")" + version + R"(","notes":"Corrections","pub_date":"2026-12-01T10:00:00Z","platforms":)" +
         plateformes + "}";
}

// lireFlux gives a MiseAJour when the feed offers a newer version for the platform, nullopt when
// the version is not newer, or an Erreur. url and signature may also sit at the top level with no
// platforms object.
TEST(MiseAJour, FluxDePublication) {
  const std::string entree = R"({"linux-x86_64":{"url":"https://exemple.fr/q.bin","signature":"c2ln"}})";
  auto r = lireFlux(flux("1.1.10", entree), "1.1.9", "linux-x86_64");
  ASSERT_TRUE(std::holds_alternative<MiseAJour>(r));
  const auto& m = std::get<MiseAJour>(r);
  EXPECT_EQ(m.version, "1.1.10");
  EXPECT_EQ(m.url, "https://exemple.fr/q.bin");
  EXPECT_EQ(m.signature, "c2ln");
  EXPECT_EQ(m.notes, "Corrections");
  EXPECT_EQ(m.date, "2026-12-01T10:00:00Z");
  EXPECT_TRUE(std::holds_alternative<std::nullopt_t>(lireFlux(flux("1.1.9", entree), "1.1.9", "linux-x86_64")));
  // One platform at the top level.
  auto haut = lireFlux(R"({"version":"1.2.0","url":"https://e.fr/x","signature":"cw=="})", "1.1.9", "linux-x86_64");
  ASSERT_TRUE(std::holds_alternative<MiseAJour>(haut));

  struct Cas {
    std::string texte;
    std::string message;
  };
  // Non-JSON text, an invalid version or a non-string version give kErreurFlux. A missing platform
  // gives a message naming it, and a missing url or signature each has its own message.
  const Cas erreurs[] = {
      {"<html>pas du JSON</html>", kErreurFlux},
      {flux("1.2", entree), kErreurFlux},
      {R"({"version":12})", kErreurFlux},
      {flux("1.1.10", R"({"windows-x86_64":{"url":"u","signature":"s"}})"),
       "the platform `linux-x86_64` was not found in the response `platforms` object"},
      {flux("1.1.10", R"({"linux-x86_64":{"signature":"s"}})"), kErreurUrl},
      {flux("1.1.10", R"({"linux-x86_64":{"url":"u"}})"), kErreurSignatureAbsente},
  };
  for (const auto& c : erreurs) {
    auto e = lireFlux(c.texte, "1.1.9", "linux-x86_64");
    ASSERT_TRUE(std::holds_alternative<Erreur>(e)) << c.texte;
    EXPECT_EQ(std::get<Erreur>(e).message, c.message) << c.texte;
  }
  // Any scheme other than https is refused, loopback http included; an https address gives no
  // error.
  EXPECT_EQ(verifierAdresse("http://127.0.0.1:8741/releases/latest.json")->message, kErreurProtocole);
  EXPECT_EQ(verifierAdresse("ftp://x/latest.json")->message, kErreurProtocole);
  EXPECT_FALSE(verifierAdresse("https://quilvor.example/releases/latest.json"));
}

// The installer must begin with 0x7f followed by "ELF"; three bytes are too short, and other
// leading bytes fail.
TEST(MiseAJour, FormatDeLInstallateur) {
  EXPECT_TRUE(estExecutableElf(std::string("\x7f" "ELF\x02\x01\x01", 7)));
  EXPECT_FALSE(estExecutableElf("MZ\x90\x00"));
  EXPECT_FALSE(estExecutableElf(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)));
  EXPECT_FALSE(estExecutableElf("\x7f" "EL"));
}

// ---- signatures made by minisign ----

class Signatures : public ::testing::Test {
 protected:
  // Skips when minisign is not found on the PATH. Otherwise it creates a temporary folder and two
  // password-less key pairs (-W), then a 100004-byte installer beginning with the ELF magic.
  void SetUp() override {
    if (std::system("command -v minisign >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign absent (tools/install-deps.sh)";
    char gabarit[] = "/tmp/quilvor-minisign-XXXXXX";
    ASSERT_NE(::mkdtemp(gabarit), nullptr);
    d = gabarit;
    for (const char* k : {"bonne", "autre"})
      ASSERT_EQ(executer("minisign -G -W -p " + d + "/" + k + ".pub -s " + d + "/" + k + ".key"), 0);
    contenu = std::string("\x7f" "ELF", 4) + std::string(100000, 'q');
    ecrire(d + "/installateur", contenu);
  }
  void TearDown() override {
    // d stays empty when SetUp skipped before creating the folder, so nothing is removed then.
    if (!d.empty()) std::filesystem::remove_all(d);
  }
  // Output and input are redirected so minisign cannot wait on the terminal; the raw status from
  // system is returned, with 0 meaning success.
  int executer(const std::string& commande) { return std::system((commande + " >/dev/null 2>&1 </dev/null").c_str()); }
  static void ecrire(const std::string& chemin, const std::string& texte) {
    std::ofstream f(chemin, std::ios::binary);
    f << texte;
  }
  static std::string lire(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // sodium_base64_ENCODED_LEN counts the terminating NUL, so the last character is dropped after
  // encoding.
  static std::string base64(const std::string& s) {
    std::string o(sodium_base64_ENCODED_LEN(s.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(o.data(), o.size(), reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    o.resize(o.size() - 1);
    return o;
  }
  // The signature file of the installer by `cle`, base64 ("-l": legacy "Ed").
  std::string signer(const std::string& cle, const std::string& options = "",
                     const std::string& commentaire = "QUILVOR 1.1.10") {
    const std::string sig = d + "/installateur.minisig";
    // The old signature is removed first so that a failed signing makes lire return an empty
    // string rather than an earlier signature.
    std::filesystem::remove(sig);
    // -t sets the trusted comment inside shell single quotes, so a comment given here must contain
    // none.
    EXPECT_EQ(executer("minisign -S " + options + " -s " + d + "/" + cle + ".key -t '" + commentaire + "' -m " + d +
                       "/installateur"),
              0);
    return lire(sig);
  }
  // The key as verifierSignature receives it: the whole .pub file, comment line included, in
  // base64.
  std::string cle(const std::string& nom) { return base64(lire(d + "/" + nom + ".pub")); }
  std::string d, contenu;
};

TEST_F(Signatures, SignaturesMinisign) {
  const std::string pub = cle("bonne");
  // The whole public key file is what a release names: a comment line whose
  // key id is written without its leading zeros (so its length varies from
  // key to key), then the key itself, 42 bytes in 56 base64 characters.
  const std::string fichier = lire(d + "/bonne.pub");
  ASSERT_EQ(fichier.rfind("untrusted comment: ", 0), 0u) << fichier;
  const auto fin = fichier.find('\n');
  ASSERT_NE(fin, std::string::npos);
  // A result of 56 means the key line holds exactly 56 characters before its line end.
  EXPECT_EQ(fichier.substr(fin + 1).find_first_of("\r\n"), 56u) << fichier;
  const std::string prehachee = signer("bonne");
  // "ED" and "Ed" in base64 begin "RU" and "RW".
  ASSERT_NE(prehachee.find("\nRU"), std::string::npos) << "minisign signe par défaut en « ED » : " << prehachee;
  const std::string ancienne = signer("bonne", "-l");
  ASSERT_NE(ancienne.find("\nRW"), std::string::npos) << ancienne;
  std::string commentaire = prehachee;
  // The replacement has the same 14 characters, so only the signature over the trusted comment can
  // reveal the change.
  commentaire.replace(commentaire.find("QUILVOR 1.1.10"), 14, "QUILVOR 9.9.99");
  std::string altere = contenu;
  // Flips one bit of one byte in the middle of the installer.
  altere[5000] ^= 1;

  struct Cas {
    const char* quoi;
    std::string donnees, signature, cle;
    const char* message;  // nullptr: accepted
  };
  // verifierSignature returns nothing on success or an Erreur with a fixed message. A different
  // key gets its own message. Bad base64 in the signature or key, or a signature cut in half, give
  // kErreurEncodage. Altered or truncated data, or an altered trusted comment, give
  // kErreurVerification in both signature forms.
  const Cas cas[] = {
      {"ED, bonne clé", contenu, base64(prehachee), pub, nullptr},
      {"Ed (ancienne forme), bonne clé", contenu, base64(ancienne), pub, nullptr},
      {"autre clé", contenu, base64(prehachee), cle("autre"), kErreurAutreCle},
      {"fichier altéré", altere, base64(prehachee), pub, kErreurVerification},
      {"fichier tronqué", contenu.substr(0, 90000), base64(prehachee), pub, kErreurVerification},
      {"fichier altéré, forme Ed", altere, base64(ancienne), pub, kErreurVerification},
      {"commentaire fiable altéré", contenu, base64(commentaire), pub, kErreurVerification},
      {"signature mal encodée", contenu, "pas du base64 !", pub, kErreurEncodage},
      {"signature tronquée", contenu, base64(prehachee.substr(0, prehachee.size() / 2)), pub, kErreurEncodage},
      {"clé mal encodée", contenu, base64(prehachee), "%%%", kErreurEncodage},
  };
  for (const auto& c : cas) {
    auto e = verifierSignature(c.donnees, c.signature, c.cle);
    if (!c.message) {
      EXPECT_FALSE(e) << c.quoi << " : " << e->message;
    } else {
      ASSERT_TRUE(e) << c.quoi;
      EXPECT_EQ(e->message, c.message) << c.quoi;
    }
  }
}

// Each signature here is first proven valid. verifierCommentaireFiable then also requires the
// trusted comment to hold the offered version and the platform as whole words, in either order. So
// 1.1.100 or 1.1.10-rc1 does not match 1.1.10, and a comment lacking the platform fails.
TEST_F(Signatures, CommentaireFiableNommeLaVersionAnnonceeEtLaPlateforme) {
  struct Cas {
    const char* commentaire;
    bool accepte;
  };
  const Cas cas[] = {
      {"QUILVOR 1.1.10 linux-x86_64", true},
      {"linux-x86_64 QUILVOR 1.1.10", true},
      {"QUILVOR 1.1.8 linux-x86_64", false},    // an older release replayed as 1.1.10
      {"QUILVOR 1.1.10 windows-x86_64", false},  // another platform's installer
      {"QUILVOR 1.1.10", false},
      {"QUILVOR 1.1.100 linux-x86_64", false},   // a word, not a prefix
      {"QUILVOR 1.1.10-rc1 linux-x86_64", false},
      {"timestamp:1765600000 file:quilvor-1.1.10-linux-x86_64 hashed", false},
  };
  const std::string pub = cle("bonne");
  for (const auto& c : cas) {
    const std::string sig = base64(signer("bonne", "", c.commentaire));
    ASSERT_FALSE(verifierSignature(contenu, sig, pub)) << c.commentaire;
    auto e = verifierCommentaireFiable(sig, "1.1.10", "linux-x86_64");
    if (c.accepte) {
      EXPECT_FALSE(e) << c.commentaire;
    } else {
      ASSERT_TRUE(e) << c.commentaire;
      EXPECT_STREQ(e->message.c_str(), kErreurCommentaire) << c.commentaire;
    }
  }
  // A signature that does not decode is refused as well.
  EXPECT_TRUE(verifierCommentaireFiable("pas du base64 !", "1.1.10", "linux-x86_64"));
}

}  // namespace
