/*
 * Holds one redraw callback in a function-local static: setting replaces it, and redessinerDevis
 * does nothing until one is set.
 */
#include "prices/crochets_prix.h"

#include <utility>

namespace qv {

namespace {
std::function<void()>& redessin() {
  static std::function<void()> f;
  return f;
}
}  // namespace

void definirRedessinDevis(std::function<void()> f) { redessin() = std::move(f); }

void redessinerDevis() {
  if (redessin()) redessin()();
}

}  // namespace qv
