// What the price windows need from the quote editor without depending on
// its screens: the redraw of the lots and totals after a line's price or
// breakdown changed. The editor gives it at start-up.
#pragma once

#include <functional>

namespace qv {

void definirRedessinDevis(std::function<void()> f);
// Calls the editor's redraw, when given.
void redessinerDevis();

}  // namespace qv
