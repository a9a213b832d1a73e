// The page's module arrives in two parts: app.wasm (start-up, quote list)
// and app.deferred.wasm (the editor, the screens opened on demand), which
// the glue fetches once the list is on screen and the editor awaits. What
// the start-up asks of the second part before it is in waits for it: kept,
// then run in order when the glue reports the part in. A module in one
// piece (the node build) is complete from the start.
#pragma once

namespace qv::page {

// Called by the glue before the start-up when a second part is to come.
void moduleEnAttente();

// Whether the second part is in (always, for a module in one piece).
bool moduleEstComplet();

// Called by the glue once the second part is in: the kept openings run, in
// the order they were asked.
void moduleComplet();

// Runs `f` now when the module is complete; otherwise keeps it (once) for
// moduleComplet. Also the way for the start-up and editor's code to reach
// a screen's code without calling it directly, which would keep that code
// in app.wasm (tools/decouper-module.mjs keeps what app.wasm's functions
// call directly).
void executerQuandComplet(void (*f)());

}  // namespace qv::page
