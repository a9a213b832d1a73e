/*
 * Writes the active country's pack into the page: the tax-rate suggestion list, the country badge
 * link and, outside France, the window title. Each element is looked up by id and skipped when
 * absent, so the function also runs on a page that lacks any of them.
 */
#include "company/dom/pays_page.h"

#include <emscripten/val.h>

#include <string>

#include "company/pays.h"
#include "model/nombres.h"
#include "ui/balisage.h"
#include "ui/dom/page.h"

using emscripten::val;

namespace qv {

namespace {

using dom::absent;

val element(const char* id) { return val::global("document").call<val>("getElementById", std::string(id)); }

}  // namespace

void appliquerPaysInterface() {
  const PackPays& p = PACK();
  val liste = element("tvaTauxCourants");
  if (!absent(liste)) {
    std::string options;
    for (const auto& o : p.tva.options) {
      // Each option's value is the rate written with a decimal comma by tauxSuggestion, and its
      // text is the pack's label.
      balise::texte(options, "option", {{"value", tauxSuggestion(o.taux)}}, o.libelle);
    }
    liste.set("innerHTML", options);
  }
  val badge = element("paysBadge");
  if (!absent(badge)) {
    badge.set("innerHTML", balise::texte("a",
                                         {{"id", "paysBadgeLien"},
                                          {"href", "#"},
                                          {"data-action", "ouvrirSociete"},
                                          {"title", "Changer de pays : Mon entreprise > Pays d'exercice"}},
                                         p.drapeau + " " + p.nom + " · " + p.devise.sym));
  }
  // In France the document title is left as the page has it; elsewhere titreFenetre adds the
  // country and its currency code.
  if (p.code != "FR") val::global("document").set("title", titreFenetre());
}

}  // namespace qv
