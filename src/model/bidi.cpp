#include "model/bidi.h"

#include "model/texte.h"

namespace qv {

std::string texteIsole(std::string_view texte) {
  std::string r = "\u2068";
  r.reserve(texte.size() + 6);
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t debut = i;
    const char32_t c = texte::lireUtf8(texte, i);
    if (c >= 0x2066 && c <= 0x2069) continue;
    r.append(texte.substr(debut, i - debut));
  }
  return r + "\u2069";
}

std::string texteIsoleCourt(std::string_view texte, std::size_t max) {
  const std::string_view coupe = texte::couperUtf16(texte, max);
  if (coupe.size() == texte.size()) return texteIsole(texte);
  return texteIsole(std::string(coupe) + "…");
}

}  // namespace qv
