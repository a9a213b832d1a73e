/*
 * Checks the model's fixed tables and the lookups built on them: the official lot and unit lists,
 * the quote statuses and their JSON form, how a typed unit is normalised, and how a free lot title
 * is matched to an official lot.
 */
#include "model/constantes.h"

#include <gtest/gtest.h>

using qv::json::Value;

namespace {

TEST(Constantes, ListesOfficielles) {
  const auto& lots = qv::LOTS_OFFICIELS();
  ASSERT_EQ(lots.size(), 17u);
  EXPECT_EQ(lots.front(), "1. INSTALLATION DE CHANTIER");
  EXPECT_EQ(lots[15], "16. OUVERTURE DE TREMIE");
  EXPECT_EQ(lots.back(), "17. CHARPENTE ET COUVERTURE");
  // Adding a lot already in the list is refused and leaves the count at 17.
  EXPECT_FALSE(qv::ajouterLotOfficiel("17. CHARPENTE ET COUVERTURE"));
  EXPECT_EQ(qv::LOTS_OFFICIELS().size(), 17u);
  EXPECT_EQ(qv::UNITES_OFFICIELLES.size(), 12u);
  EXPECT_EQ(qv::LOT_CHOICES.front(), "Installation de chantier");
  EXPECT_EQ(qv::LOT_CHOICES.back(), "Finitions / réseaux / divers");
  EXPECT_EQ(qv::COEF_DEFAUT, 1.35);
}

TEST(Constantes, Statuts) {
  EXPECT_EQ(qv::statutDe("accepte").libelle, "Accepté");
  // A key that is no known status falls back to the draft status, and so does an empty, null or
  // numeric key.
  EXPECT_EQ(qv::statutDe("valide").libelle, "Brouillon");
  EXPECT_EQ(qv::statutDe("").cle, "brouillon");
  EXPECT_EQ(qv::statutDe(Value(nullptr)).cle, "brouillon");
  EXPECT_EQ(qv::statutDe(Value(3)).cle, "brouillon");
  // Index 1 of the JSON list is the finalised status; the expected text also fixes the member
  // order as cle, libelle, couleur, fond.
  EXPECT_EQ(qv::json::stringify(qv::statutsJson()[1]),
            R"({"cle":"finalise","libelle":"Finalisé","couleur":"#1F3864","fond":"#DCE6F7"})");
}

TEST(Constantes, NormalisationDesUnites) {
  const struct {
    Value u;
    const char* attendu;
  } cas[] = {
      {Value("  m2 "), "m²"}, {Value("Kg"), "kg"},     {Value("kg"), "kg"},       {Value("SACS"), "SACS"},
      {Value(nullptr), "U"},  {Value(""), "U"},         {Value("t"), "t"},         {Value("ml"), "ml"},
      {Value("ft"), "FORFAIT"}, {Value("m²"), "m²"},   {Value("mois"), "mois"},   {Value("Sac"), "Sac"},
      {Value("forfait"), "forfait"}, {Value("ENS."), "ENS."}, {Value("ens."), "ENS"}, {Value("barre"), "U"},
      {Value("M³"), "m³"},    {Value("   "), ""},
  };
  // The cases show trimming, case folding for some known units (Kg to kg, M³ to m³), ft becoming
  // FORFAIT, U for null, empty or unlisted values such as barre, and an empty result for a value
  // made only of spaces.
  for (const auto& c : cas) EXPECT_EQ(qv::normUnite(c.u), c.attendu) << qv::json::stringify(c.u);
}

TEST(Constantes, LotOfficielDepuisUnTitre) {
  const struct {
    const char* titre;
    const char* attendu;  // nullptr: none
  } cas[] = {
      {"Dallage / planchers", nullptr},
      {"Terrassements / démolitions / évacuations", "2. DEMOLITION"},
      {"Structure / élévation / maçonnerie", "5. SUPERSTRUCTURE"},
      {"Ouverture de trémie dans dalle", "16. OUVERTURE DE TREMIE"},
      {"Charpente", "17. CHARPENTE ET COUVERTURE"},
      {"N°7 ISOLATION THERMIQUE", "14. ISOLATION"},
      {"Électricité", "9. ELECTRICITE"},
      {"", nullptr},
      {"de la et", nullptr},
  };
  // A null expected value means no official lot matches; an empty title and one made only of short
  // linking words give none.
  for (const auto& c : cas) {
    auto r = qv::deviserLotDepuisTitre(c.titre);
    if (c.attendu) {
      EXPECT_EQ(r, std::optional<std::string>(c.attendu)) << c.titre;
    } else {
      EXPECT_EQ(r, std::nullopt) << c.titre;
    }
  }
  // Normalising turns the degree sign and the dash into spaces, drops accents, upper-cases and
  // leaves a single space between words.
  EXPECT_EQ(qv::normaliserTitre("N°7 Électricité — lot"), "N 7 ELECTRICITE LOT");
}

}  // namespace
