/*
 * Keeps the page's window table as a span and looks up rows by name, or by the host holding an
 * event's target. The span only views the table, so the table given to definirFenetres must stay
 * alive while ouvrir or router read it.
 */
#include "ui/dom/fenetres.h"

#include "ui/dom/page.h"

namespace qv::ui {

using emscripten::val;
namespace d = qv::dom;

namespace {
std::span<const Fenetre> g_table;
}  // namespace

void definirFenetres(std::span<const Fenetre> table) { g_table = table; }

bool ouvrir(std::string_view nom) {
  for (const Fenetre& f : g_table) {
    if (nom == f.nom) {
      if (!f.ouvrir) return false;
      f.ouvrir();
      return true;
    }
  }
  return false;
}

bool router(const std::string& type, const val& ev) {
  val cible = ev["target"];
  // A target without a closest method is never routed to a window.
  if (d::absent(cible) || cible["closest"].isUndefined()) return false;
  for (const Fenetre& f : g_table) {
    if (!f.hote) continue;
    // The first row in table order whose host contains the target takes the event, even without a
    // handler.
    if (d::absent(cible.call<val>("closest", "#" + std::string(f.hote)))) continue;
    if (f.evenement) f.evenement(type, ev);
    return true;
  }
  return false;
}

bool clicFermeture(const val& cible, std::string_view prefixe) {
  const std::string p(prefixe);
  // The overlay must be the target itself, while the close button may merely contain it.
  return d::attribut(cible, "id") == p + "Overlay" || !d::absent(d::plusProche(cible, ("#" + p + "CloseX").c_str()));
}

}  // namespace qv::ui
