// The editor's two indicators shared by every screen: the status line
// `saveMsg` and the backup indicator `autosaveInfo`, with their texts and
// durations.
#pragma once

#include <functional>

namespace qv {

// A status-line message stays this long, then is cleared if it is still the
// one shown: long enough to be read, short enough not to outlive its action.
inline constexpr int DUREE_MESSAGE_STATUT_MS = 2500;

// The warning shown in `autosaveInfo` when the browser's storage (or the
// company settings) refused a write.
inline constexpr const char* MESSAGE_STOCKAGE_PLEIN =
    "⚠ Stockage du navigateur saturé — enregistrez votre devis (bouton Enregistrer)";
inline constexpr const char* COULEUR_STOCKAGE_PLEIN = "#C0272D";

// Shows the storage warning in the backup indicator (on the page), then
// calls the hook given to definirSignalStockage (tests), if any.
void signalerStockagePlein();
void definirSignalStockage(std::function<void()> f);

}  // namespace qv
