/*
 * Writes the storage-full message and colour into autosaveInfo, swallowing any exception the page
 * calls throw.
 */
#include "ui/dom/indicateurs_page.h"

#include "ui/dom/page.h"
#include "ui/indicateurs.h"

namespace qv {

void afficherStockagePlein() {
  try {
    dom::texte("autosaveInfo", MESSAGE_STOCKAGE_PLEIN);
    dom::style("autosaveInfo", "color", COULEUR_STOCKAGE_PLEIN);
  } catch (...) {
  }
}

}  // namespace qv
