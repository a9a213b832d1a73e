#include "print/largeur_texte.h"

#include <cmath>

#include "model/json.h"

namespace qv {

namespace {

// Advance widths of the printable ASCII characters, thousandths of an em,
// from the space (32) to the tilde (126).
constexpr short ASCII[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // ' ' .. '/'
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556,                                // '0' .. '9'
    278, 278, 584, 584, 584, 556, 1015,                                              // ':' .. '@'
    667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,                 // 'A' .. 'M'
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611,                 // 'N' .. 'Z'
    278, 278, 278, 469, 556, 333,                                                    // '[' .. '`'
    556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,                 // 'a' .. 'm'
    556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500,                 // 'n' .. 'z'
    334, 260, 334, 584};                                                             // '{' .. '~'

// Width of one code point, thousandths of an em.
double largeur(char32_t c, bool gras) {
  double w;
  if (c >= 32 && c <= 126) {
    w = ASCII[c - 32];
    // Bold letters are wider; bold figures and separators are not.
    if (gras && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) w *= 1.1;
    return w;
  }
  switch (c) {
    case 0x00A0: case 0x202F: case 0x2009: return 278;  // no-break, narrow no-break, thin spaces
    case 0x20AC: return 556;                             // euro
    case 0x2212: return 584;                             // minus
    case 0x2013: return 556;
    case 0x2014: return 1000;
    case 0x00B2: case 0x00B3: return 333;
    case 0x00B0: return 400;
    default: break;
  }
  if (c >= 0x00C0 && c <= 0x00DE) return gras ? 800 : 722;   // Latin capitals with accents
  if (c >= 0x00DF && c <= 0x00FF) return gras ? 611 : 556;   // Latin small letters with accents
  if (c == 0x0152) return 1000;                              // Œ
  if (c == 0x0153) return 944;                               // œ
  if (c >= 0x2E80) return 1000;                              // wide scripts
  return gras ? 780 : 722;
}

}  // namespace

double largeurTexteEm(std::string_view s, bool gras) {
  double total = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c;
    std::size_t n;
    if (b < 0x80) { c = b; n = 1; }
    else if (b >> 5 == 0x6) { c = b & 0x1F; n = 2; }
    else if (b >> 4 == 0xE) { c = b & 0x0F; n = 3; }
    else { c = b & 0x07; n = 4; }
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    total += largeur(c, gras);
  }
  return total / 1000;
}

void ColonneChiffres::tenir(std::string_view texte, double taille, bool gras) {
  // Half a pixel (or its like) of rounding on either side.
  const double w = std::ceil(largeurTexteEm(texte, gras) * taille * 1.02) + marges;
  if (w > plusLarge_) plusLarge_ = w;
}

std::string styleLargeurPx(const ColonneChiffres& c) { return "width:" + json::numberToText(c.largeur()) + "px"; }

}  // namespace qv
