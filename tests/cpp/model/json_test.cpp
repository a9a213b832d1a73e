#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/json.h"

using qv::json::parse;
using qv::json::stringify;
using qv::json::Value;

TEST(Json, NumberTextMatchesJavaScript) {
  struct Case { double x; const char* text; };
  const Case cases[] = {
      {0.0, "0"}, {-0.0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"}, {100, "100"}, {1e21, "1e+21"},
      {1e20, "100000000000000000000"}, {123456789012345680000.0, "123456789012345680000"},
      {1e-6, "0.000001"}, {1e-7, "1e-7"}, {1.5e-7, "1.5e-7"}, {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"}, {2.5e-5, "0.000025"},
      {9007199254740993.0, "9007199254740992"}, {28.62, "28.62"}, {2273.4, "2273.4"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::json::numberToText(c.x), c.text) << c.text;
}

TEST(Json, WritesLikeJsonStringify) {
  const char* in = R"({"b":1,"a":[true,false,null,"x\"\\\n\u0001é"],"2":{},"1":[],"o":{"k":-0}})";
  auto v = parse(in);
  ASSERT_TRUE(v);
  // Integer-like keys first in ascending order, other keys as inserted.
  EXPECT_EQ(stringify(*v), R"({"1":[],"2":{},"b":1,"a":[true,false,null,"x\"\\\n\u0001é"],"o":{"k":0}})");
  EXPECT_EQ(stringify(*v, 2),
            "{\n  \"1\": [],\n  \"2\": {},\n  \"b\": 1,\n  \"a\": [\n    true,\n    false,\n    null,\n"
            "    \"x\\\"\\\\\\n\\u0001é\"\n  ],\n  \"o\": {\n    \"k\": 0\n  }\n}");
  Value nan(std::nan(""));
  EXPECT_EQ(stringify(nan), "null");
}

TEST(Json, ReaderFollowsJsonParse) {
  // Duplicate key: first place, last value.
  auto v = parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(v);
  EXPECT_EQ(stringify(*v), R"({"a":3,"b":2})");
  // Surrogate pairs join; a lone surrogate survives the round trip.
  v = parse(R"(["\ud83d\ude00","\ud800x","\u00e9"])");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[0].str(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(stringify(*v), "[\"\xF0\x9F\x98\x80\",\"\\ud800x\",\"\xC3\xA9\"]");

  const char* refused[] = {"", " ", "{", "[1,]", "{\"a\":1,}", "01", "1.", ".5", "+1", "-",
                           "\"a", "\"\t\"", "tru", "nul", "[1] 2", "{'a':1}", "\"\\x\"",
                           "NaN", "Infinity", "[\"\\u12\"]"};
  for (const char* r : refused) EXPECT_FALSE(parse(r)) << r;
  EXPECT_TRUE(parse(" \n[1e400 , -0.0e-0 ]\t"));
}

TEST(Json, LargeObjectsKeepOrderAndLastDuplicate) {
  // Past the size where keys are indexed, a repeated key still keeps its
  // first place and its last value, as JSON.parse does.
  std::string text = "{\"z\":0";
  for (int i = 0; i < 100; ++i) text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  text += ",\"z\":1,\"k3\":\"trois\",\"k99\":[],\"fin\":true,\"k0\":{}}";
  auto v = parse(text);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->size(), 102u);
  EXPECT_EQ(v->members()[0].first, "z");
  EXPECT_EQ((*v)["z"].numberOr(-1), 1);
  EXPECT_EQ(v->members()[1].first, "k0");
  EXPECT_TRUE((*v)["k0"].isObject());
  EXPECT_EQ((*v)["k3"].str(), "trois");
  EXPECT_EQ(v->members()[4].first, "k3");
  EXPECT_TRUE((*v)["k99"].isArray());
  EXPECT_EQ(v->members().back().first, "fin");
  // Short keys (kept inside the string object) survive the members' moves.
  std::string courtes = "{";
  for (int i = 0; i < 5000; ++i) courtes += (i ? ",\"" : "\"") + std::to_string(i % 2500) + "x\":" + std::to_string(i);
  courtes += "}";
  v = parse(courtes);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), 2500u);
  EXPECT_EQ((*v)["7x"].numberOr(-1), 2507);
}

TEST(Json, WriterReplacesInvalidUtf8) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      // A high and a low surrogate in their three-byte forms (CESU-8) are
      // not one character: each is U+FFFD.
      {"\xED\xA0\xBD\xED\xB8\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      // A lone surrogate keeps its escape; so do a low one before a high one.
      {"\xED\xA0\x80", "\"\\ud800\""},
      {"\xED\xB0\x80\xED\xA0\x80", "\"\\udc00\\ud800\""},
      // Ill-formed bytes: one U+FFFD per maximal ill-formed part.
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xE0\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xE2\x82", "\"\xEF\xBF\xBD\""},
      {"\xE2\x82x", "\"\xEF\xBF\xBDx\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF0\x9F\x98", "\"\xEF\xBF\xBD\""},
      // Well-formed text is written as is.
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xED\x9F\xBF", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xED\x9F\xBF\""},
  };
  for (const auto& c : cases) EXPECT_EQ(stringify(Value(c.in)), c.out) << c.in;
}

TEST(Json, DepthLimitRefusesInsteadOfOverflowing) {
  std::string deep(100000, '[');
  std::string err;
  EXPECT_FALSE(parse(deep, qv::json::kMaxDepth, &err));
  EXPECT_NE(err.find("profonde"), std::string::npos);
  std::string ok = std::string(10, '[') + std::string(10, ']');
  EXPECT_TRUE(parse(ok, 10));
  EXPECT_FALSE(parse(std::string(11, '[') + std::string(11, ']'), 10));
}

namespace {

// A text given to the reader a few bytes at a time, so that every token can
// be cut at every place.
class Morceaux : public qv::json::Source {
 public:
  Morceaux(std::string_view texte, std::size_t pas) : texte_(texte), pas_(pas) {}
  std::size_t lire(char* dest, std::size_t place) override {
    EXPECT_GE(place, qv::json::kPlaceSource);
    const std::size_t n = std::min({pas_, place, texte_.size()});
    texte_.copy(dest, n);
    texte_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view texte_;
  std::size_t pas_;
};

}  // namespace

TEST(Json, ReadingInPartsEqualsReadingTheWhole) {
  // Tokens that a cut between parts could split: numbers, escapes, a
  // surrogate pair and a lone surrogate, literals, multi-byte characters.
  std::string grandObjet = "{";
  for (int i = 0; i < 40; ++i) grandObjet += "\"k" + std::to_string(i % 30) + "\":" + std::to_string(i) + ",";
  grandObjet += "\"fin\":null}";
  const std::string textes[] = {
      R"({"a":-12.5e+3,"b":[true,false,null],"c":"x\"\\\n\u00e9\ud83d\ude00\ud800\u0041","a":0.000001})",
      " [ 1 , 2.25 , \"Ã©tÃ© ð\" , {} , [] ] ",
      grandObjet,
      // Refused, at the same position as from the whole text.
      "[1, 2, 3", "{\"a\":1,}", "[1.]", "[1e]", "[-]", "[tru]", "\"\\u12\"", "[\"\\ud83d\\u12\"]",
      "{\"a\" 1}", "[1] 2", "", "   ", "\"\t\"", "\"abc",
      std::string(300, '[') + std::string(300, ']'),
  };
  for (const std::string& texte : textes) {
    std::string erreurTout;
    const auto tout = parse(texte, qv::json::kMaxDepth, &erreurTout);
    for (std::size_t pas : {1u, 2u, 3u, 5u, 7u, 4096u}) {
      Morceaux source(texte, pas);
      std::string erreur;
      const auto lu = parse(source, qv::json::kMaxDepth, &erreur);
      ASSERT_EQ(lu.has_value(), tout.has_value()) << texte << " par " << pas;
      if (tout) {
        EXPECT_EQ(*lu, *tout) << texte << " par " << pas;
        EXPECT_EQ(stringify(*lu), stringify(*tout));
      } else {
        EXPECT_EQ(erreur, erreurTout) << texte << " par " << pas;
      }
    }
  }
  // A number longer than the reader's buffer keeps all its digits, across
  // parts and a text many times the buffer.
  std::string long_ = "[1" + std::string(200000, '0') + "e-200000," + std::string(100000, ' ') + "2.5]";
  Morceaux source(long_, 999);
  const auto lu = parse(source);
  ASSERT_TRUE(lu);
  EXPECT_EQ((*lu)[0].numberOr(0), 1);
  EXPECT_EQ((*lu)[1].numberOr(0), 2.5);
}

TEST(Json, StringsEndWhereverTheirLastByteFalls) {
  // The reader looks through strings several bytes at a time: an escape, a
  // control character, the closing quote and bytes from 0x7F on, at every
  // place of strings of every length up to a few words.
  for (std::size_t n = 0; n <= 20; ++n) {
    for (std::size_t k = 0; k < n; ++k) {
      std::string texte(n, 'a');
      // An escape, read as its character.
      std::string avec = texte;
      avec.replace(k, 1, "\\n");
      auto v = parse("[\"" + avec + "\",1]");
      ASSERT_TRUE(v) << n << ' ' << k;
      std::string attendu = texte;
      attendu[k] = '\n';
      EXPECT_EQ((*v)[0].str(), attendu);
      // A control character refuses the text; other bytes are kept.
      avec = texte;
      avec[k] = '\x1f';
      EXPECT_FALSE(parse("\"" + avec + "\"")) << n << ' ' << k;
      for (const char* octets : {"\x7f", " ", "\xC3\xA9", "!#[]", "\xE2\x80\x94"}) {
        avec = texte;
        avec.replace(k, 1, octets);
        v = parse("{\"" + avec + "\":\"" + avec + "\"}");
        ASSERT_TRUE(v) << n << ' ' << k;
        EXPECT_EQ(v->members()[0].first, avec);
        EXPECT_EQ(v->members()[0].second.str(), avec);
      }
    }
    // The closing quote after n bytes, then more text.
    auto v = parse("[\"" + std::string(n, 'b') + "\",\"" + std::string(n, 'c') + "\"]");
    ASSERT_TRUE(v) << n;
    EXPECT_EQ((*v)[0].str(), std::string(n, 'b'));
    EXPECT_EQ((*v)[1].str(), std::string(n, 'c'));
  }
}

TEST(Json, RecordsOfAListKeepTheirOwnKeys) {
  // The reader takes a key from the record read before at the same place
  // when the texts match: records that repeat, change, lengthen or shorten
  // their keys, unknown keys, keys of the same length, levels beyond the
  // first few and records of more than sixteen members read back as written.
  std::string large = "{";
  for (int k = 0; k < 20; ++k) large += "\"k" + std::to_string(k) + "\":" + std::to_string(k) + ",";
  large += "\"id\":1}";
  std::string profond = "1";
  for (const char* cle : {"lot", "lots", "id", "nom", "cle", "lot", "a", "lot", "lots", "nom", "id"})
    profond = "[{\"" + std::string(cle) + "\":" + profond + "},{\"" + cle + "\":2}]";
  const std::string textes[] = {
      R"([{"id":1,"designation":2,"unite":3},{"id":4,"designation":5,"unite":6}])",
      R"([{"id":1,"designation":2},{"idx":3,"designatio":4},{"i":5,"designations":6}])",
      R"([{"nom":1,"cle":2},{"cle":3,"nom":4},{"non":5,"clé":6},{"nom":7,"cle":8}])",
      R"([{"zz":1,"id":2},{"zy":3,"id":4},{"id":5,"zz":6}])",
      R"([{"designation":1,"quantite":2},{"designatioX":3,"quantitX":4},{"Xesignation":5,"Xuantite":6}])",
      R"([{"lot":{"lot":{"lot":1}}},{"lots":{"lots":{"lots":2}}},{"lot":{"lots":{"lot":3}}}])",
      R"([{"designation\u0041":1},{"designation":2},{"designationA":3}])",
      "[" + large + "," + large + "]",
      profond,
  };
  for (const std::string& texte : textes) {
    const auto v = parse(texte);
    ASSERT_TRUE(v) << texte;
    // (An escaped key is written back as its character.)
    const std::string attendu = texte.find("\\u0041") != std::string::npos
                                    ? R"([{"designationA":1},{"designation":2},{"designationA":3}])"
                                    : texte;
    EXPECT_EQ(stringify(*v), attendu);
    // Each key shared exactly when a key of its text built alone is.
    std::vector<const Value*> pile{&*v};
    while (!pile.empty()) {
      const Value* x = pile.back();
      pile.pop_back();
      for (const Value& e : x->items()) pile.push_back(&e);
      for (const auto& [cle, valeur] : x->members()) {
        EXPECT_EQ(cle.partagee(), qv::json::Cle(cle.str()).partagee()) << cle;
        pile.push_back(&valeur);
      }
    }
  }
}

TEST(Json, ReaderNotesTheLargestIdentifier) {
  struct Cas {
    const char* texte;
    std::uint64_t avant, apres;
  } cas[] = {
      {R"(["id3","id12",{"id40":"x"},{"id":"id7"}])", 0, 40},
      {R"(["id\u0037","i\u006439"])", 0, 39},  // escaped texts as read
      {R"(["id","idx9","ID5","id-3","id 4","xid99","id1a",17,null])", 0, 0},
      {R"(["id9007199254740992","id99999999999999999999999","id9007199254740991"])", 0, 9007199254740991u},
      {R"(["id3"])", 100, 100},  // never lowered
      {R"({"a":"id50","a":"id2"})", 0, 50},  // a replaced value counts too
  };
  for (const auto& c : cas) {
    std::uint64_t tout = c.avant;
    ASSERT_TRUE(parse(c.texte, qv::json::kMaxDepth, nullptr, &tout)) << c.texte;
    EXPECT_EQ(tout, c.apres) << c.texte;
    for (std::size_t pas : {1u, 3u}) {
      std::uint64_t parParties = c.avant;
      Morceaux source(c.texte, pas);
      ASSERT_TRUE(parse(source, qv::json::kMaxDepth, nullptr, &parParties));
      EXPECT_EQ(parParties, c.apres) << c.texte << " par " << pas;
    }
  }
}

TEST(Json, KeysKeepTheirTextThroughCopiesAndMoves) {
  // Keys shared by the application's records and keys holding their own
  // copy behave alike.
  const std::string cles[] = {"designation", "quantite", "id", "zz-inconnue", "",
                              std::string(100, 'k'), std::string("a\0b", 3), "\xC3\xA9t\xC3\xA9"};
  Value o = Value::object();
  for (std::size_t k = 0; k < std::size(cles); ++k) o.set(cles[k], static_cast<int>(k));
  Value copie = o;
  Value deplace = std::move(copie);
  copie = deplace;
  copie = copie.members();  // copied from a part of itself
  for (const Value* v : {&o, &deplace, &copie}) {
    ASSERT_EQ(v->size(), std::size(cles));
    for (std::size_t k = 0; k < std::size(cles); ++k) {
      const auto& [cle, valeur] = v->members()[k];
      EXPECT_EQ(cle, cles[k]);
      EXPECT_EQ(cle.str(), cles[k]);
      EXPECT_EQ((*v)[cles[k]].numberOr(-1), static_cast<double>(k));
    }
  }
  EXPECT_EQ(o, deplace);
  qv::json::Cle a("zz-inconnue"), b("designation");
  a = b;
  b = std::move(a);
  EXPECT_EQ(b, "designation");
  EXPECT_TRUE(a.empty() || a == "designation");
  EXPECT_EQ(stringify(deplace).size(), stringify(o).size());
}

namespace {

// The parts a writer gives, kept in order.
struct Parts : qv::json::Flux {
  std::vector<std::string> parts;
  void ecrire(std::string_view morceau) override { parts.emplace_back(morceau); }
  std::string joined() const {
    std::string r;
    for (const auto& p : parts) r += p;
    return r;
  }
};

}  // namespace

TEST(Json, WritingInPartsEqualsTheWholeText) {
  // Large enough for many parts: lines with non-ASCII text, escapes, a lone
  // surrogate and numbers, some objects with integer-like keys.
  Value lots = Value::array();
  for (int i = 0; i < 3000; ++i) {
    Value l = Value::object();
    l.set("designation", "Ouvrage " + std::to_string(i) + " \xE2\x80\x94 ma\xC3\xA7onnerie \"b\"\n\xED\xA0\x80");
    l.set("pu", i * 1.25);
    if (i % 100 == 0) l.set("7", Value::array()), l.set("2", true);
    lots.push(std::move(l));
  }
  Parts parts;
  stringify(lots, parts);
  EXPECT_GT(parts.parts.size(), 3u);
  EXPECT_EQ(parts.joined(), stringify(lots));
  // Each part ends between two values, never inside a character.
  for (const auto& p : parts.parts) EXPECT_LT(static_cast<unsigned char>(p.back()), 0x80);

  qv::json::ObjectText entier;
  Parts parObjet;
  qv::json::ObjectText enParties(parObjet);
  for (auto* t : {&entier, &enParties}) {
    t->member("a", Value(1));
    t->member("lots", lots);
    t->member("z", Value("fin"));
  }
  const std::string texte = entier.take();
  EXPECT_EQ(enParties.take(), "");
  EXPECT_EQ(parObjet.joined(), texte);
  EXPECT_GT(parObjet.parts.size(), 3u);
}

TEST(Json, AccessIsTotal) {
  auto v = parse(R"({"n":2,"s":"t","z":0,"e":"","a":[1]})");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["n"].numberOr(-1), 2);
  EXPECT_EQ((*v)["s"].numberOr(-1), -1);
  EXPECT_EQ((*v)["absent"]["plus"][3].stringOr("x"), "x");
  EXPECT_TRUE((*v)["a"].truthy());
  EXPECT_FALSE((*v)["z"].truthy());
  EXPECT_FALSE((*v)["e"].truthy());
  EXPECT_EQ((*v)["a"][5].type(), qv::json::Type::Null);
  Value o = Value::object();
  o.set("x", 1);
  o.set("y", 2);
  o.set("x", 3);
  EXPECT_EQ(stringify(o), R"({"x":3,"y":2})");
  EXPECT_TRUE(o.erase("x"));
  EXPECT_EQ(stringify(o), R"({"y":2})");
  EXPECT_EQ(qv::json::roundTrip(parse(R"({"a":[1,{"b":null}]})").value()),
            parse(R"({"a":[1,{"b":null}]})").value());
}

// roundTrip copies values directly; it must give exactly what reading back
// the writer's text gives.
TEST(Json, RoundTripEqualsReadingBackTheText) {
  const double inf = std::numeric_limits<double>::infinity();
  Value doublons = Value::object();
  doublons.members().emplace_back("a", 1);
  doublons.members().emplace_back("b", 2);
  doublons.members().emplace_back("a", 3);
  Value entiers = Value::object();
  for (const char* k : {"z", "10", "2", "01", "4294967294", "4294967295", "-1", "2"})
    entiers.members().emplace_back(k, k);
  Value grand = Value::object();
  for (int i = 0; i < 40; ++i) grand.members().emplace_back("k" + std::to_string(i % 25), i);
  Value clesAbimees = Value::object();
  clesAbimees.members().emplace_back("\xff", 1);
  clesAbimees.members().emplace_back("\xfe", 2);
  clesAbimees.members().emplace_back("\xEF\xBF\xBD", 3);
  const std::vector<Value> cas = {
      Value(), Value(true), Value(false), Value(0.0), Value(-0.0), Value(inf), Value(-inf),
      Value(std::nan("")), Value(0.1), Value(-1e-7), Value(1e21), Value(5e-324), Value(1.7976931348623157e308),
      Value(""), Value("a\"b\\c\n\x01\x1f/"), Value("é€😀"), Value("\xff\xfe"), Value("a\xc3"),
      Value("\xe2\x82"), Value("\xed\xa0\x80"), Value("\xed\xbf\xbf x"), Value("\xed\xa0\x80\xed\xb0\x80"),
      Value("\xed\xb0\x80\xed\xa0\x80"), Value("\xf4\x90\x80\x80"), Value("\xc0\xaf"), Value("\xed\xa0"),
      Value(Value::Array{Value(-0.0), Value(inf), Value("\x80"), Value(Value::Array{})}),
      doublons, entiers, grand, clesAbimees,
      parse(R"({"a":[1,{"b":null,"c":[true,false,{"d":"é"}]}],"e":{}})").value(),
  };
  for (std::size_t i = 0; i < cas.size(); ++i) {
    const Value attendu = parse(stringify(cas[i]), 100000).value();
    const Value copie = qv::json::roundTrip(cas[i]);
    EXPECT_EQ(stringify(copie), stringify(attendu)) << "cas " << i;
    EXPECT_TRUE(copie == attendu) << "cas " << i;
    if (attendu.isNumber()) {
      EXPECT_EQ(std::signbit(copie.numberOr(1)), std::signbit(attendu.numberOr(1))) << "cas " << i;
    }
  }
}

// The writer copies plain bytes several at a time: a byte to escape or
// check must be found at any place of a string, first, last or between
// plain bytes of every kind (a space, a DEL, the neighbours of '"' and '\'),
// and nothing after the string's end may be taken for a part of it.
TEST(Json, SpecialBytesAtEveryPlaceInAString) {
  const std::string ufffd = "\xEF\xBF\xBD";
  struct Cas {
    std::string octets;   // in the string
    std::string ecrit;    // in stringify's text
    std::string relu;     // in the string JSON.parse reads back
  };
  const Cas cas[] = {
      {"\"", "\\\"", "\""}, {"\\", "\\\\", "\\"}, {"\n", "\\n", "\n"}, {"\b", "\\b", "\b"},
      {"\f", "\\f", "\f"}, {"\r", "\\r", "\r"}, {"\t", "\\t", "\t"},
      {std::string(1, '\0'), "\\u0000", std::string(1, '\0')}, {"\x01", "\\u0001", "\x01"},
      {"\x1f", "\\u001f", "\x1f"},
      {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"}, {"\xE2\x80\x94", "\xE2\x80\x94", "\xE2\x80\x94"},
      {"\xE2\x80\xA8", "\xE2\x80\xA8", "\xE2\x80\xA8"}, {"\xEF\xBF\xBF", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
      {"\xED\x9F\xBF", "\xED\x9F\xBF", "\xED\x9F\xBF"}, {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xED\xA0\x80", "\\ud800", "\xED\xA0\x80"}, {"\xED\xBF\xBF", "\\udfff", "\xED\xBF\xBF"},
      {"\xED\xA0\xBD\xED\xB8\x80", ufffd + ufffd, ufffd + ufffd},
      {"\xFF", ufffd, ufffd}, {"\x80", ufffd, ufffd}, {"\xC3", ufffd, ufffd}, {"\xE2\x82", ufffd, ufffd},
      {"\xE0\x80\x80", ufffd + ufffd + ufffd, ufffd + ufffd + ufffd},
      {"\xF4\x90\x80\x80", ufffd + ufffd + ufffd + ufffd, ufffd + ufffd + ufffd + ufffd},
      {"\xF0\x9F\x98", ufffd, ufffd},
  };
  std::string simples;
  for (int c = 0x20; c < 0x80; ++c) {
    if (c != '"' && c != '\\') simples += static_cast<char>(c);
  }
  std::size_t tour = 0;
  for (const Cas& c : cas) {
    for (std::size_t longueur = 1; longueur <= 20; ++longueur) {
      for (std::size_t place = 0; place < longueur; ++place) {
        std::string avant, apres;
        for (std::size_t k = 0; k < place; ++k) avant += simples[tour++ % simples.size()];
        for (std::size_t k = place + 1; k < longueur; ++k) apres += simples[tour++ % simples.size()];
        const std::string s = avant + c.octets + apres;
        const std::string attendu = "\"" + avant + c.ecrit + apres + "\"";
        EXPECT_EQ(stringify(Value(s)), attendu) << c.ecrit << " at " << place << " of " << longueur;
        Value objet = Value::object();
        objet.set(s, 1);
        EXPECT_EQ(stringify(objet), "{" + attendu + ":1}") << c.ecrit << " at " << place;
        EXPECT_EQ(qv::json::roundTrip(Value(s)).str(), avant + c.relu + apres) << c.ecrit << " at " << place;
      }
    }
  }
  // A string of plain bytes only, of every length around a word's.
  for (std::size_t longueur = 0; longueur <= 40; ++longueur) {
    const std::string s = simples.substr(longueur % 7, longueur);
    EXPECT_EQ(stringify(Value(s)), "\"" + s + "\"");
  }
}
