#include "ui/dom/reglages_page.h"

#include <emscripten/val.h>

#include <string>

#include "ui/dom/page.h"

using emscripten::val;

namespace qv {

using dom::absent;

namespace {

// QUILVOR.reglages when the loader has published it with that operation.
val facade(const char* operation) {
  val quilvor = val::global("QUILVOR");
  if (absent(quilvor)) return val::undefined();
  val r = quilvor["reglages"];
  if (absent(r) || r[operation].typeOf().as<std::string>() != "function") return val::undefined();
  return r;
}

}  // namespace

std::optional<std::string> ReglagesPage::getItem(std::string_view cle) {
  val r = facade("getItem");
  if (r.isUndefined()) return std::nullopt;
  val v = r.call<val>("getItem", std::string(cle));
  if (!v.isString()) return std::nullopt;
  return v.as<std::string>();
}

bool ReglagesPage::setItem(std::string_view cle, std::string_view valeur) {
  val r = facade("setItem");
  if (r.isUndefined()) return false;
  r.call<void>("setItem", std::string(cle), std::string(valeur));
  return true;
}

bool ReglagesPage::setItemJson(std::string_view cle, std::string_view texte) {
  // As UTF-8 bytes where the facade takes them: a large text is then never
  // decoded into a string on its way to the service.
  if (val r = facade("setItemJsonOctets"); !r.isUndefined()) {
    r.call<void>("setItemJsonOctets", std::string(cle),
                 val(emscripten::typed_memory_view(texte.size(), reinterpret_cast<const unsigned char*>(texte.data()))));
    return true;
  }
  val r = facade("setItemJson");
  if (r.isUndefined()) return setItem(cle, texte);
  r.call<void>("setItemJson", std::string(cle), std::string(texte));
  return true;
}

void ReglagesPage::removeItem(std::string_view cle) {
  val r = facade("removeItem");
  if (r.isUndefined()) return;
  r.call<void>("removeItem", std::string(cle));
}

ReglagesPage& reglagesPage() {
  static ReglagesPage page;
  return page;
}

}  // namespace qv
