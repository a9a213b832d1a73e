#include "lecture_json.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace qvs {

namespace {

// Objects up to this size are searched member by member for a repeated
// key; larger ones get a hash index.
constexpr size_t kMembresSansIndex = 16;

// Builds the value from nlohmann's SAX events; nlohmann's own ordered
// builder looks each key up in a list, which is quadratic on large objects.
class Constructeur {
 public:
  using Sax = nlohmann::json_sax<Json>;

  Json racine;

  bool null() { return placer(nullptr); }
  bool boolean(bool v) { return placer(v); }
  bool number_integer(Json::number_integer_t v) { return placer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return placer(v); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return placer(v); }
  bool string(Json::string_t& v) { return placer(std::move(v)); }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) {
    Json* o = placerConteneur(Json::object());
    pile_.push_back({o, {}, {}});
    return true;
  }
  bool key(Json::string_t& cle) {
    pile_.back().cle = std::move(cle);
    return true;
  }
  bool end_object() {
    pile_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    Json* a = placerConteneur(Json::array());
    pile_.push_back({a, {}, {}});
    return true;
  }
  bool end_array() {
    pile_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    throw std::runtime_error(e.what());
  }

 private:
  struct Cadre {
    Json* valeur;  // stays valid: only the innermost open container grows
    std::string cle;
    std::unordered_map<std::string, size_t> index;
  };

  template <class V>
  bool placer(V&& v) {
    placerConteneur(Json(std::forward<V>(v)));
    return true;
  }

  Json* placerConteneur(Json v) {
    if (pile_.empty()) {
      racine = std::move(v);
      return &racine;
    }
    Cadre& c = pile_.back();
    if (c.valeur->is_array()) {
      auto& a = c.valeur->get_ref<Json::array_t&>();
      a.push_back(std::move(v));
      return &a.back();
    }
    auto& o = c.valeur->get_ref<Json::object_t&>();
    if (o.size() < kMembresSansIndex) {
      for (auto& [cle, valeur] : o) {
        if (cle == c.cle) {
          valeur = std::move(v);
          return &valeur;
        }
      }
    } else {
      if (c.index.empty()) {
        for (size_t i = 0; i < o.size(); ++i) c.index.emplace((o.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
      }
      const auto [it, nouveau] = c.index.emplace(c.cle, o.size());
      if (!nouveau) {
        auto& existant = (o.begin() + static_cast<std::ptrdiff_t>(it->second))->second;
        existant = std::move(v);
        return &existant;
      }
    }
    o.emplace_back(std::move(c.cle), std::move(v));
    return &o.back().second;
  }

  std::vector<Cadre> pile_;
};

// Checks a JSON text without building anything, as strictly as
// nlohmann's reader (RFC 8259: UTF-8 as RFC 3629 has it, no lone
// surrogate escape, no control character in a string), several times
// faster on a large document. A text nested deeper than profondeurMax
// arrays and objects is refused where it passes the bound, so that the
// recursion stays within it.
class Verificateur {
 public:
  Verificateur(std::string_view t, int profondeurMax)
      : p_(reinterpret_cast<const unsigned char*>(t.data())), debut_(p_), fin_(p_ + t.size()),
        profondeurMax_(profondeurMax) {}

  // The whole text is one value; for a root object, `garde(cle)` tells
  // which members to note, and `noter(cle, debut, fin)` gets each one's
  // value (offsets in the text; a repeated key is noted again).
  template <class Garde, class Noter>
  bool texte(bool& objet, Garde garde, Noter noter) {
    blancs();
    objet = p_ < fin_ && *p_ == '{';
    if (!objet) {
      if (!valeur()) return false;
    } else {
      if (++profondeur_ > profondeurMax_) return false;
      ++p_;
      blancs();
      if (p_ < fin_ && *p_ == '}') {
        ++p_;
      } else {
        for (;;) {
          const unsigned char* cle = p_;
          bool echappee = false;
          if (!chaine(echappee)) return false;
          const std::string_view brute(reinterpret_cast<const char*>(cle), static_cast<size_t>(p_ - cle));
          blancs();
          if (p_ >= fin_ || *p_ != ':') return false;
          ++p_;
          blancs();
          const unsigned char* v = p_;
          if (!valeur()) return false;
          const std::string nom = echappee ? Json::parse(brute).get<std::string>()
                                           : std::string(brute.substr(1, brute.size() - 2));
          if (garde(nom)) noter(nom, static_cast<size_t>(v - debut_), static_cast<size_t>(p_ - debut_));
          if (!suite('}')) return false;
          if (p_[-1] == '}') break;
        }
      }
    }
    blancs();
    return p_ == fin_;
  }

 private:
  void blancs() {
    while (p_ < fin_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  // After a member or an element: a comma (and white space), or the end.
  bool suite(unsigned char ferme) {
    blancs();
    if (p_ >= fin_) return false;
    if (*p_ == ferme) {
      ++p_;
      return true;
    }
    if (*p_ != ',') return false;
    ++p_;
    blancs();
    return true;
  }

  bool valeur() {
    if (p_ >= fin_) return false;
    switch (*p_) {
      case '{': {
        if (++profondeur_ > profondeurMax_) return false;
        ++p_;
        blancs();
        if (p_ < fin_ && *p_ == '}') {
          ++p_;
          --profondeur_;
          return true;
        }
        for (;;) {
          bool echappee = false;
          if (!chaine(echappee)) return false;
          blancs();
          if (p_ >= fin_ || *p_ != ':') return false;
          ++p_;
          blancs();
          if (!valeur() || !suite('}')) return false;
          if (p_[-1] == '}') {
            --profondeur_;
            return true;
          }
        }
      }
      case '[': {
        if (++profondeur_ > profondeurMax_) return false;
        ++p_;
        blancs();
        if (p_ < fin_ && *p_ == ']') {
          ++p_;
          --profondeur_;
          return true;
        }
        for (;;) {
          if (!valeur() || !suite(']')) return false;
          if (p_[-1] == ']') {
            --profondeur_;
            return true;
          }
        }
      }
      case '"': {
        bool echappee = false;
        return chaine(echappee);
      }
      case 't': return mot("true");
      case 'f': return mot("false");
      case 'n': return mot("null");
      default: return nombre();
    }
  }

  bool mot(std::string_view m) {
    if (static_cast<size_t>(fin_ - p_) < m.size() || std::string_view(reinterpret_cast<const char*>(p_), m.size()) != m) {
      return false;
    }
    p_ += m.size();
    return true;
  }

  bool chiffre() const { return p_ < fin_ && *p_ >= '0' && *p_ <= '9'; }
  bool chiffres() {
    if (!chiffre()) return false;
    while (chiffre()) ++p_;
    return true;
  }

  // nlohmann refuses a number whose value overflows a double (1e999).
  bool nombre() {
    const unsigned char* debut = p_;
    if (!grammaireNombre()) return false;
    const size_t n = static_cast<size_t>(p_ - debut);
    const std::string_view t(reinterpret_cast<const char*>(debut), n);
    if (n <= 15 && t.find_first_of(".eE") == std::string_view::npos) return true;
    return std::isfinite(std::strtod(std::string(t).c_str(), nullptr));
  }

  bool grammaireNombre() {
    if (p_ < fin_ && *p_ == '-') ++p_;
    if (p_ < fin_ && *p_ == '0') {
      ++p_;
    } else if (!(p_ < fin_ && *p_ >= '1' && *p_ <= '9') || !chiffres()) {
      return false;
    }
    if (p_ < fin_ && *p_ == '.') {
      ++p_;
      if (!chiffres()) return false;
    }
    if (p_ < fin_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < fin_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!chiffres()) return false;
    }
    return true;
  }

  bool hex4(unsigned& u) {
    if (fin_ - p_ < 4) return false;
    u = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned char h = *p_++;
      u <<= 4;
      if (h >= '0' && h <= '9') u |= h - '0';
      else if (h >= 'a' && h <= 'f') u |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') u |= h - 'A' + 10;
      else return false;
    }
    return true;
  }

  // How many of the eight bytes at p come before the first one that ends
  // the string, starts an escape, is a control character or is not ASCII
  // (8: none of them). Each byte's flag can only be set wrongly by a borrow
  // from a flagged byte before it, so the first flag is exact.
  static int ordinaires(const unsigned char* p) {
    static_assert(std::endian::native == std::endian::little, "premier octet lu : le plus bas du mot");
    constexpr uint64_t un = 0x0101010101010101ULL, haut = 0x8080808080808080ULL;
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t guillemet = w ^ (un * '"'), barre = w ^ (un * '\\');
    const uint64_t drapeaux = (w & haut) | ((w - un * 0x20) & ~w & haut) |
                              ((guillemet - un) & ~guillemet & haut) | ((barre - un) & ~barre & haut);
    return drapeaux == 0 ? 8 : __builtin_ctzll(drapeaux) / 8;
  }

  bool chaine(bool& echappee) {
    if (p_ >= fin_ || *p_ != '"') return false;
    ++p_;
    for (;;) {
      // Plain bytes eight at a time (the bytes are read in memory order:
      // the first is the word's lowest on this little-endian machine).
      while (fin_ - p_ >= 8) {
        const int n = ordinaires(p_);
        p_ += n;
        if (n < 8) break;
      }
      if (p_ >= fin_) return false;
      const unsigned char b = *p_;
      if (b == '"') {
        ++p_;
        return true;
      }
      if (b < 0x20) return false;
      if (b < 0x80 && b != '\\') {
        ++p_;
        continue;
      }
      if (b == '\\') {
        echappee = true;
        ++p_;
        if (p_ >= fin_) return false;
        switch (*p_++) {
          case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
          case 'u': {
            unsigned u = 0;
            if (!hex4(u) || (u >= 0xDC00 && u <= 0xDFFF)) return false;
            if (u >= 0xD800 && u <= 0xDBFF) {
              if (fin_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') return false;
              p_ += 2;
              unsigned bas = 0;
              if (!hex4(bas) || bas < 0xDC00 || bas > 0xDFFF) return false;
            }
            break;
          }
          default: return false;
        }
        continue;
      }
      // A multi-byte UTF-8 sequence: its length and the range of its
      // second byte come from the first (no overlong form, no surrogate,
      // nothing past U+10FFFF).
      ptrdiff_t suivants;
      unsigned char bas = 0x80, haut = 0xBF;
      if (b >= 0xC2 && b <= 0xDF) suivants = 1;
      else if (b == 0xE0) suivants = 2, bas = 0xA0;
      else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) suivants = 2;
      else if (b == 0xED) suivants = 2, haut = 0x9F;
      else if (b == 0xF0) suivants = 3, bas = 0x90;
      else if (b >= 0xF1 && b <= 0xF3) suivants = 3;
      else if (b == 0xF4) suivants = 3, haut = 0x8F;
      else return false;
      if (fin_ - p_ <= suivants || p_[1] < bas || p_[1] > haut) return false;
      for (ptrdiff_t k = 2; k <= suivants; ++k) {
        if (p_[k] < 0x80 || p_[k] > 0xBF) return false;
      }
      p_ += suivants + 1;
    }
  }

  const unsigned char* p_;
  const unsigned char* debut_;
  const unsigned char* fin_;
  const int profondeurMax_;
  int profondeur_ = 0;
};

// The checks that come before reading; returns the text without its
// byte-order mark. Depth is bounded beforehand for nlohmann's reader (its
// recursion has no bound of its own), while the check does it as it reads.
std::string_view avantLecture(std::string_view texte) {
  // A leading byte-order mark is read past and not kept.
  const auto marque = [&] { return texte.size() >= 3 && texte.substr(0, 3) == "\xEF\xBB\xBF"; };
  if (marque()) texte.remove_prefix(3);
  // nlohmann would read past a second one too.
  if (marque()) throw std::runtime_error("deuxième marque d'ordre");
  // nlohmann stops at a NUL byte as if the text ended there; JSON never
  // holds one outside a string, and never raw inside one.
  if (texte.find('\0') != std::string_view::npos) throw std::runtime_error("octet nul");
  return texte;
}

// Follows the member being read through nlohmann's events, so that a parse
// error can name it.
class Chemin {
 public:
  std::string trouve;
  bool erreur = false;

  bool null() { return valeur(); }
  bool boolean(bool) { return valeur(); }
  bool number_integer(Json::number_integer_t) { return valeur(); }
  bool number_unsigned(Json::number_unsigned_t) { return valeur(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return valeur(); }
  bool string(Json::string_t&) { return valeur(); }
  bool binary(Json::binary_t&) { return valeur(); }
  bool start_object(std::size_t) {
    avant();
    pile_.push_back({true, {}, -1});
    return true;
  }
  bool key(Json::string_t& cle) {
    pile_.back().cle = cle;
    pile_.back().index = 0;  // a key read: its value comes next
    return true;
  }
  bool end_object() {
    pile_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    avant();
    pile_.push_back({false, {}, -1});
    return true;
  }
  bool end_array() {
    pile_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    erreur = true;
    // The member whose value is being read; in an array, the element
    // after the last one read.
    for (const Niveau& n : pile_) {
      if (n.objet) {
        if (n.index < 0) break;
        if (!trouve.empty()) trouve += '.';
        trouve += n.cle;
      } else {
        trouve += "[" + std::to_string(n.index < 0 ? 0 : n.index + (&n == &pile_.back() ? 1 : 0)) + "]";
      }
    }
    return false;
  }

 private:
  struct Niveau {
    bool objet;
    std::string cle;
    long long index;  // array: the last element read (-1 none); object: 0 once a key is read
  };
  void avant() {
    if (!pile_.empty() && !pile_.back().objet) ++pile_.back().index;
  }
  bool valeur() {
    avant();
    return true;
  }
  std::vector<Niveau> pile_;
};

}  // namespace

std::string cheminErreurJson(std::string_view texte, int profondeurMax) {
  try {
    texte = avantLecture(texte);
  } catch (const std::exception&) {
    return "";
  }
  if (profondeurJson(texte) > profondeurMax) return "";
  Chemin c;
  Json::sax_parse(texte.begin(), texte.end(), &c, nlohmann::detail::input_format_t::json, true);
  return c.erreur ? c.trouve : "";
}

std::string messageJsonInvalide(std::string_view texte, int profondeurMax) {
  const std::string chemin = cheminErreurJson(texte, profondeurMax);
  if (chemin.empty()) return "Corps de requête illisible : JSON invalide.";
  return "Corps de requête illisible : JSON invalide (champ « " + chemin + " »).";
}

std::shared_ptr<const std::string> sansSurrogatEchappeIsole(std::string_view texte) {
  if (texte.find("\\ud") == std::string_view::npos && texte.find("\\uD") == std::string_view::npos) return nullptr;
  const auto hex = [&](size_t i, unsigned& u) {
    if (i + 4 > texte.size()) return false;
    u = 0;
    for (size_t k = i; k < i + 4; ++k) {
      const char c = texte[k];
      u <<= 4;
      if (c >= '0' && c <= '9') u |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') u |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') u |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  };
  std::shared_ptr<std::string> r;
  bool dansChaine = false;
  for (size_t i = 0; i < texte.size(); ++i) {
    const char c = texte[i];
    if (c == '"') {
      dansChaine = !dansChaine;
      continue;
    }
    if (!dansChaine || c != '\\') continue;
    if (i + 1 >= texte.size()) break;
    unsigned u = 0;
    if (texte[i + 1] != 'u' || !hex(i + 2, u)) {
      ++i;  // the escaped character
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      unsigned bas = 0;
      if (i + 7 < texte.size() && texte[i + 6] == '\\' && texte[i + 7] == 'u' && hex(i + 8, bas) &&
          bas >= 0xDC00 && bas <= 0xDFFF) {
        i += 11;  // a pair
        continue;
      }
    } else if (u < 0xDC00 || u > 0xDFFF) {
      i += 5;
      continue;
    }
    if (!r) r = std::make_shared<std::string>(texte);
    r->replace(i + 2, 4, "fffd");
    i += 5;
  }
  return r;
}

ObjetPartiel lireObjetPartiel(std::string_view texte, int profondeurMax,
                              std::initializer_list<std::string_view> gardes) {
  texte = avantLecture(texte);
  auto reecrit = sansSurrogatEchappeIsole(texte);
  if (reecrit) texte = *reecrit;
  std::vector<std::pair<std::string, std::string_view>> notes;
  bool objet = false;
  Verificateur v(texte, profondeurMax);
  const auto garde = [&](const std::string& cle) {
    for (std::string_view g : gardes) {
      if (g == cle) return true;
    }
    return false;
  };
  const auto noter = [&](const std::string& cle, size_t debut, size_t fin) {
    notes.emplace_back(cle, texte.substr(debut, fin - debut));
  };
  if (!v.texte(objet, garde, noter)) throw std::runtime_error("JSON invalide");
  ObjetPartiel lu;
  lu.objet = objet;
  lu.texte = texte;
  lu.reecrit = std::move(reecrit);
  if (objet) {
    lu.valeur = Json::object();
    // In the order of the text: a repeated key takes its last value.
    for (const auto& [cle, valeur] : notes) {
      // A string with no escape is the text between its quotes (already
      // checked); anything else goes through the reader.
      if (valeur.size() >= 2 && valeur.front() == '"' && valeur.find('\\') == std::string_view::npos) {
        lu.valeur[cle] = std::string(valeur.substr(1, valeur.size() - 2));
      } else {
        lu.valeur[cle] = lireJson(valeur, profondeurMax).valeur;
      }
    }
  }
  return lu;
}

TexteJson lireJson(std::string_view texte, int profondeurMax) {
  texte = avantLecture(texte);
  auto reecrit = sansSurrogatEchappeIsole(texte);
  if (reecrit) texte = *reecrit;
  if (profondeurJson(texte) > profondeurMax) throw std::runtime_error("profondeur");
  Constructeur c;
  if (!Json::sax_parse(texte.begin(), texte.end(), &c, nlohmann::detail::input_format_t::json, true)) {
    throw std::runtime_error("JSON invalide");
  }
  return {std::move(c.racine), texte, std::move(reecrit)};
}

}  // namespace qvs
