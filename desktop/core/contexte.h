// The application context: who the program is, which window it opens, the
// policy of its page, its folders, its permissions and its updater's
// settings. Built once at start-up; nothing in it can be changed by the user
// or by a file.
#pragma once

#include <string>
#include <vector>

#include "core/actifs.h"
#include "core/portee.h"

namespace qv::coquille {

struct Identite {
  std::string nomProduit;      // "QUILVOR"
  std::string version;         // "1.1.9"
  int majeure = 0, mineure = 0, correctif = 0;
  std::string identifiant;     // "fr.velmark.quilvor"
  std::string editeur;         // "VELMARK INTERNATIONAL"
};

struct ReglagesFenetre {
  std::string etiquette;  // "main"
  std::string page;       // "index.html"
  std::string titre;      // "QUILVOR"
  int largeur = 0, hauteur = 0;
  int largeurMin = 0, hauteurMin = 0;
  bool centree = true;
  bool redimensionnable = true;
};

// The system's known folders, each joined with the application identifier.
struct DossiersApplication {
  std::string config;          // $XDG_CONFIG_HOME/<id>
  std::string donnees;         // roaming data: $XDG_DATA_HOME/<id>
  std::string donneesLocales;  // local data: $XDG_DATA_HOME/<id>
  std::string cache;           // $XDG_CACHE_HOME/<id>
  std::string journaux;        // <local data>/logs
  std::string webview() const { return donneesLocales + "/EBWebView"; }
};

// Base-folder names that the page may give with a relative path.
// nullptr for an unknown name.
const std::string* dossierDeBase(const DossiersApplication& d, const std::string& nom);

struct ReglagesMiseAJour {
  std::vector<std::string> adresses;  // the release feed
  std::string clePublique;            // minisign public key (base64)
  std::string modeInstallation;       // "passive"
  std::string plateforme;             // "linux-x86_64"
  std::string dossierTemporaire;      // where the installer's private folder goes
  std::string autoriteTest;           // test build only: a certificate authority file
                                      // trusted in place of the system's store
};

struct Contexte {
  Identite identite;
  std::vector<ReglagesFenetre> fenetres;  // the one window "main"
  std::string politique;                  // the HTML answers' policy header
  bool scriptsGlobaux = true;             // the script bridge is a global of the page
  std::vector<std::string> directivesInchangees;  // "style-src"
  DossiersApplication dossiers;
  Portee portee;
  ReglagesMiseAJour miseAJour;
  const TableActifs* actifs = nullptr;
};

struct RepertoiresSysteme {
  std::string config, donnees, cache;  // $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME
};

// Builds the context from the constants of the build, the system's folders
// and the asset table. Reads nothing from disk.
Contexte contexteCoquille(const TableActifs& actifs, const RepertoiresSysteme& systeme);

// The five services registered by the shell, in their order.
struct Service {
  const char* nom;
  const char* scriptPage;  // added to the page after the bridge initialisation script
};
const std::vector<Service>& servicesEnregistres();

// The bridge initialisation script for this launch.
std::string scriptInitialisationPont(const std::string& cle);

// Origins and names shared by the bridge and its page scripts.
inline constexpr const char* kOrigineLocale = "quilvor://localhost";
inline constexpr const char* kSchemaLocal = "quilvor";
inline constexpr const char* kSchemaPont = "quilvor-ipc";
inline constexpr const char* kEnteteCle = "x-quilvor-cle";
inline constexpr const char* kEnteteChemin = "x-quilvor-chemin";
inline constexpr const char* kEnteteOptions = "x-quilvor-options";

}  // namespace qv::coquille
