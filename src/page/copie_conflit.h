// The open quote turned into the copy that the offline cache made of it.
#pragma once

#include <string>

namespace qv::page {

// A waiting save of the open quote met a newer version on the service, and
// the cache saved it as a new quote titled `objet` and numbered `numero`,
// which is now the open one: the editor takes that title and number and
// keeps every other edit made since. The saved snapshot takes them too, so
// that the switch alone does not count as a change.
void devenirCopie(const std::string& objet, const std::string& numero);

}  // namespace qv::page
