/*
 * Checks the model's number handling against fixed cases: lenient reading through num, strict
 * reading through parseBusinessNumber with its bounds and blank option, money and quantity
 * rounding, and French display with narrow no-break spaces. It also covers dates, HTML escaping,
 * trimming, the id counter and the http link filter. Several of these read or change global state
 * (the active currency, the id counter, the page address), and each test that changes it restores
 * it before ending. The two randomized tests compare the short-text path with strtod, and strict
 * reading of bare text with the same text padded with blanks.
 */
#include "model/dates.h"
#include "model/nombres.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using qv::json::Value;

namespace {

// The narrow no-break space used as the thousands separator in money and qty output; expected
// strings are built from it.
const std::string NNBSP = "\u202F";

// Sets the active currency to DT with three decimals for one block. The destructor runs on any
// exit from that block and puts back the euro with two decimals, so later cases see two decimals
// again.
struct MonnaieTunisienne {
  MonnaieTunisienne() { qv::definirMonnaieActive("DT", 3); }
  ~MonnaieTunisienne() { qv::definirMonnaieActive("€", 2); }
};

// num never refuses. A leading number is read with a comma or a point as decimal mark, and blanks
// and currency markers are skipped. No leading number, null, booleans, objects and non-finite
// values all give 0. "1.234,50" gives 1.234, not 1234.5, and an array reads as its JS text, so
// [1,2] becomes "1,2" and then 1.2.
TEST(Nombres, LectureSouple) {
  const struct {
    Value v;
    double attendu;
  } cas[] = {
      {Value("1 234,56 €"), 1234.56},
      {Value("1" + NNBSP + "234,56"), 1234.56},  // what money() shows reads back
      {Value("7,5 %"), 7.5},
      {Value("12abc"), 12},
      {Value("abc"), 0},
      {Value(""), 0},
      {Value(nullptr), 0},
      {Value("1e3"), 1000},
      {Value("-3"), -3},
      {Value("1.234,50"), 1.234},
      {Value("0x1A"), 0},
      {Value(".5"), 0.5},
      {Value("5."), 5},
      {Value("1e"), 1},
      {Value("1e400"), 0},  // infinite
      {Value("-.5e-1"), -0.05},
      {Value("145,30 eur"), 145.3},
      {Value("12 DZD"), 12},
      {Value("\t 3,25\u00A0DT\n"), 3.25},
      {Value(std::numeric_limits<double>::infinity()), 0},
      {Value(std::nan("")), 0},
      {Value(2.5), 2.5},
      {Value(true), 0},
      {Value(Value::Array{Value(5)}), 5},            // String([5]) is "5"
      {Value(Value::Array{Value(1), Value(2)}), 1.2},  // "1,2"
      {Value::object(), 0},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(qv::num(c.v), c.attendu) << qv::json::stringify(c.v);
  }
}

// parseBusinessNumber refuses exponents, trailing letters other than a currency marker, thousands
// points, hex, a lone sign or point and doubled signs.
TEST(Nombres, LectureStricte) {
  using qv::OptionsNombre;
  EXPECT_EQ(qv::parseBusinessNumber("145,30 EUR"), 145.3);
  for (const char* refuse : {"1e3", "12abc", "1.234,50", "€", "abc", ".", "+", "1 2x", "0x10", "--1"}) {
    EXPECT_EQ(qv::parseBusinessNumber(refuse), std::nullopt) << refuse;
  }
  EXPECT_EQ(qv::parseBusinessNumber("   "), 0.0);
  EXPECT_EQ(qv::parseBusinessNumber(Value(nullptr)), 0.0);
  // With emptyAsZero false, the blank and null inputs that gave 0 just above are refused instead.
  EXPECT_EQ(qv::parseBusinessNumber("   ", OptionsNombre{.emptyAsZero = false}), std::nullopt);
  EXPECT_EQ(qv::parseBusinessNumber(Value(nullptr), OptionsNombre{.emptyAsZero = false}), std::nullopt);
  EXPECT_EQ(qv::parseBusinessNumber("-1", OptionsNombre{.min = 0}), std::nullopt);
  // The bounds are inclusive: 0 and 1 pass with min 0 and max 1, while 1,0001, just above max, is
  // refused.
  EXPECT_EQ(qv::parseBusinessNumber("0", OptionsNombre{.min = 0, .max = 1}), 0.0);
  EXPECT_EQ(qv::parseBusinessNumber("1", OptionsNombre{.min = 0, .max = 1}), 1.0);
  EXPECT_EQ(qv::parseBusinessNumber("1,0001", OptionsNombre{.min = 0, .max = 1}), std::nullopt);
  // A blank value is not checked against the bounds.
  EXPECT_EQ(qv::parseBusinessNumber("", OptionsNombre{.min = 0.5}), 0.0);
  EXPECT_EQ(qv::parseBusinessNumber("5."), 5.0);
  EXPECT_EQ(qv::parseBusinessNumber(".5"), 0.5);
  EXPECT_EQ(qv::parseBusinessNumber("+2,5"), 2.5);
  EXPECT_EQ(qv::parseBusinessNumber("1 234,5 €"), 1234.5);
  // Numbers are read from their shortest text: exponent forms are refused.
  EXPECT_EQ(qv::parseBusinessNumber(12.5), 12.5);
  // The shortest JS text of 1e-7 is "1e-7" and that of 1e21 is "1e+21", so both are refused, while
  // 0.000001 and 1e20 print in plain digits and pass.
  EXPECT_EQ(qv::parseBusinessNumber(1e-7), std::nullopt);
  EXPECT_EQ(qv::parseBusinessNumber(1e21), std::nullopt);
  EXPECT_EQ(qv::parseBusinessNumber(0.000001), 0.000001);
  EXPECT_EQ(qv::parseBusinessNumber(1e20), 1e20);
  EXPECT_EQ(qv::parseBusinessNumber(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(qv::parseBusinessNumber(Value(true)), std::nullopt);
  // Too many digits to be finite.
  EXPECT_EQ(qv::parseBusinessNumber(std::string(400, '9')), std::nullopt);
}

// The expected values treat 1.005 and 2.675 as exact decimal halves that round up. A negative half
// goes toward plus infinity (-2.675 gives -2.67). NaN and infinity give 0, and 1e300 comes back
// unchanged.
TEST(Nombres, Arrondis) {
  EXPECT_EQ(qv::roundMoney(1.005), 1.01);
  EXPECT_EQ(qv::roundMoney(2.675), 2.68);
  EXPECT_EQ(qv::roundMoney(-2.675), -2.67);
  EXPECT_EQ(qv::roundMoney(2.5 / 100), 0.03);
  // 3333.33 × 1.35 is 4499.9955 in decimal, which rounds to 4500.00 at two decimals.
  EXPECT_EQ(qv::roundMoney(3333.33 * 1.35), 4500);
  EXPECT_EQ(qv::roundMoney(std::nan("")), 0);
  EXPECT_EQ(qv::roundMoney(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(qv::roundMoney(1e300), 1e300);
  EXPECT_EQ(qv::roundQty(0.5454), 0.545);
  EXPECT_EQ(qv::roundQty(0.5455), 0.546);
  // At two decimals 1.0005 gives 1.00, but inside the DT block at three decimals it gives 1.001.
  // roundQty already works at three decimals and gives 0.546 either way.
  EXPECT_EQ(qv::roundMoney(1.0005), 1.0);
  {
    MonnaieTunisienne tn;
    EXPECT_EQ(qv::roundMoney(1.0005), 1.001);
    EXPECT_EQ(qv::roundQty(0.5455), 0.546);
  }
  // Math.round keeps -0 for small negatives.
  EXPECT_TRUE(std::signbit(qv::roundMoney(-0.001)));
}

// money uses the active currency's decimals, a comma decimal mark and groups of three. Unlike
// roundMoney, 1.005 gives 1,00 here.
TEST(Nombres, AffichageFrancais) {
  EXPECT_EQ(qv::money(1234.5), "1" + NNBSP + "234,50");
  EXPECT_EQ(qv::money(285.4), "285,40");
  EXPECT_EQ(qv::money(Value("285,40")), "285,40");
  EXPECT_EQ(qv::money(-1234567.891), "-1" + NNBSP + "234" + NNBSP + "567,89");
  // 999.999 carries into a new thousands group, so the separator appears only after rounding.
  EXPECT_EQ(qv::money(999.999), "1" + NNBSP + "000,00");
  EXPECT_EQ(qv::money(1.005), "1,00");  // the exact binary value lies below the half
  EXPECT_EQ(qv::money(0.125), "0,13");  // an exact half goes away from zero
  EXPECT_EQ(qv::money(-0.125), "-0,13");
  EXPECT_EQ(qv::money(-0.001), "0,00");  // no sign before a zero figure
  EXPECT_EQ(qv::money(-0.0), "0,00");
  EXPECT_EQ(qv::money(Value("abc")), "0,00");
  std::string milliard = "1";
  for (int k = 0; k < 7; ++k) milliard += NNBSP + "000";
  // 1e21 has an exponent in its JS text, yet money shows every digit: 1 followed by seven groups
  // of 000.
  EXPECT_EQ(qv::money(1e21), milliard + ",00");
  {
    MonnaieTunisienne tn;
    EXPECT_EQ(qv::money(1234.5), "1" + NNBSP + "234,500");
    EXPECT_EQ(qv::DEV(), "DT");
  }
  // pctFr shows at most three decimals with no trailing zeros, so 10 stays 10 and 0.0005 rounds up
  // to 0,001. qty keeps at least two decimals and rounds to three.
  EXPECT_EQ(qv::pctFr(5.5), "5,5");
  EXPECT_EQ(qv::pctFr(10), "10");
  EXPECT_EQ(qv::pctFr(8.1), "8,1");
  EXPECT_EQ(qv::pctFr(Value("12,3456")), "12,346");
  EXPECT_EQ(qv::pctFr(0.0005), "0,001");
  EXPECT_EQ(qv::qty(1), "1,00");
  EXPECT_EQ(qv::qty(14), "14,00");
  EXPECT_EQ(qv::qty(0.545), "0,545");
  EXPECT_EQ(qv::qty(67.82), "67,82");
  EXPECT_EQ(qv::qty(1234.5678), "1" + NNBSP + "234,568");
  // texteDecimal and chiffresFixes write a point and no separators. At 0 decimals the largest
  // double gives all 309 of its integer digits.
  EXPECT_EQ(qv::texteDecimal(4500, 2), "4500.00");
  EXPECT_EQ(qv::texteDecimal(-12.5, 3), "-12.500");
  EXPECT_EQ(qv::chiffresFixes(5e-324, 20), "0.00000000000000000000");
  EXPECT_EQ(qv::chiffresFixes(1.7976931348623157e308, 0).size(), 309u);
}

// dateFr trims, turns year-month-day into day/month/year, and keeps a day/month/year text. It
// returns other text trimmed but unchanged, as the unpadded month shows. esc also replaces the
// single quote, as &#39;, and trimJs strips ideographic space, no-break space and the byte order
// mark.
TEST(Nombres, DatesEtEchappement) {
  EXPECT_EQ(qv::dateFr("2026-08-29"), "29/08/2026");
  EXPECT_EQ(qv::dateFr("  29/08/2026 \n"), "29/08/2026");
  EXPECT_EQ(qv::dateFr(Value(nullptr)), "");
  EXPECT_EQ(qv::dateFr(" 2026-8-29"), "2026-8-29");
  EXPECT_EQ(qv::esc("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
  EXPECT_EQ(qv::esc(Value(nullptr)), "");
  EXPECT_EQ(qv::esc(Value(12.5)), "12.5");
  EXPECT_EQ(qv::trimJs("\u3000 a b\u00A0\uFEFF"), "a b");
  EXPECT_EQ(qv::trimJs(" \t "), "");
}

// aujourdhuiIso must give a valid ISO date equal to the UTC date that gmtime_r gives just after
// the call.
TEST(Nombres, AujourdhuiEstLaDateUtc) {
  std::string iso = qv::aujourdhuiIso();
  ASSERT_TRUE(qv::dates::lireIso(iso).has_value()) << iso;
  std::time_t t = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char attendu[16];
  std::strftime(attendu, sizeof attendu, "%Y-%m-%d", &utc);
  // Around midnight UTC the two reads may straddle the change of day.
  if (utc.tm_hour != 0 || utc.tm_min != 0) {
    EXPECT_EQ(iso, attendu);
  }
}

// Day 0 is 1970-01-01 and day -1 the day before. The loop checks the round trip every 37 days over
// about 2190 years on each side of 1970. jourSemaine numbers Saturday 5, and versIso writes a year
// beyond four digits with a sign and six digits.
TEST(Dates, JoursCivils) {
  using qv::dates::Date;
  EXPECT_EQ(qv::dates::joursDepuisDate(Date{1970, 1, 1}), 0);
  EXPECT_EQ(qv::dates::dateDepuisJours(-1), (Date{1969, 12, 31}));
  EXPECT_EQ(qv::dates::ajouterJours(Date{2024, 2, 28}, 1), (Date{2024, 2, 29}));
  EXPECT_EQ(qv::dates::ajouterJours(Date{2026, 3, 28}, 2), (Date{2026, 3, 30}));  // across DST
  EXPECT_EQ(qv::dates::jourSemaine(qv::dates::joursDepuisDate(Date{2026, 8, 29})), 5);  // Saturday
  for (long long j = -800000; j <= 800000; j += 37) {
    EXPECT_EQ(qv::dates::joursDepuisDate(qv::dates::dateDepuisJours(j)), j);
  }
  EXPECT_FALSE(qv::dates::lireIso("2026-02-29").has_value());
  EXPECT_TRUE(qv::dates::lireIso("2028-02-29").has_value());
  EXPECT_FALSE(qv::dates::lireIso("2026-13-01").has_value());
  EXPECT_EQ(qv::dates::versIso(Date{12345, 1, 2}), "+012345-01-02");
}

// recalerCompteurIds looks at keys and string values at any depth. Only texts of the exact form id
// plus digits count, so xid99, id and id1a are ignored. It raises the counter to the largest
// number found, here 40 from id40, so nextId gives id41. The final reset leaves the counter at its
// start for other tests.
TEST(Identifiants, CompteurRecale) {
  qv::reinitialiserCompteurIds();
  EXPECT_EQ(qv::nextId(), "id1");
  auto doc = qv::json::parse(R"({"sections":[{"id":"id40","lignes":[{"id":"id7"}]}],"id12":"x","t":"xid99","u":"id","v":"id1a"})");
  ASSERT_TRUE(doc);
  qv::recalerCompteurIds(*doc);
  EXPECT_EQ(qv::nextId(), "id41");
  qv::recalerCompteurIds(*qv::json::parse(R"(["id3"])"));
  EXPECT_EQ(qv::nextId(), "id42");  // never lowered
  // Numbers beyond exact integers are ignored: the counter can never stall.
  qv::recalerCompteurIds(*qv::json::parse(R"(["id9007199254740992","id99999999999999999999999"])"));
  // The two ids at or above 2^53 leave the counter alone, so the next id is one above the last:
  // id43.
  EXPECT_EQ(qv::nextId(), "id43");
  qv::recalerCompteurIds(*qv::json::parse(R"({"id9007199254740991":1})"));
  // 2^53 - 1 is accepted, and here it is read from a key.
  EXPECT_EQ(qv::compteurIds(), 9007199254740991u);
  qv::reinitialiserCompteurIds();
}

}  // namespace

#include "model/liens.h"

namespace {

// The text is trimmed, the host lowercased and the space percent-encoded. Null, empty text and
// each non-http scheme tried give an empty string.
TEST(Liens, FiltreHttp) {
  EXPECT_EQ(qv::safeHttpUrl(Value(nullptr)), "");
  EXPECT_EQ(qv::safeHttpUrl(Value("  https://Fournisseur.example/a b  ")), "https://fournisseur.example/a%20b");
  for (const char* refuse : {"javascript:alert(1)", "mailto:a@b.fr", "ftp://x.example/", "data:text/html,x", ""}) {
    EXPECT_EQ(qv::safeHttpUrl(Value(refuse)), "") << refuse;
  }
  // Inside the desktop shell the page's own address is not http: a relative
  // text gives no link; in a browser it resolves against the page.
  EXPECT_EQ(qv::safeHttpUrl(Value("fiche.html")), "");
  // With an http page address, a relative text resolves against it. The last line puts back a
  // non-http address, so later tests again get no link from relative text.
  qv::definirAdressePage("http://127.0.0.1:8765/index.html");
  EXPECT_EQ(qv::safeHttpUrl(Value("fiche.html")), "http://127.0.0.1:8765/fiche.html");
  qv::definirAdressePage("quilvor://localhost/");
}

}  // namespace

#include <random>

#include "model/etat.h"

namespace {

// Short typed numbers take a fast path: it must agree with a correctly
// rounded conversion.
TEST(Nombres, LectureRapideCorrectementArrondie) {
  // Builds an optional minus, up to nine integer digits and up to eight decimals, skipping the
  // empty case. The comma form must read like strtod of the point form, both through num and
  // through parseBusinessNumber with " €" added. ASSERT stops at the first difference.
  std::mt19937_64 alea(7);
  for (int i = 0; i < 200000; ++i) {
    std::string t = (alea() % 5 == 0) ? "-" : "";
    int entiers = static_cast<int>(alea() % 10);
    int decimales = static_cast<int>(alea() % 9);
    for (int k = 0; k < entiers; ++k) t += static_cast<char>('0' + alea() % 10);
    if (decimales) t += '.';
    for (int k = 0; k < decimales; ++k) t += static_cast<char>('0' + alea() % 10);
    if (entiers + decimales == 0) continue;
    std::string virgule = t;
    // Only the model sees the comma; strtod gets the point form, which it reads as the decimal
    // mark in the C locale.
    if (decimales) virgule[virgule.find('.')] = ',';
    double attendu = std::strtod(t.c_str(), nullptr);
    ASSERT_EQ(qv::num(virgule), attendu) << virgule;
    ASSERT_EQ(qv::parseBusinessNumber(virgule + " €"), attendu) << virgule;
  }
}

}  // namespace

namespace {

// Texts made only of digits, points, commas and signs are read without the
// cleaning of blanks and markers: read with blanks around them (which must
// be cleaned), they must give the same value or the same refusal, under
// every option.
TEST(Nombres, LectureStricteSansNettoyageCommeAvec) {
  // Each text has 1 to 8 characters. About two in three are drawn from digits only, the rest also
  // from point, comma, plus and minus, so well-formed and malformed numbers both occur.
  std::mt19937_64 alea(11);
  const char alphabet[] = "0123456789.,+-";
  // The options cover the defaults, a lower bound alone, and both bounds with blanks refused.
  const qv::OptionsNombre options[] = {{}, {.min = 0}, {.min = 0, .max = 100, .emptyAsZero = false}};
  for (int i = 0; i < 100000; ++i) {
    std::string t;
    const int n = 1 + static_cast<int>(alea() % 8);
    for (int k = 0; k < n; ++k) t += alphabet[alea() % (alea() % 3 ? 10 : 14)];
    for (const auto& o : options) {
      // The padded copy adds a space, a no-break space and a tab, which must be removed before
      // reading, giving the same value or the same refusal.
      EXPECT_EQ(qv::parseBusinessNumber(t, o), qv::parseBusinessNumber(" \u00A0" + t + "\t", o)) << t;
    }
  }
  // And a line counts once its designation holds anything but blanks.
  for (const char* d : {"", " ", "\u00A0\u2028\u2003", "\u3000"}) EXPECT_FALSE(qv::ligneRetenue(*qv::json::parse(std::string(R"({"designation":")") + d + "\"}"))) << d;
  for (const char* d : {"x", " x ", "\u00A0\u2028a"}) EXPECT_TRUE(qv::ligneRetenue(*qv::json::parse(std::string(R"({"designation":")") + d + "\"}"))) << d;
}

}  // namespace
