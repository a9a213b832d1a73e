#include "saving/sauvegarde_auto.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "model/json.h"

namespace qv::enregistrement {
namespace {

json::Value devis(const char* numero) {
  json::Value d = json::Value::object();
  d.set("schemaVersion", 5);
  d.set("devisNumero", numero);
  return d;
}

TEST(CleAutosave, ParPaysEtParDevis) {
  EXPECT_EQ(cleAutosave("quilvor_devis_autosave_v1", "abc"), "quilvor_devis_autosave_v1_abc");
  EXPECT_EQ(cleAutosave("quilvor_devis_autosave_v1_BE", "abc"), "quilvor_devis_autosave_v1_BE_abc");
  EXPECT_EQ(cleAutosave("quilvor_devis_autosave_v1", ""), "quilvor_devis_autosave_v1");
}

TEST(Dates, IsoUtcCommeToISOString) {
  EXPECT_EQ(isoUtc(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(isoUtc(1773579909123.0), "2026-03-15T13:05:09.123Z");
  EXPECT_EQ(isoUtc(-1), "1969-12-31T23:59:59.999Z");
  for (double ms : {0.0, 951782400000.0, 1773579909123.0, 4102444799999.0}) {
    EXPECT_EQ(lireIsoDateHeure(isoUtc(ms)), ms);
  }
  EXPECT_EQ(lireIsoDateHeure("2026-03-15T14:05:09+01:00"), 1773579909000.0);
  EXPECT_EQ(lireIsoDateHeure("2026-03-15"), 1773532800000.0);
  for (const char* faux : {"", "hier", "2026-02-30T10:00:00Z", "2026-03-15T25:00:00Z", "2026-03-15T10:00:00Q"}) {
    EXPECT_FALSE(lireIsoDateHeure(faux).has_value()) << faux;
  }
}

TEST(Dates, HeureLocaleSelonLeFuseau) {
  // The tests run under several time zones; the text follows the local one.
  const char* tz = std::getenv("TZ");
  const std::string fuseau = tz ? tz : "";
  const double ms = 1773579909123.0;  // 2026-03-15 13:05:09 UTC
  if (fuseau == "UTC") {
    EXPECT_EQ(heureLocaleFr(ms), "13:05:09");
    EXPECT_EQ(dateHeureLocaleFr(ms), "15/03/2026 13:05:09");
  } else if (fuseau == "Pacific/Kiritimati") {
    EXPECT_EQ(dateHeureLocaleFr(ms), "16/03/2026 03:05:09");
  } else if (fuseau == "America/Los_Angeles") {
    EXPECT_EQ(dateHeureLocaleFr(ms), "15/03/2026 06:05:09");  // daylight time
  }
  EXPECT_EQ(indicateurSauvegarde(ms), "⟳ sauvegarde auto " + heureLocaleFr(ms));
  // A date and time without offset is local time, as new Date() reads it.
  const double utc = *lireIsoDateHeure("2026-03-15T13:05:09Z");
  if (fuseau == "UTC") { EXPECT_EQ(lireIsoDateHeure("2026-03-15T13:05:09"), utc); }
  if (fuseau == "America/Los_Angeles") { EXPECT_EQ(lireIsoDateHeure("2026-03-15T06:05:09"), utc); }
  if (fuseau == "Pacific/Kiritimati") { EXPECT_EQ(lireIsoDateHeure("2026-03-16T03:05:09"), utc); }
}

TEST(Offre, CeQuOnFaitDUneSauvegardeTrouvee) {
  const json::Value doc = devis("03/092026");
  const std::string texte = enregistrementSauvegarde("2026-03-15T13:05:09.123Z", "q1", json::Value("v3"), "org1", doc);
  const std::string identique = json::stringify(doc);
  const std::string autre = json::stringify(devis("BROUILLON"));

  EXPECT_EQ(examinerSauvegarde(std::nullopt, "q1", autre).type, Offre::Type::Rien);
  EXPECT_EQ(examinerSauvegarde(std::string("{pas du json"), "q1", autre).type, Offre::Type::Rien);
  EXPECT_EQ(examinerSauvegarde(std::string("{\"savedAt\":\"x\"}"), "q1", autre).type, Offre::Type::Rien);
  EXPECT_EQ(examinerSauvegarde(std::string("{\"devis\":null}"), "q1", autre).type, Offre::Type::Rien);
  EXPECT_EQ(examinerSauvegarde(std::string("[1]"), "q1", autre).type, Offre::Type::Rien);
  // Another quote's backup: neither offered nor removed.
  EXPECT_EQ(examinerSauvegarde(texte, "q2", autre).type, Offre::Type::Rien);
  // Identical to the saved version: removed without a question.
  EXPECT_EQ(examinerSauvegarde(texte, "q1", identique).type, Offre::Type::Retirer);
  // Different: offered.
  const Offre o = examinerSauvegarde(texte, "q1", autre);
  ASSERT_EQ(o.type, Offre::Type::Proposer);
  EXPECT_EQ(o.enregistrement["devis"], doc);
  EXPECT_EQ(o.question.rfind("Une version non enregistrée de ce devis a été retrouvée (n° 03/092026, sauvegarde du ", 0), 0u);
  EXPECT_NE(o.question.find(").\n\nVoulez-vous la restaurer ?\n\n(Annuler = garder la version enregistrée sur le serveur.)"),
            std::string::npos);
  // No snapshot at all (never saved): offered.
  EXPECT_EQ(examinerSauvegarde(texte, "q1", std::nullopt).type, Offre::Type::Proposer);
  // An older backup without projetId, number or date is offered.
  const Offre ancienne = examinerSauvegarde(std::string("{\"devis\":{\"devisNumero\":\"\"}}"), "q1", autre);
  ASSERT_EQ(ancienne.type, Offre::Type::Proposer);
  EXPECT_NE(ancienne.question.find("(n° sans numéro, sauvegarde du date inconnue)."), std::string::npos);
}

TEST(Offre, RecordEcritEtContenusAnciens) {
  const std::string t = enregistrementSauvegarde("2026-03-15T13:05:09.123Z", "q1", json::Value(), "org1", devis("1"));
  EXPECT_EQ(t, "{\"savedAt\":\"2026-03-15T13:05:09.123Z\",\"projetId\":\"q1\",\"version\":null,\"societeId\":\"org1\","
               "\"devis\":{\"schemaVersion\":5,\"devisNumero\":\"1\"}}");
  EXPECT_FALSE(porteCatalogue(*json::parse(t)));
  EXPECT_FALSE(portePrixBase(*json::parse(t)));
  EXPECT_FALSE(porteCatalogue(*json::parse("{\"catalog\":[]}")));
  EXPECT_TRUE(porteCatalogue(*json::parse("{\"catalog\":[{\"titre\":\"A\"}]}")));
  EXPECT_FALSE(portePrixBase(*json::parse("{\"basePrix\":{\"materiel\":[]}}")));
  EXPECT_TRUE(portePrixBase(*json::parse("{\"basePrix\":{\"fournitures\":[]}}")));
}


// The base version of a restored backup: the one it was made from, so that a
// colleague's save made meanwhile is met as a conflict; records written
// before backups kept it fall back on the version just opened.
TEST(Offre, VersionDeBaseDUneRestauration) {
  const json::Value ouverte("v9");
  EXPECT_EQ(versionDeBase(*json::parse(R"({"version":"v3","devis":{}})"), ouverte), json::Value("v3"));
  EXPECT_TRUE(versionDeBase(*json::parse(R"({"version":null,"devis":{}})"), ouverte).isNull());
  EXPECT_EQ(versionDeBase(*json::parse(R"({"devis":{}})"), ouverte), ouverte);
}

// Backups of quotes that the company's list does not hold: only a readable
// record of that quote and of that company is offered; the question tells
// that Cancel removes it.
TEST(Offre, SauvegardeHorsListe) {
  const std::string t = enregistrementSauvegarde("2026-03-15T13:05:09.123Z", "q1", json::Value(), "org1", devis(""));
  EXPECT_TRUE(sauvegardeHorsListe(t, "q1", "org1").has_value());
  EXPECT_FALSE(sauvegardeHorsListe(t, "q1", "org2").has_value());  // another company's
  EXPECT_FALSE(sauvegardeHorsListe(t, "q2", "org1").has_value());  // under another key
  EXPECT_FALSE(sauvegardeHorsListe(t, "q1", "").has_value());
  EXPECT_FALSE(sauvegardeHorsListe(std::string(R"({"projetId":"q1","devis":{}})"), "q1", "org1").has_value());
  EXPECT_FALSE(sauvegardeHorsListe(std::string(R"({"projetId":"q1","societeId":"org1","devis":null})"), "q1", "org1")
                   .has_value());
  EXPECT_FALSE(sauvegardeHorsListe(std::string("{pas du json"), "q1", "org1").has_value());
  const std::string q = questionRestaurationHorsListe(*json::parse(t));
  EXPECT_EQ(q.rfind("Une version non enregistrée de ce devis a été retrouvée (n° sans numéro, sauvegarde du ", 0), 0u);
  EXPECT_NE(q.find(").\n\nVoulez-vous la restaurer ?\n\n(Ce devis n'a jamais été enregistré dans la société : "
                   "Annuler supprime cette sauvegarde.)"),
            std::string::npos);
  EXPECT_EQ(q.find("serveur"), std::string::npos);
}

}  // namespace
}  // namespace qv::enregistrement
