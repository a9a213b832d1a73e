#include "lecture_json.h"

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

}  // namespace

TexteJson lireJson(std::string_view texte, int profondeurMax) {
  // A leading byte-order mark is read past and not kept.
  const auto marque = [&] { return texte.size() >= 3 && texte.substr(0, 3) == "\xEF\xBB\xBF"; };
  if (marque()) texte.remove_prefix(3);
  // nlohmann would read past a second one too.
  if (marque()) throw std::runtime_error("deuxième marque d'ordre");
  // nlohmann stops at a NUL byte as if the text ended there; JSON never
  // holds one outside a string, and never raw inside one.
  if (texte.find('\0') != std::string_view::npos) throw std::runtime_error("octet nul");
  if (profondeurJson(texte) > profondeurMax) throw std::runtime_error("profondeur");
  Constructeur c;
  if (!Json::sax_parse(texte.begin(), texte.end(), &c, nlohmann::detail::input_format_t::json, true)) {
    throw std::runtime_error("JSON invalide");
  }
  return {std::move(c.racine), texte};
}

}  // namespace qvs
