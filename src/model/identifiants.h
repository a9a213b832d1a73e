// The editor's identifiers: "id" followed by the decimal digits of a counter
// (nextId in model/nombres.h). One rule for whoever looks for them in a
// document: the counter walk, and the JSON reader that notes them on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv {

// The counter value an identifier text holds: n for "id<n>" (digits only, at
// least one, n at most 2^53-1: beyond exact integers a text is never a
// counter value); 0 for any other text.
inline std::uint64_t numeroIdentifiant(std::string_view s) {
  constexpr std::uint64_t kEntierSurMax = (std::uint64_t{1} << 53) - 1;
  if (s.size() < 3 || s[0] != 'i' || s[1] != 'd') return 0;
  std::uint64_t n = 0;
  for (std::size_t k = 2; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return 0;
    n = n * 10 + static_cast<std::uint64_t>(s[k] - '0');
    if (n > kEntierSurMax) return 0;
  }
  return n;
}

// Gives every lot and line of a list of lots an identifier of its own, lots
// and lines together: the first holder of an identifier keeps it, a later
// holder, or a lot or line without one, gets a new one (nextId: the counter
// must already stand above the document's identifiers). The editor finds
// rows by identifier, so two rows sharing one would take each other's
// edits. Returns how many were given a new one.
std::size_t rendreIdentifiantsUniques(json::Value& sections);

// The status line's notice after such a renumbering (n > 0).
std::string avisIdentifiantsRenumerotes(std::size_t n);

}  // namespace qv
