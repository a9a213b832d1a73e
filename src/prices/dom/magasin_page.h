// The page side of the price stores: the subscription to the settings store.
#pragma once

#include "prices/magasin.h"

namespace qv {

// Listens to QUILVOR.stockage.reglages.surChangement (when the loader has
// published it) and hands every event to surChangementReglages.
void abonnerReglagesPrix();

}  // namespace qv
