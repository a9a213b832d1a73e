/*
 * Decodes a raw deflate stream into a text of known size. decompresser reads each block header
 * through one Lecteur and passes the block to the stored, fixed or dynamic decoder, until it
 * reaches the block marked last. Huffman codes are kept as a count per length plus the symbols in
 * code order: construire builds them and symbole decodes them one bit at a time. Past the input's
 * end Lecteur returns zeros and sets epuise, which the decoders test. No step writes past
 * tailleTexte.
 */
#include "model/inflation.h"

#include <array>
#include <cstdint>

namespace qv::inflation {

namespace {

constexpr int kBitsMax = 15;         // longest code
constexpr int kLitteraux = 288;      // literal/length codes (286 and 287 unused)
constexpr int kDistances = 32;       // distance codes (30 and 31 unused)

// Bits read from the least significant end of each byte, as the format has it.
struct Lecteur {
  std::string_view octets;
  std::size_t pos = 0;
  std::uint32_t tampon = 0;
  int nbBits = 0;
  bool epuise = false;

  // `n` bits (n <= 16), the first read as the lowest; 0 once past the end
  // (and `epuise` set).
  std::uint32_t bits(int n) {
    while (nbBits < n) {
      if (pos >= octets.size()) {
        epuise = true;
        return 0;
      }
      // Each byte goes above the bits still held. Since nbBits < n ≤ 16 before a load, the buffer
      // never holds more than 23 bits.
      tampon |= std::uint32_t(static_cast<unsigned char>(octets[pos++])) << nbBits;
      nbBits += 8;
    }
    const std::uint32_t v = tampon & ((1u << n) - 1);
    tampon >>= n;
    nbBits -= n;
    return v;
  }

  // The rest of the current byte dropped (a stored block starts on a byte).
  void alignerOctet() {
    // After any read fewer than 8 bits remain. All of them come from the last byte loaded, and pos
    // already points past that byte.
    tampon = 0;
    nbBits = 0;
  }
};

// A canonical Huffman code: how many codes of each length, and the symbols
// ordered by code.
struct Code {
  std::array<std::uint16_t, kBitsMax + 1> parLongueur{};
  std::array<std::uint16_t, kLitteraux> symboles{};
};

// False when the lengths describe more codes than their bits allow. A code
// with unused codes (or none) is accepted: reading an unused one fails.
bool construire(Code& c, const std::uint8_t* longueurs, int n) {
  c.parLongueur.fill(0);
  for (int s = 0; s < n; ++s) ++c.parLongueur[longueurs[s]];
  c.parLongueur[0] = 0;
  // libres counts the codes still free at each length: adding a bit doubles them, and each code of
  // that length uses one. Lengths {1,1,2} give 2-2=0 at length 1, then 0-1=-1 at length 2, so they
  // are rejected.
  int libres = 1;
  for (int l = 1; l <= kBitsMax; ++l) {
    libres = libres * 2 - c.parLongueur[l];
    if (libres < 0) return false;
  }
  std::array<std::uint16_t, kBitsMax + 2> debut{};
  // debut[l] is where the symbols of length l start in symboles. One symbol of length 1 and two of
  // length 2 give debut[1]=0, debut[2]=1 and debut[3]=3.
  for (int l = 1; l <= kBitsMax; ++l) debut[l + 1] = debut[l] + c.parLongueur[l];
  for (int s = 0; s < n; ++s) {
    if (longueurs[s]) c.symboles[debut[longueurs[s]]++] = static_cast<std::uint16_t>(s);
  }
  return true;
}

// The next symbol, or -1 (an unused code, or the stream's end).
int symbole(Lecteur& l, const Code& c) {
  int code = 0;
  int premier = 0;
  int index = 0;
  for (int lg = 1; lg <= kBitsMax; ++lg) {
    // Code bits arrive first bit first, so each one is added at the low end of code. With A=0,
    // B=10, C=11, bit 1 gives code 1, which is past length 1's single code. premier then becomes 2
    // and code becomes 2. Bit 0 keeps code at 2, and 2-2=0 < 2, so the result is symboles[1],
    // which is B.
    code |= static_cast<int>(l.bits(1));
    if (l.epuise) return -1;
    const int n = c.parLongueur[lg];
    // code never drops below premier: a miss means code ≥ premier + n, and both are then doubled.
    if (code - premier < n) return c.symboles[index + (code - premier)];
    index += n;
    premier = (premier + n) << 1;
    code <<= 1;
  }
  return -1;
}

constexpr std::array<std::uint16_t, 29> kLongueurBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLongueurBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                         33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceBits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A block's symbols up to its end (256), written to `sortie`, never past
// `taille` bytes.
bool blocCode(Lecteur& l, const Code& litteraux, const Code& distances, std::string& sortie, std::size_t taille) {
  for (;;) {
    const int s = symbole(l, litteraux);
    if (s < 0) return false;
    if (s < 256) {
      if (sortie.size() >= taille) return false;
      sortie.push_back(static_cast<char>(s));
      continue;
    }
    if (s == 256) return true;
    const int i = s - 257;
    if (i >= static_cast<int>(kLongueurBase.size())) return false;
    // The length is a base plus extra bits. Symbol 265 is index 8, base 11 with one extra bit, so
    // it gives 11 or 12.
    const std::size_t longueur = kLongueurBase[i] + l.bits(kLongueurBits[i]);
    const int d = symbole(l, distances);
    if (d < 0 || d >= static_cast<int>(kDistanceBase.size())) return false;
    const std::size_t distance = kDistanceBase[d] + l.bits(kDistanceBits[d]);
    // epuise is checked here because bits returns 0 past the end. A distance may not reach back
    // before the first byte written.
    if (l.epuise || distance > sortie.size() || longueur > taille - sortie.size()) return false;
    // The copy may overlap what it writes (a run): byte by byte.
    const std::size_t depuis = sortie.size() - distance;
    // After "a", distance 1 and length 4 repeat that byte four times, each copy reading a byte
    // written just before it.
    for (std::size_t k = 0; k < longueur; ++k) sortie.push_back(sortie[depuis + k]);
  }
}

bool blocFixe(Lecteur& l, std::string& sortie, std::size_t taille) {
  static const auto codes = [] {
    std::array<std::uint8_t, kLitteraux + kDistances> lg{};
    for (int s = 0; s < 144; ++s) lg[s] = 8;
    for (int s = 144; s < 256; ++s) lg[s] = 9;
    for (int s = 256; s < 280; ++s) lg[s] = 7;
    for (int s = 280; s < kLitteraux; ++s) lg[s] = 8;
    for (int s = 0; s < kDistances; ++s) lg[kLitteraux + s] = 5;
    std::array<Code, 2> c;
    construire(c[0], lg.data(), kLitteraux);
    construire(c[1], lg.data() + kLitteraux, kDistances);
    return c;
  }();
  return blocCode(l, codes[0], codes[1], sortie, taille);
}

bool blocDynamique(Lecteur& l, std::string& sortie, std::size_t taille) {
  // The header gives 257 to 288 literal/length lengths, 1 to 32 distance lengths and 4 to 19
  // code-length lengths. The first two counts are capped at 286 and 30 just below.
  const int nbLitteraux = static_cast<int>(l.bits(5)) + 257;
  const int nbDistances = static_cast<int>(l.bits(5)) + 1;
  const int nbLongueurs = static_cast<int>(l.bits(4)) + 4;
  if (l.epuise || nbLitteraux > 286 || nbDistances > 30) return false;
  static constexpr std::array<std::uint8_t, 19> kOrdre = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, kLitteraux + kDistances> lg{};
  // The code-length lengths arrive in kOrdre's order; any not sent stay 0.
  for (int i = 0; i < nbLongueurs; ++i) lg[kOrdre[i]] = static_cast<std::uint8_t>(l.bits(3));
  Code codeLongueurs;
  if (l.epuise || !construire(codeLongueurs, lg.data(), 19)) return false;
  // Literal and distance lengths are read as one run, so a repeat may cross from the literal
  // lengths into the distance lengths.
  lg.fill(0);
  int i = 0;
  while (i < nbLitteraux + nbDistances) {
    const int s = symbole(l, codeLongueurs);
    if (s < 0) return false;
    if (s < 16) {
      lg[i++] = static_cast<std::uint8_t>(s);
      continue;
    }
    std::uint8_t valeur = 0;
    int fois = 0;
    if (s == 16) {
      // 16 repeats the previous length 3 to 6 times, so it cannot be the first symbol.
      if (i == 0) return false;
      valeur = lg[i - 1];
      fois = 3 + static_cast<int>(l.bits(2));
    } else if (s == 17) {
      fois = 3 + static_cast<int>(l.bits(3));
    } else {
      fois = 11 + static_cast<int>(l.bits(7));
    }
    if (l.epuise || i + fois > nbLitteraux + nbDistances) return false;
    while (fois-- > 0) lg[i++] = valeur;
  }
  // A block without its end code could never end.
  if (lg[256] == 0) return false;
  Code litteraux;
  Code distances;
  if (!construire(litteraux, lg.data(), nbLitteraux)) return false;
  if (!construire(distances, lg.data() + nbLitteraux, nbDistances)) return false;
  return blocCode(l, litteraux, distances, sortie, taille);
}

bool blocStocke(Lecteur& l, std::string& sortie, std::size_t taille) {
  l.alignerOctet();
  // The four header bytes must be present: LEN and NLEN, two bytes each, low byte first.
  if (l.octets.size() - l.pos < 4) return false;
  const auto octet = [&](std::size_t k) { return std::uint32_t(static_cast<unsigned char>(l.octets[l.pos + k])); };
  const std::uint32_t longueur = octet(0) | (octet(1) << 8);
  const std::uint32_t complement = octet(2) | (octet(3) << 8);
  l.pos += 4;
  // NLEN must be LEN's one's complement: LEN 5 requires NLEN 0xfffa.
  if ((longueur ^ 0xffffu) != complement) return false;
  // Both the remaining input and the room left in the output must hold LEN bytes.
  if (l.octets.size() - l.pos < longueur || longueur > taille - sortie.size()) return false;
  sortie.append(l.octets.substr(l.pos, longueur));
  l.pos += longueur;
  return true;
}

}  // namespace

std::optional<std::string> decompresser(std::string_view octets, std::size_t tailleTexte) {
  Lecteur l{octets};
  std::string sortie;
  sortie.reserve(tailleTexte);
  bool dernier = false;
  while (!dernier) {
    // Each block starts with its last-block bit and then a two-bit type. Type 3 selects no
    // decoder, so ok stays false.
    dernier = l.bits(1) != 0;
    const std::uint32_t type = l.bits(2);
    if (l.epuise) return std::nullopt;
    bool ok = false;
    if (type == 0) ok = blocStocke(l, sortie, tailleTexte);
    else if (type == 1) ok = blocFixe(l, sortie, tailleTexte);
    else if (type == 2) ok = blocDynamique(l, sortie, tailleTexte);
    if (!ok) return std::nullopt;
  }
  // Bytes after the last block are never read. A text shorter than expected is refused here.
  if (sortie.size() != tailleTexte) return std::nullopt;
  return sortie;
}

}  // namespace qv::inflation
