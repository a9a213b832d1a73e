// The editor's operations on the open quote: what the menus show, what the
// fields and buttons change, and the drawing of the quote.
#pragma once

#include <emscripten/val.h>

#include <string>

#include "editor/menus.h"

namespace qv::editeur {

EtatMenuFichier etatMenuFichier();
EtatMenuReglages etatMenuReglages();

// Start-up steps that read the company's data and draw the editor.
void preparerEtat();       // steps 1 to 5
void remplirPage();        // steps 8 to 20

// Redraws.
void renderAll();
void renderSections();
void renderTotals();

// Events of the static fields and of the drawn zones. Each returns true when
// it handled the event.
bool clicDessine(const emscripten::val& cible);
bool saisie(const emscripten::val& cible);
bool changement(const emscripten::val& cible);
bool boutonPage(const std::string& id);
void actionFichier(const std::string& action, const emscripten::val& item);

}  // namespace qv::editeur
