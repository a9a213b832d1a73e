// Data held compressed in the program read back: each kind of block, a
// stream of several blocks, and damaged streams refused whole (never a
// partial or overlong text). The streams were written by zlib.
#include "model/inflation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using qv::inflation::decompresser;

std::string octets(std::initializer_list<std::uint8_t> l) { return std::string(l.begin(), l.end()); }

// Ten price references as the catalogue writes them: read back from a
// block with its own Huffman codes.
std::string dixReferences() {
  std::string t;
  for (int i = 0; i < 10; ++i) {
    t += "{\"code\":\"F00" + std::to_string(i) + "\",\"pu\":" + std::to_string(i * 7) + "},";
  }
  return t;
}

const std::string kDynamique = octets({
    0x55, 0xc8, 0xb9, 0x11, 0x80, 0x30, 0x0c, 0x04, 0xc0, 0x5e, 0x14, 0x3b, 0x90, 0x1f, 0xf9, 0x2b, 0x80, 0x46, 0x30, 0x31,
    0x24, 0x44, 0x1e, 0xf7, 0x4e, 0x72, 0x9e, 0xe1, 0x36, 0xdc, 0x29, 0xe7, 0x3d, 0x2e, 0xe9, 0x72, 0xa8, 0xaa, 0x38, 0x79,
    0x5e, 0xe9, 0xba, 0xdc, 0xfc, 0xb5, 0x47, 0x17, 0xee, 0x80, 0xf6, 0x89, 0x3f, 0xe2, 0x83, 0xe7, 0x4f, 0xfb, 0x2b, 0xbf,
    0xe1, 0xa3, 0xf1, 0x67, 0x7c, 0x0a, 0xfc, 0x65, 0x7f, 0xe3, 0xaf, 0x78, 0xcb, 0xfc, 0x0d, 0x9f, 0xe3, 0x72, 0x1f});

TEST(Inflation, ChaqueSorteDeBloc) {
  struct Cas {
    const char* nom;
    std::string flux;
    std::string texte;
  };
  const std::vector<Cas> cas = {
      {"codes fixes, avec des reprises", octets({0xf3, 0x4d, 0x3c, 0xbc, 0x3c, 0x3f, 0x2f, 0x2f, 0xb5, 0x28, 0x33,
                                                 0x55, 0x47, 0x21, 0x17, 0x07, 0x47, 0xc1, 0x4a, 0x21, 0x35, 0x2f,
                                                 0xa5, 0x34, 0xb3, 0x44, 0x07, 0x8d, 0xd6, 0x03, 0x00}),
       "Maçonnerie, maçonnerie, maçonnerie : enduit, enduit, enduit."},
      // A run: the copy overlaps what it writes.
      {"reprise qui chevauche ce qu'elle écrit", octets({0x4b, 0x4c, 0x4a, 0x4e, 0x04, 0x23, 0x00}), "abcabcabc"},
      {"codes propres au bloc", kDynamique, dixReferences()},
      {"bloc stocké", octets({0x01, 0x15, 0x00, 0xea, 0xff, 0x4c, 0x6f, 0x74, 0x20, 0x31, 0x20, 0xe2, 0x80, 0x94, 0x20,
                              0x67, 0x72, 0x6f, 0x73, 0x20, 0xc5, 0x93, 0x75, 0x76, 0x72, 0x65}),
       "Lot 1 — gros œuvre"},
      // A stored block, then a final one with fixed codes that reaches back
      // into it.
      {"deux blocs", octets({0x00, 0x06, 0x00, 0xf9, 0xff, 0x4c, 0x6f, 0x74, 0x20, 0x31, 0x20, 0xf3, 0xc9, 0x2f, 0x51,
                             0x30, 0x54, 0xf0, 0x01, 0x91, 0x00}),
       "Lot 1 Lot 1 Lot 1"},
      {"texte vide", octets({0x03, 0x00}), ""},
  };
  for (const Cas& c : cas) {
    const std::optional<std::string> lu = decompresser(c.flux, c.texte.size());
    ASSERT_TRUE(lu.has_value()) << c.nom;
    EXPECT_EQ(*lu, c.texte) << c.nom;
  }
}

TEST(Inflation, FluxAbimeRefuse) {
  const std::string texte = dixReferences();
  struct Cas {
    const char* nom;
    std::string flux;
    std::size_t taille;
  };
  const std::vector<Cas> cas = {
      {"tronqué au milieu", kDynamique.substr(0, kDynamique.size() / 2), texte.size()},
      {"sans son dernier octet", kDynamique.substr(0, kDynamique.size() - 1), texte.size()},
      {"texte plus court qu'annoncé", kDynamique, texte.size() + 1},
      // Nothing is written past the size given.
      {"texte plus long qu'annoncé", kDynamique, texte.size() - 1},
      {"flux vide", "", 0},
      {"sorte de bloc réservée", octets({0x07, 0x00}), 0},
      // A stored block whose length and its complement disagree.
      {"longueur stockée démentie", octets({0x01, 0x02, 0x00, 0xfd, 0xfe, 0x61, 0x62}), 2},
      {"bloc stocké plus long que le flux", octets({0x01, 0x05, 0x00, 0xfa, 0xff, 0x61, 0x62}), 5},
      // A copy from before the text's start (fixed codes: length 3,
      // distance 1, on an empty text).
      {"reprise avant le début", octets({0x03, 0x02, 0x00}), 3},
      // A final block that never ends.
      {"bloc sans fin", octets({0x4b, 0x4c, 0x4a}), 3},
  };
  for (const Cas& c : cas) EXPECT_FALSE(decompresser(c.flux, c.taille).has_value()) << c.nom;
}

}  // namespace
