// The page side of the price stores: the storage warning in the editor's
// backup indicator, timers, and the subscription to the settings store.
#pragma once

#include "prices/magasin.h"

namespace qv {

void afficherStockagePlein();
Minuteur& minuteurPage();
// Listens to QUILVOR.stockage.reglages.surChangement (when the loader has
// published it) and hands every event to surChangementReglages.
void abonnerReglagesPrix();

}  // namespace qv
