/*
 * Unicode tools on UTF-8 strings: decoding and encoding code points, and joining or replacing
 * surrogate halves written as three-byte sequences. It also measures and cuts text in UTF-16
 * units, applies canonical decomposition (NFD) and maps case, including multi-character mappings.
 * Text is decoded to code points with lireUtf8, transformed through the lookup tables, and encoded
 * again with ecrireUtf8. Malformed input never throws; it becomes the replacement character, one
 * byte at a time.
 */
#include "model/texte.h"

#include <algorithm>

#include "model/unicode_tables.h"

namespace qv::texte {

namespace tb = tables;

// Decodes one code point at s[i] and advances i past it. The caller must ensure that i < s.size().
char32_t lireUtf8(std::string_view s, std::size_t& i) {
  auto octet = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = octet(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int n;
  char32_t cp;
  char32_t minimum;
  // Lead bytes C0 and C1 fall to the final else, since they could only start overlong forms.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 1, cp = c & 0x1F, minimum = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    // This range includes ED, so a surrogate half in its three-byte form decodes as a code point
    // here. Only overlong forms and values above 10FFFF are refused below.
    n = 2, cp = c & 0x0F, minimum = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3, cp = c & 0x07, minimum = 0x10000;
  } else {
    // On any error only one byte is consumed, so the bytes after it are tried again as new starts.
    // For example, E2 41 yields the replacement character, then 'A'.
    ++i;
    return kRemplacement;
  }
  // The lead byte and its n continuation bytes must all fit, so a sequence cut short at the end of
  // s is refused.
  if (i + static_cast<std::size_t>(n) + 1 > s.size()) {
    ++i;
    return kRemplacement;
  }
  for (int k = 1; k <= n; ++k) {
    unsigned char suite = octet(i + static_cast<std::size_t>(k));
    if ((suite & 0xC0) != 0x80) {
      ++i;
      return kRemplacement;
    }
    cp = (cp << 6) | (suite & 0x3F);
  }
  // This refuses overlong forms: E0 80 80 decodes to 0, which is below 0x800. It also refuses F4
  // 90 80 80, which lies above 10FFFF.
  if (cp < minimum || cp > 0x10FFFF) {
    ++i;
    return kRemplacement;
  }
  i += static_cast<std::size_t>(n) + 1;
  return cp;
}

void ecrireUtf8(std::string& o, char32_t c) {
  if (c < 0x80) {
    o += static_cast<char>(c);
  } else if (c < 0x800) {
    o += static_cast<char>(0xC0 | (c >> 6));
    o += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    o += static_cast<char>(0xE0 | (c >> 12));
    o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    o += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    o += static_cast<char>(0xF0 | (c >> 18));
    o += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    o += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Values above 10FFFF are written as the replacement character.
    ecrireUtf8(o, kRemplacement);
  }
}

std::u32string versUtf32(std::string_view s) {
  std::u32string o;
  // Reserving s.size() is enough, since each byte yields at most one code point.
  o.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) o.push_back(lireUtf8(s, i));
  return o;
}

std::string versUtf8(std::u32string_view s) {
  std::string o;
  o.reserve(s.size());
  for (char32_t c : s) ecrireUtf8(o, c);
  return o;
}

namespace {

// The surrogate whose three-byte form starts at s[i], or 0.
char32_t surrogateEn(std::string_view s, std::size_t i) {
  if (i + 3 > s.size()) return 0;
  const auto o = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  // ED followed by A0..BF covers exactly D800..DFFF. For example, ED A0 80 gives D800. The 0
  // returned for no match can never be a surrogate.
  if (o(0) != 0xED || o(1) < 0xA0 || o(1) > 0xBF || (o(2) & 0xC0) != 0x80) return 0;
  return 0xD000 | (static_cast<char32_t>(o(1) & 0x3F) << 6) | (o(2) & 0x3F);
}

}  // namespace

bool contientSurrogat(std::string_view s) {
  // Only ED bytes are examined, since ED is the one lead byte of an encoded surrogate.
  for (std::size_t i = s.find('\xED'); i != std::string_view::npos; i = s.find('\xED', i + 1)) {
    if (surrogateEn(s, i)) return true;
  }
  return false;
}

std::string sansSurrogatIsole(std::string_view s) {
  // In the common case with no surrogate, the text is copied without being rebuilt.
  if (!contientSurrogat(s)) return std::string(s);
  std::string o;
  o.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t c = surrogateEn(s, i);
    if (!c) {
      o += s[i++];
      continue;
    }
    // Only a high half (D800..DBFF) directly followed by a low half is joined. For example, D83D
    // then DE00 gives 10000 + (3D << 10) + 200 = 1F600.
    const char32_t bas = c <= 0xDBFF ? surrogateEn(s, i + 3) : 0;
    if (bas >= 0xDC00) {
      ecrireUtf8(o, 0x10000 + ((c - 0xD800) << 10) + (bas - 0xDC00));
      i += 6;
    } else {
      // A lone half, or a low half that comes first, becomes the replacement character, and only
      // its three bytes are consumed.
      ecrireUtf8(o, kRemplacement);
      i += 3;
    }
  }
  return o;
}

std::size_t longueurUtf16(std::string_view s) {
  std::size_t n = 0;
  // Code points from 10000 up take two UTF-16 units; all others take one.
  for (std::size_t i = 0; i < s.size();) n += lireUtf8(s, i) >= 0x10000 ? 2 : 1;
  return n;
}

std::string_view couperUtf16(std::string_view s, std::size_t unites) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = i;
    std::size_t largeur = lireUtf8(s, j) >= 0x10000 ? 2 : 1;
    // The cut stops before any character that would pass the limit, so a pair is never split.
    // Cutting at 1 unit before a character from 10000 up gives an empty view.
    if (n + largeur > unites) break;
    n += largeur;
    i = j;
  }
  return s.substr(0, i);
}

namespace {

// These are the Hangul syllable constants of the Unicode standard: 19 leads times 21 vowels times
// 28 trailing positions gives 11172 syllables.
constexpr char32_t kHangulS = 0xAC00, kHangulL = 0x1100, kHangulV = 0x1161, kHangulT = 0x11A7;
constexpr int kNombreV = 21, kNombreT = 28, kNombreS = 11172;

void decomposer(char32_t c, std::u32string& o) {
  if (c >= kHangulS && c < kHangulS + kNombreS) {
    int s = static_cast<int>(c - kHangulS);
    // For example, AC01 gives s = 1: lead 1100, vowel 1161 and trailing 11A8. AC00 gets no
    // trailing jamo, since s % 28 is 0.
    o.push_back(kHangulL + static_cast<char32_t>(s / (kNombreV * kNombreT)));
    o.push_back(kHangulV + static_cast<char32_t>((s % (kNombreV * kNombreT)) / kNombreT));
    if (s % kNombreT) o.push_back(kHangulT + static_cast<char32_t>(s % kNombreT));
    return;
  }
  // Table decompositions are appended as given, with no further decomposition here.
  if (const auto m = tb::decomposition(c)) {
    o.append(*m);
  } else {
    o.push_back(c);
  }
}

bool casse(char32_t c) { return tb::estCasse(c); }
bool ignorable(char32_t c) { return tb::estIgnorableCasse(c); }

// Final_Sigma: a cased letter before (skipping case-ignorable characters),
// and no cased letter after (skipping them too).
bool sigmaFinal(std::u32string_view s, std::size_t i) {
  bool avant = false;
  for (std::size_t k = i; k-- > 0;) {
    if (ignorable(s[k])) continue;
    avant = casse(s[k]);
    break;
  }
  // Without a cased letter before it, capital sigma is not final; a lone Σ is one example.
  if (!avant) return false;
  for (std::size_t k = i + 1; k < s.size(); ++k) {
    if (ignorable(s[k])) continue;
    return !casse(s[k]);
  }
  // Reaching the end with only ignorable characters after the sigma counts as no cased letter
  // after it.
  return true;
}

}  // namespace

int classeCombinaison(char32_t c) {
  // Everything below 300 has class 0, which spares a table lookup for ASCII and Latin-1.
  if (c < 0x300) return 0;
  return tb::classe(c);
}

std::u32string nfd(std::u32string_view s) {
  std::u32string o;
  o.reserve(s.size() + 8);
  for (char32_t c : s) {
    // Code points below C0 have no canonical decomposition, so they are copied as they are.
    if (c < 0xC0) {
      o.push_back(c);
    } else {
      decomposer(c, o);
    }
  }
  // Canonical ordering: a stable sort of each run of non-starters by class.
  for (std::size_t i = 0; i < o.size();) {
    if (classeCombinaison(o[i]) == 0) {
      ++i;
      continue;
    }
    // The run extends up to the next starter. The stable sort keeps equal classes in their
    // original order, as canonical ordering requires.
    std::size_t j = i;
    while (j < o.size() && classeCombinaison(o[j]) != 0) ++j;
    std::stable_sort(o.begin() + static_cast<std::ptrdiff_t>(i), o.begin() + static_cast<std::ptrdiff_t>(j),
                     [](char32_t a, char32_t b) { return classeCombinaison(a) < classeCombinaison(b); });
    i = j;
  }
  return o;
}

std::string nfd(std::string_view s) {
  // ASCII text is already in NFD, so it is returned unchanged.
  bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return std::string(s);
  return versUtf8(nfd(std::u32string_view(versUtf32(s))));
}

std::u32string majusculesDe(char32_t c) {
  // ASCII is handled inline. Other characters may map to several code points, hence the string
  // result.
  if (c < 0x80) return std::u32string(1, (c >= 'a' && c <= 'z') ? c - 32 : c);
  if (const auto m = tb::majuscules(c)) return std::u32string(*m);
  return std::u32string(1, c);
}

std::u32string minusculesDe(char32_t c) {
  if (c < 0x80) return std::u32string(1, (c >= 'A' && c <= 'Z') ? c + 32 : c);
  if (const auto m = tb::minuscules(c)) return std::u32string(*m);
  return std::u32string(1, c);
}

std::string majuscules(std::string_view s) {
  std::string o;
  o.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = lireUtf8(s, i);
    if (c < 0x80) {
      o += static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
    } else {
      for (char32_t m : majusculesDe(c)) ecrireUtf8(o, m);
    }
  }
  return o;
}

std::string minuscules(std::string_view s) {
  std::u32string u = versUtf32(s);
  std::string o;
  o.reserve(s.size());
  for (std::size_t i = 0; i < u.size(); ++i) {
    char32_t c = u[i];
    // Capital sigma lowers to final sigma (3C2) at the end of a word and otherwise goes through
    // the table. Telling the two cases apart needs the neighbours, so the whole string is decoded
    // first.
    if (c == 0x3A3 && sigmaFinal(u, i)) {
      ecrireUtf8(o, 0x3C2);
    } else {
      for (char32_t m : minusculesDe(c)) ecrireUtf8(o, m);
    }
  }
  return o;
}

std::string sansAccentsMajuscules(std::string_view s) {
  std::u32string d = nfd(std::u32string_view(versUtf32(s)));
  std::string o;
  o.reserve(d.size());
  for (char32_t c : d) {
    // Combining diacritical marks are dropped after decomposition, so é becomes e plus 301, then
    // e, then E.
    if (c >= 0x300 && c <= 0x36F) continue;
    for (char32_t m : majusculesDe(c)) ecrireUtf8(o, m);
  }
  return o;
}

}  // namespace qv::texte
