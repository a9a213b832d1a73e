// Shortest digits and exact reading against the C++ library's own
// (std::to_chars and std::from_chars of libstdc++, an independent
// implementation), over millions of doubles of every kind; the layout and the
// WebAssembly build are compared with node in tests/js/json.
#include "model/nombre_texte.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

double deBits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

std::string texte(double x) {
  char t[qv::kTailleTexteNombre];
  return std::string(t, qv::texteNombreJs(x, t));
}

// The library's shortest digits of x > 0 as (digits, exponent of the last).
qv::DecimalCourt reference(double x) {
  char t[64];
  auto r = std::to_chars(t, t + sizeof t, x, std::chars_format::scientific);
  std::uint64_t chiffres = 0;
  int apresPoint = 0;
  bool point = false;
  const char* p = t;
  for (; *p != 'e'; ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    chiffres = chiffres * 10 + static_cast<std::uint64_t>(*p - '0');
    apresPoint += point;
  }
  int e = 0;
  std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, e);
  qv::DecimalCourt d{chiffres, e - apresPoint};
  while (d.chiffres % 10 == 0) {
    d.chiffres /= 10;
    ++d.exposant;
  }
  return d;
}

// Checks one double; false (and a message) on a difference.
testing::AssertionResult accord(double x) {
  const qv::DecimalCourt d = qv::decimalCourt(x);
  const qv::DecimalCourt r = reference(x);
  if (d.chiffres != r.chiffres || d.exposant != r.exposant) {
    return testing::AssertionFailure() << std::hexfloat << x << ": " << d.chiffres << "e" << d.exposant
                                       << " instead of " << r.chiffres << "e" << r.exposant;
  }
  const std::string t = texte(x);
  const double relu = qv::lireNombreDecimal(t);
  if (relu != x) return testing::AssertionFailure() << std::hexfloat << x << ": " << t << " reads " << relu;
  return testing::AssertionSuccess();
}

TEST(NombreTexte, ChiffresLesPlusCourtsCommeLaBibliotheque) {
  std::mt19937_64 g(20261213);
  int ecarts = 0;
  for (int i = 0; i < 3000000 && ecarts < 10; ++i) {
    std::uint64_t b = g() & 0x7FFFFFFFFFFFFFFF;
    switch (i % 6) {
      case 0: break;                                                       // any bits
      case 1: b &= 0x000FFFFFFFFFFFFF; break;                              // subnormals
      case 2: b = (b & 0x7FF0000000000000) | (g() % 64); break;            // just above a power of two
      case 3: b = (b & 0x7FF0000000000000) | (0x000FFFFFFFFFFFFF - g() % 64); break;  // just below
      case 4: b = 0; break;
      default: break;
    }
    double x = deBits(b);
    if (i % 6 == 4) x = static_cast<double>(g() % 100000000) / std::pow(10.0, static_cast<double>(g() % 25));
    if (i % 6 == 5) x = static_cast<double>(g() % 4096) / static_cast<double>(1u << (g() % 24));
    if (!std::isfinite(x) || x == 0) continue;
    const auto r = accord(x);
    if (!r) {
      ADD_FAILURE() << r.message();
      ++ecarts;
    }
  }
  // Every power of two and its neighbours (the uneven intervals), the
  // smallest and largest doubles.
  for (int e = -1074; e <= 1023 && ecarts < 10; ++e) {
    const double x = std::ldexp(1.0, e);
    for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, HUGE_VAL)}) {
      if (y == 0 || std::isinf(y)) continue;
      const auto r = accord(y);
      if (!r) {
        ADD_FAILURE() << r.message();
        ++ecarts;
      }
    }
  }
  // Integers, amounts and their products as the program makes them.
  for (std::uint64_t k = 1; k < 200000 && ecarts < 10; ++k) {
    for (double y : {static_cast<double>(k), k / 100.0, k * 1.35, k / 1000.0 * 0.055, k * 1e17, k * 1e-9}) {
      const auto r = accord(y);
      if (!r) {
        ADD_FAILURE() << r.message();
        ++ecarts;
      }
    }
  }
}

TEST(NombreTexte, DispositionDeString) {
  const struct {
    double x;
    const char* attendu;
  } cas[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {7, "7"},
      {-7, "-7"},
      {1e20, "100000000000000000000"},
      {999999999999999900000.0, "999999999999999900000"},  // the last before 1e21
      {1e21, "1e+21"},
      {-1.5e21, "-1.5e+21"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {123.456, "123.456"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-6, "0.000001"},
      {-1.2345678901234567e-6, "-0.0000012345678901234567"},  // longest decimal form
      {std::nextafter(1e-6, 0.0), "9.999999999999997e-7"},  // the last below 1e-6
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {-1.2345678901234567e-308, "-1.2345678901234567e-308"},
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},  // smallest normal
      {9007199254740993.0, "9007199254740992"},
      {4.35, "4.35"},
      {2273.4, "2273.4"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cas) EXPECT_EQ(texte(c.x), c.attendu) << c.attendu;
  std::string s = "[";
  qv::ajouterNombreJs(s, -0.5);
  EXPECT_EQ(s, "[-0.5");
}

TEST(NombreTexte, LectureExacte) {
  const struct {
    const char* texte;
    double attendu;
  } cas[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"+2.5", 2.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"000123.4500", 123.45},
      {"0.1", 0.1},
      {"1e23", 1e23},  // beyond the exact powers of ten
      {"9007199254740993", 9007199254740992.0},  // a tie, to even
      {"9007199254740995", 9007199254740996.0},
      {"9007199254740993.0000000000000000001", 9007199254740994.0},  // just above the tie
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1000000000000000000000000000001e-30", 1.0},
      {"0.000000000000000000000000000000000000001234", 1.234e-39},
      {"4.9406564584124654e-324", 5e-324},
      {"2.4703282292062328e-324", 5e-324},  // just above half the smallest
      {"2.4703282292062327e-324", 0.0},    // just below it
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1.7976931348623159e308", HUGE_VAL},  // rounds beyond the largest
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e-400", 0.0},
      {"1E+2", 100.0},
      {"12345678e30", 1.2345678e37},  // exponent moved into the integer
      {"2.2250738585072011e-308", 2.225073858507201e-308},
  };
  for (const auto& c : cas) {
    const double v = qv::lireNombreDecimal(c.texte);
    EXPECT_EQ(v, c.attendu) << c.texte;
    EXPECT_EQ(std::signbit(v), std::signbit(c.attendu)) << c.texte;
  }
  // Out of range without an exponent.
  EXPECT_EQ(qv::lireNombreDecimal("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(qv::lireNombreDecimal("1" + std::string(400, '0')), HUGE_VAL);
  EXPECT_EQ(qv::lireNombreDecimal("1" + std::string(400, '0') + "e-399"), 10.0);
}

TEST(NombreTexte, LectureCommeLaBibliotheque) {
  // Texts of 1 to 25 digits, point anywhere, exponents near the ends of
  // the exact range of powers of ten and of the doubles.
  std::mt19937_64 g(31);
  int ecarts = 0;
  for (int i = 0; i < 400000 && ecarts < 10; ++i) {
    std::string t;
    const int n = 1 + static_cast<int>(g() % 25);
    const int point = static_cast<int>(g() % (n + 2));
    for (int k = 0; k < n; ++k) {
      if (k == point) t += '.';
      t += static_cast<char>('0' + g() % 10);
    }
    if (g() % 2) {
      const int exposants[] = {0, 5, -5, 22, -22, 23, -23, 30, 37, 38, -300, 290, -330, 310};
      t += 'e' + std::to_string(exposants[g() % 14] + static_cast<int>(g() % 5) - 2);
    }
    double attendu = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), attendu);
    if (r.ec == std::errc::result_out_of_range) continue;  // the ends are checked above
    const double v = qv::lireNombreDecimal(t);
    if (v != attendu) {
      ADD_FAILURE() << t << " reads " << v << " instead of " << attendu;
      ++ecarts;
    }
  }
}

}  // namespace
