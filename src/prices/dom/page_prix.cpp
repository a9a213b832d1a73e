/*
 * Shows the storage-full warning in the autosaveInfo element, supplies the browser timer behind
 * minuteurPage, and subscribes once to the settings store. Events from the store come back through
 * the module function surChangementReglagesPrix, bound at the end of the file, which turns the
 * event's type and cle into strings before calling surChangementReglages. Every step that touches
 * JavaScript sits in a catch-all, so a missing element, store or failing callback ends the step
 * silently.
 */
#include "prices/dom/page_prix.h"

#include <emscripten/bind.h>
#include <emscripten/html5.h>
#include <emscripten/val.h>

#include <map>
#include <string>
#include <utility>

namespace qv {

using emscripten::val;

void afficherStockagePlein() {
  try {
    val el = val::global("document").call<val>("getElementById", std::string("autosaveInfo"));
    if (el.isNull() || el.isUndefined()) return;
    el.set("textContent", std::string(MESSAGE_STOCKAGE_PLEIN));
    el["style"].set("color", std::string(COULEUR_STOCKAGE_PLEIN));
  } catch (...) {
  }
}

namespace {

class MinuteurNavigateur : public Minuteur {
 public:
  long demarrer(double ms, std::function<void()> f) override {
    long id = suivant_++;
    // The context is heap-allocated and owned by the task entry. Ids come from a counter starting
    // at 1, so 0 is never handed out. The entry exists before the timeout is set, so echeance can
    // always look it up.
    auto* ctx = new Contexte{this, id};
    taches_.emplace(id, Tache{std::move(f), ctx, 0});
    taches_[id].poignee = emscripten_set_timeout(&MinuteurNavigateur::echeance, ms, ctx);
    return id;
  }
  void arreter(long id) override {
    auto it = taches_.find(id);
    if (it == taches_.end()) return;
    emscripten_clear_timeout(it->second.poignee);
    delete it->second.ctx;
    taches_.erase(it);
  }

 private:
  struct Contexte {
    MinuteurNavigateur* m;
    long id;
  };
  struct Tache {
    std::function<void()> f;
    Contexte* ctx;
    long poignee;
  };
  // The context is deleted before anything else. The callback is moved out and its entry erased
  // before it runs, so it may start or stop timers freely.
  static void echeance(void* p) {
    auto* ctx = static_cast<Contexte*>(p);
    MinuteurNavigateur* m = ctx->m;
    auto it = m->taches_.find(ctx->id);
    delete ctx;
    if (it == m->taches_.end()) return;
    std::function<void()> f = std::move(it->second.f);
    m->taches_.erase(it);
    try {
      f();
    } catch (...) {
    }
  }
  long suivant_ = 1;
  std::map<long, Tache> taches_;
};

void surChangementReglagesPage(val e) {
  try {
    if (e.isNull() || e.isUndefined()) return;
    val type = e["type"], cle = e["cle"];
    surChangementReglages(type.isString() ? type.as<std::string>() : std::string(),
                          cle.isString() ? cle.as<std::string>() : std::string());
  } catch (...) {
  }
}

}  // namespace

Minuteur& minuteurPage() {
  static MinuteurNavigateur m;
  return m;
}

void abonnerReglagesPrix() {
  // The flag is set only after a successful registration, so calling before the loader publishes
  // the store still lets a later call subscribe.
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
    abonne = true;
  } catch (...) {
  }
}

}  // namespace qv

EMSCRIPTEN_BINDINGS(quilvor_prix) {
  emscripten::function("surChangementReglagesPrix", &qv::surChangementReglagesPage);
}
