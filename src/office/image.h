// Pictures put into office files: the company's logo, given as a data
// address, decoded and measured from its file header (Word needs an
// explicit size). Every header read is bounds-checked: a damaged or cut
// file is measured as nothing, never read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A decoded picture: its file's bytes, "png" or "jpeg", and its size in
// pixels (never 0).
struct ImageDocx {
  std::vector<std::uint8_t> octets;
  std::string ext;
  std::uint64_t largeur = 0;
  std::uint64_t hauteur = 0;
};

// The base64 payload of a data address decoded as the page's atob() does:
// white space ignored, up to two "=" at the end of a whole group; anything
// else refused.
std::optional<std::vector<std::uint8_t>> decoderBase64(std::string_view texte);

// Kind of picture recognised from its first bytes.
enum class FormatImage { Inconnu, Png, Jpeg, Gif, WebP };
FormatImage formatImage(const std::vector<std::uint8_t>& o);

struct DimensionsImage {
  std::uint64_t largeur = 0;
  std::uint64_t hauteur = 0;
};
// Size read from the header of a PNG (IHDR), a JPEG (first start-of-frame
// marker), a GIF (logical screen) or a WebP (VP8, VP8L or VP8X chunk); 0 by
// 0 when the header is missing, cut or damaged.
DimensionsImage dimensionsImage(const std::vector<std::uint8_t>& o);

// The logo as Word takes it: the whole text must be "data:image/" + png,
// jpg or jpeg + ";base64," + base64 (white space allowed, any letter case);
// its bytes must be a PNG or JPEG whose size can be read. Anything else
// (GIF, WebP, SVG, a damaged file) gives nothing.
std::optional<ImageDocx> _docxImage(std::string_view dataUri);

// Why a company logo is left out of a Word document, in a sentence for the
// user; "" when the logo is empty or is taken.
std::string raisonLogoNonRepris(std::string_view logo);

}  // namespace qv
