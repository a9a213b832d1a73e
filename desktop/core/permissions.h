// The commands granted to the page, resolved once into a fixed table. Every
// grant is for the window "main" and for the locally served page only.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv::coquille {

struct Autorisation {
  const char* service;   // "fs", "dialog", "window"…
  const char* commande;  // "exists", "message"…
};

// The 140 grants of the window "main", by service.
const Autorisation* autorisations(std::size_t* n);

// true when "service/commande" is granted to the window for the local page.
bool estAutorise(std::string_view fenetre, std::string_view service, std::string_view commande);

}  // namespace qv::coquille
