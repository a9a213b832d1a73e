// The code of the supplier directory and of the price-request window run
// once, on a small directory and price base of its own, in an idle period
// of the page after start-up: the engine compiles a function the first time
// it runs, which the first opening of either window would otherwise wait
// for (some tens of milliseconds of the page's time, more on a busy
// machine). Nothing of the page, the open quote or the settings is touched.
#pragma once

namespace qv {

// Asks for that run in the page's next idle period (nothing once either
// window was opened: its code has run).
void prevoirEchauffementFournisseurs();

}  // namespace qv
