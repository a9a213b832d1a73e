// The economic check of a quote: every value that the strict reading refuses
// or that lies outside its bounds, in a fixed order, with messages naming the
// lot, the line and, for a breakdown, the component.
#pragma once

#include <string>
#include <vector>

#include "model/etat.h"

namespace qv {

// Empty when the quote is valid. Reads the quote, changes nothing.
std::vector<std::string> validateEconomicState(const ChampsDevis& s);

// The list as shown to the user: the first 12 messages each after "• ", then
// "• … et {k} autre(s) erreur(s)." when there are more.
std::string presenterErreurs(const std::vector<std::string>& erreurs);

}  // namespace qv
