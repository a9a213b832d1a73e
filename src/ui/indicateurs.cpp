/*
 * Raises the storage warning: on the page it is drawn in the backup indicator first, then any hook
 * given to definirSignalStockage runs; natively only the hook runs.
 */
#include "ui/indicateurs.h"

#ifdef __EMSCRIPTEN__
#include "ui/dom/indicateurs_page.h"
#endif

namespace qv {

namespace {
std::function<void()>& hookSignal() {
  static std::function<void()> f;
  return f;
}
}  // namespace

void signalerStockagePlein() {
#ifdef __EMSCRIPTEN__
  afficherStockagePlein();
#endif
  if (hookSignal()) hookSignal()();
}

void definirSignalStockage(std::function<void()> f) { hookSignal() = std::move(f); }

}  // namespace qv
