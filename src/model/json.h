// Ordered JSON values for the application.
//
// Objects keep their members in insertion order, like JavaScript objects
// with non-numeric keys. The writer's output is byte-identical to
// JSON.stringify(v) and JSON.stringify(v, null, 2); the reader refuses any
// text nested deeper than its limit instead of overflowing the stack.
// Strings are UTF-8; a lone UTF-16 surrogate read from "\udXXX" is kept as
// its three-byte form and written back as "\udxxx".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::json {

enum class Type { Null, Bool, Number, String, Array, Object };

// A member's key, one machine word: the keys of the application's own
// records (a quote's "designation", "quantite" …) point to one shared copy
// of their text, so that a quote's thousands of lines do not each hold
// them; any other key holds its own copy. Read as a string_view.
class Cle {
 public:
  Cle() noexcept = default;
  Cle(std::string_view texte);
  Cle(const char* texte) : Cle(std::string_view(texte)) {}
  // The same key as Cle(texte), taken from `modele` when that is a shared
  // key of the same text (no lookup): the reader passes the key found at
  // the same place in the previous record, most often the one it reads.
  Cle(std::string_view texte, const Cle& modele);
  Cle(const std::string& texte) : Cle(std::string_view(texte)) {}
  Cle(const Cle& autre);
  Cle(Cle&& autre) noexcept : mot_(autre.mot_) { autre.mot_ = 0; }
  Cle& operator=(const Cle& autre);
  Cle& operator=(Cle&& autre) noexcept;
  ~Cle() {
    if (propre()) liberer();
  }

  std::string_view vue() const noexcept;
  operator std::string_view() const noexcept { return vue(); }
  std::string str() const { return std::string(vue()); }
  const char* data() const noexcept { return vue().data(); }
  std::size_t size() const noexcept { return vue().size(); }
  bool empty() const noexcept { return mot_ == 0; }
  // One of the application's own keys: a name of ASCII letters and digits,
  // never an array index, written without escapes.
  bool partagee() const noexcept { return mot_ & 1; }
  // For a shared key: its text as the writer gives it, `"key":`, at the
  // start of kCleEcrite bytes (copied as one block), its length in the last.
  static constexpr std::size_t kCleEcrite = 32;
  const char* ecrite() const noexcept;

  // A text is either shared or not: two keys with the same text are both
  // shared, the same word, or both own copies.
  friend bool operator==(const Cle& a, const Cle& b) noexcept {
    return a.mot_ == b.mot_ || (a.propre() && b.propre() && a.vue() == b.vue());
  }
  friend bool operator==(const Cle& a, std::string_view b) noexcept { return a.vue() == b; }
  friend bool operator==(const Cle& a, const std::string& b) noexcept { return a.vue() == b; }
  friend bool operator==(const Cle& a, const char* b) noexcept { return a.vue() == b; }

 private:
  // 0: the empty key; low bit set: a shared key; else its own block (its
  // length, then its bytes).
  bool propre() const noexcept { return mot_ != 0 && (mot_ & 1) == 0; }
  void liberer() noexcept;
  std::uintptr_t mot_ = 0;
};

std::ostream& operator<<(std::ostream& os, const Cle& c);

class Value {
 public:
  using Array = std::vector<Value>;
  using Member = std::pair<Cle, Value>;
  using Object = std::vector<Member>;

  // One tag and the storage of the one alternative it names: a value tree
  // holds many nodes, each as small as its largest alternative. A number is
  // kept as its eight bytes without the double's alignment, so that on a
  // 32-bit target (WebAssembly) a node is 16 bytes and not 24.
  Value() noexcept : number_{} {}
  // Copies are defined once, in json.cpp: a copy walks the whole tree, and an
  // inline copy in every file that copies a value would repeat that code
  // across the module.
  Value(const Value& autre);
  Value& operator=(const Value& autre);
  Value(Value&& autre) noexcept;
  Value& operator=(Value&& autre) noexcept;
  ~Value() {
    if (type_ >= Type::String) detruire();
  }
  Value(std::nullptr_t) noexcept : number_{} {}
  Value(bool b) noexcept : type_(Type::Bool), bool_(b) {}
  Value(double d) noexcept : type_(Type::Number), number_(Nombre::de(d)) {}
  Value(int i) noexcept : type_(Type::Number), number_(Nombre::de(i)) {}
  Value(long i) noexcept : type_(Type::Number), number_(Nombre::de(static_cast<double>(i))) {}
  Value(long long i) noexcept : type_(Type::Number), number_(Nombre::de(static_cast<double>(i))) {}
  Value(unsigned i) noexcept : type_(Type::Number), number_(Nombre::de(i)) {}
  Value(unsigned long i) noexcept : type_(Type::Number), number_(Nombre::de(static_cast<double>(i))) {}
  Value(unsigned long long i) noexcept : type_(Type::Number), number_(Nombre::de(static_cast<double>(i))) {}
  Value(const char* s) : type_(Type::String), string_(s) {}
  Value(std::string_view s) : type_(Type::String), string_(s) {}
  Value(std::string s) : type_(Type::String), string_(std::move(s)) {}
  Value(Array a) : type_(Type::Array), array_(std::move(a)) {}
  Value(Object o) : type_(Type::Object), object_(std::move(o)) {}

  static Value array() { return Value(Array{}); }
  static Value object() { return Value(Object{}); }

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isBool() const { return type_ == Type::Bool; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isString() const { return type_ == Type::String; }
  bool isArray() const { return type_ == Type::Array; }
  bool isObject() const { return type_ == Type::Object; }

  // Total readers: the value when it has that type, else the fallback.
  bool boolOr(bool fallback) const { return isBool() ? bool_ : fallback; }
  double numberOr(double fallback) const { return isNumber() ? number_.valeur() : fallback; }
  std::string stringOr(std::string_view fallback) const {
    return isString() ? string_ : std::string(fallback);
  }
  // The string itself (empty for any other type).
  const std::string& str() const;

  // JavaScript truthiness: false, null, 0, -0, NaN and "" are falsy.
  bool truthy() const;

  // Elements and members. Empty for any other type; the mutable forms turn
  // a value of another type into an empty array or object first.
  const Array& items() const;
  Array& items();
  const Object& members() const;
  Object& members();
  std::size_t size() const;  // elements of an array, members of an object

  // Object access. operator[] gives a null value for a missing key or a
  // non-object; find gives nullptr.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool has(std::string_view key) const { return find(key) != nullptr; }
  const Value& operator[](std::string_view key) const;
  const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
  // Sets a member: replaced in place when present, else appended.
  Value& set(std::string_view key, Value v);
  bool erase(std::string_view key);

  // Array access: a null value outside the array.
  const Value& operator[](std::size_t i) const;
  const Value& operator[](int i) const { return (*this)[static_cast<std::size_t>(i < 0 ? SIZE_MAX : i)]; }
  Value& push(Value v);

  // Structural equality (numbers by ==, members in order).
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  void detruire() noexcept;  // ends the string, array or object held
  void prendre(Value&& autre) noexcept;  // this holds nothing yet
  void copier(const Value& autre);       // this holds nothing yet

  // A double's bytes, aligned as the other alternatives are.
  struct Nombre {
    std::uint32_t mots[2];
    static Nombre de(double d) noexcept {
      Nombre n;
      std::memcpy(n.mots, &d, sizeof d);
      return n;
    }
    double valeur() const noexcept {
      double d;
      std::memcpy(&d, mots, sizeof d);
      return d;
    }
  };

  Type type_ = Type::Null;
  union {
    bool bool_;
    Nombre number_;
    std::string string_;
    Array array_;
    Object object_;
  };
};

// Default nesting limit of the reader (arrays and objects).
inline constexpr int kMaxDepth = 256;

// Reads JSON text as JSON.parse does (a duplicate key keeps its first place
// and its last value). nullopt on any error or beyond maxDepth; the error's
// description goes to *error when given. When plusGrandIdentifiant is given,
// it is raised to the largest counter value of the editor's identifiers
// ("id<n>", see model/identifiants.h) among the strings and keys read, so
// that a loaded document need not be walked again for them; a value that a
// repeated key replaced counts too.
std::optional<Value> parse(std::string_view text, int maxDepth = kMaxDepth,
                           std::string* error = nullptr, std::uint64_t* plusGrandIdentifiant = nullptr);

// The least room the reader offers a source at a time: enough for any
// character's UTF-8 bytes.
inline constexpr std::size_t kPlaceSource = 4096;

// A text handed to the reader in parts, so that the whole of it never needs
// to be in memory at once.
class Source {
 public:
  virtual ~Source() = default;
  // Writes the text's next bytes at `dest`, at most `place` (at least
  // kPlaceSource); the number written, 0 only at the end of the text.
  virtual std::size_t lire(char* dest, std::size_t place) = 0;
};

// The same reading (same values, refusals and error positions) of the text
// the source gives; the reader holds a small buffer of it at a time.
std::optional<Value> parse(Source& source, int maxDepth = kMaxDepth, std::string* error = nullptr,
                           std::uint64_t* plusGrandIdentifiant = nullptr);

// The same reading in steps, for a long text read between other work: each
// call to avancer reads on for about the bytes given and stops between two
// values (a single string or number is read whole), keeping where it is;
// once it ends, the value, or the refusal with its message and position,
// and the largest identifier are exactly those of parse on the whole text.
class LectureParEtapes {
 public:
  explicit LectureParEtapes(std::string texte, int maxDepth = kMaxDepth);
  // The text as the source gives it (the reader holds the source until it
  // ends).
  explicit LectureParEtapes(std::unique_ptr<Source> source, int maxDepth = kMaxDepth);
  LectureParEtapes(LectureParEtapes&&) noexcept;
  LectureParEtapes& operator=(LectureParEtapes&&) noexcept;
  ~LectureParEtapes();

  // Reads on until about `octets` more bytes of the text are read (at
  // least one value, when one is left) or the reading ends: true once it
  // has ended, read or refused. May throw std::bad_alloc, after which the
  // reading is to be dropped.
  bool avancer(std::size_t octets);
  bool finie() const;
  // The bytes of the text read so far.
  std::size_t octetsLus() const;
  // Once it has ended: the value (taken), or nullopt with the refusal's
  // description in *error when given; the largest counter value of the
  // editor's identifiers read (0 when none), as parse gives it.
  std::optional<Value> prendre(std::string* error = nullptr);
  std::uint64_t plusGrandIdentifiant() const;

 private:
  struct Etat;
  std::unique_ptr<Etat> etat_;
};

// JSON.stringify(v) and JSON.stringify(v, null, indent) (indent 1 to 10).
// Numbers that are not finite are written null.
std::string stringify(const Value& v);
std::string stringify(const Value& v, int indent);

// Where a long text goes as it is written, in parts: so that the whole text
// never needs to be in memory at once.
class Flux {
 public:
  virtual ~Flux() = default;
  // The next part of the text: it ends between two values (never inside a
  // character), and is valid only during the call.
  virtual void ecrire(std::string_view morceau) = 0;
};

// The compact text of v given to the flux in parts of some tens of
// kilobytes; joined, they are stringify(v).
void stringify(const Value& v, Flux& flux);

// The compact text of an object written member by member from values the
// caller keeps, without copying them into an object first: the same text as
// stringify of an object holding those members in that order. Keys must not
// be array indices (JSON.stringify would list those first) nor repeat.
// Given a flux, the text goes to it in parts, the last one at take().
class ObjectText {
 public:
  ObjectText() = default;
  explicit ObjectText(Flux& flux) : flux_(&flux) {}
  void member(std::string_view key, const Value& v);
  std::string take();  // closes the object; the text once ("" with a flux)

 private:
  // The text's buffer, of which the first ecrit_ bytes are written.
  std::string out_ = "{";
  std::size_t ecrit_ = 1;
  Flux* flux_ = nullptr;
  bool premier_ = true;
};

// String(x) for a JavaScript number: shortest round-trip digits, exponent
// form below 1e-6 and from 1e21, "-0" written "0".
std::string numberToText(double x);

// A deep copy equal to JSON.parse(JSON.stringify(v)), made without the text:
// numbers that are not finite become null, -0 becomes 0, ill-formed UTF-8
// becomes U+FFFD, integer-like keys come first in ascending order, and a
// repeated key keeps its first place and its last value.
Value roundTrip(const Value& v);

// Replaces, in every string and key of v, each lone UTF-16 surrogate with
// U+FFFD (texte::sansSurrogatIsole); true when something changed. An import
// passes what it read through this before anything of it enters the model.
bool sansSurrogatIsole(Value& v);

}  // namespace qv::json
