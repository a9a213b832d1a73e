/*
 * Computes the script digests listed by the page's security policy, as quoted CSP hash sources
 * built from libsodium's SHA-256 and base64.
 */
#include "core/empreintes.h"

#include <sodium.h>

#include <cstdlib>

namespace qv::coquille {

std::string base64(const unsigned char* octets, std::size_t n) {
  std::string sortie(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(sortie.data(), sortie.size(), octets, n, sodium_base64_VARIANT_ORIGINAL);
  sortie.resize(sortie.size() - 1);  // the terminating NUL
  return sortie;
}

std::string empreinteScript(std::string_view octets) {
  if (sodium_init() < 0) std::abort();
  std::string texte;
  texte.reserve(octets.size());
  for (std::size_t i = 0; i < octets.size(); ++i) {
    // A CR is dropped only when an LF follows it, so "a\r\nb" hashes as "a\nb" while a lone CR is
    // kept.
    if (octets[i] == '\r' && i + 1 < octets.size() && octets[i + 1] == '\n') continue;
    texte.push_back(octets[i]);
  }
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(texte.data()), texte.size());
  return "'sha256-" + base64(h, sizeof h) + "'";
}

}  // namespace qv::coquille
