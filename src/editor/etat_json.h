// The application state as one JSON record, for the bridge's `etat` (a live
// object cannot cross to JavaScript: the loader receives a fresh copy).
#pragma once

#include "model/etat.h"
#include "model/json.h"

namespace qv::editeur {

json::Value etatJson(const State& s);

}  // namespace qv::editeur
