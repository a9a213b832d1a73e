// The storage warning written into the backup indicator `autosaveInfo`.
#pragma once

namespace qv {

// Called by signalerStockagePlein (ui/indicateurs.h), the one way to show it.
void afficherStockagePlein();

}  // namespace qv
