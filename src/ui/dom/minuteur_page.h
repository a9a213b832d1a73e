// The browser's timers (setTimeout) behind minuteur() on the page.
#pragma once

#include "ui/minuteur.h"

namespace qv {

Minuteur& minuteurPage();

}  // namespace qv
