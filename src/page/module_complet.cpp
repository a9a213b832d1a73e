#include "page/module_complet.h"

#include <emscripten/bind.h>

#include <array>
#include <cstddef>

namespace qv::page {

namespace {

bool complet = true;
// One place per row of the windows' table (src/page/fenetres.cpp) at most:
// an opening asked twice is kept once. A fixed array, so that keeping an
// opening calls no code of its own (which could lie in the part to come).
std::array<void (*)(), 64> enAttente{};
std::size_t nbEnAttente = 0;

}  // namespace

void moduleEnAttente() { complet = false; }

bool moduleEstComplet() { return complet; }

void moduleComplet() {
  if (complet) return;
  complet = true;
  // An opening may ask for another one: it then runs at once.
  const std::size_t n = nbEnAttente;
  nbEnAttente = 0;
  for (std::size_t i = 0; i < n; ++i) enAttente[i]();
}

void executerQuandComplet(void (*f)()) {
  if (complet) {
    f();
    return;
  }
  for (std::size_t i = 0; i < nbEnAttente; ++i) {
    if (enAttente[i] == f) return;
  }
  if (nbEnAttente < enAttente.size()) enAttente[nbEnAttente++] = f;
}

}  // namespace qv::page

EMSCRIPTEN_BINDINGS(quilvor_module_complet) {
  emscripten::function("moduleEnAttente", &qv::page::moduleEnAttente);
  emscripten::function("moduleComplet", &qv::page::moduleComplet);
}
