// The page's start-up and its one event entry point.
#pragma once

#include <emscripten/val.h>

#include <string>

namespace qv::json {
class Source;
}

namespace qv::page {

// Starts the page: the windows table, the screens' callbacks, the state, the
// delegated listeners (`brancherEvenements`, installed by the glue), then
// the first drawing.
void demarrer(emscripten::val brancherEvenements);

// Every delegated event of the document ("click", "input", "change",
// "keydown"): to the window whose host holds the target, else to the editor.
void surEvenement(const std::string& type, emscripten::val ev);

// QUILVOR_APP.loadFromData: a document that the loader (or a conflict's
// reload) opens under the identity it has already made current. The quote
// displayed until then has been left by the caller: a tender import made
// by this load writes no backup of it, which would be filed under the new
// identity and offered back in place of the tender.
std::string chargerDocumentPasserelle(const std::string& texte);
// The same from a text read in parts (see json::Source).
std::string chargerDocumentPasserelle(json::Source& texte);
// For the benchmarks: the milliseconds from the start of the last such load
// until its model was ready (text read, checked and in the state), before
// anything is drawn; -1 when it loaded no quote.
double dureeModeleChargement();

}  // namespace qv::page
