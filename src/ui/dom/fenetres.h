// The page's windows and commands, and the one route of the page's events.
//
// HOW A WINDOW PLUGS IN (one row, plus its handler)
//
// 1. Its markup is drawn into a host element of src/page/index.html, an
//    empty <div id="...Container"> (the host). Its builder is pure (no
//    emscripten::val) and returns the markup; its dom/ code writes it into
//    the host with dom::html(hote, ...) and empties the host to close.
// 2. It adds ONE row to the table of src/page/fenetres.cpp:
//      {"nom", "hoteContainer", &ouvrirX, &evenementX},
//    `nom` is the name menus, buttons and other screens open it by
//    (ui::ouvrir("nom")), so that no screen includes another screen's dom/.
// 3. Events: the page's glue sends every click, input, change and keydown
//    of the document to one entry point, which calls ui::router first. An
//    event whose target lies inside a row's host goes to that row's
//    `evenement(type, ev)` ONLY (never to the editor), with type "click",
//    "input", "change" or "keydown"; the handler returns true when it acted.
//    Every other event goes to the editor.
// 4. Closing: by convention the overlay has the id <prefixe>Overlay and the
//    close button the id <prefixe>CloseX; clicFermeture(cible, "<prefixe>")
//    tells whether a click closes the window. Escape is a "keydown" event.
// 5. A row with no host is a command (a print, a file import): ouvrir runs it.
//    A row with no `ouvrir` is a window opened only by its own screen.
#pragma once

#include <emscripten/val.h>

#include <span>
#include <string>
#include <string_view>

namespace qv::ui {

// A window's events: type "click", "input", "change" or "keydown"; true when
// the window acted on it.
using Evenement = bool (*)(const std::string& type, const emscripten::val& ev);

struct Fenetre {
  const char* nom;       // the name it is opened by
  const char* hote;      // id of its host element; nullptr for a command
  void (*ouvrir)();      // opens it, or runs the command; nullptr: none
  Evenement evenement;   // events inside the host; nullptr: none
};

// The page's table (src/page/fenetres.cpp), given once at start-up before
// any event can arrive. The table must outlive the page.
void definirFenetres(std::span<const Fenetre> table);

// Opens the window (or runs the command) of that name; false when no row
// has that name or the row opens nothing.
bool ouvrir(std::string_view nom);
// ouvrir, or the "Disponible prochainement" notice when it opens nothing.
void ouvrirOuAnnoncer(std::string_view nom);

// Routes one event of the page: true when its target lies inside a row's
// host (the event then belongs to that window, handled or not).
bool router(const std::string& type, const emscripten::val& ev);

// Whether a click on `cible` closes the window of that prefix: the target is
// its overlay <prefixe>Overlay, or inside its button <prefixe>CloseX.
bool clicFermeture(const emscripten::val& cible, std::string_view prefixe);

// The notice of an entry whose window is not in this version yet.
void disponibleProchainement();

}  // namespace qv::ui
