/*
 * Draws the per-launch key from libsodium's random generator and compares texts without stopping
 * early.
 */
#include "core/secret.h"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>

#include "core/z85.h"

namespace qv::coquille {

std::string tirerCleInvocation() {
  // randombytes_buf must not be used before sodium_init has succeeded.
  if (sodium_init() < 0) std::abort();
  std::uint8_t octets[16];
  randombytes_buf(octets, sizeof octets);
  std::string cle = z85Encoder(octets, sizeof octets);
  sodium_memzero(octets, sizeof octets);
  return cle;
}

bool egalEnTempsConstant(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Each byte difference is ORed into `diff`, so the loop always runs the full length.
  volatile unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

}  // namespace qv::coquille
