// The quote a load replaces is freed when the page asks, after the new one
// is shown, and at the latest by the next load: reloads never pile quotes up.
// Blocks are counted by replacing the program's operator new and delete.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "model/document.h"

namespace {

std::atomic<long> g_blocs{0};
std::atomic<long> g_sommet{0};  // the most blocks held at once

}  // namespace

// These operators are malloc and free themselves: g++ takes the free of a
// block from new, once inlined, for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const long blocs = ++g_blocs;
  if (blocs > g_sommet) g_sommet = blocs;
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  --g_blocs;
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace qv;

// A quote of `lignes` lines whose texts are long enough to be allocated.
std::string devis(int lignes, const std::string& variante) {
  std::string t = R"({"schemaVersion":5,"sections":[{"id":"id1","numero":1,"titre":"Lot","lignes":[)";
  for (int l = 0; l < lignes; ++l) {
    if (l) t += ',';
    t += R"({"id":"id)" + std::to_string(l + 2) + R"(","designation":"Ouvrage numéro )" + std::to_string(l) +
         variante + R"(","unite":"m²","quantite":"1,5","pu":"12","sousDetail":null})";
  }
  return t + "]}]}";
}

TEST(DevisRemplace, LibereApresLAffichageOuAuChargementSuivant) {
  ContexteChargement ctx;
  State s = etatInitial(PaysDevis{});
  const std::string a = devis(2000, " (a)"), b = devis(2000, " (b)");
  ASSERT_EQ(loadFromText(s, a, ctx).issue, IssueChargement::Charge);
  libererDevisRemplace();
  const long unDevis = g_blocs.load();

  // Loaded: the quote replaced is still held, then freed when asked.
  ASSERT_EQ(loadFromText(s, b, ctx).issue, IssueChargement::Charge);
  const long deuxDevis = g_blocs.load();
  EXPECT_GT(deuxDevis - unDevis, 2000);
  libererDevisRemplace();
  EXPECT_LT(g_blocs.load() - unDevis, 100);
  EXPECT_EQ(s.sections[0]["lignes"][1]["designation"].str(), "Ouvrage numéro 1 (b)");

  // Never freed in between: each load frees the quote held before it reads
  // the new one, so that no more than two quotes are ever held at once.
  const long unDevisDeplus = deuxDevis - unDevis;
  ASSERT_EQ(loadFromText(s, a, ctx).issue, IssueChargement::Charge);
  g_sommet = g_blocs.load();
  for (int k = 0; k < 5; ++k) ASSERT_EQ(loadFromText(s, k % 2 ? a : b, ctx).issue, IssueChargement::Charge);
  EXPECT_LT(g_blocs.load() - deuxDevis, 100);
  EXPECT_LT(g_sommet.load() - unDevis, unDevisDeplus * 3 / 2);

  // A refused load keeps the open quote and frees nothing it holds.
  libererDevisRemplace();
  const long avant = g_blocs.load();
  EXPECT_EQ(loadFromText(s, R"({"schemaVersion":9})", ctx).issue, IssueChargement::Refuse);
  EXPECT_EQ(s.sections[0]["lignes"].size(), 2000u);
  EXPECT_LT(std::labs(g_blocs.load() - avant), 100);
}

}  // namespace
