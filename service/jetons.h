// Signed tokens (JWT, EdDSA over Ed25519 with libsodium). The key pair is
// drawn at the first start and kept in the service's database.
#pragma once

#include <optional>
#include <string>

#include "base.h"
#include "outils.h"

namespace qvs {

class Cles {
 public:
  void charger(Base& base);
  std::string signer(const Json& charge) const;
  // The payload when the signature holds (claims are the caller's to check).
  std::optional<Json> verifier(std::string_view jeton) const;
  Json jwks() const;

 private:
  unsigned char publique_[32]{};
  unsigned char secrete_[64]{};
  std::string kid_;
};

}  // namespace qvs
