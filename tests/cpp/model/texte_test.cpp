#include "model/texte.h"
#include "model/bidi.h"

#include <gtest/gtest.h>

namespace t = qv::texte;

namespace {

TEST(Texte, LongueursEtCoupesUtf16) {
  const std::string s = "a\u00e9\u20ac\U0001F600b";  // 1 + 1 + 1 + 2 + 1 units
  EXPECT_EQ(t::longueurUtf16(s), 6u);
  EXPECT_EQ(t::couperUtf16(s, 3), "a\u00e9\u20ac");
  EXPECT_EQ(t::couperUtf16(s, 4), "a\u00e9\u20ac");  // never half a surrogate pair
  EXPECT_EQ(t::couperUtf16(s, 5), "a\u00e9\u20ac\U0001F600");
  EXPECT_EQ(t::couperUtf16(s, 100), s);
  EXPECT_EQ(t::couperUtf16(s, 0), "");
  // A truncated sequence counts one unit and is never cut inside.
  const std::string tronque = std::string("ab\xE2\x82", 4);
  EXPECT_EQ(t::longueurUtf16(tronque), 4u);
  EXPECT_EQ(t::couperUtf16(tronque, 3), std::string("ab\xE2", 3));
}

TEST(Texte, DecodageUtf8) {
  const struct {
    std::string octets;
    std::u32string attendu;
  } cas[] = {
      {"\xC3\xA9", U"\u00e9"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},        // overlong
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xED\xA0\x80", std::u32string(1, char32_t(0xD800))},  // a lone surrogate survives
      {"\xE2\x82", U"\uFFFD\uFFFD"},
  };
  for (const auto& c : cas) EXPECT_EQ(t::versUtf32(c.octets), c.attendu);
}

TEST(Texte, DecompositionEtCasse) {
  EXPECT_EQ(t::nfd("\u00e9"), "e\u0301");
  EXPECT_EQ(t::nfd("\u1e69"), "s\u0323\u0307");          // ordered by combining class
  EXPECT_EQ(t::nfd("s\u0307\u0323"), "s\u0323\u0307");
  EXPECT_EQ(t::nfd("\uAC01"), "\u1100\u1161\u11A8");     // Hangul, algorithmic
  EXPECT_EQ(t::majuscules("stra\u00dfe \u00e9t\u00e9"), "STRASSE \u00c9T\u00c9");
  EXPECT_EQ(t::majuscules("\ufb01"), "FI");
  EXPECT_EQ(t::minuscules("\u0130"), "i\u0307");
  EXPECT_EQ(t::minuscules("\u039f\u0394\u039f\u03a3"), "\u03bf\u03b4\u03bf\u03c2");  // final sigma
  EXPECT_EQ(t::minuscules("\u03a3"), "\u03c3");
  EXPECT_EQ(t::minuscules("\u03a3\u039f"), "\u03c3\u03bf");
  EXPECT_EQ(t::sansAccentsMajuscules("\u00c9lectricit\u00e9 Ma\u00e7onnerie"), "ELECTRICITE MACONNERIE");
}

}  // namespace

namespace {

TEST(Texte, SurrogatsIsolesRemplaces) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string entree, attendu;
  } cas[] = {
      {"Mur \xED\xA0\x80 test", "Mur " + fffd + " test"},                  // a high one alone
      {"fin\xED\xB0\x80", "fin" + fffd},                                    // a low one at the end
      {"\xED\xA0\x80", fffd},                                               // nothing else
      {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},                    // a pair spelled in halves
      {"\xED\xB0\x80\xED\xA0\x80", fffd + fffd},                            // low before high: no pair
      {"\xED\xA0\x80\xED\xA0\x80\xED\xB0\x80", fffd + "\xF0\x90\x80\x80"},  // high, then a pair
      {"\xED\x9F\xBF d\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80", "\xED\x9F\xBF d\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80"},
      {std::string("ab\xED\xA0", 4), std::string("ab\xED\xA0", 4)},       // truncated: left as it is
      {"", ""},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(t::sansSurrogatIsole(c.entree), c.attendu) << c.entree;
    EXPECT_FALSE(t::contientSurrogat(t::sansSurrogatIsole(c.entree))) << c.entree;
  }
  EXPECT_TRUE(t::contientSurrogat("x\xED\xBF\xBF"));
  EXPECT_FALSE(t::contientSurrogat("\xED\x9F\xBF"));
}

}  // namespace

TEST(TexteIsole, IsoleCoupeEtNeSeFermePasTrop) {
  struct Cas {
    std::string texte;
    std::size_t max;
    std::string attendu;
  };
  const Cas cas[] = {
      {"Maison", 200, "\u2068Maison\u2069"},
      {"", 200, "\u2068\u2069"},
      // A right-to-left override stays inside; the text's own isolate marks
      // are left out, so that none closes the isolation early.
      {"A\u202EB\u2069C\u2066D", 200, "\u2068A\u202EBCD\u2069"},
      {std::string(300, 'x'), 200, "\u2068" + std::string(200, 'x') + "…\u2069"},
      // A pair is never split by the cut.
      {std::string(199, 'x') + "😀", 200, "\u2068" + std::string(199, 'x') + "…\u2069"},
  };
  for (const Cas& c : cas) EXPECT_EQ(qv::texteIsoleCourt(c.texte, c.max), c.attendu) << c.texte;
  EXPECT_EQ(qv::texteIsole("Lot \u2067B"), "\u2068Lot B\u2069");
}

// Only a text that can move its neighbours is isolated, so ordinary texts
// and the files made of them stay as they were; a writer's whole piece
// keeps the isolations set inside it and never closes more than it opened.
TEST(TexteIsole, SeulementCeQuiPeutDeplacerSesVoisins) {
  struct Cas {
    std::string texte, siBesoin, bloc;
  };
  const Cas cas[] = {
      {"Maçonnerie 20 × 20 — 12,5 m²", "Maçonnerie 20 × 20 — 12,5 m²", "Maçonnerie 20 × 20 — 12,5 m²"},
      {"", "", ""},
      {"\u202EMur", "\u2068\u202EMur\u2069", "\u2068\u202EMur\u2069"},
      {"שלום", "\u2068שלום\u2069", "\u2068שלום\u2069"},
      {"اسم", "\u2068اسم\u2069", "\u2068اسم\u2069"},
      {"a\u200Fb", "\u2068a\u200Fb\u2069", "\u2068a\u200Fb\u2069"},
      // A label holding an isolated title: kept inside the whole piece.
      {"Lot 1 — \u2068\u202ET\u2069 (TVA)", "\u2068Lot 1 — \u202ET (TVA)\u2069", "\u2068Lot 1 — \u2068\u202ET\u2069 (TVA)\u2069"},
      // A closing mark with nothing open in the piece is left out.
      {"A\u2069B\u2067C", "\u2068ABC\u2069", "\u2068AB\u2067C\u2069"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(qv::texteIsoleSiBesoin(c.texte), c.siBesoin) << c.texte;
    EXPECT_EQ(qv::blocIsoleSiBesoin(c.texte), c.bloc) << c.texte;
    EXPECT_EQ(qv::texteOrienteDroiteGauche(c.texte), c.texte != c.siBesoin) << c.texte;
  }
  EXPECT_EQ(qv::texteSansControlesDirection("12/\u202E0920\u2066\u200F-\u061Cé"), "12/0920-é");
}
