/*
 * Tests the helpers that name, check and describe a quote being saved, with dialogs replaced by a
 * scripted fake that records each alert and question it shows. The pure helpers (company brand,
 * file name, JSON copy text, content check, messages, title line, copy-format choice, closing
 * screen) are checked against fixed strings. The checks before handing a quote over are driven
 * through `DialoguesScript`: each answer to a question comes from `confirmations` in order, and
 * the tests read back the recorded `alertes` and `questions` to see which check stopped the call.
 */
#include "saving/enregistrement.h"

#include <gtest/gtest.h>

#include "model/json.h"
#include "support/devis.h"

namespace qv::enregistrement {
namespace {

// Questions answered from a script (no by default), what was shown recorded.
struct DialoguesScript : qvtest::FauxDialogues {
  // A question with no scripted answer left gets "no", so a test that forgets a confirmation sees
  // a refusal.
  DialoguesScript() { parDefaut = false; }
};

// Every line built here shares the id "id1"; only designation, quantity and unit price vary.
json::Value ligne(std::string designation, json::Value quantite, json::Value pu) {
  return qvtest::ligne("id1", designation, std::move(quantite), std::move(pu));
}

// Wraps the lines in a single lot "s1" numbered 1, which is the whole of the quote in these tests.
json::Value lot(std::vector<json::Value> lignes) {
  return qvtest::lot("s1", 1, "GROS OEUVRE", qvtest::tableau(std::move(lignes)));
}

// The brand is upper-cased with accents removed, runs of other characters become one hyphen, the
// result is trimmed and cut to 24 characters, and a trailing hyphen is dropped before the
// underscore; an empty result gets no underscore.
TEST(MarqueEntreprise, CasDuCahier) {
  const std::pair<const char*, const char*> cas[] = {
      {"Bâti Sud", "BATI-SUD_"},
      {"  L'Atelier & Fils  ", "L-ATELIER-FILS_"},
      {"Menuiserie Charpente Du Lac", "MENUISERIE-CHARPENTE-DU_"},
      {"&&& !!! ***", ""},
      {"", ""},
      {"Société Générale Bâtiment Île-de-France", "SOCIETE-GENERALE-BATIMEN_"},
      {"Straße", "STRASSE_"},          // upper case as JavaScript maps ß
      {"Œuvre 2000", "UVRE-2000_"},     // Œ is a letter outside A-Z
      {"ÉCO\u00a0BTP", "ECO-BTP_"},
      {"abc-", "ABC_"},
  };
  // For example, "MENUISERIE-CHARPENTE-DU-LAC" cut at 24 gives "MENUISERIE-CHARPENTE-DU-", whose
  // last hyphen is dropped, giving "MENUISERIE-CHARPENTE-DU_".
  for (const auto& [nom, attendu] : cas) EXPECT_EQ(marqueEntreprise(nom), attendu) << nom;
}

TEST(NomFichierDevis, NumeroEtCaracteresInterdits) {
  EXPECT_EQ(nomFichierDevis("Bâti Sud", json::Value("03/092026")), "DEVIS_BATI-SUD_03-092026.json");
  EXPECT_EQ(nomFichierDevis("Bâti Sud", json::Value("a:b?c*d\"e<f>g|h\\i")), "DEVIS_BATI-SUD_a-b-c-d-e-f-g-h-i.json");
  // With no brand and no number the name falls back to "brouillon"; with an empty brand the name
  // has no brand part, as "DEVIS_12" shows for a numeric number.
  EXPECT_EQ(nomFichierDevis("", json::Value("")), "DEVIS_brouillon.json");
  EXPECT_EQ(nomFichierDevis("***", json::Value(12)), "DEVIS_12.json");
}

TEST(CopieJson, DocumentIndenteSansResume) {
  json::Value doc = json::Value::object();
  doc.set("schemaVersion", 5);
  doc.set("objet", "Villa");
  // Two-space indentation, keys in insertion order, no trailing newline.
  EXPECT_EQ(texteCopieJson(doc), "{\n  \"schemaVersion\": 5,\n  \"objet\": \"Villa\"\n}");
}

// An empty line and a "brouillon" number in any case or spacing are not content; a client name, a
// real number, or a line holding only a unit price are.
TEST(DevisHasContent, CeQuiMeriteUneSauvegarde) {
  ChampsDevis s;
  s.sections = json::Value::array();
  s.sections.push(lot({ligne("", "", "")}));
  EXPECT_FALSE(devisHasContent(s));
  s.devisNumero = " brouillon ";
  EXPECT_FALSE(devisHasContent(s));
  s.clientNom = "M. Durand";
  EXPECT_TRUE(devisHasContent(s));
  s.clientNom = "";
  s.devisNumero = "03/092026";
  EXPECT_TRUE(devisHasContent(s));
  s.devisNumero = "BROUILLON";
  json::Value lots = json::Value::array();
  lots.push(lot({ligne("", "", "12,5")}));
  s.sections = lots;
  EXPECT_TRUE(devisHasContent(s));
}

TEST(Verifications, QuestionAvecQuinzeProblemes) {
  std::vector<std::string> p;
  for (int i = 1; i <= 15; ++i) p.push_back("problème " + std::to_string(i));
  const std::string q = questionIncoherences(p);
  // Lists are cut after 12 items: 15 problems show 1 to 12, then "… et 3 autre(s) erreur(s)."
  EXPECT_EQ(q.rfind("Ce devis contient des données incohérentes :\n\n• problème 1\n", 0), 0u);
  EXPECT_NE(q.find("• problème 12\n• … et 3 autre(s) erreur(s).\n\nEnregistrer quand même ?"), std::string::npos);
  EXPECT_EQ(q.find("problème 13"), std::string::npos);
  const std::string m = messageCorrection(p);
  EXPECT_EQ(m.rfind("Veuillez corriger les données suivantes avant de continuer :\n\n• problème 1\n", 0), 0u);
  EXPECT_NE(m.find("• … et 3 autre(s) erreur(s)."), std::string::npos);
}

// The checks run in order: company name, then emptiness, then the question about priced lines
// without designation; `ouvrir` counts how often the company dialog is asked for.
TEST(Verifications, DevisPretAEtreRemis) {
  State s;
  s.sections = json::Value::array();
  s.sections.push(lot({ligne("", "2", "10")}));
  DialoguesScript d;
  int ouvertures = 0;
  auto ouvrir = [&] { ++ouvertures; };
  // No company name: refused and the company dialog opens.
  EXPECT_FALSE(devisPretAEtreRemis(s, "imprimer", d, ouvrir));
  ASSERT_EQ(d.alertes.size(), 1u);
  // The action word is inserted as given, hence "de imprimer".
  EXPECT_EQ(d.alertes[0].rfind("Renseignez d'abord votre entreprise avant de imprimer.\n\n", 0), 0u);
  EXPECT_EQ(ouvertures, 1);
  // Priced lines without designation only: empty, before the question.
  s.societe.set("nom", "Bâti Sud");
  d.alertes.clear();
  // A priced line without designation is not retained, so the quote counts as empty and no
  // question is asked.
  EXPECT_FALSE(devisPretAEtreRemis(s, "exporter", d, ouvrir));
  ASSERT_EQ(d.alertes.size(), 1u);
  EXPECT_EQ(d.alertes[0], "Le devis est vide : ajoutez au moins une ligne avant de exporter.");
  EXPECT_TRUE(d.questions.empty());
  // A retained line plus an incomplete one: the question decides.
  s.sections.items()[0].set("lignes", json::Value::array());
  json::Value lignes = json::Value::array();
  lignes.push(ligne("Béton", "1", "100"));
  lignes.push(ligne("", "2", "10"));
  s.sections.items()[0].set("lignes", lignes);
  // The first call takes "false" and refuses, the second takes "true" and goes on; both calls ask
  // the same question.
  d.confirmations = {false, true};
  EXPECT_FALSE(devisPretAEtreRemis(s, "exporter", d, ouvrir));
  EXPECT_TRUE(devisPretAEtreRemis(s, "exporter", d, ouvrir));
  ASSERT_EQ(d.questions.size(), 2u);
  EXPECT_EQ(d.questions[0],
            "1 ligne(s) ont un prix mais pas de désignation.\n\nElles ne figureront pas sur le devis et ne sont "
            "pas comptées dans le total.\n\nContinuer quand même ?");
}

TEST(Verifications, EconomiqueBloquanteOuQuestion) {
  State s;
  s.societe.set("nom", "Bâti Sud");
  s.sections = json::Value::array();
  s.sections.push(lot({ligne("Béton", "-5", "abc")}));
  DialoguesScript d;
  // A negative quantity and a non-numeric price fail the economic check; the blocking mode shows
  // an alert and asks nothing.
  EXPECT_FALSE(donneesEconomiquesValides(s, true, d));
  ASSERT_EQ(d.alertes.size(), 1u);
  EXPECT_TRUE(d.questions.empty());
  d.confirmations = {true};
  // The non-blocking mode asks instead, and the scripted "yes" lets it pass.
  EXPECT_TRUE(donneesEconomiquesValides(s, false, d));
  ASSERT_EQ(d.questions.size(), 1u);
  EXPECT_NE(d.questions[0].find("Enregistrer quand même ?"), std::string::npos);
  // A document check stops at the economic refusal.
  d.alertes.clear();
  // The company name is set, so the null callback is not needed; the check stops at the economic
  // alert.
  EXPECT_FALSE(devisPretAEtreRemis(s, "imprimer", d, nullptr));
  EXPECT_EQ(d.alertes.size(), 1u);
}

TEST(Messages, EnregistrementEtEchecs) {
  EXPECT_EQ(messageEnregistre(false, json::Value("07/092026")), "Devis enregistré (07/092026)");
  EXPECT_EQ(messageEnregistre(false, json::Value("")), "Devis enregistré (BROUILLON)");
  EXPECT_EQ(messageEnregistre(true, json::Value("07/092026")),
            "Devis enregistré hors ligne — il sera envoyé à la reconnexion");
  EXPECT_EQ(messageEchecEnvoi(ClasseErreur::Verrou, "Alice Martin", "x"),
            "Enregistrement refusé : ce devis est en cours d'édition par Alice Martin.");
  EXPECT_EQ(messageEchecEnvoi(ClasseErreur::Verrou, "", "x"),
            "Enregistrement refusé : ce devis est en cours d'édition par un autre utilisateur.");
  EXPECT_EQ(messageEchecEnvoi(ClasseErreur::Reseau, "", "x"), kConnexionImpossible);
  EXPECT_EQ(messageEchecEnvoi(ClasseErreur::Autre, "", "Erreur 500"), "Enregistrement impossible : Erreur 500");
  EXPECT_EQ(messageLectureSeule("ce devis est en cours d'édition par Alice"),
            "Lecture seule : ce devis est en cours d'édition par Alice.");
  EXPECT_EQ(objetCopie(json::Value("Villa")), "Villa (copie)");
  // An empty subject still gets the suffix, leading space included.
  EXPECT_EQ(objetCopie(json::Value("")), " (copie)");
  EXPECT_EQ(messageCopieEnregistree(json::Value("Villa (copie)")),
            "Votre version a été enregistrée comme nouveau devis « Villa (copie) » ; la version du serveur est intacte.");
}

TEST(Messages, LigneDeTitre) {
  // With the second argument false only the company is shown; when true the quote part is added,
  // "BROUILLON" standing in for an empty number.
  EXPECT_EQ(titreFichier("", false, json::Value(""), json::Value("")), "");
  EXPECT_EQ(titreFichier("Bâti Sud", false, json::Value("1"), json::Value("x")), "☁ Bâti Sud");
  EXPECT_EQ(titreFichier("Bâti Sud", true, json::Value(""), json::Value("")), "☁ Bâti Sud · DEVIS BROUILLON");
  EXPECT_EQ(titreFichier("", true, json::Value("03/092026"), json::Value("Villa")), "☁ DEVIS 03/092026 — Villa");
}

TEST(CopieFichier, ChoixDuFormat) {
  // Absence or an empty answer means cancel; the answer is trimmed, so " 1 " is JSON while blank
  // spaces are invalid rather than cancel.
  EXPECT_EQ(lireChoixFormat(std::nullopt), FormatCopie::Aucun);
  EXPECT_EQ(lireChoixFormat(std::string()), FormatCopie::Aucun);
  EXPECT_EQ(lireChoixFormat(std::string(" 1 ")), FormatCopie::Json);
  EXPECT_EQ(lireChoixFormat(std::string("2")), FormatCopie::Word);
  EXPECT_EQ(lireChoixFormat(std::string("3")), FormatCopie::Invalide);
  EXPECT_EQ(lireChoixFormat(std::string("  ")), FormatCopie::Invalide);
}

TEST(Fermeture, EcranNeDitEnregistreQueSiVrai) {
  EXPECT_NE(ecranFermetureHTML(true).find(kTravailEnregistre), std::string::npos);
  EXPECT_EQ(ecranFermetureHTML(false).find(kTravailEnregistre), std::string::npos);
  EXPECT_NE(ecranFermetureHTML(false).find("id=\"btnFermerFinal\""), std::string::npos);
  // The close button is found by its id and the page carries no inline onclick handler.
  EXPECT_EQ(ecranFermetureHTML(false).find("onclick"), std::string::npos);
}

}  // namespace
}  // namespace qv::enregistrement
