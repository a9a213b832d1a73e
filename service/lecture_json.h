// The service's JSON reader: strict (nothing may follow the value, no NUL
// byte anywhere, valid UTF-8), depth-limited, and linear in the size of the
// text however many keys an object has. Object members keep their order; a
// repeated key keeps its first place and takes its last value, as
// JSON.parse does.
#pragma once

#include <string_view>

#include "outils.h"

namespace qvs {

struct TexteJson {
  Json valeur;
  // The text that was read: the request's text without a leading byte-order
  // mark. This is what is stored, never the raw bytes around it.
  std::string_view texte;
};

// Throws std::runtime_error (nlohmann's parse_error included) when the text
// is not one JSON value no deeper than profondeurMax.
TexteJson lireJson(std::string_view texte, int profondeurMax);

}  // namespace qvs
