#include "model/nombre_texte.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBCXX__)
#include <charconv>
#endif

namespace qv {

namespace {

using u128 = unsigned __int128;

// ---- Shortest digits (Ryu) ---------------------------------------------------
//
// For x = m2 * 2^e2, the interval of decimals that read back as x is
// [4*m2 - 1 - mmShift, 4*m2 + 2] * 2^(e2-2). Ryu scales its ends and middle
// by 10^-e10 with a 125-bit approximation of 5^q or 5^-q whose error never
// changes the integer parts, then drops digits while the ends still differ.

// Bits of the powers of five in the tables.
constexpr int kBitsPuissance = 125;
// 5^-q for q in [0, 342) covers the exponents from 0 to 2^1023; 5^i for
// i in [0, 326) the negative ones down to the smallest subnormal.
constexpr int kNbInverses = 342;
constexpr int kNbPuissances = 326;

struct Tables {
  // floor(2^(bits(5^q) - 1 + 125) / 5^q) + 1, rounded up.
  u128 inverses[kNbInverses];
  // The 125 leading bits of 5^i, truncated.
  u128 puissances[kNbPuissances];
};

// ceil(log2(5^e)) for 1 <= e <= 3528; 1 for e = 0 (the bit length of 5^e).
int bitsPuissance5(int e) { return static_cast<int>((static_cast<std::uint32_t>(e) * 1217359u) >> 19) + 1; }
// floor(log10(2^e)) for 0 <= e <= 1650.
int log10Puissance2(int e) { return static_cast<int>((static_cast<std::uint32_t>(e) * 78913u) >> 18); }
// floor(log10(5^e)) for 0 <= e <= 2620.
int log10Puissance5(int e) { return static_cast<int>((static_cast<std::uint32_t>(e) * 732923u) >> 20); }

// Big unsigned integers for building the tables: little-endian 32-bit words,
// 1792 bits (5^342 has 795 bits; the largest dividend below is 2^1760).
constexpr int kMots = 56;
using Grand = std::uint32_t[kMots];

int longueurBits(const Grand g) {
  for (int w = kMots - 1; w >= 0; --w) {
    if (g[w] != 0) return w * 32 + 32 - __builtin_clz(g[w]);
  }
  return 0;
}

// floor(g / 2^decalage) mod 2^128.
u128 extraire(const Grand g, int decalage) {
  const int w0 = decalage / 32;
  const int r = decalage % 32;
  u128 bas = 0;
  for (int k = 3; k >= 0; --k) bas = (bas << 32) | (w0 + k < kMots ? g[w0 + k] : 0);
  if (r == 0) return bas;
  const u128 haut = w0 + 4 < kMots ? g[w0 + 4] : 0;
  return (bas >> r) | (haut << (128 - r));
}

void foisCinq(Grand g) {
  std::uint64_t retenue = 0;
  for (int w = 0; w < kMots; ++w) {
    const std::uint64_t v = static_cast<std::uint64_t>(g[w]) * 5 + retenue;
    g[w] = static_cast<std::uint32_t>(v);
    retenue = v >> 32;
  }
}

void diviserParCinq(Grand g) {
  std::uint64_t reste = 0;
  for (int w = kMots - 1; w >= 0; --w) {
    const std::uint64_t v = (reste << 32) | g[w];
    g[w] = static_cast<std::uint32_t>(v / 5);
    reste = v % 5;
  }
}

Tables construireTables() {
  Tables t{};
  Grand p = {1};  // 5^i
  for (int i = 0; i < kNbPuissances; ++i) {
    const int b = longueurBits(p);
    t.puissances[i] = b >= kBitsPuissance ? extraire(p, b - kBitsPuissance)
                                          : extraire(p, 0) << (kBitsPuissance - b);
    foisCinq(p);
  }
  // floor(floor(2^K / 5^(q-1)) / 5) = floor(2^K / 5^q): one division by five
  // per step keeps every quotient exact.
  constexpr int K = 1120;
  Grand d = {};
  d[K / 32] = 1u << (K % 32);
  for (int q = 0; q < kNbInverses; ++q) {
    const int b = bitsPuissance5(q);
    t.inverses[q] = extraire(d, K - (b - 1 + kBitsPuissance)) + 1;
    diviserParCinq(d);
  }
  return t;
}

const Tables& tables() {
  static const Tables t = construireTables();
  return t;
}

// floor(m * mul / 2^j), j >= 64, m < 2^56.
std::uint64_t mulDecale(std::uint64_t m, u128 mul, int j) {
  const u128 b0 = static_cast<u128>(m) * static_cast<std::uint64_t>(mul);
  const u128 b2 = static_cast<u128>(m) * static_cast<std::uint64_t>(mul >> 64);
  return static_cast<std::uint64_t>(((b0 >> 64) + b2) >> (j - 64));
}

int facteurs5(std::uint64_t v) {
  int n = 0;
  while (v % 5 == 0) {
    v /= 5;
    ++n;
  }
  return n;
}

bool multipleDe5Puissance(std::uint64_t v, int p) { return facteurs5(v) >= p; }
bool multipleDe2Puissance(std::uint64_t v, int p) { return (v & ((std::uint64_t{1} << p) - 1)) == 0; }

DecimalCourt ryu(std::uint64_t mantisseIeee, std::uint32_t exposantIeee) {
  int e2;
  std::uint64_t m2;
  if (exposantIeee == 0) {
    e2 = 1 - 1023 - 52 - 2;
    m2 = mantisseIeee;
  } else {
    e2 = static_cast<int>(exposantIeee) - 1023 - 52 - 2;
    m2 = (std::uint64_t{1} << 52) | mantisseIeee;
  }
  const bool bornesIncluses = (m2 & 1) == 0;  // an even mantissa reads back from its ties
  const std::uint64_t mv = 4 * m2;
  // The lower neighbour is nearer at a power of two (except the smallest).
  const std::uint32_t mmShift = mantisseIeee != 0 || exposantIeee <= 1;

  const Tables& tab = tables();
  std::uint64_t vr, vp, vm;
  int e10;
  bool vmZerosFinaux = false;
  bool vrZerosFinaux = false;
  if (e2 >= 0) {
    const int q = log10Puissance2(e2) - (e2 > 3);
    e10 = q;
    const int k = kBitsPuissance + bitsPuissance5(q) - 1;
    const int i = -e2 + q + k;
    const u128 mul = tab.inverses[q];
    vr = mulDecale(4 * m2, mul, i);
    vp = mulDecale(4 * m2 + 2, mul, i);
    vm = mulDecale(4 * m2 - 1 - mmShift, mul, i);
    if (q <= 21) {
      // Only a multiple of 5^q can end exactly at the dropped digits.
      if (mv % 5 == 0) {
        vrZerosFinaux = multipleDe5Puissance(mv, q);
      } else if (bornesIncluses) {
        vmZerosFinaux = multipleDe5Puissance(mv - 1 - mmShift, q);
      } else {
        vp -= multipleDe5Puissance(mv + 2, q);
      }
    }
  } else {
    const int q = log10Puissance5(-e2) - (-e2 > 1);
    e10 = q + e2;
    const int i = -e2 - q;
    const int k = bitsPuissance5(i) - kBitsPuissance;
    const int j = q - k;
    const u128 mul = tab.puissances[i];
    vr = mulDecale(4 * m2, mul, j);
    vp = mulDecale(4 * m2 + 2, mul, j);
    vm = mulDecale(4 * m2 - 1 - mmShift, mul, j);
    if (q <= 1) {
      // mv has at least one trailing zero bit: every product here is exact.
      vrZerosFinaux = true;
      if (bornesIncluses) {
        vmZerosFinaux = mmShift == 1;
      } else {
        --vp;
      }
    } else if (q < 63) {
      // The full product has q trailing zeros when mv has q trailing zero bits.
      vrZerosFinaux = multipleDe2Puissance(mv, q);
    }
  }

  int retires = 0;
  std::uint64_t sortie;
  if (vmZerosFinaux || vrZerosFinaux) {
    // Rare: a bound or the value itself ends exactly where digits are dropped.
    int dernierRetire = 0;
    // Drops a digit of the three; the value's last dropped digit is kept
    // aside, and whether every one dropped before it was a zero.
    const auto retirerChiffre = [&] {
      vrZerosFinaux &= dernierRetire == 0;
      dernierRetire = static_cast<int>(vr % 10);
      vr /= 10;
      vp /= 10;
      vm /= 10;
      ++retires;
    };
    while (vp / 10 > vm / 10) {
      vmZerosFinaux &= vm % 10 == 0;
      retirerChiffre();
    }
    if (vmZerosFinaux) {
      while (vm % 10 == 0) retirerChiffre();
    }
    if (vrZerosFinaux && dernierRetire == 5 && vr % 2 == 0) dernierRetire = 4;  // exact tie: to even
    sortie = vr + ((vr == vm && (!bornesIncluses || !vmZerosFinaux)) || dernierRetire >= 5);
  } else {
    bool arrondiHaut = false;
    while (vp / 10 > vm / 10) {
      arrondiHaut = vr % 10 >= 5;
      vr /= 10;
      vp /= 10;
      vm /= 10;
      ++retires;
    }
    sortie = vr + (vr == vm || arrondiHaut);
  }
  return {sortie, e10 + retires};
}

// ---- Text layout -------------------------------------------------------------

int nombreChiffres(std::uint64_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// The k digits of v at p.
void ecrireChiffres(std::uint64_t v, int k, char* p) {
  for (int i = k - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

// ---- Reading -----------------------------------------------------------------

constexpr double kPuissances10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kDeuxPuissance53 = std::uint64_t{1} << 53;

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// Eisel and Lemire's reading of w * 10^q (w < 2^64, at most 19 digits):
// w times a 128-bit approximation of 5^q gives the 54 leading bits of the
// value and whether it lies exactly between two doubles (Lemire, "Number
// parsing at a gigabyte per second", 2021; Mushtak and Lemire, "Fast number
// parsing without fallback", 2023, prove the 128 bits enough).
constexpr int kQMin = -342;  // below: zero for any 19 digits
constexpr int kQMax = 308;   // above: infinity

struct TablesLecture {
  // 5^q with its leading bit at bit 127: truncated for q >= 0; for q < 0,
  // floor(2^b / 5^-q) + 1 with b = z + 127 while 5^-q < 2^64, else
  // b = 2z + 128 and truncated to 128 bits (z: bits of 5^-q).
  u128 cinq[kQMax - kQMin + 1];
};

// dst = floor(src / 2^s).
void decalerDroite(const Grand src, int s, Grand dst) {
  const int w0 = s / 32;
  const int r = s % 32;
  for (int w = 0; w < kMots; ++w) {
    const std::uint64_t bas = w + w0 < kMots ? src[w + w0] : 0;
    const std::uint64_t haut = w + w0 + 1 < kMots ? src[w + w0 + 1] : 0;
    dst[w] = static_cast<std::uint32_t>(((haut << 32) | bas) >> r);
  }
}

TablesLecture construireTablesLecture() {
  TablesLecture t{};
  Grand p = {1};
  for (int q = 0; q <= kQMax; ++q) {
    const int b = longueurBits(p);
    t.cinq[q - kQMin] = b >= 128 ? extraire(p, b - 128) : extraire(p, 0) << (128 - b);
    foisCinq(p);
  }
  constexpr int K = 1760;  // >= 2 * 795 + 128
  Grand d = {};  // floor(2^K / 5^e)
  d[K / 32] = 1u << (K % 32);
  Grand cinq = {1};  // 5^e
  for (int e = 1; e <= -kQMin; ++e) {
    diviserParCinq(d);
    foisCinq(cinq);
    const int z = longueurBits(cinq);
    const int b = e <= 27 ? z + 127 : 2 * z + 128;
    Grand c;
    decalerDroite(d, K - b, c);
    for (auto& mot : c) {
      if (++mot != 0) break;
    }
    const int lc = longueurBits(c);
    t.cinq[-e - kQMin] = lc > 128 ? extraire(c, lc - 128) : extraire(c, 0);
  }
  return t;
}

const TablesLecture& tablesLecture() {
  static const TablesLecture t = construireTablesLecture();
  return t;
}

// The bits of the double nearest to w * 10^q (w > 0); false in the one
// case left to the exact reader.
bool eiselLemire(std::uint64_t w, int q, std::uint64_t& bits) {
  if (q < kQMin) {
    bits = 0;
    return true;
  }
  if (q > kQMax) {
    bits = std::uint64_t{0x7FF} << 52;
    return true;
  }
  const int lz = __builtin_clzll(w);
  w <<= lz;
  const u128 t = tablesLecture().cinq[q - kQMin];
  const u128 premier = static_cast<u128>(w) * static_cast<std::uint64_t>(t >> 64);
  std::uint64_t haut = static_cast<std::uint64_t>(premier >> 64);
  std::uint64_t bas = static_cast<std::uint64_t>(premier);
  if ((haut & 0x1FF) == 0x1FF) {
    // The bits below the 55 kept may carry: the lower half of 5^q decides.
    const auto second = static_cast<std::uint64_t>((static_cast<u128>(w) * static_cast<std::uint64_t>(t)) >> 64);
    bas += second;
    if (second > bas) ++haut;
    if ((haut & 0x1FF) == 0x1FF && bas == ~std::uint64_t{0}) return false;
  }
  const int bitHaut = static_cast<int>(haut >> 63);
  const int decalage = bitHaut + 64 - 52 - 3;
  std::uint64_t mantisse = haut >> decalage;
  int exposant2 = (((152170 + 65536) * q) >> 16) + 63 + bitHaut - lz + 1023;
  if (exposant2 <= 0) {
    // Subnormal.
    if (-exposant2 + 1 >= 64) {
      bits = 0;
      return true;
    }
    mantisse >>= -exposant2 + 1;
    mantisse += mantisse & 1;
    mantisse >>= 1;
    exposant2 = mantisse < (std::uint64_t{1} << 52) ? 0 : 1;
    bits = mantisse | (static_cast<std::uint64_t>(exposant2) << 52);
    return true;
  }
  // Exactly halfway (possible only where 5^q fits in 64 bits): to even.
  if (bas <= 1 && q >= -4 && q <= 23 && (mantisse & 3) == 1 && (mantisse << decalage) == haut) {
    mantisse &= ~std::uint64_t{1};
  }
  mantisse += mantisse & 1;
  mantisse >>= 1;
  if (mantisse >= (std::uint64_t{2} << 52)) {
    mantisse = std::uint64_t{1} << 52;
    ++exposant2;
  }
  mantisse &= ~(std::uint64_t{1} << 52);
  if (exposant2 >= 0x7FF) {
    bits = std::uint64_t{0x7FF} << 52;
    return true;
  }
  bits = mantisse | (static_cast<std::uint64_t>(exposant2) << 52);
  return true;
}

// The C++ library's exact reading of digits without their sign; `minuscule`
// tells whether the value is below 1 (out of range: zero, else infinity).
double lireExact(const char* debut, const char* fin, bool minuscule) {
#if defined(__GLIBCXX__)
  double v = 0;
  auto r = std::from_chars(debut, fin, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) v = minuscule ? 0.0 : HUGE_VAL;
  return v;
#else
  (void)minuscule;  // strtod gives zero or infinity itself
  // strtod needs a terminated text; the module never changes its locale,
  // so it reads a point.
  const std::size_t n = static_cast<std::size_t>(fin - debut);
  char court[64];
  if (n < sizeof court) {
    std::memcpy(court, debut, n);
    court[n] = '\0';
    return std::strtod(court, nullptr);
  }
  return std::strtod(std::string(debut, fin).c_str(), nullptr);
#endif
}

}  // namespace

DecimalCourt decimalCourt(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const std::uint64_t mantisse = bits & ((std::uint64_t{1} << 52) - 1);
  const auto exposant = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
  // Integers below 2^53: their own digits are the shortest.
  if (exposant != 0) {
    const int e2 = static_cast<int>(exposant) - 1075;
    const std::uint64_t m2 = (std::uint64_t{1} << 52) | mantisse;
    if (e2 <= 0 && e2 >= -52 && (m2 & ((std::uint64_t{1} << -e2) - 1)) == 0) {
      DecimalCourt d{m2 >> -e2, 0};
      while (d.chiffres % 10 == 0) {
        d.chiffres /= 10;
        ++d.exposant;
      }
      return d;
    }
  }
  DecimalCourt d = ryu(mantisse, exposant);
  while (d.chiffres != 0 && d.chiffres % 10 == 0) {
    d.chiffres /= 10;
    ++d.exposant;
  }
  return d;
}

std::size_t texteNombreJs(double x, char* sortie) {
  if (x != x) {
    std::memcpy(sortie, "NaN", 3);
    return 3;
  }
  if (x == 0) {
    sortie[0] = '0';
    return 1;
  }
  char* p = sortie;
  if (x < 0) {
    *p++ = '-';
    x = -x;
  }
  if (std::isinf(x)) {
    std::memcpy(p, "Infinity", 8);
    return static_cast<std::size_t>(p - sortie) + 8;
  }
  const DecimalCourt d = decimalCourt(x);
  const int k = nombreChiffres(d.chiffres);
  // x = 0.d1d2...dk * 10^n
  const int n = d.exposant + k;
  if (k <= n && n <= 21) {
    ecrireChiffres(d.chiffres, k, p);
    p += k;
    std::memset(p, '0', static_cast<std::size_t>(n - k));
    p += n - k;
  } else if (0 < n && n <= 21) {
    ecrireChiffres(d.chiffres, k, p + 1);
    std::memmove(p, p + 1, static_cast<std::size_t>(n));
    p[n] = '.';
    p += k + 1;
  } else if (-6 < n && n <= 0) {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<std::size_t>(-n));
    p += -n;
    ecrireChiffres(d.chiffres, k, p);
    p += k;
  } else {
    ecrireChiffres(d.chiffres, k, p + 1);
    p[0] = p[1];
    if (k > 1) {
      p[1] = '.';
      p += k + 1;
    } else {
      p += 1;
    }
    *p++ = 'e';
    int e = n - 1;
    *p++ = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    const int ke = nombreChiffres(static_cast<std::uint64_t>(e));
    ecrireChiffres(static_cast<std::uint64_t>(e), ke, p);
    p += ke;
  }
  return static_cast<std::size_t>(p - sortie);
}

void ajouterNombreJs(std::string& sortie, double x) {
  char t[kTailleTexteNombre];
  sortie.append(t, texteNombreJs(x, t));
}

double lireNombreDecimal(std::string_view texte) {
  const char* p = texte.data();
  const char* const fin = p + texte.size();
  bool negatif = false;
  if (p < fin && (*p == '+' || *p == '-')) negatif = *p++ == '-';
  const char* const debutChiffres = p;

  // The first 19 significant digits, the decimal exponent of the last one
  // kept, and whether a non-zero digit was left out.
  std::uint64_t w = 0;
  int significatifs = 0;
  int exposant = 0;
  bool tronque = false;
  for (; p < fin && chiffre(*p); ++p) {
    if (significatifs < 19) {
      w = w * 10 + static_cast<std::uint64_t>(*p - '0');
      if (w != 0) ++significatifs;
    } else {
      ++exposant;
      tronque |= *p != '0';
    }
  }
  if (p < fin && *p == '.') {
    for (++p; p < fin && chiffre(*p); ++p) {
      if (significatifs < 19) {
        w = w * 10 + static_cast<std::uint64_t>(*p - '0');
        if (w != 0) ++significatifs;
        --exposant;
      } else {
        tronque |= *p != '0';
      }
    }
  }
  if (p < fin && (*p == 'e' || *p == 'E')) {
    ++p;
    bool expNegatif = false;
    if (p < fin && (*p == '+' || *p == '-')) expNegatif = *p++ == '-';
    int e = 0;
    for (; p < fin && chiffre(*p); ++p) {
      if (e < 100000) e = e * 10 + (*p - '0');  // far beyond any double either way
    }
    exposant += expNegatif ? -e : e;
  }
  double v;
  if (w == 0 && !tronque) {
    v = 0;
  } else if (!tronque && w <= kDeuxPuissance53 && exposant >= -22 && exposant <= 22) {
    // Both operands are exact doubles: one correctly rounded operation.
    v = exposant < 0 ? static_cast<double>(w) / kPuissances10[-exposant]
                     : static_cast<double>(w) * kPuissances10[exposant];
  } else if (!tronque && exposant > 22 && exposant <= 22 + 15 &&
             w <= kDeuxPuissance53 / static_cast<std::uint64_t>(kPuissances10[exposant - 22])) {
    // Zeros moved into the integer keep it exact.
    v = static_cast<double>(w * static_cast<std::uint64_t>(kPuissances10[exposant - 22])) * 1e22;
  } else {
    // When digits were left out, w and w + 1 bracket the value: both must
    // give the same double.
    std::uint64_t bits, bitsSuivant;
    if (eiselLemire(w, exposant, bits) && (!tronque || (eiselLemire(w + 1, exposant, bitsSuivant) && bits == bitsSuivant))) {
      std::memcpy(&v, &bits, sizeof v);
    } else {
      v = lireExact(debutChiffres, fin, exposant + significatifs <= 0);
    }
  }
  return negatif ? -v : v;
}

}  // namespace qv
