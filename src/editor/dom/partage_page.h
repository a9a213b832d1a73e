// What the editor's page files share (editor/dom/): the page's question
// boxes and the callbacks the page gave, the figures of the lots and lines
// kept between keystrokes, and the totals box's redraws that the events
// call. Not for use outside editor/dom/.
#pragma once

#include <emscripten/val.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "editor/dom/editeur_page.h"
#include "editor/rendu.h"
#include "model/etat.h"
#include "model/suivi_totaux.h"

namespace qv::editeur {

// Questions to the user through the page's synchronous boxes.
extern Dialogues& dialogues;

// What the page gave at start-up (definirCrochets); a callback not given
// does nothing.
extern CrochetsEditeur crochets;
void crochet(const std::function<void()>& f);

// The figures of the lots and lines, kept between keystrokes.
extern SuiviTotaux suivi;

// A figure shown by an element, written into the element's only text node
// when it has one (see totaux_page.cpp).
void texteEnPlace(const emscripten::val& el, const std::string& t);

// The totals box and the schedule from the kept figures, with the recap's
// rows (Tout) or without them (the caller updates them, or they cannot
// have changed).
enum class Recap { Tout, Aucun };
void afficherTotaux(Recap recap);
// The recap: rewritten whole when its rows differ in number or kind, else
// only the rows that changed; after a lot's total changed alone, its row
// and its building's.
void afficherRecap(std::vector<RangRecap> rangs);
void afficherRecapLot(std::size_t indexSection);
// The recap emptied now and drawn whole in a task after the next frame, from
// the figures kept then (what a large quote's first screen leaves for later);
// any drawing of it meanwhile takes that one's place, and a lot's change
// leaves it to that task.
void differerRecap();
// The tax mentions are written again at the next drawing of the totals.
void oublierMentionsTva();
// The discount field marked while it cannot be read; the status selector.
void signalerRemise();
void majSelecteurStatut();

// A click on the toolbar's menus or their items; false when it closed them
// by falling elsewhere.
bool clicMenus(const emscripten::val& cible);

}  // namespace qv::editeur
