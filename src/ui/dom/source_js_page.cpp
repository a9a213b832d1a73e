#include "ui/dom/source_js_page.h"

#include <algorithm>

namespace qv::dom {

using emscripten::val;

SourceTexteJs::SourceTexteJs(val texte)
    : texte_(std::move(texte)), longueur_(texte_.isString() ? texte_["length"].as<std::size_t>() : 0) {}

std::size_t SourceTexteJs::lire(char* dest, std::size_t place) {
  if (lus_ >= longueur_) return 0;
  static const val encodeur = val::global("TextEncoder").new_();
  // A slice of at most as many units as the room has bytes: slicing off
  // the whole rest of a long string at every part copies it each time in
  // some engines. A slice that cuts a pair is never encoded up to the cut:
  // its other units take at least one byte each, and the lone half would
  // take three (U+FFFD), more than the room; the pair starts the next part.
  const std::size_t fin = std::min(longueur_, lus_ + place);
  const val tranche = lus_ == 0 && fin == longueur_ ? texte_ : texte_.call<val>("substring", lus_, fin);
  const val vue(emscripten::typed_memory_view(place, reinterpret_cast<unsigned char*>(dest)));
  // At least four bytes of room: a character, or a pair, always fits.
  const val fait = encodeur.call<val>("encodeInto", tranche, vue);
  lus_ += fait["read"].as<std::size_t>();
  return fait["written"].as<std::size_t>();
}

}  // namespace qv::dom
