// The file-system scope against hostile paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/portee.h"
#include "dossier_essai.h"

using namespace qv::coquille;

// normaliserLexical works on the text alone: it drops "." and empty segments, applies "..", and
// removes a trailing slash; value_or("?") makes an empty result show up as "?" in the failure
// message.
TEST(Portee, NormalisationLexicale) {
  struct Cas { const char* entree; const char* sortie; };
  const Cas cas[] = {{"/a/b/../c", "/a/c"}, {"/a/./b//c/", "/a/b/c"}, {"/", "/"},
                     {"/a/..", "/"},         {"//a", "/a"}};
  for (const auto& c : cas) EXPECT_EQ(normaliserLexical(c.entree).value_or("?"), c.sortie) << c.entree;
  // A ".." that would climb above "/" gives an empty optional instead of being clamped to the
  // root.
  EXPECT_FALSE(normaliserLexical("/.."));
  EXPECT_FALSE(normaliserLexical("/a/../.."));
}

// A path counts as inside a folder only when it is equal to the folder or continues with '/' after
// it, so "/d/application" is not inside "/d/app".
TEST(Portee, LimiteDeSegment) {
  EXPECT_TRUE(estDans("/d/app", "/d/app"));
  EXPECT_TRUE(estDans("/d/app/x", "/d/app"));
  EXPECT_FALSE(estDans("/d/application", "/d/app"));
  EXPECT_FALSE(estDans("/d", "/d/app"));
  EXPECT_FALSE(estDans("/d/ap", "/d/app"));
}

using PorteeFichiers = DossierEssai;

TEST_F(PorteeFichiers, CheminsHostiles) {
  std::filesystem::create_directories(base + "/cache/societe");
  // vers-etc leads outside the base, raccourci into EBWebView, pendant to a missing target under
  // racine, and vers-cache to a folder that stays inside.
  ASSERT_EQ(::symlink("/etc", (base + "/vers-etc").c_str()), 0);
  ASSERT_EQ(::symlink((base + "/EBWebView").c_str(), (base + "/raccourci").c_str()), 0);
  ASSERT_EQ(::symlink((racine + "/nulle-part/x").c_str(), (base + "/pendant").c_str()), 0);
  ASSERT_EQ(::symlink((base + "/cache").c_str(), (base + "/vers-cache").c_str()), 0);
  struct Cas { const char* chemin; bool relatif; Usage usage; bool permis; };
  const Cas cas[] = {
      {"session.json", true, Usage::Acces, true},
      {"cache/societe/index.json", true, Usage::Acces, true},
      {"", true, Usage::Acces, true},                        // the local-data folder itself
      {".", true, Usage::Acces, true},
      {"cache/../session.json", true, Usage::Acces, true},
      {"a/b/c/nouveau/d.json", true, Usage::Acces, true},    // nothing of it exists yet
      {"vers-cache/societe", true, Usage::Acces, true},      // a link that stays inside
      {"EBWebView", true, Usage::Acces, false},
      {"EBWebView/", true, Usage::Acces, false},
      {"EBWebView/Local Storage/jetons", true, Usage::Acces, false},
      {"EBWebView/nouveau/x", true, Usage::Acces, false},
      {"cache/../EBWebView/x", true, Usage::Acces, false},
      {"./EBWebView", true, Usage::Acces, false},
      {"raccourci/Local Storage/jetons", true, Usage::Acces, false},  // link into it
      {"raccourci", true, Usage::Acces, false},
      {"EBWebViewBis/x", true, Usage::Acces, true},          // segment boundary
      {"ebwebview/x", true, Usage::Acces, true},             // another folder on Linux
      {"../x", true, Usage::Acces, false},
      {"cache/../../x", true, Usage::Acces, false},
      {"../fr.velmark.quilvor/session.json", true, Usage::Acces, false},  // above the base
      {"vers-etc/passwd", true, Usage::Acces, false},        // link leading outside
      {"pendant", true, Usage::Acces, false},                // link without target
      {"cache", true, Usage::Deplacement, true},
      {"", true, Usage::Deplacement, false},                 // holds EBWebView
      {"EBWebView", true, Usage::Deplacement, false},
      {"/etc/passwd", false, Usage::Acces, false},
      {"/", false, Usage::Acces, false},
      {"/tmp", false, Usage::Acces, false}};
  for (const auto& c : cas) {
    // A relative case is resolved against base; an absolute case is checked with no base.
    // Deplacement refuses a folder that holds EBWebView, such as "", even when Acces allows it.
    CheminVerifie v = verifierChemin(contexte.portee, c.chemin, c.relatif ? &base : nullptr, c.usage);
    EXPECT_EQ(v.ok, c.permis) << "« " << c.chemin << " » " << v.erreur;
    // Each refusal message must contain the path exactly as it was given, including an empty one.
    if (!v.ok) {
      EXPECT_NE(v.erreur.find(c.chemin), std::string::npos) << v.erreur;
    }
  }
}

TEST_F(PorteeFichiers, AbsolusDansLesDossiersDeLApplication) {
  struct Cas { std::string chemin; bool permis; };
  // Absolute paths inside the cache, config and log folders are allowed; the web view folder, ".."
  // escaping the cache, and a sibling folder whose name only starts with the app folder's name are
  // refused.
  const Cas cas[] = {
      {contexte.dossiers.cache + "/x.json", true},
      {contexte.dossiers.config, true},
      {contexte.dossiers.journaux + "/journal.txt", true},
      {contexte.dossiers.donneesLocales + "/EBWebView", false},
      {contexte.dossiers.donneesLocales + "/x/../EBWebView/y", false},
      {contexte.dossiers.cache + "/../autre", false},
      {racine + "/donnees/fr.velmark.quilvor.autre/x", false}};
  for (const auto& c : cas)
    EXPECT_EQ(verifierChemin(contexte.portee, c.chemin, nullptr).ok, c.permis) << c.chemin;
}

TEST_F(PorteeFichiers, NulEtSansBase) {
  // The NUL byte is kept by passing the length 3 to the string constructor; a path containing it
  // is refused.
  std::string avecNul("a\0b", 3);
  EXPECT_FALSE(verifierChemin(contexte.portee, avecNul, &base).ok);
  // A relative path with no base to resolve it against is refused.
  EXPECT_FALSE(verifierChemin(contexte.portee, "session.json", nullptr).ok);
}

TEST_F(PorteeFichiers, DossierDeDonneesAtteintParUnLien) {
  // $XDG_DATA_HOME may itself be a link: canonical forms still match.
  ASSERT_EQ(::symlink((racine + "/donnees").c_str(), (racine + "/lien-donnees").c_str()), 0);
  std::string parLien = racine + "/lien-donnees/fr.velmark.quilvor";
  EXPECT_TRUE(verifierChemin(contexte.portee, "x.json", &parLien).ok);
  EXPECT_FALSE(verifierChemin(contexte.portee, "EBWebView/x", &parLien).ok);
}

TEST_F(PorteeFichiers, DossierDuServiceLocalRefuseOuQuIlSoit) {
  // A user pointed the local service's data folder into the page's folder.
  const std::string service = base + "/service";
  std::filesystem::create_directories(service + "/courrier");
  // The marker file kMarqueDonneesService is what identifies service as the local service's data
  // folder; vers-service is a link to that folder from elsewhere in the base.
  ecrire(service + "/" + kMarqueDonneesService, "");
  ecrire(service + "/quilvor.sqlite", "base");
  ASSERT_EQ(::symlink(service.c_str(), (base + "/vers-service").c_str()), 0);
  std::filesystem::create_directories(base + "/cache");
  struct Cas { const char* chemin; Usage usage; bool permis; };
  // Everything under the marked folder is refused, even a file not created yet or one reached
  // through the link, as is moving the folder or "", which holds it; cache and servicebis stay
  // allowed.
  const Cas cas[] = {
      {"service/quilvor.sqlite", Usage::Acces, false},
      {"service/courrier/1.txt", Usage::Acces, false},
      {"service/nouveau.txt", Usage::Acces, false},
      {"service", Usage::Acces, false},
      {"service/.quilvor-service", Usage::Acces, false},
      {"vers-service/quilvor.sqlite", Usage::Acces, false},
      {"service", Usage::Deplacement, false},
      {"", Usage::Deplacement, false},          // a folder that holds it
      {"cache", Usage::Deplacement, true},
      {"cache/index.json", Usage::Acces, true},
      {"servicebis/x", Usage::Acces, true},     // segment boundary
  };
  for (const auto& c : cas) {
    CheminVerifie v = verifierChemin(contexte.portee, c.chemin, &base, c.usage);
    EXPECT_EQ(v.ok, c.permis) << "« " << c.chemin << " » " << v.erreur;
  }
  // The absolute form of a path inside the service folder is refused too, and the relative
  // refusal's message contains "service local".
  EXPECT_FALSE(verifierChemin(contexte.portee, service + "/quilvor.sqlite", nullptr).ok);
  EXPECT_NE(verifierChemin(contexte.portee, "service/quilvor.sqlite", &base).erreur.find("service local"),
            std::string::npos);
}
