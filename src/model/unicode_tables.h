// Tables of the Unicode Character Database used by model/texte.h: canonical
// decomposition, full case mappings, combining classes, and the Cased and
// Case_Ignorable properties. Generated at build time by
// tools/gen-unicode.mjs, coded compactly (a fifth of their plain size, which
// the page's module fetches at start-up) and decoded once, on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::texte::tables {

extern const char* const kVersionUnicode;

// ---- Lookups -------------------------------------------------------------------

// The full mapping of `c`, or nothing where it maps to itself.
std::optional<std::u32string_view> decomposition(char32_t c);
std::optional<std::u32string_view> majuscules(char32_t c);
std::optional<std::u32string_view> minuscules(char32_t c);
// The canonical combining class of `c` (0 for most).
int classe(char32_t c);
bool estCasse(char32_t c);
bool estIgnorableCasse(char32_t c);

// ---- The coded tables ------------------------------------------------------------
// Numbers are unsigned LEB128; signed ones are zigzagged first (0, -1, 1,
// -2... as 0, 1, 2, 3...).
//
// A mapping table (`_n` entries by increasing code point, their mappings
// `_pool_n` code points in all): per entry, the distance of its code point
// from the previous entry's (from 0 for the first), the mapping's length,
// then each code point of the mapping as a signed distance from the
// previous entry's mapping at the same place, or from the entry's own code
// point where the previous mapping is shorter.
extern const unsigned char kDecomposition_code[];
extern const std::size_t kDecomposition_code_n, kDecomposition_n, kDecomposition_pool_n;
extern const unsigned char kMajuscules_code[];
extern const std::size_t kMajuscules_code_n, kMajuscules_n, kMajuscules_pool_n;
extern const unsigned char kMinuscules_code[];
extern const std::size_t kMinuscules_code_n, kMinuscules_n, kMinuscules_pool_n;
// A table of ranges (`_n` disjoint ranges in increasing order): per range,
// the distance of its first code point from the previous range's last (from
// 0 for the first), the range's length less one, and for kClasses the
// class in one byte.
extern const unsigned char kClasses_code[];
extern const std::size_t kClasses_code_n, kClasses_n;
extern const unsigned char kCasse_code[];
extern const std::size_t kCasse_code_n, kCasse_n;
extern const unsigned char kIgnorableCasse_code[];
extern const std::size_t kIgnorableCasse_code_n, kIgnorableCasse_n;

}  // namespace qv::texte::tables
