// The Unicode tables written plainly (tools/gen-unicode.mjs --simple), one
// record per entry: the reference for the compactly coded tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvtest::unicode_simple {

// One code point mapped to `longueur` code points from `debut` in a pool.
struct Mappage {
  char32_t cp;
  std::uint32_t debut;
  std::uint32_t longueur;
};
// Code points premier..dernier sharing one value.
struct Plage {
  char32_t premier;
  char32_t dernier;
  int valeur;
};

extern const Mappage kDecomposition[];
extern const std::size_t kDecomposition_n;
extern const char32_t kDecomposition_pool[];
extern const Mappage kMajuscules[];
extern const std::size_t kMajuscules_n;
extern const char32_t kMajuscules_pool[];
extern const Mappage kMinuscules[];
extern const std::size_t kMinuscules_n;
extern const char32_t kMinuscules_pool[];
extern const Plage kClasses[];
extern const std::size_t kClasses_n;
extern const Plage kCasse[];
extern const std::size_t kCasse_n;
extern const Plage kIgnorableCasse[];
extern const std::size_t kIgnorableCasse_n;

}  // namespace qvtest::unicode_simple
