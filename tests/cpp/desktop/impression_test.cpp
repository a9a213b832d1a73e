// Printing from the shell: what the page answers before a print, and the
// name proposed for the PDF.
#include <gtest/gtest.h>

#include <string>

#include "core/impression.h"

namespace qv::coquille {
namespace {

TEST(Impression, EtatLuDeLaPage) {
  struct Cas {
    std::string reponse;
    bool paysage;
    std::string titre;
  };
  const Cas cas[] = {
      {"paysage\nDEVIS_BATI-SUD_03-092026", true, "DEVIS_BATI-SUD_03-092026"},
      {"portrait\nDEVIS_brouillon", false, "DEVIS_brouillon"},
      // No orientation set yet (nothing printed through the driver): portrait.
      {"\nQUILVOR ENTREPRISE", false, "QUILVOR ENTREPRISE"},
      {"Paysage\nX", false, "X"},
      // A title may hold a line break of its own; only the first one separates.
      {"paysage\nligne 1\nligne 2", true, "ligne 1\nligne 2"},
      {"", false, ""},
  };
  for (const Cas& c : cas) {
    EtatImpression e = lireEtatImpression(c.reponse);
    EXPECT_EQ(e.paysage, c.paysage) << c.reponse;
    EXPECT_EQ(e.titre, c.titre) << c.reponse;
  }
}

TEST(Impression, NomDuPdf) {
  const std::pair<std::string, std::string> cas[] = {
      {"DEVIS_BATI-SUD_03-092026", "DEVIS_BATI-SUD_03-092026"},
      {"SITUATION_SOLDE_N2_03-092026", "SITUATION_SOLDE_N2_03-092026"},
      {"  Devis été  ", "Devis été"},
      // GTK adds the extension: never "x.pdf.pdf".
      {"DEVIS_X.pdf", "DEVIS_X"},
      {"DEVIS_X.PDF.pdf", "DEVIS_X"},
      {"a/b\\DEVIS_Y", "DEVIS_Y"},
      {"DEVIS\t_Z\x7f", "DEVIS_Z"},
      {"", "document"},
      {"   ", "document"},
      {".pdf", "document"},
      {"..", "document"},
      {"téléchargement", "téléchargement"},
  };
  for (const auto& [titre, nom] : cas) EXPECT_EQ(nomImpression(titre), nom) << titre;
}

}  // namespace
}  // namespace qv::coquille
