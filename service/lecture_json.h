// The service's JSON reader: strict (nothing may follow the value, no NUL
// byte anywhere, valid UTF-8), depth-limited, and linear in the size of the
// text however many keys an object has. It reads what JSON.parse reads: a
// lone surrogate escape ("\ud800", as JSON.stringify writes a lone UTF-16
// surrogate) is accepted and read, and kept, as "\ufffd" (U+FFFD), the
// character the page puts in its place. Object members keep their order; a
// repeated key keeps its first place and takes its last value, as
// JSON.parse does.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "outils.h"

namespace qvs {

struct TexteJson {
  Json valeur;
  // The text that was read: the request's text without a leading byte-order
  // mark, its lone surrogate escapes written "\ufffd". This is what is
  // stored, never the raw bytes around it.
  std::string_view texte;
  // The rewritten text when there was an escape to rewrite (texte points in it).
  std::shared_ptr<const std::string> reecrit;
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
  std::shared_ptr<const std::string> reecrit;
};

// Where a text that lireJson refuses goes wrong, for the message that
// names it: the path of the member being read ("lots[2].lignes[0].designation"),
// "" when the fault is outside any member (or the text is accepted).
std::string cheminErreurJson(std::string_view texte, int profondeurMax);

// The message of a refused body: "Corps de requête illisible : JSON
// invalide." naming the member where the fault is, when there is one.
std::string messageJsonInvalide(std::string_view texte, int profondeurMax);

// The text with each lone surrogate escape ("\udXXX" not part of a pair)
// written "\ufffd", the same length; nullptr when there is none.
std::shared_ptr<const std::string> sansSurrogatEchappeIsole(std::string_view texte);
ObjetPartiel lireObjetPartiel(std::string_view texte, int profondeurMax,
                              std::initializer_list<std::string_view> gardes);

}  // namespace qvs
