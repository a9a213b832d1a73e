/*
 * Encodes and decodes Z85, which turns every 4 bytes into 5 characters of an 85-character
 * alphabet. Encoding requires whole groups of 4 bytes; decoding returns nothing on a length that
 * is not a multiple of 5, a foreign character or an overflowing group.
 */
#include "core/z85.h"

#include <stdexcept>

namespace qv::coquille {

namespace {
constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::string z85Encoder(const std::uint8_t* octets, std::size_t n) {
  // A 16-byte key therefore gives 4 groups, which is 20 characters.
  if (n % 4 != 0) throw std::invalid_argument("z85 : longueur non multiple de 4");
  std::string sortie;
  sortie.reserve(n / 4 * 5);
  for (std::size_t i = 0; i < n; i += 4) {
    // Each group is read big-endian.
    std::uint32_t v = (std::uint32_t(octets[i]) << 24) | (std::uint32_t(octets[i + 1]) << 16) |
                      (std::uint32_t(octets[i + 2]) << 8) | std::uint32_t(octets[i + 3]);
    char groupe[5];
    // Digits are filled from the right, so the most significant base-85 digit comes first.
    for (int k = 4; k >= 0; --k) {
      groupe[k] = kAlphabet[v % 85];
      v /= 85;
    }
    sortie.append(groupe, 5);
  }
  return sortie;
}

std::optional<std::vector<std::uint8_t>> z85Decoder(std::string_view texte) {
  if (texte.size() % 5 != 0) return std::nullopt;
  int valeurs[256];
  // -1 marks every byte outside the alphabet.
  for (int& v : valeurs) v = -1;
  for (int i = 0; i < 85; ++i) valeurs[static_cast<unsigned char>(kAlphabet[i])] = i;
  std::vector<std::uint8_t> sortie;
  sortie.reserve(texte.size() / 5 * 4);
  for (std::size_t i = 0; i < texte.size(); i += 5) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      int c = valeurs[static_cast<unsigned char>(texte[i + k])];
      if (c < 0) return std::nullopt;
      v = v * 85 + static_cast<std::uint64_t>(c);
    }
    // Five digits can reach 85^5−1, which is above 2^32−1; such a group has no 4-byte value and is
    // refused.
    if (v > 0xffffffffULL) return std::nullopt;
    for (int s = 24; s >= 0; s -= 8) sortie.push_back(static_cast<std::uint8_t>(v >> s));
  }
  return sortie;
}

}  // namespace qv::coquille
