// The shipped price base and catalogue (data/prix), compiled into the
// library as their JSON text compressed (raw deflate, read back by
// src/model/inflation.h): the compressed bytes and their size, and the
// text's own size.
#pragma once

#include <cstddef>

namespace qv::data {
extern const char base_prix[];
extern const std::size_t base_prix_size;
extern const std::size_t base_prix_taille_texte;
extern const char catalogue_prix[];
extern const std::size_t catalogue_prix_size;
extern const std::size_t catalogue_prix_taille_texte;
}  // namespace qv::data
