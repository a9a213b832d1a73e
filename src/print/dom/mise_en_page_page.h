// Layout and orientation settings on the page: the document variables of
// the root element, the print style rule of a document, and the two dialogs
// in `orientationContainer` and `miseEnPageContainer`.
#pragma once

#include <emscripten/val.h>

#include <string>
#include <string_view>

namespace qv {

// Start-up: etat().impression and etat().miseEnPage from the settings, then
// the document variables.
void demarrerMiseEnPage();

// Sets --doc-navy, --doc-navysubsub and --doc-logo-h on the root element.
void appliquerMiseEnPageCSS();
// Writes the print style rule "regleOrientation" for that document.
void appliquerOrientation(std::string_view poste);

// Stores etat().miseEnPage (storage warning when refused) and applies it.
void enregistrerMiseEnPage();
// Stores etat().impression (storage warning when refused).
void enregistrerOrientations();

void ouvrirOrientation();
void fermerOrientation();
void renderOrientation();
void ouvrirMiseEnPage();
void fermerMiseEnPage();
void renderMiseEnPage();

// Events of the page inside the two dialogs; true when handled.
bool evenementMiseEnPage(const std::string& type, const emscripten::val& ev);

}  // namespace qv
