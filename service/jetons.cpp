/*
 * Loads or creates an Ed25519 key pair from a seed stored in the database, signs and verifies
 * compact JWTs with it, and publishes its public key as a JWKS. charger must run first, since
 * signer, verifier and jwks all read the keys and the kid_ it sets. verifier checks signatures
 * through verifierSignature and keeps the payloads it accepted in a mutex-guarded cache.
 */
#include "jetons.h"

#include <sodium.h>

#include <cstring>

namespace qvs {

void Cles::charger(Base& base) {
  std::string graine;
  {
    Requete r(base, "SELECT valeur FROM parametres WHERE cle = 'graine_signature'");
    if (r.ligne()) graine = r.texte(0);
  }
  std::string brute;
  // A seed that is missing, not valid base64url or of the wrong length is replaced by a new random
  // one and stored, so tokens signed under the earlier key stop verifying.
  if (auto g = depuisBase64url(graine); g && g->size() == crypto_sign_SEEDBYTES) {
    brute = *g;
  } else {
    brute.assign(crypto_sign_SEEDBYTES, '\0');
    randombytes_buf(brute.data(), brute.size());
    base.ecrire([&] {
      Requete(base, "INSERT OR REPLACE INTO parametres (cle, valeur) VALUES ('graine_signature', ?)")
          .lier(1, base64url(brute))
          .executer();
    });
  }
  crypto_sign_seed_keypair(publique_, secrete_, reinterpret_cast<const unsigned char*>(brute.data()));
  // The local copy of the seed is wiped once the pair has been derived from it.
  sodium_memzero(brute.data(), brute.size());
  // kid_ is the first 16 characters of the fingerprint of the 32 public-key bytes, so it changes
  // with the seed.
  kid_ = empreinte(std::string_view(reinterpret_cast<const char*>(publique_), sizeof publique_)).substr(0, 16);
}

std::string Cles::signer(const Json& charge) const {
  Json entete = {{"alg", "EdDSA"}, {"typ", "JWT"}, {"kid", kid_}};
  // The signature covers exactly these bytes, header and payload, and is appended as the third
  // segment.
  std::string texte = base64url(entete.dump()) + "." + base64url(charge.dump());
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(texte.data()),
                       texte.size(), secrete_);
  return texte + "." + base64url(std::string_view(reinterpret_cast<const char*>(sig), sizeof sig));
}

std::shared_ptr<const Json> Cles::verifier(std::string_view jeton) const {
  // The whole token text is the cache key, so a token differing by one byte is checked again.
  const std::string cle(jeton);
  {
    std::lock_guard<std::mutex> g(verifiesGarde_);
    if (auto it = verifies_.find(cle); it != verifies_.end()) return it->second;
  }
  // The lock is not held while checking, so two threads may check the same token; emplace keeps
  // the first payload, and each caller returns its own.
  auto lue = verifierSignature(jeton);
  if (!lue) return nullptr;
  auto charge = std::make_shared<const Json>(std::move(*lue));
  std::lock_guard<std::mutex> g(verifiesGarde_);
  if (verifies_.emplace(cle, charge).second) {
    ordreVerifies_.push_back(cle);
    // Eviction follows insertion order, not use: the 4097th new token evicts the earliest one
    // stored.
    if (ordreVerifies_.size() > kJetonsRetenus) {
      verifies_.erase(ordreVerifies_.front());
      ordreVerifies_.pop_front();
    }
  }
  return charge;
}

std::optional<Json> Cles::verifierSignature(std::string_view jeton) const {
  const auto p1 = jeton.find('.');
  if (p1 == std::string_view::npos) return std::nullopt;
  const auto p2 = jeton.find('.', p1 + 1);
  // Exactly two dots are accepted: "a.b.c" passes, while "a.b" and "a.b.c.d" are refused.
  if (p2 == std::string_view::npos || jeton.find('.', p2 + 1) != std::string_view::npos) return std::nullopt;
  const auto entete = depuisBase64url(jeton.substr(0, p1));
  const auto charge = depuisBase64url(jeton.substr(p1 + 1, p2 - p1 - 1));
  const auto sig = depuisBase64url(jeton.substr(p2 + 1));
  if (!entete || !charge || !sig || sig->size() != crypto_sign_BYTES) return std::nullopt;
  const auto signe = jeton.substr(0, p2);
  // The signature is checked over the raw text before any JSON is parsed; alg and kid are checked
  // only afterwards.
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                  reinterpret_cast<const unsigned char*>(signe.data()), signe.size(),
                                  publique_) != 0) {
    return std::nullopt;
  }
  try {
    const Json e = Json::parse(*entete);
    if (!e.is_object() || e.value("alg", "") != "EdDSA" || e.value("kid", "") != kid_) return std::nullopt;
    Json c = Json::parse(*charge);
    if (!c.is_object()) return std::nullopt;
    return c;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The single key entry carries the same kid that signer puts in each header.
Json Cles::jwks() const {
  return {{"keys",
           Json::array({{{"kty", "OKP"},
                         {"crv", "Ed25519"},
                         {"x", base64url(std::string_view(reinterpret_cast<const char*>(publique_), sizeof publique_))},
                         {"kid", kid_},
                         {"alg", "EdDSA"},
                         {"use", "sig"}}})}};
}

}  // namespace qvs
