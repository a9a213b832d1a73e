/*
 * Reads the print state the page reports and derives the name proposed for its PDF, using the
 * download-name cleaner.
 */
#include "core/impression.h"

#include <cctype>

#include "core/telechargements.h"

namespace qv::coquille {

EtatImpression lireEtatImpression(std::string_view reponse) {
  EtatImpression e;
  std::size_t k = reponse.find('\n');
  std::string_view orientation = reponse.substr(0, k);
  // Only an exact "paysage" selects landscape; with no line break the whole answer is taken as the
  // orientation and the title stays empty.
  e.paysage = orientation == "paysage";
  if (k != std::string_view::npos) e.titre = std::string(reponse.substr(k + 1));
  return e;
}

std::string nomImpression(std::string_view titre) {
  std::string nom = nomTelechargement(titre);
  // nomTelechargement's own fallback names a download, not a document.
  if (nom == "téléchargement" && titre.find("téléchargement") == std::string_view::npos) nom.clear();
  auto finPdf = [](const std::string& n) {
    if (n.size() < 4) return false;
    std::string f = n.substr(n.size() - 4);
    for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return f == ".pdf";
  };
  // The suffix is removed repeatedly along with trailing spaces, so a cleaned name "Devis.PDF
  // .pdf" becomes "Devis"; an empty result falls back to "document".
  while (finPdf(nom)) {
    nom.resize(nom.size() - 4);
    std::size_t fin = nom.find_last_not_of(' ');
    nom = fin == std::string::npos ? std::string() : nom.substr(0, fin + 1);
  }
  return nom.empty() ? std::string("document") : nom;
}

const char* const kFeuilleStyleImpression =
    "@media print {\n"
    "  html { min-width: 210.5mm !important; }\n"
    "  html[data-impression-orientation=\"paysage\"] { min-width: 297.5mm !important; }\n"
    "}\n";

}  // namespace qv::coquille
