// The site-needs box of the editor (besoinsContainer).
#pragma once

namespace qv {

// Redraws the box now; nothing when the page has no such element.
void renderBesoins();
// Redraws it 300 ms later; a new call within that delay starts it again
// (one timer for the page), so a burst of changes redraws it once.
void planifierRenderBesoins();

}  // namespace qv
