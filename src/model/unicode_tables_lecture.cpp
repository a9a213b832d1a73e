// Decoding and lookups of the Unicode tables (model/unicode_tables.h).
#include <algorithm>
#include <string>
#include <vector>

#include "model/unicode_tables.h"

namespace qv::texte::tables {

namespace {

// Reads numbers from the bytes between p and fin, moving p forward. It never reads at or past fin,
// so cut-off data gives a partial value rather than a read beyond the table.
struct Lecteur {
  const unsigned char* p;
  const unsigned char* fin;

  // Unsigned LEB128: seven bits per byte, lowest first, and a byte with bit 7 clear ends the
  // number. The bytes 0x96 0x01 give 0x16 | 1 << 7 = 150.
  std::uint32_t nombre() {
    std::uint32_t v = 0;
    for (int decalage = 0; p < fin; decalage += 7) {
      const unsigned char o = *p++;
      v |= static_cast<std::uint32_t>(o & 0x7f) << decalage;
      if (!(o & 0x80)) break;
    }
    return v;
  }
  std::int32_t relatif() {
    const std::uint32_t z = nombre();
    // Undoes the zigzag: an odd z gives -(z + 1) / 2 and an even z gives z / 2, so 3 gives -2 and
    // 4 gives 2.
    return (z & 1) ? -static_cast<std::int32_t>((z + 1) >> 1) : static_cast<std::int32_t>(z >> 1);
  }
};

struct Entree {
  char32_t cp;
  std::uint32_t debut;
  std::uint32_t longueur;
};
struct TableMappage {
  std::vector<Entree> entrees;
  std::u32string pool;
};

// Each mapping code point is a signed distance from a reference. The reference is the previous
// entry's mapping at the same place, or the entry's own code point once that mapping is shorter. A
// previous mapping [0x41, 0x300] with deltas 0 and +1 gives [0x41, 0x301].
TableMappage decoderMappage(const unsigned char* code, std::size_t taille, std::size_t n, std::size_t pool) {
  TableMappage t;
  t.entrees.reserve(n);
  t.pool.reserve(pool);
  Lecteur l{code, code + taille};
  char32_t cp = 0;
  // Starting at 0, the first code point distance is absolute, and the first mapping is measured
  // from its own code point.
  std::size_t avant = 0, longueurAvant = 0;
  for (std::size_t i = 0; i < n; ++i) {
    cp += l.nombre();
    const std::uint32_t longueur = l.nombre();
    const std::size_t debut = t.pool.size();
    for (std::uint32_t k = 0; k < longueur; ++k) {
      // The previous mapping is read back from the pool, where it is already stored.
      const char32_t reference = k < longueurAvant ? t.pool[avant + k] : cp;
      t.pool.push_back(static_cast<char32_t>(static_cast<std::int32_t>(reference) + l.relatif()));
    }
    t.entrees.push_back({cp, static_cast<std::uint32_t>(debut), longueur});
    avant = debut;
    longueurAvant = longueur;
  }
  return t;
}

struct Plage {
  char32_t premier;
  char32_t dernier;
  int valeur;
};

std::vector<Plage> decoderPlages(const unsigned char* code, std::size_t taille, std::size_t n, bool valeurs) {
  std::vector<Plage> t;
  t.reserve(n);
  Lecteur l{code, code + taille};
  char32_t avant = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Inclusive bounds: after a last of 0x2FF, the distances 1 and 0x6F give the range 0x300 to
    // 0x36F.
    const char32_t premier = avant + l.nombre();
    const char32_t dernier = premier + l.nombre();
    // The class is one raw byte, not LEB128, so it lies in 0 to 255; at the end of the data it is
    // 0.
    const int valeur = valeurs && l.p < l.fin ? *l.p++ : 0;
    t.push_back({premier, dernier, valeur});
    avant = dernier;
  }
  return t;
}

std::optional<std::u32string_view> chercher(const TableMappage& t, char32_t c) {
  const auto p = std::lower_bound(t.entrees.begin(), t.entrees.end(), c,
                                  [](const Entree& e, char32_t v) { return e.cp < v; });
  if (p == t.entrees.end() || p->cp != c) return std::nullopt;
  // The view points into a function-static table, so it stays valid for the rest of the program.
  return std::u32string_view(t.pool).substr(p->debut, p->longueur);
}

const Plage* plageDe(const std::vector<Plage>& t, char32_t c) {
  // upper_bound finds the first range that starts after c. Only the range before it can hold c:
  // with ranges 0x300–0x36F and 0x483–0x487, c 0x400 lands after the first, lies past its last,
  // and gives nullptr.
  const auto p = std::upper_bound(t.begin(), t.end(), c, [](char32_t v, const Plage& m) { return v < m.premier; });
  if (p == t.begin()) return nullptr;
  const Plage& q = *(p - 1);
  return c <= q.dernier ? &q : nullptr;
}

}  // namespace

std::optional<std::u32string_view> decomposition(char32_t c) {
  // The local static is decoded on the first call only; C++11 makes that one-time initialisation
  // thread-safe.
  static const TableMappage t =
      decoderMappage(kDecomposition_code, kDecomposition_code_n, kDecomposition_n, kDecomposition_pool_n);
  return chercher(t, c);
}

std::optional<std::u32string_view> majuscules(char32_t c) {
  static const TableMappage t =
      decoderMappage(kMajuscules_code, kMajuscules_code_n, kMajuscules_n, kMajuscules_pool_n);
  return chercher(t, c);
}

std::optional<std::u32string_view> minuscules(char32_t c) {
  static const TableMappage t =
      decoderMappage(kMinuscules_code, kMinuscules_code_n, kMinuscules_n, kMinuscules_pool_n);
  return chercher(t, c);
}

int classe(char32_t c) {
  static const std::vector<Plage> t = decoderPlages(kClasses_code, kClasses_code_n, kClasses_n, true);
  const Plage* p = plageDe(t, c);
  // A code point in no range has class 0.
  return p ? p->valeur : 0;
}

bool estCasse(char32_t c) {
  static const std::vector<Plage> t = decoderPlages(kCasse_code, kCasse_code_n, kCasse_n, false);
  return plageDe(t, c) != nullptr;
}

bool estIgnorableCasse(char32_t c) {
  static const std::vector<Plage> t =
      decoderPlages(kIgnorableCasse_code, kIgnorableCasse_code_n, kIgnorableCasse_n, false);
  return plageDe(t, c) != nullptr;
}

}  // namespace qv::texte::tables
