// Z85 text encoding (ZeroMQ RFC 32): each group of 4 bytes, read as a
// big-endian 32-bit number, gives 5 characters, most significant first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::coquille {

// The length must be a multiple of 4; otherwise std::invalid_argument.
std::string z85Encoder(const std::uint8_t* octets, std::size_t n);

// nullopt when the text is not valid Z85 (length not a multiple of 5,
// character outside the alphabet, group above 2^32 - 1).
std::optional<std::vector<std::uint8_t>> z85Decoder(std::string_view texte);

}  // namespace qv::coquille
