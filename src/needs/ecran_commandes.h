// The supplier price-request window (commandesContainer): tabs of the saved
// requests, the fields of the working copy, its materials table and its
// buttons. Every text is escaped.
#pragma once

#include <string>

#include "model/etat.h"

namespace qv {

std::string commandesHTML(const State& s, const json::Value& courante);

}  // namespace qv
