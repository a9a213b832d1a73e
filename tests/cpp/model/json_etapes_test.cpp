// The reader in steps against the one-shot reader: the same value (keys
// shared alike), the same refusal with the same message and position, the
// same largest identifier, whatever the cut between steps and however the
// text is handed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/json.h"

using qv::json::LectureParEtapes;
using qv::json::parse;
using qv::json::stringify;
using qv::json::Value;

namespace {

// A text handed over a few bytes at a time.
class Morceaux : public qv::json::Source {
 public:
  Morceaux(std::string texte, std::size_t pas) : texte_(std::move(texte)), pas_(pas) {}
  std::size_t lire(char* dest, std::size_t place) override {
    const std::size_t n = std::min({pas_, place, texte_.size() - lu_});
    texte_.copy(dest, n, lu_);
    lu_ += n;
    return n;
  }

 private:
  std::string texte_;
  std::size_t lu_ = 0;
  std::size_t pas_;
};

struct Issue {
  std::optional<Value> valeur;
  std::string erreur;
  std::uint64_t identifiant = 0;
  std::size_t etapes = 0;
};

Issue enEtapes(LectureParEtapes lecture, std::size_t octets) {
  Issue r;
  std::size_t avant = lecture.octetsLus();
  while (!lecture.avancer(octets)) {
    ++r.etapes;
    // Each step reads on, and stops soon after its bytes.
    EXPECT_GT(lecture.octetsLus(), avant);
    avant = lecture.octetsLus();
    EXPECT_FALSE(lecture.finie());
    if (r.etapes > 10'000'000) {
      ADD_FAILURE() << "la lecture n'avance plus";
      return r;
    }
  }
  EXPECT_TRUE(lecture.finie());
  EXPECT_TRUE(lecture.avancer(octets));  // over: stays over
  r.valeur = lecture.prendre(&r.erreur);
  r.identifiant = lecture.plusGrandIdentifiant();
  return r;
}

// Whether every key of a and b (same structure) is shared alike.
void memesCles(const Value& a, const Value& b, const std::string& texte) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.items().size(); ++k) memesCles(a.items()[k], b.items()[k], texte);
  for (std::size_t k = 0; k < a.members().size(); ++k) {
    EXPECT_EQ(a.members()[k].first.partagee(), b.members()[k].first.partagee()) << texte;
    memesCles(a.members()[k].second, b.members()[k].second, texte);
  }
}

void comparer(const std::string& texte, int profondeur = qv::json::kMaxDepth) {
  std::string erreurTout;
  std::uint64_t idTout = 0;
  const auto tout = parse(texte, profondeur, &erreurTout, &idTout);
  const auto verifier = [&](const Issue& r, const std::string& comment) {
    ASSERT_EQ(r.valeur.has_value(), tout.has_value()) << texte << ' ' << comment;
    if (tout) {
      EXPECT_EQ(*r.valeur, *tout) << texte << ' ' << comment;
      EXPECT_EQ(stringify(*r.valeur), stringify(*tout)) << comment;
      memesCles(*r.valeur, *tout, texte);
      EXPECT_EQ(r.identifiant, idTout) << texte << ' ' << comment;
    } else {
      EXPECT_EQ(r.erreur, erreurTout) << texte << ' ' << comment;
    }
  };
  // Every cut: a step of one byte stops after every token.
  for (std::size_t octets : {1u, 2u, 5u, 64u, 1u << 20}) {
    verifier(enEtapes(LectureParEtapes(texte, profondeur), octets), "par " + std::to_string(octets));
  }
  for (std::size_t pas : {1u, 3u, 4096u}) {
    verifier(enEtapes(LectureParEtapes(std::make_unique<Morceaux>(texte, pas), profondeur), 3),
             "source par " + std::to_string(pas));
  }
}

// A random value's text: nested objects and arrays (some large, some keys
// repeated), strings with escapes, surrogates and multi-byte characters,
// numbers, literals, the editor's identifiers, blanks here and there.
class Generateur {
 public:
  explicit Generateur(unsigned graine) : alea_(graine) {}

  std::string valeur(int profondeur) {
    const int choix = tirer(profondeur > 5 ? 5 : 8);
    switch (choix) {
      case 0: return blancs() + "null";
      case 1: return blancs() + (tirer(2) ? "true" : "false");
      case 2: return blancs() + nombre();
      case 3:
      case 4: return blancs() + chaine();
      case 5:
      case 6: {
        std::string t = "{";
        const int n = tirer(5) == 0 ? 20 + tirer(20) : tirer(5);
        for (int k = 0; k < n; ++k) {
          if (k) t += ",";
          t += blancs() + cle() + blancs() + ":" + valeur(profondeur + 1);
        }
        return t + blancs() + "}";
      }
      default: {
        std::string t = "[";
        const int n = tirer(6);
        for (int k = 0; k < n; ++k) {
          if (k) t += ",";
          t += valeur(profondeur + 1);
        }
        return t + blancs() + "]";
      }
    }
  }

  // The text damaged: cut short, a byte changed, removed or doubled.
  std::string abimer(std::string t) {
    if (t.empty()) return t;
    const std::size_t k = static_cast<std::size_t>(tirer(static_cast<int>(t.size())));
    switch (tirer(4)) {
      case 0: return t.substr(0, k);
      case 1: t[k] = "{}[],:\"\\ 0e-.tnx\x01\xC3"[tirer(17)]; return t;
      case 2: return t.erase(k, 1);
      default: return t.insert(k, 1, t[k]);
    }
  }

 private:
  int tirer(int n) { return static_cast<int>(alea_() % static_cast<unsigned>(n)); }
  std::string blancs() {
    static const char* const kBlancs[] = {"", "", "", " ", "\n  ", "\t", "\r\n"};
    return kBlancs[tirer(7)];
  }
  std::string nombre() {
    static const char* const kNombres[] = {"0", "-0", "12", "-3.25", "1e5", "2.5E-3", "1e400", "123456789012345678901",
                                           "0.1", "7"};
    return kNombres[tirer(10)];
  }
  std::string chaine() {
    static const char* const kMorceaux[] = {"a", "désignation", "\\\"", "\\\\", "\\n", "\\u00e9", "\\ud83d\\ude00",
                                            "\\ud800", "\\udc00x", "id42", "id7", "\xF0\x9F\x98\x80", " ", "\\/"};
    std::string t = "\"";
    const int n = tirer(5);
    for (int k = 0; k < n; ++k) t += kMorceaux[tirer(14)];
    return t + "\"";
  }
  std::string cle() {
    // The application's own keys (shared), others, repeats, escapes.
    static const char* const kCles[] = {"\"id\"", "\"designation\"", "\"quantite\"", "\"lots\"", "\"k1\"", "\"k2\"",
                                        "\"zz\"", "\"\"", "\"id9\"", "\"d\\u00e9\"", "\"unite\"", "\"articles\""};
    if (tirer(4) == 0) return "\"k" + std::to_string(tirer(40)) + "\"";
    return kCles[tirer(12)];
  }
  std::mt19937 alea_;
};

}  // namespace

TEST(JsonEtapes, SameOutcomeAsTheWholeReadingAtEveryCut) {
  std::string grandObjet = "{";
  for (int i = 0; i < 40; ++i) grandObjet += "\"k" + std::to_string(i % 30) + "\":" + std::to_string(i) + ",";
  grandObjet += "\"fin\":null}";
  // Large objects one after the other at the same place, keys in another
  // order and repeated: each has its own index of keys.
  std::string grands = "[";
  for (int o = 0; o < 3; ++o) {
    grands += o ? ",{" : "{";
    for (int i = 0; i < 30; ++i) grands += "\"k" + std::to_string((i * (o + 2)) % 25) + "\":" + std::to_string(i) + ",";
    grands += "\"id\":" + std::to_string(o) + "}";
  }
  grands += "]";
  const std::string textes[] = {
      grands,
      R"({"a":-12.5e+3,"b":[true,false,null],"c":"x\"\\\n\u00e9\ud83d\ude00\ud800\u0041","a":0.000001})",
      " [ 1 , 2.25 , \"été 😀\" , {} , [] ] ",
      grandObjet,
      R"([{"id":"id3","designation":2},{"id":"id12","designation":5},{"idx":3,"designatio":4}])",
      R"({"format":"quilvor-dce/1","lots":[{"numero":"1","articles":[{"ref":"1.1","quantite":3}]}]})",
      "1", "\"seul\"", "null", " true ", "[]", "{}", "[[[]]]", "{\"a\":{}}",
      // Refused, with their messages and positions.
      "[1, 2, 3", "{\"a\":1,}", "[1.]", "[1e]", "[-]", "[tru]", "\"\\u12\"", "[\"\\ud83d\\u12\"]",
      "{\"a\" 1}", "[1] 2", "", "   ", "\"\t\"", "\"abc", "{", "[", "{\"a\"", "{\"a\":", "{,}", "[,]",
      "{\"a\":1 \"b\":2}", "[1 2]", "{1:2}", "\"\\x\"", "nul", "-", "[01]",
      std::string(300, '[') + std::string(300, ']'),
      std::string(256, '[') + std::string(256, ']'),
      std::string(257, '{') ,
  };
  for (const std::string& texte : textes) comparer(texte);
  // A depth limit of its own.
  comparer(std::string(10, '[') + std::string(10, ']'), 10);
  comparer(std::string(11, '[') + std::string(11, ']'), 10);
  comparer("[{\"a\":[{\"b\":[]}]}]", 3);
  comparer("[{\"a\":[{\"b\":[]}]}]", 4);
}

TEST(JsonEtapes, SameOutcomeOnRandomAndDamagedTexts) {
  Generateur g(20261214);
  for (int n = 0; n < 400; ++n) {
    const std::string texte = g.valeur(0);
    comparer(texte);
    for (int k = 0; k < 3; ++k) comparer(g.abimer(texte));
  }
}

TEST(JsonEtapes, StopsAfterItsBytesAndGoesOn) {
  // A tender-like text of a few megabytes: each step reads about the bytes
  // given (a value at most beyond), so that a page can paint in between.
  std::string texte = R"({"format":"quilvor-dce/1","lots":[)";
  for (int lot = 0; lot < 200; ++lot) {
    if (lot) texte += ",";
    texte += R"({"numero":")" + std::to_string(lot + 1) + R"(","articles":[)";
    for (int a = 0; a < 100; ++a) {
      if (a) texte += ",";
      texte += R"({"ref":")" + std::to_string(lot + 1) + "." + std::to_string(a + 1) +
               R"(","designation":"Enduit monocouche gratté y compris sujétions","unite":"m²","quantite":)" +
               std::to_string(a % 40 + 1) + "}";
    }
    texte += "]}";
  }
  texte += "]}";
  ASSERT_GT(texte.size(), 2'000'000u);
  constexpr std::size_t kOctets = 64 * 1024;
  LectureParEtapes lecture(texte);
  std::size_t etapes = 0;
  std::size_t avant = 0;
  while (!lecture.avancer(kOctets)) {
    ++etapes;
    const std::size_t lu = lecture.octetsLus() - avant;
    EXPECT_GE(lu, kOctets);
    EXPECT_LT(lu, kOctets + 200);
    avant = lecture.octetsLus();
  }
  EXPECT_GE(etapes, texte.size() / (kOctets + 200));
  EXPECT_EQ(lecture.octetsLus(), texte.size());
  std::string erreur;
  const auto lu = lecture.prendre(&erreur);
  ASSERT_TRUE(lu) << erreur;
  EXPECT_EQ(*lu, *parse(texte));
}
