// GET over https only, with libcurl and the system's certificate store;
// redirects are followed to https addresses only. The body is kept whole
// in memory, up to a limit.
#pragma once

#include <cstddef>
#include <string>

namespace qv::coquille {

struct ReponseHttps {
  bool ok = false;      // the request went through (any status)
  long statut = 0;
  std::string corps;
  std::string erreur;   // when !ok: why, in French
};

// `autoriteTest`: a certificate file trusted in place of the system store
// (the test build's setting; empty in the program).
ReponseHttps obtenirHttps(const std::string& adresse, const char* accept, std::size_t tailleMax,
                          const std::string& autoriteTest = {});

}  // namespace qv::coquille
