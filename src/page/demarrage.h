// The page's start-up and its one event entry point.
#pragma once

#include <emscripten/val.h>

#include <string>

namespace qv::json {
class Source;
}

namespace qv::page {

// What the editor's start needs that does not depend on the company's
// settings: the windows table, the screens' callbacks, the shipped data read
// (the country packs, the default prices and catalogue). Run once, by
// demarrer.
void preparer();

// The country packs read: what the quote list needs of the module besides
// the settings, read while they are on the way.
void preparerPays();

// The company's country read from its settings, once they are in: its
// currency and money writer, all that the quote list needs of the module.
// The rest of the preparation waits for the editor's start (demarrer),
// after the list is on screen.
void demarrerPays();

// Starts the editor: the state (which reads the company's settings), the
// delegated listeners (`brancherEvenements`, installed by the glue), the
// static parts of the editor, the company, prices and layout. The blank
// quote is drawn by premierDessin.
void demarrer(emscripten::val brancherEvenements);

// The editor's first drawing, of the blank quote of the start: nothing when
// a quote loaded or begun since has drawn it. The glue calls it right after
// demarrer, or the loader once the quote list is on screen (the editor lies
// under it until a quote is opened; the glue starts the editor then, or at
// the first call that needs it).
void premierDessin();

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
// The same from the JavaScript string: a long one that may be a tender's is
// read in steps (tender/dom/dce_page.h), any other read in parts now.
std::string chargerDocumentPasserelle(emscripten::val texte);
// For the benchmarks: the milliseconds from the start of the last such load
// until its model was ready (text read, checked and in the state), before
// anything is drawn; -1 when it loaded no quote.
double dureeModeleChargement();

}  // namespace qv::page
