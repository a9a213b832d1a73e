// The page's table of windows and commands, given to the page layer once at
// start-up.
#pragma once

#include "ui/dom/fenetres_page.h"

namespace qv::page {

void enregistrerFenetres();

}  // namespace qv::page
