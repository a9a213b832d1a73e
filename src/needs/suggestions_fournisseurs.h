// The names the directory window suggests while it is open: those the price
// base (or the country pack) names, made and sorted once an opening, less
// those an entry of the directory already holds (by search key). An entry
// added, deleted or renamed moves its name in or out of the suggestions
// without the base being read or sorted again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/etat.h"
#include "needs/ecran_fournisseurs.h"

namespace qv {

struct NomsSuggeres {
  // Every name known (nomsFournisseursBasePrix) with its search key.
  SuggestionsFournisseurs tous;
  // The directory's name keys (cleNomFournisseur), each with its number of
  // entries.
  std::unordered_map<std::string, std::size_t> pris;
  // The names of `tous` whose key is not taken, in their order, and each
  // one's position in `tous`.
  SuggestionsFournisseurs offerts;
  std::vector<std::size_t> rangs;
};

NomsSuggeres nomsSuggeres(const State& s);
// An entry now bears `nom` (added, or renamed to it): the names of its key
// are no longer offered.
void prendreNomSuggere(NomsSuggeres& n, std::string_view nom);
// An entry no longer bears `nom` (deleted, or renamed): once no entry has
// its key, the known names of that key are offered again, in their place.
void rendreNomSuggere(NomsSuggeres& n, std::string_view nom);

}  // namespace qv
