/*
 * Wraps the page's DOM and the loader's global object for C++ code: text conversion between UTF-8
 * and JavaScript strings, element lookups by identifier, content, attributes, focus, message boxes
 * and calls into QUILVOR.ui. The text helpers use embind's conversion for short texts and
 * TextDecoder or TextEncoder over the module's memory for longer ones. The other element helpers
 * check existe() before touching an element, so a missing element gives an empty value or no
 * effect. The decoder and encoder are each made once, on first use, and kept for later calls.
 */
#include "ui/dom/page.h"

#include <algorithm>

#include "model/etat.h"
#include "model/json.h"

namespace qv::dom {

bool absent(const val& v) { return v.isNull() || v.isUndefined(); }

namespace {
// Below this many bytes embind's conversion costs less than the calls.
constexpr std::size_t kTexteNatif = 1024;
}  // namespace

// From 1024 bytes up, the bytes are decoded from a view of the module's memory; decode() reads the
// view during the call.
val texteJs(std::string_view t) {
  if (t.size() < kTexteNatif) return val(std::string(t));
  static const val decodeur = val::global("TextDecoder").new_();
  return decodeur.call<val>("decode", val(emscripten::typed_memory_view(t.size(), t.data())));
}

std::string texteCpp(const val& s) {
  if (!s.isString()) return {};
  const std::size_t n = s["length"].as<std::size_t>();
  if (n < kTexteNatif) {
    // embind's conversion joins a surrogate with whatever unit follows it
    // into one character of four bytes; a text with a character beyond
    // U+FFFF is encoded again below, where a lone surrogate becomes U+FFFD.
    std::string r = s.as<std::string>();
    // A byte of 0xF0 or above leads a four-byte character, the only case where the short path
    // could have joined a lone surrogate; any other text is returned as embind made it.
    if (std::none_of(r.begin(), r.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; })) return r;
  }
  // Encoded straight into the string's own bytes (about twice as fast as
  // encoding into a new array, then copying it). A UTF-16 unit takes at
  // least one byte, so a little room beyond the length holds mostly-ASCII
  // text; what did not fit is encoded next with room for its worst case,
  // three bytes a unit (a pair is never cut: encodeInto stops before it).
  static const val encodeur = val::global("TextEncoder").new_();
  // With 800 units there is room for 800 + 100 + 8 = 908 bytes; if encodeInto reads 700 units and
  // fills all 908, the string grows to 908 + 100 × 3 = 1208 and substring(700) is encoded after
  // the bytes already written.
  std::string r(n + n / 8 + 8, '\0');
  std::size_t lus = 0, ecrits = 0;
  val reste = s;
  while (true) {
    // The view starts after the bytes already written and spans the room left, so each pass
    // appends.
    const val vue(emscripten::typed_memory_view(r.size() - ecrits, reinterpret_cast<unsigned char*>(r.data() + ecrits)));
    const val fait = encodeur.call<val>("encodeInto", reste, vue);
    lus += fait["read"].as<std::size_t>();
    ecrits += fait["written"].as<std::size_t>();
    // lus counts UTF-16 units, the same unit as n, so the loop ends once the whole string is read.
    if (lus >= n) break;
    r.resize(ecrits + (n - lus) * 3);
    reste = s.call<val>("substring", lus);
  }
  r.resize(ecrits);
  return r;
}

namespace {

// The parts as JavaScript strings, each added to the text so far.
class FluxJs : public json::Flux {
 public:
  void ecrire(std::string_view morceau) override {
    if (texte_.isUndefined()) {
      texte_ = texteJs(morceau);
    } else {
      // concat gives a new string, which replaces texte_ on each part.
      texte_ = texte_.call<val>("concat", texteJs(morceau));
    }
  }
  // A flux that received no part gives the empty string, not undefined.
  val texte() const { return texte_.isUndefined() ? val(std::string()) : texte_; }

 private:
  val texte_ = val::undefined();
};

}  // namespace

val texteJs(const std::function<void(json::Flux&)>& ecrire) {
  FluxJs flux;
  ecrire(flux);
  return flux.texte();
}

val document() { return val::global("document"); }
val fenetre() { return val::global("window"); }

val el(const std::string& id) { return document().call<val>("getElementById", id); }
bool existe(const val& e) { return !absent(e); }
bool existe(const std::string& id) { return existe(el(id)); }

void html(const val& e, const std::string& markup) {
  if (existe(e)) val(e).set("innerHTML", texteJs(markup));
}
void html(const std::string& id, const std::string& markup) { html(el(id), markup); }
void html(const std::string& id, const val& markup) {
  val e = el(id);
  if (existe(e)) e.set("innerHTML", markup);
}
void texte(const val& e, const std::string& t) {
  if (existe(e)) val(e).set("textContent", t);
}
void texte(const std::string& id, const std::string& t) { texte(el(id), t); }
std::string texteDe(const std::string& id) {
  val e = el(id);
  return existe(e) ? texteCpp(e["textContent"]) : std::string();
}
std::string valeur(const val& e) {
  if (!existe(e)) return {};
  // Typed or pasted text: a lone surrogate becomes U+FFFD.
  return texteCpp(e["value"]);
}
std::string valeur(const std::string& id) { return valeur(el(id)); }
void valeur(const val& e, const std::string& v) {
  if (existe(e)) val(e).set("value", v);
}
void valeur(const std::string& id, const std::string& v) { valeur(el(id), v); }
bool coche(const std::string& id) {
  val e = el(id);
  return existe(e) && e["checked"].as<bool>();
}
void coche(const std::string& id, bool oui) {
  val e = el(id);
  if (existe(e)) val(e).set("checked", oui);
}

std::string attribut(const val& e, const char* nom) {
  if (!existe(e)) return {};
  val v = e.call<val>("getAttribute", std::string(nom));
  return v.isString() ? v.as<std::string>() : std::string();
}
bool aAttribut(const val& e, const char* nom) {
  return existe(e) && e.call<bool>("hasAttribute", std::string(nom));
}
void attribut(const val& e, const char* nom, const std::string& v) {
  if (existe(e)) e.call<void>("setAttribute", std::string(nom), v);
}
void attribut(const std::string& id, const char* nom, const std::string& v) { attribut(el(id), nom, v); }
void retirerAttribut(const val& e, const char* nom) {
  if (existe(e)) e.call<void>("removeAttribute", std::string(nom));
}
void classe(const val& e, const char* nom, bool present) {
  if (existe(e)) e["classList"].call<void>("toggle", std::string(nom), present);
}
void classe(const std::string& id, const char* nom, bool present) { classe(el(id), nom, present); }
void style(const val& e, const char* propriete, const std::string& v) {
  if (existe(e)) val(e["style"]).set(propriete, v);
}
void style(const std::string& id, const char* propriete, const std::string& v) { style(el(id), propriete, v); }
// An empty display value removes the inline rule, so the style sheet's display applies again.
void afficher(const std::string& id, bool visible) { style(id, "display", visible ? "" : "none"); }

val plusProche(const val& e, const char* selecteur) {
  // A value with no closest method gives null instead of a call that would throw.
  if (!existe(e) || e["closest"].isUndefined()) return val::null();
  return e.call<val>("closest", std::string(selecteur));
}
void pourChaque(const val& racine, const std::string& selecteur, const std::function<void(val)>& f) {
  if (!existe(racine)) return;
  val liste = racine.call<val>("querySelectorAll", selecteur);
  const int n = liste["length"].as<int>();
  // querySelectorAll's list is static: elements that f adds or removes do not change which
  // elements are visited.
  for (int i = 0; i < n; ++i) f(liste[i]);
}
val premier(const val& racine, const std::string& selecteur) {
  if (!existe(racine)) return val::null();
  return racine.call<val>("querySelector", selecteur);
}
bool contient(const val& parent, const val& e) {
  return existe(parent) && existe(e) && parent.call<bool>("contains", e);
}

Focus focusActuel() {
  Focus f;
  f.element = document()["activeElement"];
  if (!existe(f.element)) return f;
  // selectionStart throws on some input types (number, date); read it safely.
  val type = f.element["type"];
  // A type that is not a string, as on an element without one, counts as "" and its selection is
  // read too; other types keep -1 at both ends.
  const std::string t = type.isString() ? type.as<std::string>() : std::string();
  if (t == "text" || t == "search" || t == "textarea" || t == "" ) {
    val d = f.element["selectionStart"];
    val e = f.element["selectionEnd"];
    if (d.isNumber()) f.debut = d.as<int>();
    if (e.isNumber()) f.fin = e.as<int>();
  }
  return f;
}
void restaurerCaret(const val& e, int debut, int fin) {
  if (!existe(e)) return;
  e.call<void>("focus");
  // The selection is set only when both ends are known and the element has setSelectionRange;
  // otherwise the element only receives the focus.
  if (debut >= 0 && fin >= 0 && e["setSelectionRange"].typeOf().as<std::string>() == "function") {
    e.call<void>("setSelectionRange", debut, fin);
  }
}

val attendreImagesPretes(val conteneur) {
  val glue = val::global("QUILVOR_UI_GLUE");
  if (absent(glue)) return val::global("Promise").call<val>("resolve");
  return glue.call<val>("attendreImagesPretes", conteneur);
}

void titrePage(const std::string& t) { document().set("title", t); }
std::string titrePage() { return document()["title"].as<std::string>(); }

void alerte(const std::string& message) { fenetre().call<void>("alert", message); }
bool confirmer(const std::string& question) { return fenetre().call<bool>("confirm", question); }
std::optional<std::string> demander(const std::string& question, const std::string& proposition) {
  val r = fenetre().call<val>("prompt", question, proposition);
  // prompt gives null when cancelled, which becomes nullopt; an empty answer stays an empty
  // string.
  if (!r.isString()) return std::nullopt;
  return r.as<std::string>();
}

Dialogues& dialoguesPage() {
  class DialoguesPage : public Dialogues {
   public:
    void alerter(const std::string& m) override { alerte(m); }
    bool confirmer(const std::string& q) override { return dom::confirmer(q); }
    std::optional<std::string> demander(const std::string& q, const std::string& p) override {
      return dom::demander(q, p);
    }
  };
  static DialoguesPage boites;
  return boites;
}

val quilvor() { return fenetre()["QUILVOR"]; }
val quilvorUi() {
  val q = quilvor();
  return existe(q) ? q["ui"] : val::undefined();
}
namespace {
val fonctionUi(const char* nom) {
  val ui = quilvorUi();
  if (!existe(ui)) return val::undefined();
  val f = ui[nom];
  // Only a function is returned; a missing member or one of another type gives undefined, and
  // appelerUi then returns false without calling.
  return f.typeOf().as<std::string>() == "function" ? f : val::undefined();
}
}  // namespace
bool appelerUi(const char* nom) {
  if (fonctionUi(nom).isUndefined()) return false;
  // Called as a method of QUILVOR.ui, so the function runs with that object as this.
  quilvorUi().call<void>(nom);
  return true;
}
bool appelerUi(const char* nom, const val& a) {
  if (fonctionUi(nom).isUndefined()) return false;
  quilvorUi().call<void>(nom, a);
  return true;
}
bool appelerUi(const char* nom, const val& a, const val& b) {
  if (fonctionUi(nom).isUndefined()) return false;
  quilvorUi().call<void>(nom, a, b);
  return true;
}
void notifier(const std::string& message, const std::string& type) {
  // The result is ignored: when the loader offers no notifier, the message is dropped.
  appelerUi("notifier", val(message), val(type));
}

}  // namespace qv::dom
