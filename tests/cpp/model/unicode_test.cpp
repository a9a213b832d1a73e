// The compactly coded Unicode tables give, for every code point, exactly
// what the same tables written plainly give.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "model/unicode_simple.h"
#include "model/unicode_tables.h"

namespace {

namespace s = qvtest::unicode_simple;
namespace tb = qv::texte::tables;

using Mappages = std::map<char32_t, std::u32string>;

Mappages mappages(const s::Mappage* t, std::size_t n, const char32_t* pool) {
  Mappages m;
  for (std::size_t i = 0; i < n; ++i) m[t[i].cp] = std::u32string(pool + t[i].debut, t[i].longueur);
  return m;
}

std::optional<std::u32string> dans(const Mappages& m, char32_t c) {
  auto it = m.find(c);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

std::optional<std::u32string> copie(std::optional<std::u32string_view> v) {
  if (!v) return std::nullopt;
  return std::u32string(*v);
}

// Value of the range holding c; nullopt outside every range.
std::optional<int> plage(const s::Plage* t, std::size_t n, char32_t c) {
  for (std::size_t i = 0; i < n; ++i) {
    if (c >= t[i].premier && c <= t[i].dernier) return t[i].valeur;
  }
  return std::nullopt;
}

// Per code point, the plain ranges as one flat table (a range search per
// code point over a million of them would be slow).
template <typename F>
void parPlage(const s::Plage* t, std::size_t n, F f) {
  for (std::size_t i = 0; i < n; ++i) {
    for (char32_t c = t[i].premier; c <= t[i].dernier; ++c) f(c, t[i].valeur);
  }
}

TEST(TablesUnicode, IdentiquesAuxTablesSimplesSurTousLesPoints) {
  const Mappages decomposition = mappages(s::kDecomposition, s::kDecomposition_n, s::kDecomposition_pool);
  const Mappages majuscules = mappages(s::kMajuscules, s::kMajuscules_n, s::kMajuscules_pool);
  const Mappages minuscules = mappages(s::kMinuscules, s::kMinuscules_n, s::kMinuscules_pool);
  ASSERT_GT(decomposition.size(), 2000u);
  ASSERT_GT(majuscules.size(), 1000u);
  ASSERT_GT(minuscules.size(), 1000u);

  constexpr char32_t kDernier = 0x10FFFF;
  std::u32string classes(kDernier + 1, U'\0');
  std::string casse(kDernier + 1, '\0'), ignorable(kDernier + 1, '\0');
  parPlage(s::kClasses, s::kClasses_n, [&](char32_t c, int v) { classes[c] = static_cast<char32_t>(v); });
  parPlage(s::kCasse, s::kCasse_n, [&](char32_t c, int) { casse[c] = 1; });
  parPlage(s::kIgnorableCasse, s::kIgnorableCasse_n, [&](char32_t c, int) { ignorable[c] = 1; });

  int ecarts = 0;
  for (char32_t c = 0; c <= kDernier && ecarts < 10; ++c) {
    const auto ecart = [&](bool egal, const char* quoi) {
      if (egal) return;
      ++ecarts;
      ADD_FAILURE() << quoi << " de U+" << std::hex << static_cast<std::uint32_t>(c);
    };
    ecart(copie(tb::decomposition(c)) == dans(decomposition, c), "décomposition");
    ecart(copie(tb::majuscules(c)) == dans(majuscules, c), "majuscules");
    ecart(copie(tb::minuscules(c)) == dans(minuscules, c), "minuscules");
    ecart(tb::classe(c) == static_cast<int>(classes[c]), "classe de combinaison");
    ecart(tb::estCasse(c) == (casse[c] != 0), "Cased");
    ecart(tb::estIgnorableCasse(c) == (ignorable[c] != 0), "Case_Ignorable");
  }
  // Spot checks of the plain side itself, at the edges of the ranges.
  EXPECT_EQ(plage(s::kClasses, s::kClasses_n, 0x301), std::optional<int>(230));
  EXPECT_EQ(tb::classe(0x10FFFF), 0);
  EXPECT_EQ(copie(tb::majuscules(U'ß')), std::optional<std::u32string>(U"SS"));
  EXPECT_EQ(copie(tb::decomposition(0x1E09)), std::optional<std::u32string>(U"c\u0327\u0301"));
}

}  // namespace
