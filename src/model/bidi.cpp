/*
 * Detects text that can reorder the words around it and wraps such text in a first-strong
 * isolation, decoding the UTF-8 one code point at a time with texte::lireUtf8. texteIsole drops
 * every isolate mark inside the text. blocIsoleSiBesoin keeps balanced marks and drops only
 * unmatched closers. Both end with exactly one closing mark. texteSansControlesDirection removes
 * every direction control, for file names.
 */
#include "model/bidi.h"

#include "model/texte.h"

namespace qv {

namespace {

constexpr char32_t PDI = 0x2069;
// Opening isolates only; U+2069 is the closing PDI and is handled separately.
constexpr bool estIsolat(char32_t c) { return c >= 0x2066 && c <= 0x2068; }

constexpr bool droiteGauche(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF)            // Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan…
         || c == 0x200F                          // right-to-left mark
         || (c >= 0x202A && c <= 0x202E)         // embeddings, overrides, their pop
         || (c >= 0x2066 && c <= 0x2069)         // isolates
         || (c >= 0xFB1D && c <= 0xFDFF)         // Hebrew and Arabic presentation forms
         || (c >= 0xFE70 && c <= 0xFEFF)
         || (c >= 0x10800 && c <= 0x10FFF)       // historic right-to-left scripts
         || (c >= 0x1E800 && c <= 0x1EFFF);
}

}  // namespace

std::string texteIsole(std::string_view texte) {
  std::string r = "\u2068";
  // The extra six bytes are for the two three-byte marks placed around the text.
  r.reserve(texte.size() + 6);
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t debut = i;
    const char32_t c = texte::lireUtf8(texte, i);
    // lireUtf8 has already moved i past the code point, so continuing simply leaves its bytes out.
    if (c >= 0x2066 && c <= 0x2069) continue;
    r.append(texte.substr(debut, i - debut));
  }
  return r + "\u2069";
}

std::string texteIsoleCourt(std::string_view texte, std::size_t max) {
  const std::string_view coupe = texte::couperUtf16(texte, max);
  // Nothing was cut, so no ellipsis. With max 10 and a 12-unit title, the result is the first 10
  // units plus "…", then isolated.
  if (coupe.size() == texte.size()) return texteIsole(texte);
  return texteIsole(std::string(coupe) + "…");
}

bool texteOrienteDroiteGauche(std::string_view texte) {
  for (std::size_t i = 0; i < texte.size();) {
    // ASCII bytes are never right-to-left, so they are skipped without decoding.
    if (static_cast<unsigned char>(texte[i]) < 0x80) {
      ++i;
      continue;
    }
    if (droiteGauche(texte::lireUtf8(texte, i))) return true;
  }
  return false;
}

std::string texteIsoleSiBesoin(std::string_view texte) {
  return texteOrienteDroiteGauche(texte) ? texteIsole(texte) : std::string(texte);
}

std::string blocIsoleSiBesoin(std::string_view texte) {
  if (!texteOrienteDroiteGauche(texte)) return std::string(texte);
  std::string r = "\u2068";
  r.reserve(texte.size() + 6);
  int ouverts = 0;
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t debut = i;
    const char32_t c = texte::lireUtf8(texte, i);
    if (estIsolat(c)) {
      ++ouverts;
    } else if (c == PDI) {
      // A closing mark with nothing open in this piece is dropped: "a" PDI "b" gives FSI "ab" PDI.
      if (ouverts == 0) continue;
      --ouverts;
    }
    r.append(texte.substr(debut, i - debut));
  }
  // The closing mark ends whatever the piece left open inside it.
  return r + "\u2069";
}

std::string texteSansControlesDirection(std::string_view texte) {
  std::string r;
  r.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t debut = i;
    if (static_cast<unsigned char>(texte[i]) < 0x80) {
      r.push_back(texte[i++]);
      continue;
    }
    const char32_t c = texte::lireUtf8(texte, i);
    // Removes the Arabic letter mark, LRM and RLM, embeddings and overrides with their pop, and
    // every isolate mark; all other characters are copied byte for byte.
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) continue;
    r.append(texte.substr(debut, i - debut));
  }
  return r;
}

}  // namespace qv
