/*
 * Links the price module to the page's settings store. abonnerReglagesPrix registers, at most
 * once, the exported surChangementReglagesPrix as the store's change listener. That listener hands
 * the event's type and cle to surChangementReglages as strings, and missing objects or exceptions
 * simply end the call.
 */
#include "prices/dom/magasin_page.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

namespace qv {

using emscripten::val;

namespace {

void surChangementReglagesPage(val e) {
  try {
    if (e.isNull() || e.isUndefined()) return;
    // A field that is not a string is passed as an empty string; any exception is swallowed, so
    // the store never sees a failure.
    val type = e["type"], cle = e["cle"];
    surChangementReglages(type.isString() ? type.as<std::string>() : std::string(),
                          cle.isString() ? cle.as<std::string>() : std::string());
  } catch (...) {
  }
}

}  // namespace

void abonnerReglagesPrix() {
  static bool abonne = false;
  if (abonne) return;
  try {
    val q = val::global("QUILVOR");
    if (q.isUndefined() || q.isNull()) return;
    val stockage = q["stockage"];
    if (stockage.isUndefined() || stockage.isNull()) return;
    val store = stockage["reglages"];
    if (store.isUndefined() || store.isNull() || store["surChangement"].typeOf().as<std::string>() != "function") return;
    store.call<val>("surChangement", val::module_property("surChangementReglagesPrix"));
    // Set only after a successful registration, so a call made before the store exists can still
    // subscribe later.
    abonne = true;
  } catch (...) {
  }
}

}  // namespace qv

EMSCRIPTEN_BINDINGS(quilvor_prix) {
  emscripten::function("surChangementReglagesPrix", &qv::surChangementReglagesPage);
  emscripten::function("enregistrerPrixEnAttente", &qv::enregistrerPrixEnAttente);
}
