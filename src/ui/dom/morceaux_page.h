// A long list drawn in pieces: the window's task draws the first screen of
// items with it, and the rest is appended at the end of its container a
// piece at a time, each in a task of its own after the frame that shows the
// previous one, so that no task lays out the whole list. Once every piece is
// in, the container holds the markup the whole list would have had (the
// pieces' builders cut the same markup at item boundaries).
#pragma once

#include <emscripten/val.h>

#include <cstddef>
#include <functional>
#include <string>

namespace qv::dom {

class Morceaux {
 public:
  // The markup of items [debut, fin), in order.
  using Elements = std::function<std::string(std::size_t debut, std::size_t fin)>;

  Morceaux() = default;
  Morceaux(const Morceaux&) = delete;
  Morceaux& operator=(const Morceaux&) = delete;
  ~Morceaux();

  // Items [dessines, total) are appended to `conteneur`, `pas` a task,
  // the first piece in a task after this one. A call while pieces are
  // pending replaces them.
  void suivre(const emscripten::val& conteneur, std::size_t total, std::size_t dessines, std::size_t pas,
              Elements elements);
  // Stops (the container is about to be drawn again or removed).
  void arreter();
  // Appends what is left at once (before the focus goes to a late item).
  void terminer();
  bool enCours() const { return attente_ != 0; }

 private:
  void suivant();

  emscripten::val conteneur_ = emscripten::val::null();
  std::size_t total_ = 0, dessines_ = 0, pas_ = 1;
  Elements elements_;
  long attente_ = 0;
};

}  // namespace qv::dom
