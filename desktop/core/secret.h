// The per-launch invoke key and the comparisons that must not leak it.
#pragma once

#include <string>
#include <string_view>

namespace qv::coquille {

// 16 bytes from the system's random generator, as 20 characters of Z85.
// Ends the process at once when the generator cannot be used: the shell
// cannot run without a key.
std::string tirerCleInvocation();

// Equality whose time depends only on the lengths, never on where the
// texts differ.
bool egalEnTempsConstant(std::string_view a, std::string_view b);

}  // namespace qv::coquille
