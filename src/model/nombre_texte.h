// Decimal text of doubles, both ways, without going through printf or the C
// library's strtod on the hot paths: in WebAssembly both work on a software
// long double and cost microseconds per number.
//
// Writing: the shortest digits that read back as the same double (Ryu's
// algorithm, exact integer arithmetic, ties between two shortest candidates
// to the nearer one and then to even), laid out as JavaScript's String(x).
// Reading: the correctly rounded double of a decimal text (nearest, ties to
// even); short texts are converted exactly with two exact doubles, longer
// ones by the C++ library's exact reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// x = chiffres * 10^exposant, with no trailing zero in chiffres (at most 17
// digits).
struct DecimalCourt {
  std::uint64_t chiffres = 0;
  int exposant = 0;
};

// The shortest decimal of a finite x > 0 that reads back as x; of the
// shortest ones, the nearest to x (the even one on an exact tie).
DecimalCourt decimalCourt(double x);

// Longest text of texteNombreJs: "-1.2345678901234567e-308" and
// "-0.0000012345678901234567" take 25 characters.
constexpr std::size_t kTailleTexteNombre = 32;

// Writes String(x) into `sortie` (at least kTailleTexteNombre characters,
// no terminating zero) and returns its length: shortest round-trip digits,
// exponent form below 1e-6 and from 1e21 ("1e+21", "1.5e-7"), "-0" written
// "0", "NaN", "Infinity", "-Infinity".
std::size_t texteNombreJs(double x, char* sortie);

// The same appended to `sortie`.
void ajouterNombreJs(std::string& sortie, double x);

// The correctly rounded double of `texte`, which must be
// [+-]digits[.digits][(e|E)[+-]digits] (either side of the point may be
// empty, not both). Beyond the largest double: +-infinity; below the
// smallest: +-0 (what JavaScript's Number() reads).
double lireNombreDecimal(std::string_view texte);

}  // namespace qv
