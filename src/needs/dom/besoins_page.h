// The site-needs box of the editor (besoinsContainer).
#pragma once

#include <memory>
#include <vector>

#include "needs/besoins.h"

namespace qv {

// Redraws the box now; nothing when the page has no such element.
void renderBesoins();
// Redraws it 300 ms later; a new call within that delay starts it again
// (one timer for the page), so a burst of changes redraws it once.
void planifierRenderBesoins();
// The lots' needs the box read last, when the quote still holds every line
// and lot as the box read them (their fingerprints equal); null otherwise.
std::shared_ptr<const std::vector<LotBesoins>> besoinsAJour();

}  // namespace qv
