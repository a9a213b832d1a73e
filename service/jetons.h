// Signed tokens (JWT, EdDSA over Ed25519 with libsodium). The key pair is
// drawn at the first start and kept in the service's database.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string>

#include "base.h"
#include "outils.h"

namespace qvs {

class Cles {
 public:
  void charger(Base& base);
  std::string signer(const Json& charge) const;
  // The payload when the signature holds (claims are the caller's to check).
  // A token's signature is checked once: the tokens already verified are
  // kept, at most kJetonsRetenus of them (the oldest go first), and their
  // payload is shared, not copied, by the requests that bear them. Null
  // when the signature does not hold.
  std::shared_ptr<const Json> verifier(std::string_view jeton) const;
  Json jwks() const;

 private:
  static constexpr size_t kJetonsRetenus = 4096;
  std::optional<Json> verifierSignature(std::string_view jeton) const;

  mutable std::mutex verifiesGarde_;
  mutable std::unordered_map<std::string, std::shared_ptr<const Json>> verifies_;
  mutable std::deque<std::string> ordreVerifies_;
  unsigned char publique_[32]{};
  unsigned char secrete_[64]{};
  std::string kid_;
};

}  // namespace qvs
