// Start-up probe of the module: the glue calls it once the runtime is ready
// to check that the module can reach the page and handle C++ exceptions.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <stdexcept>
#include <string>

using emscripten::val;

namespace {

// Throws and catches inside the module: a build without C++ exception
// support would abort here instead of returning "ok".
std::string sondeExceptions() {
  try {
    throw std::runtime_error("sonde");
  } catch (const std::runtime_error& e) {
    return std::string("ok:") + e.what();
  }
}

// Asks a synchronous question through the page; the answer must come back
// as a boolean before the next step runs.
bool sondeConfirm(const std::string& question) {
  return val::global("window").call<bool>("confirm", question);
}

// Writes a mark into the page through the DOM.
void sondeDom(const std::string& texte) {
  val document = val::global("document");
  val el = document.call<val>("createElement", std::string("div"));
  el.set("id", std::string("qvSondeModule"));
  el.set("hidden", true);
  el.set("textContent", texte);
  document["body"].call<void>("appendChild", el);
}

}  // namespace

EMSCRIPTEN_BINDINGS(quilvor_sonde) {
  emscripten::function("sondeExceptions", &sondeExceptions);
  emscripten::function("sondeConfirm", &sondeConfirm);
  emscripten::function("sondeDom", &sondeDom);
}
