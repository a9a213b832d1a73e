#include "ui/dom/minuteur_page.h"

#include <emscripten/html5.h>

#include <map>
#include <utility>

namespace qv {

namespace {

class MinuteurNavigateur : public Minuteur {
 public:
  long demarrer(double ms, std::function<void()> f) override {
    long id = suivant_++;
    auto* ctx = new Contexte{this, id};
    taches_.emplace(id, Tache{std::move(f), ctx, 0, false});
    taches_[id].poignee = emscripten_set_timeout(&MinuteurNavigateur::echeance, ms, ctx);
    return id;
  }
  // The next animation frame's callback starts a zero timer: the task it
  // runs in comes after that frame is drawn.
  long apresImage(std::function<void()> f) override {
    long id = suivant_++;
    auto* ctx = new Contexte{this, id};
    taches_.emplace(id, Tache{std::move(f), ctx, 0, true});
    emscripten_request_animation_frame(&MinuteurNavigateur::image, ctx);
    return id;
  }
  void arreter(long id) override {
    auto it = taches_.find(id);
    if (it == taches_.end()) return;
    // A task still waiting for its frame keeps its context: the frame's
    // callback finds no task and frees it.
    if (!it->second.attendImage) {
      emscripten_clear_timeout(it->second.poignee);
      delete it->second.ctx;
    }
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
    bool attendImage = false;
  };
  static EM_BOOL image(double, void* p) {
    auto* ctx = static_cast<Contexte*>(p);
    MinuteurNavigateur* m = ctx->m;
    auto it = m->taches_.find(ctx->id);
    if (it == m->taches_.end()) {
      delete ctx;
      return EM_FALSE;
    }
    it->second.attendImage = false;
    it->second.poignee = emscripten_set_timeout(&MinuteurNavigateur::echeance, 0, ctx);
    return EM_FALSE;
  }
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

}  // namespace

Minuteur& minuteurPage() {
  static MinuteurNavigateur m;
  return m;
}

}  // namespace qv
