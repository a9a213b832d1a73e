// The tabs' box of the price-request window (cmdOnglets): every saved
// request's tab, in groups of kOngletsParGroupe each laid out only near the
// box's view. Drawn anew, the box gets all its groups at once but only the
// groups around the tab aimed at hold their tabs in that task; the others
// are filled a few a task afterwards, nearest first, so that a thousand
// tabs never weigh on the task that opens the window.
#pragma once

#include <emscripten/val.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qv {

// The box's content drawn anew from `onglets` (each saved request's tab, in
// order): the groups around tab `vise` (the last groups when `vise` is past
// the end) filled now.
void dessinerOngletsCommandes(emscripten::val boite, std::vector<std::string> onglets, std::size_t vise);
// The box brought to `onglets`: the tabs that changed replaced one by one,
// a tab added at the end or one removed alone, in place (a group not filled
// yet only recorded); drawn anew otherwise, keeping its scroll. The group of
// tab `vise` then holds its tabs.
void majOngletsCommandes(emscripten::val boite, std::vector<std::string> onglets, std::size_t vise);
// The box left (the window closed or drawn whole again).
void arreterOngletsCommandes();

}  // namespace qv
