// The one XML writer of the office files: the text filter that every text
// put into a part goes through, and one small function per shape of
// element (empty, with XML content, with a text). Names are written as
// given (they are the writers' own constants); attribute values and texts
// are always filtered and escaped, so a caller can never produce markup
// from a user's text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv {

// The text filter of every text put into an office file (spreadsheet and
// word processor):
// - removes the control characters that XML 1.0 forbids (U+0000 to U+0008,
//   U+000B, U+000C, U+000E to U+001F) and U+007F; tab, line feed and
//   carriage return stay;
// - also removes U+FFFE, U+FFFF and lone surrogates (kept by the JSON
//   reader as their three-byte forms), which XML forbids as well and which
//   make a whole file unreadable;
// - a byte sequence that is not UTF-8 becomes U+FFFD;
// - escapes "&" as "&amp;", "<" as "&lt;", ">" as "&gt;" and the double
//   quote as "&quot;"; the apostrophe stays.
std::string _xlsxXml(std::string_view texte);
// A field's text as the page shows it (null or absent: "", numbers as
// JavaScript writes them), filtered.
std::string texteXmlChamp(const json::Value& v);
// Appends the filtered text to `sortie` (the writers' hot path).
void ajouterTexteXml(std::string& sortie, std::string_view texte);

namespace xml {

// "<?xml ...?>" followed by a line feed: the first line of every part.
inline constexpr std::string_view DECLARATION =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// One attribute: its name (written as given) and its value (filtered and
// escaped when written). Numbers are written as integers.
struct Attr {
  std::string_view nom;
  std::string valeur;
  Attr(std::string_view n, std::string_view v) : nom(n), valeur(v) {}
  Attr(std::string_view n, const char* v) : nom(n), valeur(v) {}
  Attr(std::string_view n, const std::string& v) : nom(n), valeur(v) {}
  Attr(std::string_view n, int v) : nom(n), valeur(std::to_string(v)) {}
  Attr(std::string_view n, long v) : nom(n), valeur(std::to_string(v)) {}
  Attr(std::string_view n, long long v) : nom(n), valeur(std::to_string(v)) {}
  Attr(std::string_view n, unsigned v) : nom(n), valeur(std::to_string(v)) {}
  Attr(std::string_view n, unsigned long v) : nom(n), valeur(std::to_string(v)) {}
  Attr(std::string_view n, unsigned long long v) : nom(n), valeur(std::to_string(v)) {}
};
using Attrs = std::initializer_list<Attr>;

// A number in its shortest decimal form that reads back as the same double
// (12.5, 0.1, 1234), for attribute values and cell values.
std::string nombre(double v);

// Appending forms, for parts built piece by piece.
void ouvrir(std::string& sortie, std::string_view nom, Attrs attrs = {});       // <nom a="v">
void fermer(std::string& sortie, std::string_view nom);                         // </nom>
void vide(std::string& sortie, std::string_view nom, Attrs attrs = {});         // <nom a="v"/>
void element(std::string& sortie, std::string_view nom, Attrs attrs, std::string_view contenuXml);
void texte(std::string& sortie, std::string_view nom, Attrs attrs, std::string_view texte);

// Returning forms.
std::string vide(std::string_view nom, Attrs attrs = {});
// `contenuXml` is already XML (blocks made by these functions).
std::string element(std::string_view nom, Attrs attrs, std::string_view contenuXml);
// `texte` is a user's text: it is filtered and escaped.
std::string texte(std::string_view nom, Attrs attrs, std::string_view texte);

}  // namespace xml
}  // namespace qv
