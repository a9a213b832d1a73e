// The take-off window on the page, drawn into `metreContainer`, and the
// printout's preparer. The window edits state.metre directly: nothing to
// confirm on closing, the take-off is saved with the quote.
#pragma once

#include <emscripten/val.h>

#include <functional>
#include <string>

namespace qv {

// What the window needs from the rest of the page, given once at start-up
// by the page's table of windows (the window includes no other screen).
struct CrochetsMetre {
  // The print driver: prints the document `preparer` draws into printView,
  // under that title, with that document's orientation setting.
  std::function<void(std::function<bool()> preparer, const std::string& titreFichier, const std::string& poste)>
      imprimer;
  // Installs the page's layout engine for the measured pagination.
  std::function<void()> activerMesure;
  // Redraws the quote's lots and totals after a transfer.
  std::function<void()> devisModifie;
};
void definirCrochetsMetre(CrochetsMetre c);

void ouvrirMetre();
void fermerMetre();
// Rebuilds the open window from state.metre (nothing when closed); also
// after the quote was replaced, so that the window never edits the take-off
// of a quote no longer open.
void renderMetre();

// Events inside the window's host.
bool evenementMetre(const std::string& type, const emscripten::val& ev);

// Draws the take-off's pages into printView: true, or the refusal told and
// false.
bool renderMetreImprimable();

}  // namespace qv
