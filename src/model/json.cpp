#include "model/json.h"

#include "model/identifiants.h"
#include "model/nombre_texte.h"
#include "model/texte.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <unordered_map>

namespace qv::json {

void Value::detruire() noexcept {
  switch (type_) {
    case Type::String: std::destroy_at(&string_); break;
    case Type::Array: std::destroy_at(&array_); break;
    case Type::Object: std::destroy_at(&object_); break;
    default: break;
  }
  type_ = Type::Null;
  number_ = Nombre{};
}

void Value::prendre(Value&& autre) noexcept {
  switch (autre.type_) {
    case Type::Null: number_ = Nombre{}; break;
    case Type::Bool: bool_ = autre.bool_; break;
    case Type::Number: number_ = autre.number_; break;
    case Type::String: new (&string_) std::string(std::move(autre.string_)); break;
    case Type::Array: new (&array_) Array(std::move(autre.array_)); break;
    case Type::Object: new (&object_) Object(std::move(autre.object_)); break;
  }
  type_ = autre.type_;
}

void Value::copier(const Value& autre) {
  switch (autre.type_) {
    case Type::Null: number_ = Nombre{}; break;
    case Type::Bool: bool_ = autre.bool_; break;
    case Type::Number: number_ = autre.number_; break;
    case Type::String: new (&string_) std::string(autre.string_); break;
    case Type::Array: new (&array_) Array(autre.array_); break;
    case Type::Object: new (&object_) Object(autre.object_); break;
  }
  type_ = autre.type_;
}

Value::Value(const Value& autre) { copier(autre); }

Value::Value(Value&& autre) noexcept { prendre(std::move(autre)); }

Value& Value::operator=(const Value& autre) {
  if (this != &autre) {
    // Copied first: `autre` may be a part of this value.
    Value copie(autre);
    *this = std::move(copie);
  }
  return *this;
}

Value& Value::operator=(Value&& autre) noexcept {
  if (type_ < Type::String) {
    // Holding no other value, this cannot hold `autre`.
    prendre(std::move(autre));
  } else if (this != &autre) {
    // Taken first: `autre` may be a part of this value.
    Value pris(std::move(autre));
    if (type_ >= Type::String) detruire();
    prendre(std::move(pris));
  }
  return *this;
}

namespace {

const Value kNull;
const Value::Array kEmptyArray;
const Value::Object kEmptyObject;
const std::string kEmptyString;

// --- writer ---------------------------------------------------------------

const char* kHex = "0123456789abcdef";

const char* const kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The writer reads eight bytes of a string as one word, the first byte the
// lowest.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a word is its lowest");

// Past this many bytes, the text written so far goes to the flux (between
// two values, so that a part never cuts a character).
constexpr std::size_t kMorceauFlux = 64 * 1024;

// The most bytes the writer gives for one byte of a string: a control
// character is written as six ("\u001f").
constexpr std::size_t kParOctet = 6;
// A string's room is made for this many of its bytes at a time, so that a
// long string never needs six times its size at once.
constexpr std::size_t kTranche = 4096;
// Room beyond each tranche's: the quotes, and the eight bytes stored at once
// when the last bytes of a tranche are copied.
constexpr std::size_t kMarge = 64;

// The text being written, through a pointer into a buffer whose room is
// made before each piece (a string, a key, a number) and never byte by
// byte. The buffer is a string whose size is its room; `ecrit` of it are
// the text. With a flux, the text goes to it past kMorceauFlux bytes.
struct Sortie {
  std::string& tampon;
  char* p;
  char* fin;
  Flux* flux;

  Sortie(std::string& t, std::size_t ecrit, Flux* f) : tampon(t), flux(f) {
    if (t.size() < ecrit + kMarge) t.resize(std::max(ecrit + kMarge, flux ? kMorceauFlux + kTranche : 256));
    p = t.data() + ecrit;
    fin = t.data() + t.size();
  }
  std::size_t ecrit() const { return static_cast<std::size_t>(p - tampon.data()); }

  // Room for n bytes at p.
  void place(std::size_t n) {
    if (static_cast<std::size_t>(fin - p) < n) grandir(n);
  }
  void grandir(std::size_t n) {
    const std::size_t e = ecrit();
    tampon.resize(std::max(tampon.size() * 2, e + n));
    p = tampon.data() + e;
    fin = tampon.data() + tampon.size();
  }
  void octet(char c) {
    place(1);
    *p++ = c;
  }
  void ajouter(const char* s, std::size_t n) {
    place(n);
    std::memcpy(p, s, n);
    p += n;
  }
  void verser() {
    if (flux && ecrit() >= kMorceauFlux) {
      flux->ecrire(std::string_view(tampon.data(), ecrit()));
      p = tampon.data();
    }
  }
};

// The second byte's range after a lead byte (Unicode's table of well-formed
// UTF-8), the sequence's length; 0 for a byte that cannot lead.
std::size_t leadUtf8(unsigned char c, unsigned char& lo, unsigned char& hi) {
  lo = 0x80;
  hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c == 0xE0) lo = 0xA0;
  if (c == 0xED) hi = 0x9F;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c == 0xF0) lo = 0x90;
  if (c == 0xF4) hi = 0x8F;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Length of the well-formed UTF-8 sequence at p (non-ASCII lead), else 0.
std::size_t validUtf8Sequence(const unsigned char* p, const unsigned char* end) {
  unsigned char lo, hi;
  const std::size_t n = leadUtf8(*p, lo, hi);
  if (n == 0 || static_cast<std::size_t>(end - p) < n || p[1] < lo || p[1] > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
  }
  return n;
}

// Bytes an ill-formed sequence covers before the next possible start: its
// maximal well-formed prefix, at least one byte (one U+FFFD each, as
// decoders do).
std::size_t invalidUtf8Length(const unsigned char* p, const unsigned char* end) {
  unsigned char lo, hi;
  const std::size_t n = leadUtf8(*p, lo, hi);
  if (n == 0 || end - p < 2 || p[1] < lo || p[1] > hi) return 1;
  std::size_t k = 2;
  while (k < n && p + k < end && (p[k] & 0xC0) == 0x80) ++k;
  return k;
}

constexpr std::uint64_t kUns = 0x0101010101010101ULL;
constexpr std::uint64_t kHauts = 0x8080808080808080ULL;

// The bytes of word x that cannot be copied as they are, each marked by its
// high bit: non-ASCII ones and, with Escape, controls, '"' and '\'. Only the
// lowest mark is sure to be such a byte (a borrow may mark bytes above it),
// which is all the writer asks.
template <bool Escape>
std::uint64_t aTraiter(std::uint64_t x) {
  if (!Escape) return x & kHauts;
  const auto nul = [](std::uint64_t y) { return (y - kUns) & ~y; };
  return (x | ((x - kUns * 0x20) & ~x) | nul(x ^ (kUns * '"')) | nul(x ^ (kUns * '\\'))) & kHauts;
}

// The n bytes at p (1 to 7) as the low bytes of a word, read without a
// call to memcpy for a length known only now: by two loads that may overlap.
std::uint64_t derniers(const unsigned char* p, std::size_t n) {
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    return a | static_cast<std::uint64_t>(b) << (8 * (n - 4));
  }
  return p[0] | static_cast<std::uint64_t>(p[n / 2]) << (8 * (n / 2)) |
         static_cast<std::uint64_t>(p[n - 1]) << (8 * (n - 1));
}

// The text of s as the writer gives it: with Escape, quoted and escaped as
// JSON.stringify writes it; without, the string JSON.parse reads back from
// that text (ill-formed UTF-8 replaced, lone surrogates kept). Plain bytes
// are copied eight at a time.
template <bool Escape>
void writeText(Sortie& o, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  // Room is made for the string's bytes before `limite` (and its quotes).
  const unsigned char* limite = p;
  char* w = nullptr;
  const auto reserver = [&] {
    const std::size_t n = std::min(static_cast<std::size_t>(end - p), kTranche);
    if (w) o.p = w;
    o.place(n * kParOctet + kMarge);
    w = o.p;
    limite = p + n;
  };
  reserver();
  if (Escape) *w++ = '"';
  while (p < end) {
    if (p >= limite) reserver();
    const std::size_t reste = static_cast<std::size_t>(end - p);
    std::uint64_t x = 0;
    std::uint64_t speciaux;
    if (reste >= 8) {
      std::memcpy(&x, p, 8);
      speciaux = aTraiter<Escape>(x);
      if (speciaux == 0) {
        std::memcpy(w, &x, 8);
        w += 8;
        p += 8;
        continue;
      }
    } else {
      // The last bytes, read without reading past the string; the zero
      // bytes after them, which look like controls, are not marked.
      x = derniers(p, reste);
      speciaux = aTraiter<Escape>(x) & ((std::uint64_t{1} << (8 * reste)) - 1);
      if (speciaux == 0) {
        std::memcpy(w, &x, 8);
        w += reste;
        break;
      }
    }
    // The plain bytes before the first special one, stored with the word.
    const unsigned k = static_cast<unsigned>(__builtin_ctzll(speciaux)) >> 3;
    std::memcpy(w, &x, 8);
    w += k;
    p += k;
    const unsigned char c = *p;
    if (c < 0x80) {
      w[0] = '\\';
      switch (c) {
        case '"': w[1] = '"'; break;
        case '\\': w[1] = '\\'; break;
        case '\b': w[1] = 'b'; break;
        case '\f': w[1] = 'f'; break;
        case '\n': w[1] = 'n'; break;
        case '\r': w[1] = 'r'; break;
        case '\t': w[1] = 't'; break;
        default:
          std::memcpy(w + 1, "u00", 3);
          w[4] = kHex[c >> 4];
          w[5] = kHex[c & 15];
          w += 4;
      }
      w += 2;
      ++p;
      continue;
    }
    // The commonest: a well-formed two-byte character (é, ç, ², «).
    if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      w[0] = static_cast<char>(c);
      w[1] = static_cast<char>(p[1]);
      w += 2;
      p += 2;
      continue;
    }
    // Then the other well-formed three-byte characters (—, €, ’), but
    // surrogates.
    if (c >= 0xE0 && c <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
        (c != 0xE0 || p[1] >= 0xA0) && (c != 0xED || p[1] < 0xA0)) {
      w[0] = static_cast<char>(c);
      w[1] = static_cast<char>(p[1]);
      w[2] = static_cast<char>(p[2]);
      w += 3;
      p += 3;
      continue;
    }
    // A lone surrogate kept in its three-byte form (ED A0..BF xx) is
    // written as its escape. A high one directly followed by a low one
    // (CESU-8) would read back as another character: both are invalid
    // UTF-8 there, written U+FFFD.
    const auto surrogate = [&](const unsigned char* q, unsigned char bas, unsigned char haut) {
      return end - q >= 3 && q[0] == 0xED && q[1] >= bas && q[1] <= haut && (q[2] & 0xC0) == 0x80;
    };
    if (surrogate(p, 0xA0, 0xBF)) {
      if (surrogate(p, 0xA0, 0xAF) && surrogate(p + 3, 0xB0, 0xBF)) {
        std::memcpy(w, kReplacement, 3);
        std::memcpy(w + 3, kReplacement, 3);
        w += 6;
        p += 6;
        continue;
      }
      if (Escape) {
        const unsigned cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        w[0] = '\\';
        w[1] = 'u';
        w[2] = kHex[(cp >> 12) & 15];
        w[3] = kHex[(cp >> 8) & 15];
        w[4] = kHex[(cp >> 4) & 15];
        w[5] = kHex[cp & 15];
        w += 6;
      } else {
        std::memcpy(w, p, 3);
        w += 3;
      }
      p += 3;
      continue;
    }
    const std::size_t n = validUtf8Sequence(p, end);
    if (n == 0) {
      std::memcpy(w, kReplacement, 3);
      w += 3;
      p += invalidUtf8Length(p, end);
      continue;
    }
    // Four bytes (the two- and three-byte ones are taken above).
    for (std::size_t k = 0; k < n; ++k) w[k] = static_cast<char>(p[k]);
    w += n;
    p += n;
  }
  if (Escape) *w++ = '"';
  o.p = w;
}

void writeString(Sortie& o, std::string_view s) { writeText<true>(o, s); }

// A key and its colon (and the space after it when indenting).
void writeKey(Sortie& o, const Cle& k, bool espace) {
  if (k.partagee()) {
    const char* e = k.ecrite();
    o.place(Cle::kCleEcrite);
    std::memcpy(o.p, e, Cle::kCleEcrite);
    o.p += static_cast<unsigned char>(e[Cle::kCleEcrite - 1]);
  } else {
    writeString(o, k);
    o.octet(':');
  }
  if (espace) o.octet(' ');
}

void writeNumber(Sortie& o, double d) {
  if (!std::isfinite(d)) {
    o.ajouter("null", 4);
    return;
  }
  o.place(kTailleTexteNombre);
  o.p += texteNombreJs(d, o.p);
}

// A canonical array index: "0" or digits without a leading zero, below
// 2^32 - 1.
bool arrayIndex(std::string_view k, std::uint32_t& idx) {
  if (k.empty() || k.size() > 10) return false;
  if (k.size() > 1 && k[0] == '0') return false;
  std::uint64_t v = 0;
  for (char c : k) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v >= 4294967295ULL) return false;
  idx = static_cast<std::uint32_t>(v);
  return true;
}

void newline(Sortie& o, int indent, int level) {
  const std::size_t n = static_cast<std::size_t>(indent) * static_cast<std::size_t>(level);
  o.place(n + 1);
  *o.p++ = '\n';
  std::memset(o.p, ' ', n);
  o.p += n;
}

void write(Sortie& o, const Value& v, int indent, int level) {
  switch (v.type()) {
    case Type::Null: o.ajouter("null", 4); return;
    case Type::Bool:
      if (v.boolOr(false)) {
        o.ajouter("true", 4);
      } else {
        o.ajouter("false", 5);
      }
      return;
    case Type::Number: writeNumber(o, v.numberOr(0)); return;
    case Type::String: writeString(o, v.str()); return;
    case Type::Array: {
      const auto& a = v.items();
      if (a.empty()) { o.ajouter("[]", 2); return; }
      o.octet('[');
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) o.octet(',');
        if (indent) newline(o, indent, level + 1);
        write(o, a[i], indent, level + 1);
        o.verser();
      }
      if (indent) newline(o, indent, level);
      o.octet(']');
      return;
    }
    case Type::Object: {
      const auto& obj = v.members();
      if (obj.empty()) { o.ajouter("{}", 2); return; }
      o.octet('{');
      bool first = true;
      auto member = [&](const Value::Member& m) {
        if (!first) o.octet(',');
        first = false;
        if (indent) newline(o, indent, level + 1);
        writeKey(o, m.first, indent != 0);
        write(o, m.second, indent, level + 1);
        o.verser();
      };
      // JavaScript objects list integer-like keys first, in ascending order;
      // the application's own keys never are.
      std::vector<std::pair<std::uint32_t, const Value::Member*>> indexed;
      for (const auto& m : obj) {
        std::uint32_t idx;
        if (!m.first.partagee() && arrayIndex(m.first, idx)) indexed.emplace_back(idx, &m);
      }
      if (indexed.empty()) {
        for (const auto& m : obj) member(m);
      } else {
        std::stable_sort(indexed.begin(), indexed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [idx, m] : indexed) member(*m);
        for (const auto& m : obj) {
          std::uint32_t idx;
          if (m.first.partagee() || !arrayIndex(m.first, idx)) member(m);
        }
      }
      if (indent) newline(o, indent, level);
      o.octet('}');
      return;
    }
  }
}

// The text of v as one string.
std::string ecrireTout(const Value& v, int indent) {
  std::string t;
  Sortie o(t, 0, nullptr);
  write(o, v, indent, 0);
  t.resize(o.ecrit());
  return t;
}

// --- reader ---------------------------------------------------------------

// Objects up to this size are searched member by member for a repeated key.
constexpr std::size_t kMembersWithoutIndex = 16;

// The keys of the last record read at each of the first nesting levels, by
// position: the records of a list (a quote's lines, its lots) repeat them.
constexpr std::size_t kNiveauxModeles = 8;
constexpr std::size_t kPositionsModeles = 16;

// The buffer of a text read from a source: small beside a quote's text, and
// large enough that the source is asked a few dozen times per megabyte.
constexpr std::size_t kTailleTampon = 64 * 1024;

// Moves what a container holds from `debut` on into a container of exactly
// that size, and leaves the rest of the reader's stack as it was.
template <class Conteneur, class Pile>
Conteneur prendreDepuis(Pile& pile, std::size_t debut) {
  Conteneur c(std::make_move_iterator(pile.begin() + static_cast<std::ptrdiff_t>(debut)),
              std::make_move_iterator(pile.end()));
  pile.resize(debut);
  return c;
}

// Where the leading run of bytes a string holds as they are (no quote,
// backslash or control character) may end, found eight bytes at a time: at
// most seven bytes before its end, which the caller finds a byte at a time.
// Most of a quote's text lies in such runs.
const char* finOctetsSimples(const char* p, const char* fin) {
  constexpr std::uint64_t kUns = 0x0101010101010101ULL;
  constexpr std::uint64_t kHauts = 0x8080808080808080ULL;
  while (fin - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    // The high bit of a byte is set where x holds a quote or a backslash
    // (a zero byte after the exclusive or) or a byte below 0x20, and may
    // be set above such a byte; never elsewhere.
    const std::uint64_t guillemet = x ^ (kUns * '"');
    const std::uint64_t barre = x ^ (kUns * '\\');
    const std::uint64_t arret =
        ((guillemet - kUns) & ~guillemet) | ((barre - kUns) & ~barre) | ((x - kUns * 0x20) & ~x);
    if (arret & kHauts) break;
    p += 8;
  }
  return p;
}

// Puts a value read into `v`, which holds none yet (null): made in place,
// without a value to move and then destroy.
template <class... Args>
void poser(Value& v, Args&&... args) {
  std::destroy_at(&v);
  std::construct_at(&v, std::forward<Args>(args)...);
}

struct Reader {
  // The text in hand: the whole text, or when it comes from a source, the
  // part of it in the reader's buffer not yet consumed. `i` is the position
  // in it; `decalage` the position of its first byte in the whole text.
  std::string_view s;
  std::size_t i = 0;
  int maxDepth;
  std::string error;
  Source* source = nullptr;
  std::string tampon;
  std::size_t decalage = 0;
  // The start of the number being read: kept in the buffer when it is
  // refilled, so that the number's text stays in one piece.
  static constexpr std::size_t kAucunJeton = static_cast<std::size_t>(-1);
  std::size_t jeton = kAucunJeton;

  Reader(std::string_view texte, int profondeur, Source* depuis, std::uint64_t* ids)
      : s(texte), maxDepth(profondeur), source(depuis), identifiants(ids) {}

  // Raised to the largest identifier read, when asked.
  std::uint64_t* identifiants;
  void relever(std::string_view texte) {
    if (identifiants && texte.size() > 2 && texte[0] == 'i' && texte[1] == 'd') {
      const std::uint64_t n = numeroIdentifiant(texte);
      if (n > *identifiants) *identifiants = n;
    }
  }

  Cle modeles[kNiveauxModeles][kPositionsModeles];
  // The index of the keys of the object being read at each level, once it
  // has more than kMembersWithoutIndex members (its room kept for the next).
  std::vector<std::unordered_map<std::string_view, std::size_t>> index;

  // Members and elements read and not yet moved into their object or
  // array, innermost last.
  std::vector<Value::Member> membres;
  std::vector<Value> elements;
  // The key being read (its room kept from one key to the next).
  std::string cleLue;

  bool fail(const char* what) {
    if (error.empty()) error = std::string(what) + " (position " + std::to_string(decalage + i) + ")";
    return false;
  }

  // Whether a byte (n bytes) lies at i, the buffer refilled from the source
  // when needed.
  bool reste() { return i < s.size() || plus(); }
  bool reste(std::size_t n) {
    while (s.size() - i < n) {
      if (!plus()) return false;
    }
    return true;
  }

  // Refills the buffer: what was consumed (before i, or before the number
  // being read) is dropped, the rest moved to the front and the free room
  // filled from the source. False at the end of the text.
  bool plus() {
    if (!source) return false;
    const std::size_t garde = std::min(i, jeton);
    const std::size_t n = s.size() - garde;
    if (garde > 0) {
      std::memmove(tampon.data(), s.data() + garde, n);
      decalage += garde;
      i -= garde;
      if (jeton != kAucunJeton) jeton -= garde;
    }
    // Only a number nearly as long as the buffer makes it grow.
    if (tampon.size() - n < kPlaceSource) {
      tampon.resize(std::max({tampon.size() * 2, kTailleTampon, n + kPlaceSource}));
    }
    const std::size_t lu = source->lire(tampon.data() + n, tampon.size() - n);
    s = std::string_view(tampon.data(), n + lu);
    if (lu == 0) source = nullptr;
    return lu > 0;
  }
  // A failure inside an object or array: its members or elements dropped.
  bool abandonner(std::size_t debut, const char* what) {
    membres.resize(debut);
    return what ? fail(what) : false;
  }
  bool abandonnerElements(std::size_t debut) {
    elements.resize(debut);
    return false;
  }

  void skipWs() {
    // Most often none: compact text.
    if (i < s.size() && static_cast<unsigned char>(s[i]) > ' ') return;
    while (reste() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }

  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool hex4(unsigned& cp) {
    if (!reste(4)) return fail("échappement \\u incomplet");
    cp = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s[i++];
      cp <<= 4;
      if (c >= '0' && c <= '9') cp |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') cp |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') cp |= static_cast<unsigned>(c - 'A' + 10);
      else return fail("échappement \\u invalide");
    }
    return true;
  }

  // At an opening quote: a string without escapes that lies whole in the
  // text in hand, given as a view of its bytes (most keys and values), and
  // i after it. False otherwise, i unchanged: readString then reads it.
  bool chaineDirecte(std::string_view& vue) {
    const char* debut = s.data() + i + 1;
    const char* fin = s.data() + s.size();
    for (const char* p = finOctetsSimples(debut, fin); p < fin; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"') {
        vue = std::string_view(debut, static_cast<std::size_t>(p - debut));
        i += vue.size() + 2;
        return true;
      }
      if (c == '\\' || c < 0x20) return false;
    }
    return false;
  }

  bool readString(std::string& out) {
    ++i;  // opening quote
    while (true) {
      if (!reste()) return fail("texte non terminé");
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"') { ++i; return true; }
      if (c < 0x20) return fail("caractère de contrôle dans un texte");
      if (c != '\\') {
        std::size_t j = i;
        while (j < s.size() && s[j] != '"' && s[j] != '\\' && static_cast<unsigned char>(s[j]) >= 0x20) ++j;
        out.append(s.substr(i, j - i));
        i = j;
        continue;
      }
      ++i;
      if (!reste()) return fail("échappement incomplet");
      char e = s[i++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) return false;
          // Six bytes in hand: no refill moves the text before `save` is used.
          if (cp >= 0xD800 && cp <= 0xDBFF && reste(6) && s[i] == '\\' && s[i + 1] == 'u') {
            std::size_t save = i;
            i += 2;
            unsigned lo = 0;
            if (!hex4(lo)) return false;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            } else {
              i = save;
            }
          }
          appendUtf8(out, cp);
          break;
        }
        default: return fail("échappement inconnu");
      }
    }
  }

  bool readNumber(double& d) {
    jeton = i;
    const auto chiffre = [this] { return reste() && s[i] >= '0' && s[i] <= '9'; };
    const auto refus = [this] {
      jeton = kAucunJeton;
      return fail("nombre invalide");
    };
    if (s[i] == '-') ++i;
    if (!reste()) return refus();
    if (s[i] == '0') {
      ++i;
    } else if (s[i] >= '1' && s[i] <= '9') {
      while (chiffre()) ++i;
    } else {
      return refus();
    }
    if (reste() && s[i] == '.') {
      ++i;
      if (!chiffre()) return refus();
      while (chiffre()) ++i;
    }
    if (reste() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (reste() && (s[i] == '+' || s[i] == '-')) ++i;
      if (!chiffre()) return refus();
      while (chiffre()) ++i;
    }
    d = lireNombreDecimal(s.substr(jeton, i - jeton));
    jeton = kAucunJeton;
    return true;
  }

  // The literal `mot` (N bytes and its terminator) at i.
  template <std::size_t N>
  bool literal(const char (&mot)[N]) {
    constexpr std::size_t n = N - 1;
    if (!reste(n)) return fail("valeur inattendue");
    for (std::size_t k = 1; k < n; ++k) {
      if (s[i + k] != mot[k]) return fail("valeur inattendue");
    }
    i += n;
    return true;
  }

  // A string, literal or number (starting with `c`, at i) read into v,
  // which holds none yet (null).
  bool readScalar(Value& v, char c) {
    switch (c) {
      case '"': {
        std::string_view vue;
        if (chaineDirecte(vue)) {
          relever(vue);
          poser(v, vue);
          return true;
        }
        std::string str;
        if (!readString(str)) return false;
        relever(str);
        poser(v, std::move(str));
        return true;
      }
      case 't': if (!literal("true")) return false; poser(v, true); return true;
      case 'f': if (!literal("false")) return false; poser(v, false); return true;
      case 'n': return literal("null");
      default: {
        double d = 0;
        if (c != '-' && (c < '0' || c > '9')) return fail("valeur inattendue");
        if (!readNumber(d)) return false;
        poser(v, d);
        return true;
      }
    }
  }

  // The keys met at each place of the last record read at `depth`, or none.
  Cle* modelesA(int depth) { return depth < static_cast<int>(kNiveauxModeles) ? modeles[depth] : nullptr; }

  // A member's key and its colon, at the next non-blank byte, as the
  // `position`-th key (counted here) of an object at `depth`.
  bool readKey(int depth, std::size_t& position, Cle& key) {
    skipWs();
    if (!reste() || s[i] != '"') return fail("clé attendue");
    std::string_view vue;
    if (!chaineDirecte(vue)) {
      cleLue.clear();
      if (!readString(cleLue)) return false;
      vue = cleLue;
    }
    relever(vue);
    Cle* modele = modelesA(depth);
    key = modele && position < kPositionsModeles ? Cle(vue, modele[position]) : Cle(vue);
    if (modele && position < kPositionsModeles && key.partagee()) modele[position] = key;
    ++position;
    skipWs();
    if (!reste() || s[i] != ':') return fail("« : » attendu");
    ++i;
    return true;
  }

  // The index of the keys of the object being read at `depth`.
  std::unordered_map<std::string_view, std::size_t>& indexCles(int depth) {
    return index[static_cast<std::size_t>(depth)];
  }

  // Adds a member read to the object at `depth` whose members are those
  // from `debut` on the stack: a repeated key keeps its first place and
  // takes the last value; beyond a few members the keys are found through
  // an index (`indexe` once it is made), so that reading stays linear in
  // the size of the text.
  void addMember(std::size_t debut, int depth, bool& indexe, Cle&& key, Value&& member) {
    Value* existing = nullptr;
    const std::size_t n = membres.size() - debut;
    if (n <= kMembersWithoutIndex) {
      for (std::size_t k = debut; k < membres.size(); ++k) {
        if (membres[k].first == key) existing = &membres[k].second;
      }
    } else {
      if (!indexe) {
        if (index.size() <= static_cast<std::size_t>(depth)) index.resize(static_cast<std::size_t>(depth) + 1);
        indexe = true;
        for (std::size_t k = debut; k < membres.size(); ++k) indexCles(depth).emplace(membres[k].first, k);
      }
      if (auto it = indexCles(depth).find(key); it != indexCles(depth).end()) existing = &membres[it->second].second;
    }
    if (existing) {
      *existing = std::move(member);
    } else {
      membres.emplace_back(std::move(key), std::move(member));
      if (indexe) indexCles(depth).emplace(membres.back().first, membres.size() - 1);
    }
  }

  // After an opening bracket or brace and the blanks after it: whether the
  // container closes at once (`ferme` consumed).
  bool videFerme(char ferme) {
    skipWs();
    if (reste() && s[i] == ferme) {
      ++i;
      return true;
    }
    return false;
  }

  // Reads the next value into v, which holds none yet (null).
  bool readValue(Value& v, int depth) {
    skipWs();
    if (!reste()) return fail("fin de texte inattendue");
    char c = s[i];
    if (c == '{' || c == '[') {
      if (depth >= maxDepth) return fail("imbrication trop profonde");
    }
    switch (c) {
      case '{': {
        ++i;
        // The members are read onto the reader's stack, then moved into an
        // object of exactly their number: one allocation per object and
        // no spare room kept.
        const std::size_t debut = membres.size();
        if (videFerme('}')) {
          poser(v, Value::Object{});
          return true;
        }
        bool indexe = false;
        std::size_t position = 0;
        const auto abandon = [&](const char* what) {
          if (indexe) indexCles(depth).clear();
          return abandonner(debut, what);
        };
        while (true) {
          Cle key;
          if (!readKey(depth, position, key)) return abandon(nullptr);
          Value member;
          if (!readValue(member, depth + 1)) return abandon(nullptr);
          addMember(debut, depth, indexe, std::move(key), std::move(member));
          skipWs();
          if (reste() && s[i] == ',') { ++i; continue; }
          if (reste() && s[i] == '}') {
            ++i;
            if (indexe) indexCles(depth).clear();
            poser(v, prendreDepuis<Value::Object>(membres, debut));
            return true;
          }
          return abandon("« , » ou « } » attendu");
        }
      }
      case '[': {
        ++i;
        const std::size_t debut = elements.size();
        if (videFerme(']')) {
          poser(v, Value::Array{});
          return true;
        }
        while (true) {
          Value item;
          if (!readValue(item, depth + 1)) return abandonnerElements(debut);
          elements.push_back(std::move(item));
          skipWs();
          if (reste() && s[i] == ',') { ++i; continue; }
          if (reste() && s[i] == ']') {
            ++i;
            poser(v, prendreDepuis<Value::Array>(elements, debut));
            return true;
          }
          fail("« , » ou « ] » attendu");
          return abandonnerElements(debut);
        }
      }
      default:
        return readScalar(v, c);
    }
  }

  // The end of the text after its value: blanks only.
  bool readEnd() {
    skipWs();
    return !reste() || fail("texte en trop après la valeur");
  }
};

}  // namespace

// --- Value ----------------------------------------------------------------

const std::string& Value::str() const { return isString() ? string_ : kEmptyString; }

bool Value::truthy() const {
  switch (type_) {
    case Type::Null: return false;
    case Type::Bool: return bool_;
    case Type::Number: {
      const double d = number_.valeur();
      return d == d && d != 0;
    }
    case Type::String: return !string_.empty();
    default: return true;
  }
}

const Value::Array& Value::items() const { return isArray() ? array_ : kEmptyArray; }

Value::Array& Value::items() {
  if (!isArray()) *this = Value::array();
  return array_;
}

const Value::Object& Value::members() const { return isObject() ? object_ : kEmptyObject; }

Value::Object& Value::members() {
  if (!isObject()) *this = Value::object();
  return object_;
}

std::size_t Value::size() const {
  if (isArray()) return array_.size();
  if (isObject()) return object_.size();
  return 0;
}

const Value* Value::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  for (const auto& m : object_) if (m.first == key) return &m.second;
  return nullptr;
}

Value* Value::find(std::string_view key) {
  if (!isObject()) return nullptr;
  for (auto& m : object_) if (m.first == key) return &m.second;
  return nullptr;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : kNull;
}

Value& Value::set(std::string_view key, Value v) {
  auto& o = members();
  for (auto& m : o) {
    if (m.first == key) {
      m.second = std::move(v);
      return m.second;
    }
  }
  o.emplace_back(Cle(key), std::move(v));
  return o.back().second;
}

bool Value::erase(std::string_view key) {
  if (!isObject()) return false;
  for (auto it = object_.begin(); it != object_.end(); ++it) {
    if (it->first == key) {
      object_.erase(it);
      return true;
    }
  }
  return false;
}

const Value& Value::operator[](std::size_t i) const {
  if (!isArray() || i >= array_.size()) return kNull;
  return array_[i];
}

Value& Value::push(Value v) {
  auto& a = items();
  a.push_back(std::move(v));
  return a.back();
}

bool operator==(const Value& a, const Value& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case Type::Null: return true;
    case Type::Bool: return a.bool_ == b.bool_;
    case Type::Number: return a.number_.valeur() == b.number_.valeur();
    case Type::String: return a.string_ == b.string_;
    case Type::Array: return a.array_ == b.array_;
    case Type::Object: return a.object_ == b.object_;
  }
  return false;
}

// --- free functions -------------------------------------------------------

namespace {

std::optional<Value> lireTout(Reader& r, std::string* error) {
  Value v;
  const bool ok = r.readValue(v, 0) && r.readEnd();
  if (!ok) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  return v;
}

}  // namespace

std::optional<Value> parse(std::string_view text, int maxDepth, std::string* error,
                           std::uint64_t* plusGrandIdentifiant) {
  Reader r(text, maxDepth, nullptr, plusGrandIdentifiant);
  return lireTout(r, error);
}

std::optional<Value> parse(Source& source, int maxDepth, std::string* error, std::uint64_t* plusGrandIdentifiant) {
  Reader r({}, maxDepth, &source, plusGrandIdentifiant);
  return lireTout(r, error);
}

// --- reading in steps ---------------------------------------------------

// The reader's walk of parse, with the nesting kept on a stack of its own
// instead of the call stack, so that it can stop between two values and go
// on later: the same tokens read by the same code, in the same order.
struct LectureParEtapes::Etat {
  // What comes next: a value, a member's key, or what follows a value just
  // read (`fait`): its container's comma or end, or the end of the text.
  enum class Pas { Valeur, Cle, Suite, Finie };
  // An object or array being read.
  struct Cadre {
    bool objet;
    std::size_t debut;  // its members or elements on the reader's stacks
    int profondeur;
    bool indexe = false;     // its keys indexed (Reader::addMember)
    std::size_t position = 0;  // keys read
    Cle cle;  // the member whose value is being read
  };

  std::string texte;
  std::unique_ptr<Source> source;
  std::uint64_t identifiants = 0;
  Reader r;
  std::vector<Cadre> pile;
  Value fait;
  Pas pas = Pas::Valeur;
  bool refusee = false;

  Etat(std::string t, int maxDepth) : texte(std::move(t)), r(texte, maxDepth, nullptr, &identifiants) {}
  Etat(std::unique_ptr<Source> depuis, int maxDepth)
      : source(std::move(depuis)), r({}, maxDepth, source.get(), &identifiants) {}

  // The reading over: the text or its source let go.
  bool finir() {
    pas = Pas::Finie;
    r.s = {};
    texte = std::string();
    source.reset();
    r.source = nullptr;
    return true;
  }
  // The reading refused, with `what` unless the reader already holds its
  // message: what it had read is freed at once.
  bool refuser(const char* what = nullptr) {
    if (what) r.fail(what);
    refusee = true;
    pile = {};
    fait = Value();
    r.membres = {};
    r.elements = {};
    r.index = {};
    return finir();
  }

  bool avancer(std::size_t octets) {
    const std::size_t limite = r.decalage + r.i + std::max<std::size_t>(octets, 1);
    while (pas != Pas::Finie) {
      switch (pas) {
        case Pas::Valeur: {
          const int depth = static_cast<int>(pile.size());
          r.skipWs();
          if (!r.reste()) return refuser("fin de texte inattendue");
          const char c = r.s[r.i];
          if (c == '{' || c == '[') {
            if (depth >= r.maxDepth) return refuser("imbrication trop profonde");
            ++r.i;
            const bool objet = c == '{';
            if (r.videFerme(objet ? '}' : ']')) {
              fait = objet ? Value(Value::Object{}) : Value(Value::Array{});
              pas = Pas::Suite;
            } else {
              pile.push_back(Cadre{objet, objet ? r.membres.size() : r.elements.size(), depth, false, 0, Cle()});
              pas = objet ? Pas::Cle : Pas::Valeur;
            }
          } else {
            fait = Value();
            if (!r.readScalar(fait, c)) return refuser();
            pas = Pas::Suite;
          }
          break;
        }
        case Pas::Cle: {
          Cadre& f = pile.back();
          if (!r.readKey(f.profondeur, f.position, f.cle)) return refuser();
          pas = Pas::Valeur;
          break;
        }
        case Pas::Suite: {
          if (pile.empty()) {
            if (!r.readEnd()) return refuser();
            return finir();
          }
          Cadre& f = pile.back();
          if (f.objet) {
            r.addMember(f.debut, f.profondeur, f.indexe, std::move(f.cle), std::move(fait));
            r.skipWs();
            if (r.reste() && r.s[r.i] == ',') {
              ++r.i;
              pas = Pas::Cle;
            } else if (r.reste() && r.s[r.i] == '}') {
              ++r.i;
              if (f.indexe) r.indexCles(f.profondeur).clear();
              fait = Value(prendreDepuis<Value::Object>(r.membres, f.debut));
              pile.pop_back();
            } else {
              return refuser("« , » ou « } » attendu");
            }
          } else {
            r.elements.push_back(std::move(fait));
            r.skipWs();
            if (r.reste() && r.s[r.i] == ',') {
              ++r.i;
              pas = Pas::Valeur;
            } else if (r.reste() && r.s[r.i] == ']') {
              ++r.i;
              fait = Value(prendreDepuis<Value::Array>(r.elements, f.debut));
              pile.pop_back();
            } else {
              return refuser("« , » ou « ] » attendu");
            }
          }
          break;
        }
        case Pas::Finie:
          break;
      }
      if (r.decalage + r.i >= limite) return pas == Pas::Finie;
    }
    return true;
  }
};

LectureParEtapes::LectureParEtapes(std::string texte, int maxDepth)
    : etat_(std::make_unique<Etat>(std::move(texte), maxDepth)) {}
LectureParEtapes::LectureParEtapes(std::unique_ptr<Source> source, int maxDepth)
    : etat_(std::make_unique<Etat>(std::move(source), maxDepth)) {}
LectureParEtapes::LectureParEtapes(LectureParEtapes&&) noexcept = default;
LectureParEtapes& LectureParEtapes::operator=(LectureParEtapes&&) noexcept = default;
LectureParEtapes::~LectureParEtapes() = default;

bool LectureParEtapes::avancer(std::size_t octets) { return etat_->avancer(octets); }
bool LectureParEtapes::finie() const { return etat_->pas == Etat::Pas::Finie; }
std::size_t LectureParEtapes::octetsLus() const { return etat_->r.decalage + etat_->r.i; }
std::uint64_t LectureParEtapes::plusGrandIdentifiant() const { return etat_->identifiants; }

std::optional<Value> LectureParEtapes::prendre(std::string* error) {
  Etat& e = *etat_;
  if (e.pas != Etat::Pas::Finie) return std::nullopt;
  if (e.refusee) {
    if (error) *error = e.r.error;
    return std::nullopt;
  }
  return std::move(e.fait);
}

void ObjectText::member(std::string_view key, const Value& v) {
  Sortie o(out_, ecrit_, flux_);
  if (!premier_) o.octet(',');
  premier_ = false;
  writeString(o, key);
  o.octet(':');
  write(o, v, 0, 0);
  o.verser();
  ecrit_ = o.ecrit();
}

std::string ObjectText::take() {
  Sortie o(out_, ecrit_, flux_);
  o.octet('}');
  out_.resize(o.ecrit());
  if (flux_) {
    flux_->ecrire(out_);
    return {};
  }
  return std::move(out_);
}

void stringify(const Value& v, Flux& flux) {
  std::string t;
  Sortie o(t, 0, &flux);
  write(o, v, 0, 0);
  if (o.ecrit()) flux.ecrire(std::string_view(t.data(), o.ecrit()));
}

std::string stringify(const Value& v) { return ecrireTout(v, 0); }

std::string stringify(const Value& v, int indent) {
  if (indent < 0) indent = 0;
  if (indent > 10) indent = 10;
  return ecrireTout(v, indent);
}

std::string numberToText(double x) {
  char t[kTailleTexteNombre];
  return std::string(t, texteNombreJs(x, t));
}

namespace {

// Nesting limit of roundTrip's reading of the text.
constexpr int kRoundTripDepth = 100000;

// parse(stringify(v)) without the text: what the writer changes (numbers
// that are not finite become null, -0 becomes 0, ill-formed UTF-8 becomes
// U+FFFD, integer-like keys come first in ascending order) and what the
// reader then does (a repeated key keeps its first place and its last value)
// applied to the values directly.
struct Copie {
  bool tropProfond = false;

  static std::string texte(std::string_view s) {
    for (unsigned char c : s) {
      if (c >= 0x80) {
        std::string r;
        Sortie o(r, 0, nullptr);
        writeText<false>(o, s);
        r.resize(o.ecrit());
        return r;
      }
    }
    return std::string(s);
  }

  static Cle cle(const Cle& c) {
    for (unsigned char b : c.vue()) {
      if (b >= 0x80) return Cle(texte(c.vue()));
    }
    return c;
  }

  void membre(Value::Object& o, std::unordered_map<std::string_view, std::size_t>& index, Cle cle,
              Value v) {
    Value* existant = nullptr;
    if (o.size() <= kMembersWithoutIndex) {
      for (auto& m : o) {
        if (m.first == cle) existant = &m.second;
      }
    } else {
      if (index.empty()) {
        for (std::size_t k = 0; k < o.size(); ++k) index.emplace(o[k].first, k);
      }
      if (auto it = index.find(cle); it != index.end()) existant = &o[it->second].second;
    }
    if (existant) {
      *existant = std::move(v);
    } else {
      o.emplace_back(std::move(cle), std::move(v));
      if (!index.empty()) index.emplace(o.back().first, o.size() - 1);
    }
  }

  Value valeur(const Value& v, int depth) {
    switch (v.type()) {
      case Type::Null: return Value();
      case Type::Bool: return Value(v.boolOr(false));
      case Type::Number: {
        const double d = v.numberOr(0);
        if (!std::isfinite(d)) return Value();
        return Value(d == 0 ? 0.0 : d);
      }
      case Type::String: return Value(texte(v.str()));
      case Type::Array: {
        if (depth >= kRoundTripDepth) {
          tropProfond = true;
          return Value();
        }
        Value r = Value::array();
        auto& a = r.items();
        a.reserve(v.items().size());
        for (const Value& e : v.items()) {
          a.push_back(valeur(e, depth + 1));
          if (tropProfond) return Value();
        }
        return r;
      }
      case Type::Object: {
        if (depth >= kRoundTripDepth) {
          tropProfond = true;
          return Value();
        }
        const auto& src = v.members();
        Value r = Value::object();
        auto& o = r.members();
        o.reserve(src.size());
        std::unordered_map<std::string_view, std::size_t> index;
        std::vector<std::pair<std::uint32_t, const Value::Member*>> indexed;
        for (const auto& m : src) {
          std::uint32_t idx;
          if (arrayIndex(m.first, idx)) indexed.emplace_back(idx, &m);
        }
        auto ajouter = [&](const Value::Member& m) {
          Value e = valeur(m.second, depth + 1);
          if (!tropProfond) membre(o, index, cle(m.first), std::move(e));
        };
        if (indexed.empty()) {
          for (const auto& m : src) {
            ajouter(m);
            if (tropProfond) return Value();
          }
        } else {
          std::stable_sort(indexed.begin(), indexed.end(),
                           [](const auto& a, const auto& b) { return a.first < b.first; });
          for (const auto& [idx, m] : indexed) {
            ajouter(*m);
            if (tropProfond) return Value();
          }
          for (const auto& m : src) {
            std::uint32_t idx;
            if (arrayIndex(m.first, idx)) continue;
            ajouter(m);
            if (tropProfond) return Value();
          }
        }
        return r;
      }
    }
    return Value();
  }
};

}  // namespace

Value roundTrip(const Value& v) {
  Copie c;
  Value r = c.valeur(v, 0);
  return c.tropProfond ? Value() : r;
}

bool sansSurrogatIsole(Value& v) {
  switch (v.type()) {
    case Type::String:
      if (!texte::contientSurrogat(v.str())) return false;
      v = Value(texte::sansSurrogatIsole(v.str()));
      return true;
    case Type::Array: {
      bool change = false;
      for (Value& x : v.items()) change |= sansSurrogatIsole(x);
      return change;
    }
    case Type::Object: {
      bool change = false;
      for (auto& [cle, x] : v.members()) {
        if (texte::contientSurrogat(cle.vue())) {
          cle = Cle(texte::sansSurrogatIsole(cle.vue()));
          change = true;
        }
        change |= sansSurrogatIsole(x);
      }
      return change;
    }
    default:
      return false;
  }
}

}  // namespace qv::json
