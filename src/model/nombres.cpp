/*
 * Reads numbers that users type as text, rounds them, and shows them in French style, alongside
 * the active currency, today's date and a record identifier counter. Both readings pass through
 * the same fast check or through nettoyer (drop blanks and markers, first comma to a point) and
 * then hand the decimal text to lireNombreDecimal. num keeps only the longest leading number,
 * while parseBusinessNumber needs decimalSimple to accept the whole text. Display starts in
 * chiffresFixes, which derives exact digits from the double's bits, and nombreFr then trims and
 * groups those digits. Shared state is the currency pair and g_uid, which nextId increments and
 * which recalerCompteurIds and releverCompteurIds can only raise.
 */
#include "model/nombres.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "model/dates.h"
#include "model/identifiants.h"
#include "model/nombre_texte.h"
#include "model/texte.h"

namespace qv {

namespace {

// Defaults stay in force until definirMonnaieActive replaces them.
std::string g_symbole = "€";
int g_decimales = 2;

// Holds the last number handed out; nextId pre-increments it, so the first identifier is "id1".
std::uint64_t g_uid = 0;

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// Maps only ASCII a-z; every other byte, including the bytes of multi-byte UTF-8 characters, is
// left as is, so "€" and "£" still compare byte for byte.
char majAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Currency and percent markers dropped by both readings, tried in this order
// at each position (letters in any case).
constexpr std::string_view kMarqueurs[] = {"DZD", "MAD", "TND", "MRU", "CHF", "EUR", "DA", "DH",
                                           "DT",  "UM",  "€",   "$",   "£",   "%"};

// Returns the first entry of kMarqueurs that matches at i and sets its byte length; on no match
// `longueur` is left untouched.
bool marqueurEn(std::string_view s, std::size_t i, std::size_t& longueur) {
  for (std::string_view m : kMarqueurs) {
    // Skips markers that would run past the end before any byte is read.
    if (i + m.size() > s.size()) continue;
    bool ok = true;
    for (std::size_t k = 0; k < m.size() && ok; ++k) ok = majAscii(s[i + k]) == m[k];
    if (ok) {
      longueur = m.size();
      return true;
    }
  }
  return false;
}

// The text without any blank, without markers, first comma turned into a point.
std::string nettoyer(std::string_view brut) {
  std::string sansBlancs;
  sansBlancs.reserve(brut.size());
  for (std::size_t i = 0; i < brut.size();) {
    std::size_t debut = i;
    // lireUtf8 moves i past one character, and the original bytes of each non-blank character are
    // copied unchanged.
    char32_t c = texte::lireUtf8(brut, i);
    if (!estBlancJs(c)) sansBlancs.append(brut.substr(debut, i - debut));
  }
  std::string sortie;
  sortie.reserve(sansBlancs.size());
  for (std::size_t i = 0; i < sansBlancs.size();) {
    std::size_t n = 0;
    if (marqueurEn(sansBlancs, i, n)) {
      i += n;
    } else {
      sortie.push_back(sansBlancs[i]);
      ++i;
    }
  }
  // Only the first comma becomes a point: "1,234,5" gives "1.234,5", and the number readers stop
  // at the second comma.
  std::size_t virgule = sortie.find(',');
  if (virgule != std::string::npos) sortie[virgule] = '.';
  return sortie;
}

// Length of the longest leading decimal number of s (0 when none).
std::size_t nombreEnTete(std::string_view s) {
  // Examples: "-12.5e3kg" gives 8, "12." gives 3, ".5" gives 2, "5e" gives 1 (an exponent is taken
  // only with digits), while "." and "-" give 0.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t entiers = 0;
  while (i < s.size() && chiffre(s[i])) ++i, ++entiers;
  std::size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    std::size_t j = i + 1;
    while (j < s.size() && chiffre(s[j])) ++j, ++fraction;
    // The point is consumed only when a digit stands on at least one side of it.
    if (entiers > 0 || fraction > 0) i = j;
  }
  if (entiers == 0 && fraction == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t exp = 0;
    while (j < s.size() && chiffre(s[j])) ++j, ++exp;
    if (exp > 0) i = j;
  }
  return i;
}

// Whole text of the form [+-](digits[.digits*] | .digits).
bool decimalSimple(std::string_view s) {
  // Unlike nombreEnTete this accepts no exponent and no trailing text: "12." and ".5" pass, while
  // "", "+", "." and "1e3" fail.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t entiers = 0;
  while (i < s.size() && chiffre(s[i])) ++i, ++entiers;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t fraction = 0;
    while (i < s.size() && chiffre(s[i])) ++i, ++fraction;
    if (entiers == 0 && fraction == 0) return false;
  } else if (entiers == 0) {
    return false;
  }
  return i == s.size();
}

// Gives true for an empty text.
bool blanc(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (!estBlancJs(texte::lireUtf8(s, i))) return false;
  }
  return true;
}

// ---- Exact decimal digits of a double ---------------------------------------

using u128 = unsigned __int128;

// 128 bits hold at most 39 decimal digits; they are produced least significant first and then
// reversed.
std::string u128EnTexte(u128 v) {
  if (v <= UINT64_MAX) return std::to_string(static_cast<std::uint64_t>(v));
  char tampon[48];
  int n = 0;
  while (v > 0) {
    tampon[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::string s(static_cast<std::size_t>(n), '0');
  for (int k = 0; k < n; ++k) s[static_cast<std::size_t>(k)] = tampon[n - 1 - k];
  return s;
}

// Decimal digits of m * 2^e (e >= 0), exactly.
std::string entierExact(std::uint64_t m, int e) {
  // m is a 53-bit significand, so a shift of up to 10 fits in 128 bits. Larger exponents fall back
  // to base 10^9 limbs, and m must be non-zero because limbs.back() is read below.
  if (e <= 10) return u128EnTexte(static_cast<u128>(m) << e);
  // Base 10^9 limbs, least significant first.
  std::vector<std::uint32_t> limbs;
  while (m > 0) {
    limbs.push_back(static_cast<std::uint32_t>(m % 1000000000u));
    m /= 1000000000u;
  }
  while (e > 0) {
    // Each limb is below 10^9 < 2^30; shifting it by at most 28 and adding the carry stays within
    // 64 bits.
    int pas = e > 28 ? 28 : e;
    std::uint64_t retenue = 0;
    for (auto& l : limbs) {
      std::uint64_t p = (static_cast<std::uint64_t>(l) << pas) + retenue;
      l = static_cast<std::uint32_t>(p % 1000000000u);
      retenue = p / 1000000000u;
    }
    while (retenue > 0) {
      limbs.push_back(static_cast<std::uint32_t>(retenue % 1000000000u));
      retenue /= 1000000000u;
    }
    e -= pas;
  }
  std::string s = std::to_string(limbs.back());
  // Every limb except the top one is padded to nine digits.
  for (std::size_t k = limbs.size() - 1; k-- > 0;) {
    std::string partie = std::to_string(limbs[k]);
    s.append(9 - partie.size(), '0');
    s += partie;
  }
  return s;
}

// chiffresFixes calls this with n up to 20; 10^20 times a 53-bit significand stays below 2^120.
constexpr u128 puissance10(int n) {
  u128 p = 1;
  for (int k = 0; k < n; ++k) p *= 10;
  return p;
}

}  // namespace

// ---- Active currency ----------------------------------------------------------

const std::string& DEV() { return g_symbole; }
int DEC() { return g_decimales; }
void definirMonnaieActive(std::string symbole, int decimales) {
  g_symbole = std::move(symbole);
  // Decimals are clamped to the range 0 to 6.
  g_decimales = decimales < 0 ? 0 : (decimales > 6 ? 6 : decimales);
}

// ---- Text helpers -----------------------------------------------------------

bool estBlancJs(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      // Also covers U+2000 to U+200A, the width-specific spaces.
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool blancJs(std::string_view s) { return blanc(s); }

std::string trimJs(std::string_view s) {
  // debut stays at s.size() when every character is blank, so the result is then empty.
  std::size_t debut = s.size();
  for (std::size_t i = 0; i < s.size();) {
    std::size_t avant = i;
    if (!estBlancJs(texte::lireUtf8(s, i))) {
      debut = avant;
      break;
    }
  }
  std::size_t fin = debut;
  for (std::size_t i = debut; i < s.size();) {
    // After lireUtf8, i is the end of the character just read, so fin ends up just past the last
    // non-blank character.
    if (!estBlancJs(texte::lireUtf8(s, i))) fin = i;
  }
  return std::string(s.substr(debut, fin - debut));
}

std::string texteJs(const json::Value& v) {
  switch (v.type()) {
    case json::Type::Null: return "null";
    case json::Type::Bool: return v.boolOr(false) ? "true" : "false";
    case json::Type::Number: return json::numberToText(v.numberOr(0));
    case json::Type::String: return v.str();
    case json::Type::Array: {
      std::string s;
      bool premier = true;
      for (const auto& e : v.items()) {
        if (!premier) s += ',';
        premier = false;
        // Null elements add nothing between their commas: [1,null,"a"] gives "1,,a".
        if (!e.isNull()) s += texteJs(e);
      }
      return s;
    }
    case json::Type::Object: return "[object Object]";
  }
  // Reached only for a type value outside the listed cases.
  return "";
}

bool isPlainObject(const json::Value& v) { return v.isObject(); }

// ---- Readings -----------------------------------------------------------------

double num(double v) { return std::isfinite(v) ? v : 0.0; }

// Fast path: fewer than 32 bytes of digits, points, signs and at most one comma. Anything else is
// cleaned first, so "1,2,3" goes through nettoyer to "1.2,3" and reads 1.2.
double num(std::string_view brut) {
  if (brut.empty()) return 0;
  // Plain typed numbers ("12,50", "3.5", "-7") need no cleaning.
  bool simple = brut.size() < 32;
  int virgules = 0;
  for (char c : brut) {
    if (c == ',') ++virgules;
    simple = simple && ((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+');
  }
  if (simple && virgules <= 1) {
    std::string s(brut);
    if (virgules) s[s.find(',')] = '.';
    std::size_t n = nombreEnTete(s);
    // "-" or "." alone contain no number and read 0.
    if (n == 0) return 0;
    double v = lireNombreDecimal(std::string_view(s).substr(0, n));
    // A result beyond the range of doubles, such as "1e999" through the cleaning path, reads as 0,
    // like any other unreadable text.
    return std::isfinite(v) ? v : 0.0;
  }
  std::string s = nettoyer(brut);
  std::size_t n = nombreEnTete(s);
  if (n == 0) return 0;
  double v = lireNombreDecimal(std::string_view(s).substr(0, n));
  return std::isfinite(v) ? v : 0.0;
}

double num(const char* texte) { return texte ? num(std::string_view(texte)) : 0.0; }

double num(const std::string& texte) { return num(std::string_view(texte)); }

double num(const json::Value& v) {
  switch (v.type()) {
    case json::Type::Null: return 0;
    case json::Type::Number: return num(v.numberOr(0));
    case json::Type::String: return num(std::string_view(v.str()));
    // Other types read through their JavaScript text: true reads 0, [5] reads 5.
    default: return num(std::string_view(texteJs(v)));
  }
}

std::optional<double> parseBusinessNumber(std::string_view brut, const OptionsNombre& o) {
  // Plain typed numbers ("12,50", "3.5") hold no blank nor marker: only
  // their first comma changes.
  bool simple = !brut.empty();
  for (std::size_t i = 0; simple && i < brut.size(); ++i) {
    const char c = brut[i];
    simple = (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+';
  }
  std::string s;
  if (simple) {
    s.assign(brut);
    const std::size_t virgule = s.find(',');
    if (virgule != std::string::npos) s[virgule] = '.';
  } else {
    if (blanc(brut)) {
      // A blank value returns here, before the min/max bounds are checked.
      if (o.emptyAsZero) return 0.0;
      return std::nullopt;
    }
    s = nettoyer(brut);
  }
  // After cleaning, "1e3" or "1.234,5" still fail here, so exponents and a second separator are
  // refused.
  if (!decimalSimple(s)) return std::nullopt;
  double v = lireNombreDecimal(s);
  if (!std::isfinite(v)) return std::nullopt;
  // The negated comparisons also refuse NaN bounds.
  if (!(v >= o.min) || !(v <= o.max)) return std::nullopt;
  return v;
}

std::optional<double> parseBusinessNumber(double v, const OptionsNombre& o) {
  // A double goes through its text, so the same strict rules apply to it as to typed text.
  return parseBusinessNumber(std::string_view(json::numberToText(v)), o);
}

std::optional<double> parseBusinessNumber(const char* texte, const OptionsNombre& o) {
  return parseBusinessNumber(std::string_view(texte ? texte : ""), o);
}

std::optional<double> parseBusinessNumber(const std::string& texte, const OptionsNombre& o) {
  return parseBusinessNumber(std::string_view(texte), o);
}

std::optional<double> parseBusinessNumber(const json::Value& v, const OptionsNombre& o) {
  switch (v.type()) {
    // Null reads as an empty text and follows emptyAsZero.
    case json::Type::Null: return parseBusinessNumber(std::string_view(), o);
    case json::Type::Number: return parseBusinessNumber(v.numberOr(0), o);
    case json::Type::String: return parseBusinessNumber(std::string_view(v.str()), o);
    default: return parseBusinessNumber(std::string_view(texteJs(v)), o);
  }
}

// ---- Rounding -----------------------------------------------------------------

double arrondirA(double v, int decimales) {
  if (!std::isfinite(v)) return 0;
  double p = 1;
  // A negative `decimales` leaves p at 1, so the value is rounded to a whole number.
  for (int k = 0; k < decimales; ++k) p *= 10;
  // The added 2^-52 lifts values stored just below a half: 1.005, stored as
  // 1.00499999999999989..., scales to about 100.50000000000001 and rounds to 1.01.
  double x = (v + 0x1p-52) * p;
  // Only an overflowing product becomes infinite here; v is returned unchanged.
  if (!std::isfinite(x)) return v;  // far beyond any fraction: already whole
  // Math.round: exact halves toward plus infinity, -0 kept for (-0.5, 0].
  double r = std::floor(x);
  // Halves go upward: 2.5 gives 3 and -2.5 gives -2 (floor -3, difference 0.5).
  if (x - r >= 0.5) r += 1;
  // For example x = -0.3 floors to -1 and rounds back to 0, which is kept as -0.
  if (r == 0 && x < 0) r = -0.0;
  return r / p;
}

double roundMoney(double v) { return arrondirA(v, DEC()); }
double roundQty(double v) { return arrondirA(v, 3); }

// ---- Display --------------------------------------------------------------------

std::string chiffresFixes(double x, int decimales) {
  if (decimales < 0) decimales = 0;
  if (decimales > 20) decimales = 20;
  if (!std::isfinite(x)) x = 0;
  x = std::fabs(x);
  std::uint64_t bits;
  // The bits are read without conversion; the exponent field cannot be 0x7FF because non-finite
  // inputs were replaced by 0 above.
  std::memcpy(&bits, &x, sizeof bits);
  int expBrut = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e;
  if (expBrut == 0) {
    // Subnormals have no implicit bit and a fixed scale of 2^-1074.
    e = -1074;
  } else {
    m |= std::uint64_t{1} << 52;
    e = expBrut - 1075;
  }
  std::string entier;
  std::string fraction;
  if (m == 0) {
    entier = "0";
    fraction.assign(static_cast<std::size_t>(decimales), '0');
  } else if (e >= 0) {
    entier = entierExact(m, e);
    fraction.assign(static_cast<std::size_t>(decimales), '0');
  } else {
    int s = -e;
    // q is floor(m * 10^d / 2^s), rounded up when the remainder is at least half: 0.125 with 2
    // decimals gives 12.5, and then "0.13".
    u128 n = static_cast<u128>(m) * puissance10(decimales);
    u128 q = 0;
    // n stays below 2^120, so for s of 128 or more the quotient is below one half and q stays 0.
    if (s < 128) {
      q = n >> s;
      u128 reste = n - (q << s);
      if (reste >= (static_cast<u128>(1) << (s - 1))) ++q;
    }
    std::string chiffres = u128EnTexte(q);
    // Pads so that at least one integer digit remains: q = 5 with 2 decimals gives "005", then
    // "0.05".
    if (chiffres.size() < static_cast<std::size_t>(decimales) + 1) {
      chiffres.insert(0, static_cast<std::size_t>(decimales) + 1 - chiffres.size(), '0');
    }
    entier = chiffres.substr(0, chiffres.size() - static_cast<std::size_t>(decimales));
    fraction = chiffres.substr(chiffres.size() - static_cast<std::size_t>(decimales));
  }
  if (decimales == 0) return entier;
  return entier + "." + fraction;
}

std::string nombreFr(double x, int minDec, int maxDec) {
  if (!std::isfinite(x)) x = 0;
  if (maxDec < minDec) maxDec = minDec;
  std::string s = chiffresFixes(x, maxDec);
  std::size_t point = s.find('.');
  std::string entier = point == std::string::npos ? s : s.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : s.substr(point + 1);
  while (fraction.size() > static_cast<std::size_t>(minDec) && fraction.back() == '0') fraction.pop_back();
  // The sign depends on the rounded digits, so -0.001 shown with 2 decimals gives "0,00" and not
  // "-0,00".
  bool nonNul = s.find_first_of("123456789") != std::string::npos;
  std::string sortie;
  sortie.reserve(entier.size() * 2 + fraction.size() + 2);
  if (x < 0 && nonNul) sortie += '-';
  std::size_t n = entier.size();
  for (std::size_t k = 0; k < n; ++k) {
    // A separator goes before each position whose remaining digit count is a multiple of three:
    // 1234567 gives 1 234 567. U+202F takes three bytes in UTF-8.
    if (k > 0 && (n - k) % 3 == 0) sortie += "\u202F";
    sortie += entier[k];
  }
  if (!fraction.empty()) {
    sortie += ',';
    sortie += fraction;
  }
  return sortie;
}

std::string texteDecimal(double x, int decimales) {
  if (!std::isfinite(x)) x = 0;
  std::string s = chiffresFixes(x, decimales);
  // The same sign rule applies, but trailing zeros are kept and digits are not grouped: -4500 with
  // 2 decimals gives "-4500.00".
  if (x < 0 && s.find_first_of("123456789") != std::string::npos) s.insert(0, 1, '-');
  return s;
}

std::string money(double n) { return nombreFr(num(n), DEC(), DEC()); }
std::string money(const json::Value& n) { return nombreFr(num(n), DEC(), DEC()); }
std::string pctFr(double v) { return nombreFr(num(v), 0, 3); }
std::string pctFr(const json::Value& v) { return nombreFr(num(v), 0, 3); }
std::string qty(double n) { return nombreFr(num(n), 2, 3); }
std::string qty(const json::Value& n) { return nombreFr(num(n), 2, 3); }

std::string dateFr(std::string_view iso) {
  std::string t = trimJs(iso);
  // Only the shape is checked, so "2026-13-45" becomes "45/13/2026".
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    bool ok = true;
    for (std::size_t k : {0, 1, 2, 3, 5, 6, 8, 9}) ok = ok && chiffre(t[k]);
    if (ok) return t.substr(8, 2) + "/" + t.substr(5, 2) + "/" + t.substr(0, 4);
  }
  return t;
}

std::string dateFr(const char* iso) { return dateFr(std::string_view(iso ? iso : "")); }
std::string dateFr(const std::string& iso) { return dateFr(std::string_view(iso)); }

std::string dateFr(const json::Value& iso) {
  if (iso.isNull()) return "";
  if (iso.isString()) return dateFr(std::string_view(iso.str()));
  return dateFr(std::string_view(texteJs(iso)));
}

// Works byte by byte; bytes of multi-byte UTF-8 characters never equal these ASCII characters and
// pass through unchanged.
void escAjouter(std::string& sortie, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&': sortie += "&amp;"; break;
      case '<': sortie += "&lt;"; break;
      case '>': sortie += "&gt;"; break;
      case '"': sortie += "&quot;"; break;
      case '\'': sortie += "&#39;"; break;
      default: sortie += c;
    }
  }
}

std::string esc(std::string_view s) {
  std::string sortie;
  sortie.reserve(s.size() + s.size() / 8);
  escAjouter(sortie, s);
  return sortie;
}

std::string esc(const char* s) { return esc(std::string_view(s ? s : "")); }
std::string esc(const std::string& s) { return esc(std::string_view(s)); }

std::string esc(const json::Value& v) {
  if (v.isNull()) return "";
  if (v.isString()) return esc(std::string_view(v.str()));
  return esc(std::string_view(texteJs(v)));
}

// ---- Dates ------------------------------------------------------------------------

std::string aujourdhuiIso() {
  // The std::time value is treated as seconds since the Unix epoch.
  std::time_t t = std::time(nullptr);
  long long secondes = static_cast<long long>(t);
  long long jours = secondes / 86400;
  // Division truncates toward zero, so for instants before the epoch the day is moved back one,
  // making it a floor division.
  if (secondes % 86400 < 0) --jours;
  return dates::versIso(dates::dateDepuisJours(jours));
}

// ---- Identifiers --------------------------------------------------------------------

std::string nextId() { return "id" + std::to_string(++g_uid); }

std::uint64_t compteurIds() { return g_uid; }
void reinitialiserCompteurIds() { g_uid = 0; }

namespace {

void releverSiIdentifiant(std::string_view s, std::uint64_t& plusGrand) {
  const std::uint64_t n = numeroIdentifiant(s);
  if (n > plusGrand) plusGrand = n;
}

void parcourir(const json::Value& v, std::uint64_t& plusGrand, int profondeur) {
  // Parts nested deeper than 10000 levels are not scanned.
  if (profondeur > 10000) return;
  if (v.isString()) {
    releverSiIdentifiant(v.str(), plusGrand);
  } else if (v.isArray()) {
    for (const auto& e : v.items()) parcourir(e, plusGrand, profondeur + 1);
  } else if (v.isObject()) {
    for (const auto& [cle, valeur] : v.members()) {
      // Keys count as well as values.
      releverSiIdentifiant(cle, plusGrand);
      parcourir(valeur, plusGrand, profondeur + 1);
    }
  }
}

}  // namespace

void recalerCompteurIds(const json::Value& donnees) {
  std::uint64_t plusGrand = 0;
  parcourir(donnees, plusGrand, 0);
  // The result only raises the counter, so identifiers already handed out stay unique.
  releverCompteurIds(plusGrand);
}

void releverCompteurIds(std::uint64_t auMoins) {
  // A value at or below the current counter is ignored.
  if (auMoins > g_uid) g_uid = auMoins;
}

}  // namespace qv
