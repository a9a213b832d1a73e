/*
 * Decodes a company logo given as a base64 data address, recognises its format from its leading
 * bytes and reads its pixel size from the file header, checking every read against the buffer's
 * length first. _docxImage chains the steps: lireDataUri splits the address and decodes the
 * payload through decoderBase64, formatImage names the kind from the bytes, and dimensionsImage
 * measures it. raisonLogoNonRepris runs the same chain to turn a refusal into a sentence for the
 * user.
 */
#include "office/image.h"

#include <array>

namespace qv {

namespace {

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

int valeurBase64(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Big-endian and little-endian integers, read only when they lie inside.
bool dedans(const std::vector<std::uint8_t>& o, std::size_t pos, std::size_t n) {
  // Tested as pos <= size, then n <= size - pos, so the sum pos + n is never formed and cannot
  // wrap around for a huge n.
  return pos <= o.size() && n <= o.size() - pos;
}
std::uint64_t be16(const std::vector<std::uint8_t>& o, std::size_t p) {
  return (std::uint64_t{o[p]} << 8) | o[p + 1];
}
std::uint64_t be32(const std::vector<std::uint8_t>& o, std::size_t p) { return (be16(o, p) << 16) | be16(o, p + 2); }
std::uint64_t le16(const std::vector<std::uint8_t>& o, std::size_t p) {
  return (std::uint64_t{o[p + 1]} << 8) | o[p];
}
std::uint64_t le24(const std::vector<std::uint8_t>& o, std::size_t p) {
  return (std::uint64_t{o[p + 2]} << 16) | le16(o, p);
}

bool commencePar(const std::vector<std::uint8_t>& o, std::size_t pos, std::string_view s) {
  if (!dedans(o, pos, s.size())) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (o[pos + i] != static_cast<std::uint8_t>(s[i])) return false;
  }
  return true;
}

// The markers from offset 2: a start-of-frame (C0 to CF but C4, C8, CC)
// gives the size; every other marker is skipped by its segment length.
DimensionsImage dimensionsJpeg(const std::vector<std::uint8_t>& o) {
  // Offset 2 skips the two bytes already matched by formatImage.
  std::size_t i = 2;
  // Keeping i + 9 below the size puts the marker, its length at i+2..i+3 and the frame's size
  // bytes at i+5..i+8 inside the buffer.
  while (i + 9 < o.size()) {
    // Bytes outside a marker are passed one at a time until the next 0xFF.
    if (o[i] != 0xFF) {
      ++i;
      continue;
    }
    const std::uint8_t m = o[i + 1];
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // The frame stores the height at i+5 and the width at i+7, so the pair is swapped into
      // width, height.
      return {be16(o, i + 7), be16(o, i + 5)};
    }
    // The segment length counts its own two bytes, so this lands on the next marker; even a length
    // of 0 moves i on by 2, so the loop ends.
    i += 2 + be16(o, i + 2);
  }
  return {};
}

DimensionsImage dimensionsWebP(const std::vector<std::uint8_t>& o) {
  // "RIFF" size "WEBP", then the first chunk: its four-letter kind at 12.
  if (commencePar(o, 12, "VP8 ") && dedans(o, 26, 4) && commencePar(o, 23, "\x9d\x01\x2a")) {
    return {le16(o, 26) & 0x3FFF, le16(o, 28) & 0x3FFF};
  }
  if (commencePar(o, 12, "VP8L") && dedans(o, 20, 5) && o[20] == 0x2F) {
    // Four bytes from 21 form one little-endian word: width minus one in bits 0 to 13, height
    // minus one in bits 14 to 27, hence the + 1 below.
    const std::uint64_t b = o[21] | (std::uint64_t{o[22]} << 8) | (std::uint64_t{o[23]} << 16) |
                            (std::uint64_t{o[24]} << 24);
    return {(b & 0x3FFF) + 1, ((b >> 14) & 0x3FFF) + 1};
  }
  if (commencePar(o, 12, "VP8X") && dedans(o, 24, 6)) {
    // Two 24-bit fields, each holding the size minus one.
    return {le24(o, 24) + 1, le24(o, 27) + 1};
  }
  return {};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decoderBase64(std::string_view texte) {
  std::string s;
  s.reserve(texte.size());
  for (char c : texte) {
    if (!blanc(c)) s += c;
  }
  // Padding is stripped only from a whole group of four, so "QQ==" becomes "QQ" while "QQ=" keeps
  // its "=" and is refused by valeurBase64 below.
  if (s.size() % 4 == 0) {
    if (!s.empty() && s.back() == '=') s.pop_back();
    if (!s.empty() && s.back() == '=') s.pop_back();
  }
  // A single leftover character carries only 6 bits, less than one byte.
  if (s.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> o;
  o.reserve(s.size() / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    const int v = valeurBase64(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // Each time 8 bits are gathered a byte is emitted. For example, "QQ" gives 12 bits, one byte
    // 0x41, and the 4 leftover bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      o.push_back(static_cast<std::uint8_t>(acc >> bits));
      // Only the bits not yet emitted are kept, so acc stays under 2^6 between characters and
      // never overflows.
      acc &= (1u << bits) - 1;
    }
  }
  return o;
}

FormatImage formatImage(const std::vector<std::uint8_t>& o) {
  if (commencePar(o, 0, "\x89PNG\r\n\x1a\n")) return FormatImage::Png;
  if (dedans(o, 0, 3) && o[0] == 0xFF && o[1] == 0xD8 && o[2] == 0xFF) return FormatImage::Jpeg;
  if (commencePar(o, 0, "GIF87a") || commencePar(o, 0, "GIF89a")) return FormatImage::Gif;
  if (commencePar(o, 0, "RIFF") && commencePar(o, 8, "WEBP")) return FormatImage::WebP;
  return FormatImage::Inconnu;
}

DimensionsImage dimensionsImage(const std::vector<std::uint8_t>& o) {
  switch (formatImage(o)) {
    case FormatImage::Png:
      // IHDR: width and height right after the chunk's length and kind.
      if (o.size() > 24 && commencePar(o, 12, "IHDR")) return {be32(o, 16), be32(o, 20)};
      return {};
    case FormatImage::Jpeg:
      return dimensionsJpeg(o);
    case FormatImage::Gif:
      // The logical screen's width and height are little-endian at 6 and 8.
      if (dedans(o, 6, 4)) return {le16(o, 6), le16(o, 8)};
      return {};
    case FormatImage::WebP:
      return dimensionsWebP(o);
    case FormatImage::Inconnu:
      break;
  }
  return {};
}

namespace {

struct LogoLu {
  std::string sousType;  // as written, lower case
  std::optional<std::vector<std::uint8_t>> octets;
};

std::string minuscules(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

// "data:image/<type>;base64,<payload>", any letter case in the prefix.
std::optional<LogoLu> lireDataUri(std::string_view uri) {
  constexpr std::string_view debut = "data:image/";
  // The prefix is compared lower-cased, so "DATA:Image/" is accepted too.
  if (uri.size() < debut.size() || minuscules(uri.substr(0, debut.size())) != debut) return std::nullopt;
  const std::size_t virgule = uri.find(',');
  if (virgule == std::string_view::npos) return std::nullopt;
  // The header runs from the end of the prefix to the first comma, lower-cased: "PNG;Base64"
  // becomes "png;base64", whose subtype is "png".
  const std::string entete = minuscules(uri.substr(debut.size(), virgule - debut.size()));
  constexpr std::string_view suffixe = ";base64";
  // At least one character must come before ";base64", so "data:image/;base64,..." is refused.
  if (entete.size() <= suffixe.size() || entete.compare(entete.size() - suffixe.size(), suffixe.size(), suffixe) != 0) {
    return std::nullopt;
  }
  LogoLu l;
  l.sousType = entete.substr(0, entete.size() - suffixe.size());
  // A payload that fails to decode still gives a LogoLu, with octets empty, which both callers
  // test.
  l.octets = decoderBase64(uri.substr(virgule + 1));
  return l;
}

}  // namespace

std::optional<ImageDocx> _docxImage(std::string_view dataUri) {
  const std::optional<LogoLu> l = lireDataUri(dataUri);
  if (!l || !l->octets) return std::nullopt;
  // The declared subtype filters first, so gif, webp and svg+xml are refused before their bytes
  // are looked at.
  if (l->sousType != "png" && l->sousType != "jpg" && l->sousType != "jpeg") return std::nullopt;
  // The bytes decide: a JPEG announced as PNG (or the reverse) is measured
  // and declared as what it is.
  const FormatImage f = formatImage(*l->octets);
  if (f != FormatImage::Png && f != FormatImage::Jpeg) return std::nullopt;
  const DimensionsImage d = dimensionsImage(*l->octets);
  // A size of 0 by 0 means the header was missing, cut or damaged.
  if (d.largeur == 0 || d.hauteur == 0) return std::nullopt;
  ImageDocx img;
  img.octets = std::move(*l->octets);
  img.ext = f == FormatImage::Png ? "png" : "jpeg";
  img.largeur = d.largeur;
  img.hauteur = d.hauteur;
  return img;
}

std::string raisonLogoNonRepris(std::string_view logo) {
  bool vide = true;
  for (char c : logo) {
    if (!blanc(c)) vide = false;
  }
  // A logo of white space only, or one that _docxImage takes, needs no explanation.
  if (vide || _docxImage(logo)) return "";
  const std::optional<LogoLu> l = lireDataUri(logo);
  if (l && l->octets) {
    const FormatImage f = formatImage(*l->octets);
    // GIF and WebP are named from their bytes, SVG from the declared subtype alone.
    if (f == FormatImage::Gif || f == FormatImage::WebP || l->sousType == "svg+xml") {
      const std::string nom = f == FormatImage::Gif ? "GIF" : f == FormatImage::WebP ? "WebP" : "SVG";
      return "Logo non repris dans le document Word : le format " + nom +
             " n'y est pas accepté (utilisez une image PNG ou JPEG).";
    }
  }
  return "Logo non repris dans le document Word : ce n'est pas une image PNG ou JPEG lisible.";
}

}  // namespace qv
