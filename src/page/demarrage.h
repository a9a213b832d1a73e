// The page's start-up and its one event entry point.
#pragma once

#include <emscripten/val.h>

#include <string>

namespace qv::page {

// Starts the page: the windows table, the screens' callbacks, the state, the
// delegated listeners (`brancherEvenements`, installed by the glue), then
// the first drawing.
void demarrer(emscripten::val brancherEvenements);

// Every delegated event of the document ("click", "input", "change",
// "keydown"): to the window whose host holds the target, else to the editor.
void surEvenement(const std::string& type, emscripten::val ev);

}  // namespace qv::page
