// The schedule window on the page: drawn into `planningContainer`, one row of
// the page's windows table ("planning"), its events routed here. Printing
// goes through the print driver handed over at start-up; the Word export
// through the page layer's delivery of produced files.
#pragma once

#include <emscripten/val.h>

#include <functional>
#include <string>

#include "model/json.h"

namespace qv::planning {

// The print driver: draws with `preparer` (true when drawn), then prints
// under that title with the orientation of that document key; and the
// installing of the page's measuring, which the pagination uses.
using PiloteImpression = void (*)(std::function<bool()> preparer, const std::string& titre, const std::string& poste);
void definirPiloteImpression(PiloteImpression pilote, void (*activerMesure)());

void ouvrirPlanning();
void fermerPlanning();
void renderPlanning();
// A quote was loaded: the window, if open, shows its initial schedule.
void devisCharge();
// Events inside the window's host: true when the window acted.
bool evenementPlanning(const std::string& type, const emscripten::val& ev);

// Draws the printed schedule of that record into printView; false (after
// telling why) when it has no lot. Without record: the initial schedule.
bool renderPlanningImprimable(const json::Value& record, const std::string& suffixe);
bool renderPlanningImprimable();

}  // namespace qv::planning
