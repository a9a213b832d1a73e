// Text helpers of the native tests that read generated markup and packages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

// How many times `motif` occurs in `h` (overlapping occurrences counted).
inline std::size_t compte(const std::string& h, const std::string& motif) {
  std::size_t n = 0;
  for (std::size_t p = h.find(motif); p != std::string::npos; p = h.find(motif, p + 1)) ++n;
  return n;
}

// The stored (uncompressed) document part of a word-processing package.
inline std::string documentXml(const std::vector<std::uint8_t>& octets) {
  const std::string tout(octets.begin(), octets.end());
  const std::size_t debut = tout.find("<w:document");
  const std::size_t fin = tout.find("</w:document>");
  if (debut == std::string::npos || fin == std::string::npos) return "";
  return tout.substr(debut, fin + 13 - debut);
}

}  // namespace qvtest
