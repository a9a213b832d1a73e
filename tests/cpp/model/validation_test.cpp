// The economic check of a quote and its presentation.
#include <gtest/gtest.h>

#include "model/validation.h"
#include "support/devis.h"

using namespace qv;
using json::Value;

namespace {

State devisDe(const std::string& lotsJson) {
  // The discount is 0 and the rate 20, so each case starts from valid quote-wide fields before
  // overriding them.
  State s = qvtest::etatAvec(qvtest::J(lotsJson));
  s.remise = 0;
  s.tvaRate = 20;
  return s;
}

}  // namespace

TEST(Validation, MessagesExacts) {
  const char* valide = R"([{"id":"a","numero":1,"titre":"A","tvaRate":null,"lignes":[
      {"id":"l1","designation":"Béton","quantite":"2,5","pu":"10 €","sousDetail":null}]}])";
  // A decimal comma, a currency sign in the price and a null lot rate are all accepted.
  EXPECT_TRUE(validateEconomicState(devisDe(valide)).empty());

  struct Cas {
    const char* nom;
    std::string lots;
    Value remise, tva;
    std::vector<std::string> attendu;
  } cas[] = {
      {"remise 150", valide, 150, 20, {"La remise doit être un pourcentage compris entre 0 et 100."}},
      {"remise -5", valide, "-5", 20, {"La remise doit être un pourcentage compris entre 0 et 100."}},
      {"remise 10 %", valide, "10 %", 20, {}},
      {"taux 5,5", valide, 0, "5,5", {}},
      {"taux 5.5.5", valide, 0, "5.5.5", {"Le taux de TVA doit être compris entre 0 et 100 %."}},
      {"taux blanc", valide, "", " ", {}},
      {"taux de lot 120 au deuxième lot numéroté 7",
       R"([{"id":"a","numero":1,"lignes":[]},{"id":"b","numero":7,"tvaRate":"120","lignes":[]},
           {"id":"c","numero":8,"tvaRate":"  ","lignes":[]}])",
       0, 20, {"Lot 2 : taux de TVA du lot invalide (doit être compris entre 0 et 100 %)."}},
      {"quantités et prix",
       R"([{"id":"a","numero":1,"lignes":[{"id":"1"},{"id":"2","designation":""},
           {"id":"3","quantite":"2 m²","pu":"abc"},{"id":"4","quantite":"-1","pu":" "}]}])",
       0, 20,
       {"Lot 1, ligne 3 : quantité invalide.", "Lot 1, ligne 3 : prix unitaire invalide.",
        "Lot 1, ligne 4 : quantité invalide."}},
      {"sous-détail",
       R"([{"id":"a","numero":1,"lignes":[{"id":"1","designation":" Béton C25/30 ","quantite":"1","pu":"1",
           "sousDetail":{"fourniture":[{"quantite":"x","pu":"1"}],"mainOeuvre":[{"quantite":"1","pu":"1"},
           {"quantite":"1","pu":"abc"}],"perte":"5","rendementMateriel":"0","rendementMo":"","coef":"-1"}}]}])",
       0, 20,
       {"Lot 1, ligne 1 « Béton C25/30 » — sous-détail Fourniture, ligne 1 : quantité invalide.",
        "Lot 1, ligne 1 « Béton C25/30 » — sous-détail Main d'œuvre, ligne 2 : prix invalide.",
        "Lot 1, ligne 1 « Béton C25/30 » : perte invalide (attendu entre 0 et 1, ex. 0,05 pour 5 %).",
        "Lot 1, ligne 1 « Béton C25/30 » : rendement matériel invalide (doit être supérieur à 0).",
        "Lot 1, ligne 1 « Béton C25/30 » : coefficient invalide (doit être supérieur à 0)."}},
      {"sous-détail sans désignation, valeurs valides",
       R"([{"id":"a","numero":1,"lignes":[{"id":"1","designation":"","sousDetail":{"fourniture":[],
           "perte":"0,05","rendementMateriel":"","rendementMo":2,"coef":1.35,
           "materiel":[{"quantite":"1","pu":"-3"}]}}]}])",
       0, 20, {"Lot 1, ligne 1 « ligne 1 » — sous-détail Matériel, ligne 1 : prix invalide."}},
  };
  // Both quote-wide fields are overridden after devisDe, so a case can make either of them
  // invalid.
  for (auto& c : cas) {
    State s = devisDe(c.lots);
    s.remise = c.remise;
    s.tvaRate = c.tva;
    EXPECT_EQ(validateEconomicState(s), c.attendu) << c.nom;
  }
}

TEST(Validation, PresentationDesDouzePremiers) {
  std::string lignes;
  // Each of the 20 lines has the unreadable quantity "x", so there is exactly one error per line.
  for (int i = 1; i <= 20; ++i)
    lignes += std::string(i > 1 ? "," : "") + R"({"id":")" + std::to_string(i) + R"(","quantite":"x"})";
  State s = devisDe(R"([{"id":"a","numero":1,"lignes":[)" + lignes + "]}]");
  auto erreurs = validateEconomicState(s);
  ASSERT_EQ(erreurs.size(), 20u);
  std::string texte = presenterErreurs(erreurs);
  // The text must end with the twelfth error followed by the count of the 8 left out (20 − 12).
  EXPECT_EQ(texte.rfind("• Lot 1, ligne 12 : quantité invalide.\n• … et 8 autre(s) erreur(s)."),
            texte.size() - std::string("• Lot 1, ligne 12 : quantité invalide.\n• … et 8 autre(s) erreur(s).").size());
  EXPECT_EQ(texte.find("ligne 13"), std::string::npos);
  // The bullets are joined by newlines, with none after the last.
  EXPECT_EQ(presenterErreurs({"a", "b"}), "• a\n• b");
}
