// The block of totals of a situation reconciles row by row: what it deducts
// is what was deducted, so that cumul − deduction − discount is the total
// excluding tax, whatever the progress did before; the window, the printed
// page and the Word file show the same rows; and the situations of a quote
// billed to completion add up to the quote after its discount.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "billing/document_situation.h"
#include "billing/docx_situation.h"
#include "billing/ecran_situations.h"
#include "billing/situations.h"
#include "fixtures.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "support/texte.h"

namespace {

using fx::entree;
using fx::ligne;
using fx::lot;
using fx::situation;
using qv::json::Value;
using Genre = qv::LigneTotalSituation::Genre;

long long cents(double v) { return std::llround(v * 100); }

// The amounts of a rendered block of totals, in order, in cents; a
// deducted amount ("− 300,00 €") counts as written, positive.
std::vector<long long> montantsLus(const std::string& texte) {
  static const std::regex montant("(-?[0-9](?:[0-9 ]|\xC2\xA0|\xE2\x80\xAF)*),([0-9]{2}) \xE2\x82\xAC");
  std::vector<long long> r;
  for (auto it = std::sregex_iterator(texte.begin(), texte.end(), montant); it != std::sregex_iterator(); ++it) {
    std::string entier;
    for (char c : (*it)[1].str()) {
      if (c == '-' || (c >= '0' && c <= '9')) entier += c;
    }
    const long long e = std::stoll(entier);
    const long long c = std::stoll((*it)[2].str());
    r.push_back(e < 0 || entier[0] == '-' ? e * 100 - c : e * 100 + c);
  }
  return r;
}

// The three renderings of the block of totals.
struct Rendus {
  std::string ecran, imprime, word;
};
Rendus rendus(const qv::State& s, const Value& sit) {
  Rendus r;
  const std::string ecran = qv::situations::situationsHTML(s, qv::PaysDevis{}, sit);
  const auto debut = ecran.find("class=\"sit-totaux\"");
  r.ecran = debut == std::string::npos ? "" : ecran.substr(debut, ecran.find("</table>", debut) - debut);
  r.imprime = qv::cfgSituationImprimable(s, qv::PaysDevis{}, {}, sit)->queueHTML;
  const std::string word = qvtest::documentXml(qv::construireDocxSituation(s, qv::PaysDevis{}, {}, sit));
  const auto w = word.find("Sous-total cumulé HT");
  r.word = w == std::string::npos ? "" : word.substr(w);
  return r;
}

TEST(TotauxSituation, LaDeductionEstCeQuiAEteDeduit) {
  // One lot, 10 u × 100 €, situations at 5, 3 and 10 units.
  qv::State s = fx::devisVide();
  s.sections.push(lot("A", 1, "Gros œuvre", {ligne("a1", "Voile", "10", "100")}));
  s.situations.push(situation("s1", 1, "2026-01-31", {{"a1", entree("5")}}));
  s.situations.push(situation("s2", 2, "2026-02-28", {{"a1", entree("3")}}));
  s.situations.push(situation("s3", 3, "2026-03-31", {{"a1", entree("10")}}));
  s.situations.push(situation("s4", 4, "2026-04-30", {{"a1", entree("2", "qte", "mois")}}));
  const struct {
    std::size_t i;
    double cumul, deduction, ht;
    std::string imprime, word;
  } cas[] = {
      {0, 1000 * 0.5, 0, 500, "Déduction situation précédente", "Déduction situation précédente"},
      // The lot fell: what was deducted is the part of its cumul already billed.
      {1, 300, 300, 0, qv::kDeductionDejaFacture, qv::kDeductionDejaFacture},
      // Risen again: 500 were billed, not the previous situation's 300.
      {2, 1000, 500, 500, qv::kDeductionDejaFacture, qv::kDeductionDejaFacture},
      // Beyond the quote: the previous cumul is what was billed.
      {3, 1200, 1000, 200, "Déduction situation n°3 précédente", "Déduction situation n° 3 précédente"},
  };
  for (const auto& c : cas) {
    const Value& sit = s.situations[c.i];
    const qv::SituationCalculee calc = qv::calculerSituation(s, qv::PaysDevis{}, sit);
    EXPECT_EQ(cents(calc.totalCumuleHT), cents(c.cumul)) << c.i;
    EXPECT_EQ(cents(calc.deduction), cents(c.deduction)) << c.i;
    EXPECT_EQ(cents(calc.montantHT), cents(c.ht)) << c.i;
    const Rendus r = rendus(s, sit);
    EXPECT_NE(r.imprime.find(c.imprime + "</td><td class=\"pv-n\">− " + qv::money(c.deduction) + " €"), std::string::npos)
        << c.i << r.imprime;
    EXPECT_NE(r.ecran.find(c.imprime + "</td>"), std::string::npos) << c.i;
    EXPECT_NE(r.word.find(">" + c.word + "<"), std::string::npos) << c.i;
    const std::vector<long long> attendu = {cents(c.cumul), cents(c.deduction), cents(c.ht)};
    for (const std::string* sortie : {&r.ecran, &r.imprime, &r.word}) {
      const auto lus = montantsLus(*sortie);
      ASSERT_GE(lus.size(), 3u) << c.i;
      EXPECT_EQ(std::vector<long long>(lus.begin(), lus.begin() + 3), attendu) << c.i;
    }
  }
}

// A random quote: up to 4 lots of up to 3 lines, the quote's rate or a
// lot's own (20, 10, 5.5, 0 %), a discount with decimals or none.
qv::State devisAuHasard(std::mt19937& gen) {
  auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); };
  qv::State s = fx::devisVide();
  s.remise = entier(0, 2) == 0 ? std::string("0") : qv::texteNombre(entier(1, 1500) / 100.0);
  s.rgBase = entier(0, 1) ? "HT" : "TTC";
  const Value taux[] = {Value(), Value("10"), Value("5.5"), Value("0")};
  const int lots = entier(1, 4);
  for (int k = 0; k < lots; ++k) {
    std::vector<Value> lignes;
    const int n = entier(1, 3);
    for (int i = 0; i < n; ++i) {
      const std::string q = entier(0, 1) ? std::to_string(entier(1, 40)) : qv::texteNombre(entier(1, 50000) / 1000.0);
      lignes.push_back(ligne("l" + std::to_string(k) + "_" + std::to_string(i), "Ouvrage", q,
                             qv::texteNombre(entier(1, 300000) / 100.0)));
    }
    s.sections.push(lot("L" + std::to_string(k), k + 1, "Lot", std::move(lignes), taux[entier(0, 3)]));
  }
  return s;
}

// A new situation after the last saved one, each line's entry drawn so
// that its cumul stays within the quote quantity: a quantity or a whole
// percentage to date, or a quantity for the period that rises or falls.
Value situationAuHasard(const qv::State& s, std::mt19937& gen, bool solde) {
  auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); };
  Value sit = qv::creerBrouillonSituation(s);
  sit.set("rgPct", qv::texteNombre(entier(0, 100) / 10.0));
  sit.set("solde", solde);
  for (const Value& sec : s.sections.items()) {
    for (const Value& l : sec["lignes"].items()) {
      const std::string id = l["id"].str();
      const qv::LigneSituation avant = qv::calculerLigneAvancement(s, l, sit);
      const long long q = std::llround(qv::num(l["quantite"]) * 1000);
      const long long cible = solde ? q : std::uniform_int_distribution<long long>(0, q)(gen);
      Value e;
      if (solde) {
        e = entier(0, 1) ? entree("100", "pct") : entree(l["quantite"].str());
      } else {
        switch (entier(0, 3)) {
          case 0: e = entree(qv::texteNombre(entier(0, 100)), "pct"); break;
          case 1: e = entree(qv::texteNombre(static_cast<double>(cible) / 1000)); break;
          default: {
            const long long precedent = std::llround(avant.qtePrecedente * 1000);
            e = entree(qv::texteNombre(static_cast<double>(cible - precedent) / 1000), "qte", "mois");
          }
        }
      }
      sit.find("avancement")->set(id, std::move(e));
    }
  }
  return sit;
}

// Over random chains of up to 12 situations (rising, falling, "mois"
// entries, deleted situations, a final one, retention on HT and TTC,
// several VAT rates, a discount): each row of the block follows from the
// rows above it, the three outputs carry the same figures, and at the
// final situation the amounts billed add up to the quote after discount.
TEST(TotauxSituation, ChainesAuHasard) {
  std::mt19937 gen(2026);
  auto entier = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); };
  int soldesVerifies = 0;
  for (int essai = 0; essai < 150; ++essai) {
    qv::State s = devisAuHasard(gen);
    const int longueur = entier(1, 12);
    for (int k = 0; k < longueur; ++k) {
      const bool derniere = k + 1 == longueur;
      if (!derniere && s.situations.size() > 1 && entier(0, 5) == 0) {
        // Delete one of the saved situations; the later ones now deduct
        // the one before it.
        auto& liste = s.situations.items();
        liste.erase(liste.begin() + entier(0, static_cast<int>(liste.size()) - 1));
        continue;
      }
      s.situations.push(situationAuHasard(s, gen, derniere && entier(0, 3) > 0));
    }
    long long factureHT = 0;
    bool depasse = false;
    for (const Value& sit : s.situations.items()) {
      SCOPED_TRACE("essai " + std::to_string(essai) + ", situation n°" + qv::champTexte(sit["numero"]));
      const qv::SituationCalculee c = qv::calculerSituation(s, qv::PaysDevis{}, sit);
      const auto lignes = qv::lignesTotauxSituation(c, sit, qv::SupportSituation::Impression);
      std::map<Genre, long long> v;
      long long tva = 0;
      for (const auto& l : lignes) {
        (l.genre == Genre::Tva ? tva : v[l.genre]) += cents(l.montant);
      }
      // The lots' subtotal rows add up to the cumul; each from its lines.
      long long lots = 0;
      for (const qv::LotSituation& lot : c.parLot) {
        long long somme = 0;
        for (const qv::LigneSituation& ls : lot.lignes) {
          somme += cents(ls.montantCumule);
          depasse = depasse || ls.qteCumulee > ls.qteDevis + 1e-9;
        }
        EXPECT_EQ(cents(lot.sousTotal), somme);
        lots += cents(lot.sousTotal);
      }
      EXPECT_EQ(v[Genre::Cumul], lots);
      EXPECT_EQ(v[Genre::Cumul] - v[Genre::Deduction] - v[Genre::Remise], v[Genre::TotalHT]);
      EXPECT_GE(v[Genre::TotalHT], 0);
      EXPECT_EQ(v[Genre::TotalHT] + tva, v[Genre::TotalTTC]);
      const long long base = c.rgBase == "HT" ? v[Genre::TotalHT] : v[Genre::TotalTTC];
      EXPECT_EQ(v[Genre::Retenue], cents(qv::roundMoney(base / 100.0 * qv::num(sit["rgPct"]) / 100)));
      EXPECT_EQ(v[Genre::TotalTTC] - v[Genre::Retenue], v[Genre::Net]);
      // The label names the previous situation only when its cumul is what
      // was deducted.
      // (A cumul below 0, left by a period entry once an earlier situation
      // is deleted, is deducted whole: the lot bills nothing.)
      const Value* precedente = qv::situationPrecedente(s, sit);
      const long long cumulAvant =
          precedente ? cents(qv::calculerSituation(s, qv::PaysDevis{}, *precedente).totalCumuleHT) : 0;
      const std::string libelle = lignes[1].libelle;
      if (cumulAvant != v[Genre::Deduction]) {
        EXPECT_EQ(libelle, qv::kDeductionDejaFacture);
      } else if (precedente) {
        EXPECT_EQ(libelle, "Déduction situation n°" + qv::champTexte((*precedente)["numero"]) + " précédente");
      } else {
        EXPECT_EQ(libelle, "Déduction situation précédente");
      }
      // The same rows on screen, in print and in Word.
      std::vector<long long> attendu;
      for (const auto& l : lignes) attendu.push_back(cents(l.montant));
      const Rendus r = rendus(s, sit);
      EXPECT_EQ(montantsLus(r.ecran), attendu);
      EXPECT_EQ(montantsLus(r.imprime), attendu);
      EXPECT_EQ(montantsLus(r.word), attendu);
      EXPECT_NE(r.ecran.find(">" + qv::esc(libelle) + "<"), std::string::npos);
      EXPECT_NE(r.imprime.find(">" + qv::esc(libelle) + "<"), std::string::npos);
      const std::string libelleWord = qv::lignesTotauxSituation(c, sit, qv::SupportSituation::Word)[1].libelle;
      EXPECT_NE(r.word.find(">" + libelleWord + "<"), std::string::npos) << libelleWord;
      factureHT += v[Genre::TotalHT];
    }
    const Value* derniere = qv::derniereSituationEnregistree(s);
    if (derniere && qv::estSolde(*derniere) && !depasse) {
      ++soldesVerifies;
      EXPECT_EQ(factureHT, cents(qv::computeTotals(s, qv::PaysDevis{}).totalHT)) << "essai " << essai;
    }
  }
  // The draw reaches the final situation often enough for the sum to mean something.
  EXPECT_GT(soldesVerifies, 30);
}

}  // namespace
