/*
 * Formats the counts quoted in limit refusals and totals the progress entries held by a list of
 * situations.
 */
#include "model/limites.h"

#include "model/json.h"

namespace qv::limites {

std::string nombreGroupe(std::size_t n) {
  const std::string chiffres = std::to_string(n);
  std::string r;
  for (std::size_t i = 0; i < chiffres.size(); ++i) {
    // A separator goes before each digit that starts a group of three counted from the right: for
    // "25000", i = 2 leaves 3 digits, giving "25 000".
    if (i && (chiffres.size() - i) % 3 == 0) r += "\u202F";
    r += chiffres[i];
  }
  return r;
}

std::size_t saisiesSituations(const json::Value& situations) {
  std::size_t n = 0;
  if (!situations.isArray()) return n;
  for (const json::Value& s : situations.items()) {
    if (!s.isObject()) continue;
    const json::Value& av = s["avancement"];
    // Only an object `avancement` adds its member count; any other entry or value adds nothing,
    // and a non-array list gives 0.
    if (av.isObject()) n += av.size();
  }
  return n;
}

std::string depassement(const Limite& l, std::size_t compte) {
  return nombreGroupe(compte) + " " + std::string(l.quoi) + " : " + nombreGroupe(l.max) + " au plus (" +
         std::string(l.raison) + ").";
}

}  // namespace qv::limites
