// What the sample-writing programs share (they write office files for the
// tests that open them with outside readers): reading and writing whole
// files, and a French quote loaded from a document file as the page loads
// it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "company/pays.h"
#include "model/document.h"
#include "model/etat.h"

namespace qvtest {

inline std::string lireFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

inline void ecrireFichier(const std::string& chemin, const std::vector<std::uint8_t>& octets) {
  std::ofstream f(chemin, std::ios::binary);
  f.write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
}

// Loads the quote document at `chemin` into the page's state, France
// active; false (with the refusal on standard error) when it is refused.
inline bool chargerDevisFrance(const std::string& chemin) {
  qv::activerPays("FR");
  qv::State& s = qv::etat();
  const qv::PaysDevis pays = qv::paysDevis(qv::PACK());
  s = qv::etatInitial(pays);
  qv::paysActif() = pays;
  qv::ContexteChargement ctx;
  ctx.pays = pays;
  const qv::ResultatChargement r = qv::loadFromText(s, lireFichier(chemin), ctx);
  if (r.issue == qv::IssueChargement::Charge) return true;
  std::cerr << "document refusé : " << r.message << "\n";
  return false;
}

}  // namespace qvtest
