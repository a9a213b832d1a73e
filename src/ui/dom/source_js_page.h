// A JavaScript string handed to the JSON reader a part at a time, each part
// encoded straight into the reader's buffer: the whole UTF-8 text is never
// in the module's memory (lone surrogates become U+FFFD, as TextEncoder
// writes them; JSON.stringify never leaves one).
#pragma once

#include <emscripten/val.h>

#include <cstddef>

#include "model/json.h"

namespace qv::dom {

class SourceTexteJs : public json::Source {
 public:
  explicit SourceTexteJs(emscripten::val texte);
  std::size_t lire(char* dest, std::size_t place) override;
  // The string's UTF-16 units given so far, and all of them.
  std::size_t lus() const { return lus_; }
  std::size_t longueur() const { return longueur_; }

 private:
  emscripten::val texte_;
  std::size_t longueur_;
  std::size_t lus_ = 0;
};

}  // namespace qv::dom
