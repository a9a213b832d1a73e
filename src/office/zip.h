// The zip container of every office file: an archive of stored entries
// (no compression), written in memory in the smallest form of the format:
// no timestamp (time and date 0), no extra field, no data descriptor, no
// comment, one disk. The same entries therefore always give byte-identical
// archives.
//
// Layout: for each entry in the given order its local header (30 bytes +
// name) and its data; then the central directory (46 bytes + name per
// entry, same order); then the 22-byte end record. Integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One part of a package: its path inside the archive (UTF-8; the writers
// use ASCII) and its bytes. A text is stored as its UTF-8 bytes, without a
// byte-order mark; a picture's bytes are stored as they are.
struct EntreeZip {
  std::string name;
  std::string data;
  EntreeZip(std::string n, std::string d) : name(std::move(n)), data(std::move(d)) {}
  EntreeZip(std::string n, const std::vector<std::uint8_t>& octets)
      : name(std::move(n)), data(octets.begin(), octets.end()) {}
};

// Limits of the format as written (no ZIP64 records).
inline constexpr std::size_t ZIP_ENTREES_MAX = 0xFFFF;
inline constexpr std::size_t ZIP_NOM_MAX = 0xFFFF;
inline constexpr std::uint64_t ZIP_TAILLE_MAX = 0xFFFFFFFFull;  // data, directory, offsets

// The CRC-32 of ISO 3309 / ITU-T V.42 (reflected polynomial 0xEDB88320),
// with its table built once on first use. CRC of "123456789": 0xCBF43926.
std::uint32_t _xlsxCrc32(std::string_view octets);
std::uint32_t _xlsxCrc32(const std::vector<std::uint8_t>& octets);

// The archive of the entries, in their order, as one byte array of exactly
// its length. An empty list gives the 22-byte end record alone. Input beyond
// the format's limits (more than 65,535 entries, a name longer than 65,535
// bytes, an archive reaching 4 GiB) throws std::length_error.
std::vector<std::uint8_t> _xlsxZip(const std::vector<EntreeZip>& files);

}  // namespace qv
