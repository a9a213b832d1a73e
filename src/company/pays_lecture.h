// The country packs read from their JSON text (data/pays.json). The build
// applies this rule once, to write the packs as compiled records
// (tools/generer-pays.cpp); the page itself never reads that text.
#pragma once

#include <string_view>
#include <vector>

#include "company/pack_pays.h"

namespace qv {

// The packs of `texte`, an object of packs by code, in its order. When the
// text is no such object, or holds no pack, France alone (its currency, no
// prices nor suppliers), and `secours` (when given) is set.
std::vector<PackPays> lirePacksPays(std::string_view texte, bool* secours = nullptr);

}  // namespace qv
