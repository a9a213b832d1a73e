// The page's windows and commands, and the one route of the page's events.
//
// HOW A WINDOW PLUGS IN. A new window is one folder (src/xyz/, step 9), one
// row in the table FENETRES of src/page/fenetres.cpp (step 2, beside the
// include of its dom/ header) and one line in its folder's CMakeLists.txt;
// its host, its print hiding, its events, its closing and its keyboard
// follow from the row, and nothing else names it.
//
// 1. Host. The window's markup is drawn into its host, an empty element that
//    definirFenetres() makes at start-up for each row that names one (id
//    "xyzContainer"), before any window can open, in the table's order
//    (a later row's window stacks above an earlier row's); each host
//    carries data-fenetre="xyz", which the print style hides. Its builder
//    is pure (no emscripten::val, natively tested, written with
//    ui/balisage.h) and returns the markup; its dom/ code writes it with
//    dom::html("xyzContainer", ...) to open or redraw, and
//    dom::html("xyzContainer", "") to close.
// 2. Row. {"xyz", "xyzContainer", &ouvrirXyz, &evenementXyz, &fermerXyz} in the table
//    FENETRES of src/page/fenetres.cpp. The name is what every menu entry,
//    button or other screen opens it by: ui::ouvrir("xyz"). No screen includes another screen's dom/ header.
// 3. Events. The page's glue (src/ui/glue-ui.js) sends every click, input,
//    change and keydown of the document to the module's one entry point
//    (src/page/demarrage.cpp), which calls ui::router first: an event whose
//    target lies inside a row's host goes to that row's handler ONLY, never
//    to the editor:
//        bool evenementXyz(const std::string& type, const emscripten::val& ev);
//    type is "click", "input", "change" or "keydown"; ev["target"] is the
//    element; return true when the window acted. Every other event goes to
//    the editor (menus, quote fields, data-action links outside any host).
// 4. Closing. The overlay has the id <prefixe>Overlay and the close button
//    the id <prefixe>CloseX; in the click handler,
//        if (type == "click" && ui::clicFermeture(ev["target"], "xyz")) fermerXyz();
//    Escape arrives as a "keydown" event with ev["key"] == "Escape".
// 5. The quote. A window belongs to the quote it was opened on. Whenever the
//    open quote changes (a load, a new quote, a tender import, leaving for
//    the list), fermerFenetres() closes every open window through its row's
//    `fermer` (which also forgets what the module kept of it), and the
//    quote's generation moves on. The host carries the generation it was
//    opened in; an event reaching a host of an earlier generation closes it
//    instead of acting.
// 6. Keyboard. While a window is open the page behind is inert, Tab stays in
//    the topmost window, Escape presses its <prefixe>CloseX and focus goes
//    back where it was when it closes (src/ui/glue-fenetres.js). A row picked
//    with the mouse carries tabindex="0" and role="button": Enter or Space
//    on it is a click.
// 7. Commands. A row without host (nullptr, nullptr for the handler) is a
//    command run by name: {"imprimerDevis", nullptr, &imprimerDevisClient,
//    nullptr}. A row without `ouvrir` is a window only its own screen opens.
// 8. JavaScript. What the glue must call back (a file read, an image
//    decoded) is exported by an EMSCRIPTEN_BINDINGS block in the window's
//    own dom/ file; every library is linked whole into the page's module
//    (src/page/CMakeLists.txt), so the block needs nothing else to be kept.
//    Names must be unique across the module.
// 9. Build. A window of its own area is a folder src/xyz/ whose
//    CMakeLists.txt is one call (cmake/QuilvorFlags.cmake):
//        qv_app_folder(qv_xyz DEPS qv_model qv_ui A_LA_DEMANDE TAILLE)
//    The top-level CMakeLists.txt finds the folder by itself. DEPS names the
//    areas its code includes, no more (each library is linked alone with
//    them). A_LA_DEMANDE keeps its code out of the start-up part of the
//    module (the row's `ouvrir` then goes through quandComplet, which waits
//    for the second part); TAILLE compiles it for size. A window inside an
//    existing area names its files instead (A_LA_DEMANDE_FICHIERS,
//    TAILLE_FICHIERS dom/xyz_page.cpp ...); a name that is not one of the
//    area's sources stops the build. No other list names a window's files.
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
  // Closes it and forgets its working data; nullptr: the host is emptied.
  void (*fermer)() = nullptr;
};

// The page's table (src/page/fenetres.cpp), given once at start-up before
// any event can arrive: makes each row's host (an element of the page with
// that id is kept) and marks it data-fenetre="<nom>". The table must
// outlive the page.
void definirFenetres(std::span<const Fenetre> table);

// Opens the window (or runs the command) of that name; false when no row
// has that name or the row opens nothing.
bool ouvrir(std::string_view nom);

// Routes one event of the page: true when its target lies inside a row's
// host (the event then belongs to that window, handled or not).
bool router(const std::string& type, const emscripten::val& ev);

// The open quote changes: every open window closes (the last opened
// first) and the quote's generation moves on.
void fermerFenetres();

// The open quote's generation: it moves on at each fermerFenetres().
unsigned generationDevis();

// Whether a click on `cible` closes the window of that prefix: the target is
// its overlay <prefixe>Overlay, or inside its button <prefixe>CloseX.
bool clicFermeture(const emscripten::val& cible, std::string_view prefixe);

}  // namespace qv::ui
