// The program: no test behaviour of any kind.
#include "shell/crochets.h"

namespace qv::coquille::crochets {

// Every hook in this build is empty: nothing is added, changed or reported, and each answer is
// null, empty, nullopt or false.
const TableActifs* actifsSupplementaires() { return nullptr; }
void ajusterReponse(ReponseActif&) {}
std::string pageInitiale() { return {}; }
void cleTiree(const std::string&) {}
void reglerVue(WebKitSettings*, WebKitUserContentManager*) {}
std::optional<int> reponseBoite(const char*, GtkWindow*, GtkWindow*, const std::string&) {
  return std::nullopt;
}
bool ouvrirExterne(const std::string&) { return false; }
void titreChange(const char*) {}
// An empty folder makes imprimer in impression.cpp propose the documents folder and open the print
// dialog, instead of printing straight to a PDF.
std::string dossierImpression() { return {}; }
void impressionTerminee(const std::string&, bool, const std::string&) {}
void fenetrePrete(GtkWindow*) {}
void fenetreAuPremierPlan() {}
void pageArretee(const char*, std::size_t) {}
void pageRenouvelee(unsigned) {}
void menuContextuel(const std::vector<int>&) {}
void reglerMiseAJour(ReglagesMiseAJour&) {}

}  // namespace qv::coquille::crochets
