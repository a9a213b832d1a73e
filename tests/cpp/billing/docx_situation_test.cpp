// The situation as a Word document: the package read back (its parts are
// stored uncompressed), the same figures as the window and the printed
// page over random chains of situations, the landscape columns, the red
// negative month, and byte-identical exports.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "billing/document_situation.h"
#include "billing/docx_situation.h"
#include "billing/ecran_situations.h"
#include "billing/situations.h"
#include "fixtures.h"
#include "model/nombres.h"
#include "office/xml.h"

namespace {

using fx::entree;
using fx::ligne;
using fx::lot;
using fx::situation;
using qv::json::Value;

std::string texte(const std::vector<std::uint8_t>& o) { return std::string(o.begin(), o.end()); }

// The text of word/document.xml inside the stored package.
std::string documentXml(const std::vector<std::uint8_t>& paquet) {
  const std::string t = texte(paquet);
  const auto debut = t.find("<w:document");
  const auto fin = t.find("</w:document>");
  if (debut == std::string::npos || fin == std::string::npos) return {};
  return t.substr(debut, fin - debut);
}

qv::State devis() {
  qv::State s = fx::devisVide();
  s.devisNumero = "07/092026";
  s.clientNom = "M. Client";
  s.remise = "10";
  s.societe = *qv::json::parse(R"({"nom":"Bâti Sud"})");
  s.sections.push(lot("A", 1, "Gros œuvre", {ligne("a1", "Voile", "10", "100")}));
  s.sections.push(lot("B", 2, "Peinture", {ligne("b1", "Murs", "50", "20", "m2")}, Value("10")));
  s.situations.push(situation("s1", 1, "2026-01-31", {{"a1", entree("4")}, {"b1", entree("10")}}));
  s.situations.push(situation("s2", 2, "2026-02-28", {{"a1", entree("6")}, {"b1", entree("20")}}));
  return s;
}

TEST(SituationWord, ContenuEtOctetsIdentiques) {
  qv::State s = devis();
  Value x = situation("s3", 3, "2026-03-31", {{"a1", entree("-1", "qte", "mois")}, {"b1", entree("100", "pct")}});
  x.set("solde", true);
  const auto a = qv::construireDocxSituation(s, qv::PaysDevis{}, {"Bâti Sud SARL", "Tel : 01"}, x);
  const auto b = qv::construireDocxSituation(s, qv::PaysDevis{}, {"Bâti Sud SARL", "Tel : 01"}, x);
  EXPECT_EQ(a, b);
  const std::string doc = documentXml(a);
  ASSERT_FALSE(doc.empty());
  const qv::SituationCalculee c = qv::calculerSituation(s, qv::PaysDevis{}, x);
  EXPECT_NE(doc.find("SITUATION DE SOLDE N° 3"), std::string::npos);
  EXPECT_NE(doc.find("Devis n° 07/092026 — au 31/03/2026<"), std::string::npos);  // no client in the subtitle
  // Lot A fell (6 to 5): the deduction is what was billed, not situation 2's cumul.
  EXPECT_NE(doc.find(std::string(">") + qv::kDeductionDejaFacture + "<"), std::string::npos);
  const std::string doc2 = documentXml(qv::construireDocxSituation(s, qv::PaysDevis{}, {}, s.situations[1]));
  EXPECT_NE(doc2.find(">Déduction situation n° 1 précédente<"), std::string::npos);
  EXPECT_NE(doc.find("DÉTAIL DE L'AVANCEMENT"), std::string::npos);
  EXPECT_NE(doc.find(">NET À PAYER<"), std::string::npos);
  EXPECT_NE(doc.find(">" + qv::money(c.netAPayer) + " €<"), std::string::npos);
  // The month's negative quantity in red.
  EXPECT_NE(doc.find("B3261E"), std::string::npos);
  // Nine columns fitted to the landscape width with the default margins.
  for (const char* w : {"\"462\"", "\"4620\"", "\"578\"", "\"1059\"", "\"1444\"", "\"1348\"", "\"2363\""}) {
    EXPECT_NE(doc.find(std::string("w:gridCol w:w=") + w), std::string::npos) << w;
  }
  EXPECT_NE(texte(a).find("w:orient=\"landscape\""), std::string::npos);
}

TEST(SituationWord, MargesLateralesDe25mm) {
  qv::State s = devis();
  s.miseEnPage = *qv::json::parse(R"({"margeGauche":25,"margeDroite":25})");
  const std::string doc = documentXml(qv::construireDocxSituation(s, qv::PaysDevis{}, {}, s.situations[1]));
  long somme = 0;
  const auto tables = doc.rfind("<w:tblGrid>");
  ASSERT_NE(tables, std::string::npos);
  for (std::size_t p = doc.find("w:gridCol w:w=\"", tables); p != std::string::npos && p < doc.find("</w:tblGrid>", tables);
       p = doc.find("w:gridCol w:w=\"", p + 1)) {
    somme += std::stol(doc.substr(p + 15));
  }
  EXPECT_EQ(somme, 16838 - 2 * 1417);
}

// One computation feeds the three outputs: over random chains the net, the
// total excluding tax and the VAT shown by the window, the printed page and
// the Word file are the same texts.
TEST(SituationWord, LesTroisSortiesMontrentLesMemesMontants) {
  std::mt19937 gen(71);
  auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); };
  for (int essai = 0; essai < 20; ++essai) {
    qv::State s = fx::devisVide();
    s.remise = qv::texteNombre(entier(0, 100) / 10.0);
    s.rgBase = essai % 2 ? "HT" : "TTC";
    for (int k = 0; k < 3; ++k) {
      s.sections.push(lot("L" + std::to_string(k), k + 1, "Lot",
                          {ligne("x" + std::to_string(k), "Ouvrage", qv::texteNombre(entier(1, 5000) / 100.0),
                                 qv::texteNombre(entier(1, 100000) / 100.0))},
                          k == 1 ? Value("5.5") : Value()));
    }
    for (int n = 1; n <= 12; ++n) {
      Value sit = qv::creerBrouillonSituation(s);
      for (auto& [id, e] : sit.find("avancement")->members()) e = entree(qv::texteNombre(entier(0, 100)), "pct");
      sit.set("date", "2026-02-" + std::to_string(10 + n));
      s.situations.push(std::move(sit));
    }
    for (const Value& sit : s.situations.items()) {
      const qv::SituationCalculee c = qv::calculerSituation(s, qv::PaysDevis{}, sit);
      const std::string net = qv::money(c.netAPayer) + " €";
      const std::string ht = qv::money(c.montantHT) + " €";
      const std::string ecran = qv::situations::situationsHTML(s, qv::PaysDevis{}, sit);
      const std::string imprime = qv::cfgSituationImprimable(s, qv::PaysDevis{}, {}, sit)->queueHTML;
      const std::string word = documentXml(qv::construireDocxSituation(s, qv::PaysDevis{}, {}, sit));
      for (const std::string* sortie : {&ecran, &imprime, &word}) {
        EXPECT_NE(sortie->find(">" + net + "<"), std::string::npos) << essai;
        EXPECT_NE(sortie->find(">" + ht + "<"), std::string::npos) << essai;
        for (const qv::GroupeTaux& g : c.parTaux) {
          EXPECT_NE(sortie->find(">" + qv::money(g.tvaMontant) + " €<"), std::string::npos) << essai;
        }
      }
    }
  }
}

}  // namespace
