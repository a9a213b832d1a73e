// Digests of the page's scripts for the security policy.
#pragma once

#include <string>
#include <string_view>

namespace qv::coquille {

// "'sha256-" + standard padded base64 of the SHA-256 of the script + "'",
// taken over the bytes with every CR LF pair turned into LF.
std::string empreinteScript(std::string_view octets);

// Standard padded base64.
std::string base64(const unsigned char* octets, std::size_t n);

}  // namespace qv::coquille
