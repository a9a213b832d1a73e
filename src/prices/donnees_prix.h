// The shipped price base and catalogue (data/prix), compiled into the
// library as NUL-terminated JSON text with its size.
#pragma once

#include <cstddef>

namespace qv::data {
extern const char base_prix[];
extern const std::size_t base_prix_size;
extern const char catalogue_prix[];
extern const std::size_t catalogue_prix_size;
}  // namespace qv::data
