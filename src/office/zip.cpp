/*
 * Builds a zip archive of stored entries in memory in two passes. The first pass computes each
 * entry's CRC, its local header offset and the central directory size, so the output buffer is
 * allocated once at its exact length. The second pass writes each local header with its data, then
 * the central directory entries that point back to the recorded offsets, then the end record.
 * Curseur writes into that buffer without checking its end, so every byte written must be counted
 * in the first pass's sizes.
 */
#include "office/zip.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace qv {

namespace {

constexpr std::uint32_t SIG_LOCAL = 0x04034b50;
constexpr std::uint32_t SIG_CENTRAL = 0x02014b50;
constexpr std::uint32_t SIG_FIN = 0x06054b50;
constexpr std::uint16_t VERSION = 20;  // 2.0: stored entries, folders
constexpr std::size_t TAILLE_LOCAL = 30;
constexpr std::size_t TAILLE_CENTRAL = 46;
constexpr std::size_t TAILLE_FIN = 22;

const std::array<std::uint32_t, 256>& tableCrc() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Each entry is the CRC of one byte value: eight shifts, XORing the reflected polynomial
      // whenever the bit shifted out is 1.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

std::uint32_t crc(const unsigned char* p, std::size_t n) {
  const auto& t = tableCrc();
  // The register starts at all ones and is inverted at the end, as the standard CRC-32 requires;
  // the table then consumes one input byte per step.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Writes little-endian fields at a moving position of a sized buffer.
class Curseur {
 public:
  explicit Curseur(std::uint8_t* p) : p_(p) {}
  // Takes 64 bits so callers can pass sizes directly; only the low 16 bits are written, low byte
  // first, so limits must be checked before writing.
  void u16(std::uint64_t v) {
    *p_++ = static_cast<std::uint8_t>(v);
    *p_++ = static_cast<std::uint8_t>(v >> 8);
  }
  void u32(std::uint64_t v) {
    u16(v & 0xFFFF);
    u16((v >> 16) & 0xFFFF);
  }
  void octets(std::string_view s) {
    if (!s.empty()) std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }

 private:
  std::uint8_t* p_;
};

// Values from the first pass that the central directory needs again in the second pass.
struct Fiche {
  std::uint32_t crc = 0;
  std::uint64_t offset = 0;
};

// The fields shared by the local header (from offset 4) and the central
// header (from offset 6): version needed, flags, method, time, date, CRC,
// sizes, name length, extra length.
void champsCommuns(Curseur& c, const EntreeZip& e, std::uint32_t crc) {
  c.u16(VERSION);
  c.u16(0);  // flags: no descriptor, no UTF-8 flag, no encryption
  c.u16(0);  // stored
  c.u16(0);  // time
  c.u16(0);  // date
  c.u32(crc);
  // The compressed and uncompressed sizes are equal because entries are stored.
  c.u32(e.data.size());
  c.u32(e.data.size());
  c.u16(e.name.size());
  c.u16(0);  // extra field
}

}  // namespace

std::uint32_t _xlsxCrc32(std::string_view octets) {
  return crc(reinterpret_cast<const unsigned char*>(octets.data()), octets.size());
}

std::uint32_t _xlsxCrc32(const std::vector<std::uint8_t>& octets) { return crc(octets.data(), octets.size()); }

std::vector<std::uint8_t> _xlsxZip(const std::vector<EntreeZip>& files) {
  // The end record holds the entry count in 16 bits.
  if (files.size() > ZIP_ENTREES_MAX) throw std::length_error("archive zip : trop d'entrées");
  std::vector<Fiche> fiches(files.size());
  std::uint64_t offset = 0;
  std::uint64_t tailleCentrale = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const EntreeZip& e = files[i];
    if (e.name.size() > ZIP_NOM_MAX) throw std::length_error("archive zip : nom d'entrée trop long");
    if (e.data.size() > ZIP_TAILLE_MAX) throw std::length_error("archive zip : entrée trop grande");
    fiches[i].crc = _xlsxCrc32(e.data);
    fiches[i].offset = offset;
    // Example: a first entry named "a" with 5 bytes takes 30 + 1 + 5 = 36 bytes, so the next entry
    // starts at offset 36.
    offset += TAILLE_LOCAL + e.name.size() + e.data.size();
    tailleCentrale += TAILLE_CENTRAL + e.name.size();
  }
  const std::uint64_t debutCentral = offset;
  const std::uint64_t total = offset + tailleCentrale + TAILLE_FIN;
  // Both values go into 32-bit fields; every entry's offset is below debutCentral, so this check
  // covers those offsets too.
  if (debutCentral > ZIP_TAILLE_MAX || tailleCentrale > ZIP_TAILLE_MAX) {
    throw std::length_error("archive zip : taille au-delà de 4 Gio");
  }
  std::vector<std::uint8_t> sortie(static_cast<std::size_t>(total));
  Curseur c(sortie.data());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const EntreeZip& e = files[i];
    c.u32(SIG_LOCAL);
    champsCommuns(c, e, fiches[i].crc);
    c.octets(e.name);
    c.octets(e.data);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const EntreeZip& e = files[i];
    c.u32(SIG_CENTRAL);
    c.u16(VERSION);  // made by: 2.0, MS-DOS attributes (upper byte 0)
    champsCommuns(c, e, fiches[i].crc);
    c.u16(0);  // comment length
    c.u16(0);  // disk number start
    c.u16(0);  // internal attributes
    c.u32(0);  // external attributes
    c.u32(fiches[i].offset);
    c.octets(e.name);
  }
  c.u32(SIG_FIN);
  // Number of this disk and of the disk holding the directory, both 0 for a single-disk archive.
  c.u16(0);
  c.u16(0);
  c.u16(files.size());
  c.u16(files.size());
  c.u32(tailleCentrale);
  c.u32(debutCentral);
  // Archive comment length.
  c.u16(0);
  return sortie;
}

}  // namespace qv
