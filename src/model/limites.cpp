#include "model/limites.h"

namespace qv::limites {

std::string nombreGroupe(std::size_t n) {
  const std::string chiffres = std::to_string(n);
  std::string r;
  for (std::size_t i = 0; i < chiffres.size(); ++i) {
    if (i && (chiffres.size() - i) % 3 == 0) r += "\u202F";
    r += chiffres[i];
  }
  return r;
}

std::string depassement(const Limite& l, std::size_t compte) {
  return nombreGroupe(compte) + " " + std::string(l.quoi) + " : " + nombreGroupe(l.max) + " au plus (" +
         std::string(l.raison) + ").";
}

}  // namespace qv::limites
