/*
 * Keeps settings in an ordered in-memory map and chooses the store reglages() gives: a
 * definirReglages replacement, else the page's facade, or natively one static in-memory store.
 */
#include "ui/reglages.h"

#ifdef __EMSCRIPTEN__
#include "ui/dom/reglages_page.h"
#endif

namespace qv {

std::optional<std::string> ReglagesMemoire::getItem(std::string_view cle) {
  // The map's std::less<> compares a string_view key directly, so the lookup builds no
  // std::string.
  auto it = valeurs_.find(cle);
  if (it == valeurs_.end()) return std::nullopt;
  return it->second;
}

bool ReglagesMemoire::setItem(std::string_view cle, std::string_view valeur) {
  valeurs_.insert_or_assign(std::string(cle), std::string(valeur));
  // The memory store has no limit, so it never reports a refused write.
  return true;
}

void ReglagesMemoire::removeItem(std::string_view cle) {
  auto it = valeurs_.find(cle);
  if (it != valeurs_.end()) valeurs_.erase(it);
}

namespace {
Reglages* g_remplacant = nullptr;
}

Reglages& reglages() {
  if (g_remplacant) return *g_remplacant;
#ifdef __EMSCRIPTEN__
  return reglagesPage();
#else
  static ReglagesMemoire memoire;
  return memoire;
#endif
}

void definirReglages(Reglages* r) { g_remplacant = r; }

}  // namespace qv
