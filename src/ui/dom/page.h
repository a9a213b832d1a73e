// Thin helpers over the page's DOM (emscripten::val), shared by every
// screen of the page. Every helper that names an element by its identifier
// does nothing (or gives an empty value) when the page has no such element.
#pragma once

#include <emscripten/val.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {
class Dialogues;
}

namespace qv::json {
class Flux;
}

namespace qv::dom {

using emscripten::val;

val document();
val fenetre();

// Null or undefined: what the DOM and the loader give for "nothing".
bool absent(const val& v);

// Text across the boundary in one native pass each way (TextDecoder and
// TextEncoder over the module's memory), for large markup and documents:
// embind's own conversion walks every byte in script, three times. The
// JavaScript string of UTF-8 text (ill-formed bytes read as U+FFFD, as
// embind reads them) and the UTF-8 text of a JavaScript string (lone
// surrogates written as U+FFFD; JSON.stringify never leaves one).
val texteJs(std::string_view t);
std::string texteCpp(const val& s);
// The JavaScript string of the text that `ecrire` gives its flux in parts:
// each part crosses as it comes, so that the whole UTF-8 text is never in
// the module's memory (parts end between JSON values, never in a character).
val texteJs(const std::function<void(json::Flux&)>& ecrire);

// The element with that identifier, or undefined/null.
val el(const std::string& id);
bool existe(const val& e);
bool existe(const std::string& id);

// Content and values.
void html(const std::string& id, const std::string& markup);
void html(const val& e, const std::string& markup);
// Markup already made a JavaScript string (e.g. joined from parts).
void html(const std::string& id, const val& markup);
void texte(const std::string& id, const std::string& t);
void texte(const val& e, const std::string& t);
std::string texteDe(const std::string& id);
std::string valeur(const std::string& id);
std::string valeur(const val& e);
void valeur(const std::string& id, const std::string& v);
void valeur(const val& e, const std::string& v);
bool coche(const std::string& id);
void coche(const std::string& id, bool oui);

// Attributes, classes and style.
std::string attribut(const val& e, const char* nom);  // "" when absent
bool aAttribut(const val& e, const char* nom);
void attribut(const std::string& id, const char* nom, const std::string& v);
void attribut(const val& e, const char* nom, const std::string& v);
void retirerAttribut(const val& e, const char* nom);
void classe(const std::string& id, const char* nom, bool present);
void classe(const val& e, const char* nom, bool present);
void style(const std::string& id, const char* propriete, const std::string& v);
void style(const val& e, const char* propriete, const std::string& v);
// display:none when hidden, the style sheet's display otherwise.
void afficher(const std::string& id, bool visible);

// Searches.
val plusProche(const val& e, const char* selecteur);  // null when none
void pourChaque(const val& racine, const std::string& selecteur, const std::function<void(val)>& f);
val premier(const val& racine, const std::string& selecteur);
bool contient(const val& parent, const val& e);

// Focus and caret of the element that has the focus.
struct Focus {
  val element = val::null();
  int debut = -1;
  int fin = -1;
};
Focus focusActuel();
void restaurerCaret(const val& e, int debut, int fin);

// A promise settled when every image inside `conteneur` is decoded (failures
// ignored) or after 500 ms, so that a print carries the logo; resolved at
// once when the page's glue is absent.
val attendreImagesPretes(val conteneur);

// Page title.
void titrePage(const std::string& t);
std::string titrePage();

// Synchronous message boxes (modal in the browser and in the desktop shell).
void alerte(const std::string& message);
bool confirmer(const std::string& question);
std::optional<std::string> demander(const std::string& question, const std::string& proposition);
// The model's questions to the user, asked through these boxes.
Dialogues& dialoguesPage();

// The loader's global object and its parts, undefined when absent.
val quilvor();
val quilvorUi();
// Calls QUILVOR.ui.<nom>(args...) when the loader offers it; false otherwise.
bool appelerUi(const char* nom);
bool appelerUi(const char* nom, const val& a);
bool appelerUi(const char* nom, const val& a, const val& b);
// QUILVOR.ui.notifier(message, type), when offered.
void notifier(const std::string& message, const std::string& type);

}  // namespace qv::dom
