// The service's JSON reader: strict (nothing may follow the value, no NUL
// byte anywhere, valid UTF-8), depth-limited, and linear in the size of the
// text however many keys an object has. Object members keep their order; a
// repeated key keeps its first place and takes its last value, as
// JSON.parse does.
#pragma once

#include <initializer_list>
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

// Reads the text as lireJson does (the same strictness, the same errors)
// without building the whole value: when it is an object, `valeur` holds
// only its members named in `gardes` (a repeated key takes its last
// value), the rest being read through; when it is not, `valeur` is null
// and `objet` false. For large documents of which the service keeps a few
// fields and stores the text.
struct ObjetPartiel {
  bool objet = false;
  Json valeur;
  std::string_view texte;
};
ObjetPartiel lireObjetPartiel(std::string_view texte, int profondeurMax,
                              std::initializer_list<std::string_view> gardes);

}  // namespace qvs
