// The asset table built from the page folder: lookup rules, content types,
// the policy header (checked against the page assembly's own csp.txt) and
// the stored bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/actifs.h"

using namespace qv::coquille;

namespace qv::coquille {
// Declared extern so the tests can name the generated asset table, which is defined in another
// translation unit.
extern const TableActifs tableActifsPage;
}

namespace {

// Reads one file of the page folder whole and in binary, so line endings are compared byte for
// byte. QV_DIST_DIR must come from the build. A missing file records a non-fatal failure and
// yields an empty string, so the caller's comparison fails as well.
std::string lireDist(const std::string& nom) {
  std::ifstream f(std::string(QV_DIST_DIR) + "/" + nom, std::ios::binary);
  EXPECT_TRUE(f) << nom;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The fourteen names the table must hold, each looked up below with a leading slash; their count
// is the n asserted in the first test.
const char* kFichiers[] = {"index.html", "config.js", "boot.js", "app.js", "auth.js",
                           "erreurs.js", "stockage.js", "stockage-cloud.js", "cache-bureau.js",
                           "ecrans.js", "quilvor.css", "favicon.ico", "app.wasm",
                           "app.deferred.wasm"};

}  // namespace

TEST(Actifs, QuatorzeEntreesIdentiquesAuxFichiersDeLaPage) {
  const TableActifs& t = tableActifsPage;
  // Stops the test at once if the table holds more or fewer than the fourteen entries, before any
  // per-file lookup runs.
  ASSERT_EQ(t.n, 14u);
  for (const char* nom : kFichiers) {
    const Actif* a = chercherActif(t, std::string("/") + nom);
    ASSERT_NE(a, nullptr) << nom;
    std::string clair;
    // decompresser fills clair with the stored bytes expanded; a false return ends the test
    // because the content comparison would mean nothing.
    ASSERT_TRUE(decompresser(*a, clair)) << nom;
    EXPECT_EQ(clair, lireDist(nom)) << nom;
    // The stored form may be larger than the clear one by at most 16 bytes, for example 1016
    // stored bytes for a 1000-byte file that does not shrink.
    EXPECT_LE(a->taille, a->tailleClaire + 16) << nom;
  }
}

// Lookup is exact: a different case, a missing leading slash, a wrong extension, trailing space or
// slash, the bare root and the empty path all miss.
TEST(Actifs, RecherchePlusExacte) {
  const TableActifs& t = tableActifsPage;
  for (const char* p : {"/Index.html", "index.html", "/index.htm", "/index.html ", "/", "",
                        "/app.js/", "/APP.WASM"})
    EXPECT_EQ(chercherActif(t, p), nullptr) << p;
}

// cheminDemande drops the scheme and host, the query and the fragment, then leading and trailing
// slashes; an empty result becomes index.html. For example, "/?q=/x" loses its query, leaving "/",
// which becomes index.html, while "/index" stays "index" with no extension added.
TEST(Actifs, CheminDemande) {
  struct Cas { const char* adresse; const char* chemin; };
  const Cas cas[] = {
      {"quilvor://localhost", "index.html"},   {"quilvor://localhost/", "index.html"},
      {"quilvor://localhost/boot.js?v=2#x", "boot.js"}, {"/app.js/", "app.js"},
      {"/a/b/", "a/b"},                        {"//", "index.html"},
      {"/#fragment", "index.html"},            {"/?q=/x", "index.html"},
      {"quilvor://localhost/index", "index"}};
  for (const auto& c : cas) EXPECT_EQ(cheminDemande(c.adresse), c.chemin) << c.adresse;
}

// repondreActif answers 200 in every case listed. A path naming no asset, whether a wrong-case
// name, a file kept out of the table such as csp.txt, a deep route or a climb with "..", gets
// index.html as text/html. Only the HTML answer carries the policy header; scripts, wasm, style
// and icon carry none.
TEST(Actifs, ReglesDeReponse) {
  struct Cas { const char* adresse; const char* fichier; const char* type; bool politique; };
  const Cas cas[] = {
      {"quilvor://localhost", "index.html", "text/html", true},
      {"quilvor://localhost/", "index.html", "text/html", true},
      {"quilvor://localhost/boot.js?v=2", "boot.js", "text/javascript", false},
      {"quilvor://localhost/boot.js#haut", "boot.js", "text/javascript", false},
      {"quilvor://localhost/index", "index.html", "text/html", true},
      {"quilvor://localhost/app.js/", "app.js", "text/javascript", false},
      {"quilvor://localhost/devis/2024/ouvrir", "index.html", "text/html", true},
      {"quilvor://localhost/Index.html", "index.html", "text/html", true},
      {"quilvor://localhost/app.wasm", "app.wasm", "application/wasm", false},
      {"quilvor://localhost/app.deferred.wasm", "app.deferred.wasm", "application/wasm", false},
      {"quilvor://localhost/quilvor.css", "quilvor.css", "text/css", false},
      {"quilvor://localhost/favicon.ico", "favicon.ico", "image/vnd.microsoft.icon", false},
      {"quilvor://localhost/csp.txt", "index.html", "text/html", true},
      {"quilvor://localhost/policy-base.json", "index.html", "text/html", true},
      {"quilvor://localhost/../../etc/passwd", "index.html", "text/html", true}};
  for (const auto& c : cas) {
    ReponseActif r = repondreActif({&tableActifsPage}, c.adresse);
    EXPECT_EQ(r.statut, 200) << c.adresse;
    EXPECT_EQ(r.type, c.type) << c.adresse;
    EXPECT_EQ(r.corps, lireDist(c.fichier)) << c.adresse;
    // Only whether the header is present is checked here; its text is compared in the next test.
    EXPECT_EQ(!r.politique.empty(), c.politique) << c.adresse;
  }
}

// The header stored in the table must equal the assembly's csp.txt once trailing CR and LF are
// removed, so the two cannot drift apart.
TEST(Actifs, EnteteDePolitiqueEgalACeluiDeLAssemblage) {
  std::string csp = lireDist("csp.txt");
  while (!csp.empty() && (csp.back() == '\n' || csp.back() == '\r')) csp.pop_back();
  ASSERT_NE(tableActifsPage.entetePolitique, nullptr);
  EXPECT_EQ(std::string(tableActifsPage.entetePolitique), csp);

  // script-src: 'self' once, then the nine digests in ascending order.
  std::string h = tableActifsPage.entetePolitique;
  // The directive runs from "script-src " to the next semicolon. If it were the last directive,
  // find would give npos and substr would take the rest of the header.
  std::size_t d = h.find("script-src ");
  ASSERT_NE(d, std::string::npos);
  std::string directive = h.substr(d, h.find(';', d) - d);
  std::vector<std::string> sources;
  // Parsing starts at 11, the length of "script-src ", and splits on single spaces, so a doubled
  // space would produce an empty source.
  for (std::size_t i = 11; i < directive.size();) {
    std::size_t j = directive.find(' ', i);
    if (j == std::string::npos) j = directive.size();
    sources.push_back(directive.substr(i, j - i));
    i = j + 1;
  }
  // 'self' must appear exactly once, as the first source.
  EXPECT_EQ(std::count(sources.begin(), sources.end(), "'self'"), 1);
  EXPECT_EQ(sources.front(), "'self'");
  std::vector<std::string> empreintes;
  for (const auto& s : sources)
    if (s.rfind("'sha256-", 0) == 0) empreintes.push_back(s);
  ASSERT_EQ(empreintes.size(), 9u);
  // Plain string order of the quoted digests, which must also match the table's digest array entry
  // for entry.
  EXPECT_TRUE(std::is_sorted(empreintes.begin(), empreintes.end()));
  ASSERT_EQ(tableActifsPage.nEmpreintes, 9u);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(empreintes[i], tableActifsPage.empreintes[i]);
  // style-src is never completed.
  std::size_t st = h.find("style-src ");
  ASSERT_NE(st, std::string::npos);
  std::string style = h.substr(st, h.find(';', st) - st);
  // style-src receives no digests and keeps exactly its two sources.
  EXPECT_EQ(style, "style-src 'self' 'unsafe-inline'");
}
