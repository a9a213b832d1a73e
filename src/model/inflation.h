// Reading back data held compressed in the program (tools/embed.mjs
// --deflate): a raw deflate stream (stored, fixed and dynamic Huffman
// blocks), its text expected to be exactly `tailleTexte` bytes long.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::inflation {

// The stream's text; nullopt when the stream is damaged or truncated, or
// when its text is not `tailleTexte` bytes long (nothing past that size is
// ever written: a damaged stream cannot grow without bound).
std::optional<std::string> decompresser(std::string_view octets, std::size_t tailleTexte);

}  // namespace qv::inflation
