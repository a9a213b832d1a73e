// The page's module arrives in two parts: app.wasm (start-up, editor,
// loading, saving) and app.deferred.wasm (the screens opened on demand),
// which the glue fetches once the page is ready. A window or command opened
// before the second part is in waits for it: its opening is kept and run,
// in order, when the glue reports the part in. A module in one piece (the
// node build) is complete from the start.
#pragma once

namespace qv::page {

// Called by the glue before the start-up when a second part is to come.
void moduleEnAttente();

// Called by the glue once the second part is in: the kept openings run, in
// the order they were asked.
void moduleComplet();

// Runs `ouvrir` now when the module is complete; otherwise keeps it (once)
// for moduleComplet.
void ouvrirQuandComplet(void (*ouvrir)());

}  // namespace qv::page
