// A parser for http and https addresses following the URL standard that
// browsers implement (the parts that such addresses use): scheme, user
// information, host (domain with IDNA punycode, IPv4 in any of its notations,
// IPv6 kept as written), port, path with dot segments, query and fragment,
// each percent-encoded with its own set.
#include "model/liens.h"

#include <cstdint>
#include <vector>

#include "model/nombres.h"
#include "model/texte.h"

namespace qv {

namespace {

// The base that safeHttpUrl(texte) resolves against. With this default, analyserAbsolu refuses its
// scheme, so until definirAdressePage gives an http or https address a relative text yields "".
std::string g_adressePage = "quilvor://localhost/";

struct Url {
  std::string scheme;  // "http" or "https"
  std::string userinfo;  // "user:pass" already encoded, empty when none
  std::string host;
  std::string port;  // empty: default
  // Path segments, each already percent-encoded; an empty vector is written as a single "/".
  std::vector<std::string> chemin;
  // An empty query and a missing one differ: "?" alone gives an empty string, which serialiser
  // still writes.
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool chiffre(char c) { return c >= '0' && c <= '9'; }
bool hexa(char c) { return chiffre(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// ASCII-only lower case; every other byte, UTF-8 ones included, is returned unchanged.
char minAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

enum class Ensemble { Chemin, Requete, Fragment, Utilisateur };

// Controls below 0x20 and every byte from 0x7F are encoded in every set; each set then adds its
// own characters, Utilisateur being the widest.
bool aEncoder(unsigned char c, Ensemble e) {
  if (c < 0x20 || c >= 0x7F) return true;
  switch (e) {
    case Ensemble::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case Ensemble::Requete:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case Ensemble::Chemin:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}';
    case Ensemble::Utilisateur:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
             c == ']' || c == '^' || c == '|';
  }
  return false;
}

// Percent-encodes the UTF-8 text (invalid sequences as U+FFFD first).
std::string encoder(std::string_view s, Ensemble e) {
  static const char* kHex = "0123456789ABCDEF";
  std::string o;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t debut = i;
    // lireUtf8 reads one code point and moves i past its bytes, so the original bytes of that
    // character are s[debut, i).
    char32_t c = texte::lireUtf8(s, i);
    std::string octets;
    // A replacement character or a surrogate code point, such as the three-byte form of a lone
    // surrogate kept by the JSON reader, is written as U+FFFD's own UTF-8 bytes, and so comes out
    // as "%EF%BF%BD".
    if (c == texte::kRemplacement || (c >= 0xD800 && c <= 0xDFFF)) {
      texte::ecrireUtf8(octets, texte::kRemplacement);
    } else {
      octets.assign(s.substr(debut, i - debut));
    }
    // Each byte of the character is then checked on its own, so every UTF-8 byte of a non-ASCII
    // character is encoded: "é" gives "%C3%A9".
    for (unsigned char b : octets) {
      if (aEncoder(b, e)) {
        o += '%';
        o += kHex[b >> 4];
        o += kHex[b & 15];
      } else {
        o += static_cast<char>(b);
      }
    }
  }
  return o;
}

std::string decoderPourcent(std::string_view s) {
  std::string o;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' followed by two hex digits becomes the byte they give; any other '%' is copied as it
    // is.
    if (s[i] == '%' && i + 2 < s.size() && hexa(s[i + 1]) && hexa(s[i + 2])) {
      o += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      o += s[i];
    }
  }
  return o;
}

// ---- Hosts ------------------------------------------------------------------

// Punycode (RFC 3492) of one label of code points.
std::optional<std::string> punycode(const std::u32string& entree) {
  // The algorithm's fixed parameters: digits 'a'–'z' stand for 0–25 and '0'–'9' for 26–35, as
  // chiffreP writes them.
  constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
  std::string sortie;
  for (char32_t c : entree) {
    // The label's ASCII code points come first, in their order, followed by '-' when there is at
    // least one.
    if (c < 0x80) sortie += static_cast<char>(c);
  }
  std::uint32_t h = static_cast<std::uint32_t>(sortie.size());
  const std::uint32_t b = h;
  if (b > 0) sortie += '-';
  std::uint32_t n = 128, delta = 0, biais = 72;
  auto chiffreP = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
  // Bias adaptation: the delta is divided by damp after the first encoded code point and by 2
  // after the others, then scaled down until it fits under the threshold.
  auto adapter = [&](std::uint32_t d, std::uint32_t nombre, bool premier) {
    d = premier ? d / damp : d / 2;
    d += d / nombre;
    std::uint32_t k = 0;
    while (d > ((base - tmin) * tmax) / 2) {
      d /= base - tmin;
      k += base;
    }
    return k + (base - tmin + 1) * d / (d + skew);
  };
  // Each round takes the smallest code point not yet handled (m) and encodes every occurrence of
  // it, in order of position, as a variable-length number of base-36 digits.
  while (h < entree.size()) {
    std::uint32_t m = UINT32_MAX;
    for (char32_t c : entree) {
      if (c >= n && c < m) m = c;
    }
    // The overflow checks refuse the label rather than let delta wrap around.
    if ((m - n) > (UINT32_MAX - delta) / (h + 1)) return std::nullopt;
    delta += (m - n) * (h + 1);
    n = m;
    for (char32_t c : entree) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c == n) {
        std::uint32_t q = delta;
        for (std::uint32_t k = base;; k += base) {
          std::uint32_t t = k <= biais ? tmin : (k >= biais + tmax ? tmax : k - biais);
          if (q < t) break;
          sortie += chiffreP(t + (q - t) % (base - t));
          q = (q - t) / (base - t);
        }
        sortie += chiffreP(q);
        biais = adapter(delta, h + 1, h == b);
        delta = 0;
        ++h;
      }
    }
    ++delta;
    ++n;
  }
  return sortie;
}

// One IPv4 part: decimal, 0x hexadecimal or 0 octal.
std::optional<std::uint64_t> partieIpv4(std::string_view p) {
  // A "0x" or "0X" prefix chooses base 16 and a lone leading 0 base 8: "0x1F" is 31, "017" is 15,
  // "09" is refused, and "0x" alone gives 0.
  int base = 10;
  if (p.size() >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p.remove_prefix(2);
  } else if (p.size() >= 2 && p[0] == '0') {
    base = 8;
    p.remove_prefix(1);
  }
  if (p.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : p) {
    int d;
    if (chiffre(c)) {
      d = c - '0';
    } else if (base == 16 && hexa(c)) {
      d = minAscii(c) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    if (d >= base) return std::nullopt;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    // The value is held at 2^40 − 1, above every limit ipv4 applies (at most 2^32), so a long
    // digit run is still refused without overflow.
    if (v > 0xFFFFFFFFFFull) v = 0xFFFFFFFFFFull;  // beyond any valid address
  }
  return v;
}

// Always at least one part: an empty text gives one empty part, and a trailing separator an empty
// last part.
std::vector<std::string_view> decouper(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (true) {
    std::size_t j = s.find(sep, i);
    parts.push_back(s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return parts;
}

// Whether the domain ends in a number (then it must be an IPv4 address).
bool finitParUnNombre(std::string_view hote) {
  auto parts = decouper(hote, '.');
  // One trailing dot is ignored; a domain that is only "." or empty does not end in a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view der = parts.back();
  if (!der.empty()) {
    bool chiffres = true;
    for (char c : der) chiffres = chiffres && chiffre(c);
    if (chiffres) return true;
  }
  // Otherwise the last label ends in a number only when it parses as a hexadecimal part with its
  // "0x" prefix; "0x" alone also counts, as partieIpv4 reads it as 0.
  return partieIpv4(der).has_value() && der.size() >= 2 && der[0] == '0' && (der[1] == 'x' || der[1] == 'X');
}

std::optional<std::string> ipv4(std::string_view hote) {
  auto parts = decouper(hote, '.');
  // One trailing dot is dropped, as finitParUnNombre does; a further empty part refuses the
  // address.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> nombres;
  for (auto p : parts) {
    if (p.empty()) return std::nullopt;
    auto v = partieIpv4(p);
    if (!v) return std::nullopt;
    nombres.push_back(*v);
  }
  // All parts but the last must fit in one byte each; the last fills the bytes left over.
  for (std::size_t k = 0; k + 1 < nombres.size(); ++k) {
    if (nombres[k] > 255) return std::nullopt;
  }
  // The limit is 256^(5 − number of parts): with three parts the last must be below 65536, and
  // "192.168.1" comes out as 192.168.0.1.
  std::uint64_t limite = 1;
  for (std::size_t k = nombres.size(); k < 5; ++k) limite *= 256;
  if (nombres.back() >= limite) return std::nullopt;
  std::uint64_t adresse = nombres.back();
  for (std::size_t k = 0; k + 1 < nombres.size(); ++k) adresse += nombres[k] << (8 * (3 - k));
  return std::to_string((adresse >> 24) & 255) + "." + std::to_string((adresse >> 16) & 255) + "." +
         std::to_string((adresse >> 8) & 255) + "." + std::to_string(adresse & 255);
}

// A bracketed host is kept lower-cased as written, with only hex digits, ':' and '.' allowed
// inside; no other check of the IPv6 form is made.
std::optional<std::string> hote(std::string_view brut) {
  if (brut.empty()) return std::nullopt;
  if (brut.front() == '[') {
    if (brut.size() < 3 || brut.back() != ']') return std::nullopt;
    std::string o = "[";
    for (char c : brut.substr(1, brut.size() - 2)) {
      if (!hexa(c) && c != ':' && c != '.') return std::nullopt;
      o += minAscii(c);
    }
    return o + "]";
  }
  // Percent escapes are decoded before the domain work, so "%41" reads as 'A' and ends up as "a".
  std::string decode = decoderPourcent(brut);
  // Domain to ASCII: lower case, each non-ASCII label in punycode.
  std::u32string points = texte::versUtf32(decode);
  // Any U+FFFD among the decoded code points refuses the host.
  for (char32_t c : points) {
    if (c == texte::kRemplacement) return std::nullopt;
  }
  std::string minus = texte::minuscules(decode);
  // Full stops of other scripts separate labels too.
  std::u32string u = texte::versUtf32(minus);
  // The ideographic, fullwidth and halfwidth full stops also end a label.
  for (char32_t& c : u) {
    if (c == 0x3002 || c == 0xFF0E || c == 0xFF61) c = '.';
  }
  std::string ascii;
  std::u32string etiquette;
  // Ends the label gathered so far: one holding any non-ASCII code point is written as "xn--" and
  // its punycode, one of ASCII only as it is.
  auto finir = [&]() -> bool {
    bool nonAscii = false;
    for (char32_t c : etiquette) nonAscii = nonAscii || c >= 0x80;
    if (nonAscii) {
      auto p = punycode(etiquette);
      if (!p) return false;
      ascii += "xn--" + *p;
    } else {
      ascii += texte::versUtf8(etiquette);
    }
    etiquette.clear();
    return true;
  };
  for (char32_t c : u) {
    if (c == '.') {
      if (!finir()) return std::nullopt;
      ascii += '.';
    } else {
      etiquette.push_back(c);
    }
  }
  if (!finir()) return std::nullopt;
  if (ascii.empty()) return std::nullopt;
  // The domain in its ASCII form is refused when it holds a space, a control or any of these
  // delimiter characters.
  for (unsigned char c : ascii) {
    if (c <= 0x20 || c == 0x7F || c == '#' || c == '%' || c == '/' || c == ':' || c == '<' || c == '>' ||
        c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|') {
      return std::nullopt;
    }
  }
  // A domain that ends in a number must then be a valid IPv4 address, written in dotted decimal,
  // or the whole host is refused.
  if (finitParUnNombre(ascii)) return ipv4(ascii);
  return ascii;
}

// ---- Paths --------------------------------------------------------------------

bool segmentPoint(std::string_view s) {
  // Segments are compared in ASCII lower case, so "%2E" matches as well as "%2e".
  std::string m;
  for (char c : s) m += minAscii(c);
  return m == "." || m == "%2e";
}

bool segmentPointPoint(std::string_view s) {
  std::string m;
  for (char c : s) m += minAscii(c);
  return m == ".." || m == ".%2e" || m == "%2e." || m == "%2e%2e";
}

// Appends the segments of a path text (already split on / and \) to `chemin`.
void ajouterChemin(std::vector<std::string>& chemin, std::string_view texte) {
  std::vector<std::string_view> segments;
  std::size_t i = 0;
  while (true) {
    std::size_t j = texte.find_first_of("/\\", i);
    segments.push_back(texte.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  // ".." removes the last segment (never beyond the first) and "." is dropped; when either is the
  // last segment an empty segment is added to keep the trailing slash: "a/b/.." gives the path
  // "/a/".
  for (std::size_t k = 0; k < segments.size(); ++k) {
    bool dernier = k + 1 == segments.size();
    std::string_view seg = segments[k];
    if (segmentPointPoint(seg)) {
      if (!chemin.empty()) chemin.pop_back();
      if (dernier) chemin.emplace_back();
    } else if (segmentPoint(seg)) {
      if (dernier) chemin.emplace_back();
    } else {
      // Every other segment, empty ones included, is kept encoded with the path set.
      chemin.push_back(encoder(seg, Ensemble::Chemin));
    }
  }
}

// The parts are joined in order scheme, "://", userinfo and "@", host, ":" and port, path, "?" and
// query, "#" and fragment; an empty path gives "/".
std::string serialiser(const Url& u) {
  std::string s = u.scheme + "://";
  if (!u.userinfo.empty()) s += u.userinfo + "@";
  s += u.host;
  if (!u.port.empty()) s += ":" + u.port;
  for (const auto& seg : u.chemin) s += "/" + seg;
  if (u.chemin.empty()) s += "/";
  if (u.query) s += "?" + *u.query;
  if (u.fragment) s += "#" + *u.fragment;
  return s;
}

// Authority, path, query and fragment after the scheme and its slashes.
std::optional<Url> analyserApresAutorite(std::string scheme, std::string_view reste) {
  Url u;
  u.scheme = std::move(scheme);
  // The authority runs up to the first '/', '\\', '?' or '#'; the rest keeps that first character.
  std::size_t fin = reste.find_first_of("/\\?#");
  std::string_view autorite = reste.substr(0, fin);
  std::string_view suite = fin == std::string_view::npos ? std::string_view() : reste.substr(fin);
  // User information is everything before the last '@', so an '@' inside a password stays in it
  // (encoded); an empty password drops its colon, and an empty host after the '@' refuses the
  // address.
  std::size_t arobase = autorite.rfind('@');
  if (arobase != std::string_view::npos) {
    std::string_view info = autorite.substr(0, arobase);
    autorite.remove_prefix(arobase + 1);
    std::size_t deuxPoints = info.find(':');
    std::string nom = encoder(info.substr(0, deuxPoints), Ensemble::Utilisateur);
    std::string mdp = deuxPoints == std::string_view::npos ? "" : encoder(info.substr(deuxPoints + 1), Ensemble::Utilisateur);
    u.userinfo = nom + (mdp.empty() ? "" : ":" + mdp);
    if (autorite.empty()) return std::nullopt;
  }
  // Port: after the last colon outside brackets.
  std::string_view nomHote = autorite;
  // The loop stops at the first colon that is outside brackets, so an IPv6 address's own colons
  // never split it.
  std::size_t deuxPoints = std::string_view::npos;
  bool crochet = false;
  for (std::size_t k = 0; k < autorite.size(); ++k) {
    if (autorite[k] == '[') crochet = true;
    if (autorite[k] == ']') crochet = false;
    if (autorite[k] == ':' && !crochet) {
      deuxPoints = k;
      break;
    }
  }
  if (deuxPoints != std::string_view::npos) {
    nomHote = autorite.substr(0, deuxPoints);
    std::string_view port = autorite.substr(deuxPoints + 1);
    if (!port.empty()) {
      std::uint64_t p = 0;
      for (char c : port) {
        if (!chiffre(c)) return std::nullopt;
        p = p * 10 + static_cast<std::uint64_t>(c - '0');
        if (p > 65535) return std::nullopt;
      }
      bool defaut = (u.scheme == "http" && p == 80) || (u.scheme == "https" && p == 443);
      if (!defaut) u.port = std::to_string(p);
    }
  }
  auto h = hote(nomHote);
  if (!h) return std::nullopt;
  u.host = *h;
  // Path, query, fragment.
  std::size_t diese = suite.find('#');
  if (diese != std::string_view::npos) {
    u.fragment = encoder(suite.substr(diese + 1), Ensemble::Fragment);
    suite = suite.substr(0, diese);
  }
  std::size_t question = suite.find('?');
  if (question != std::string_view::npos) {
    u.query = encoder(suite.substr(question + 1), Ensemble::Requete);
    suite = suite.substr(0, question);
  }
  // What is left starts with '/' or '\\' when not empty, so that first character is skipped before
  // the path is split.
  if (!suite.empty()) ajouterChemin(u.chemin, suite.substr(1));
  return u;
}

// Input cleaned as the standard does: C0 controls and spaces at both ends,
// tabs and line ends anywhere.
std::string nettoyer(std::string_view s) {
  // Bytes up to 0x20 are trimmed from both ends; tab, LF and CR are then removed anywhere in what
  // is left.
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= 0x20) --b;
  std::string o;
  for (char c : s.substr(a, b - a)) {
    if (c != '\t' && c != '\n' && c != '\r') o += c;
  }
  return o;
}

// The scheme in lower case when the text starts with one, else "".
std::string schemeDe(std::string_view s, std::size_t& apres) {
  // A scheme is a letter followed by letters, digits, '+', '-' or '.', ending at a ':'. Only on
  // success is `apres` set, to just past that colon.
  if (s.empty() || !alpha(s[0])) return "";
  std::size_t i = 1;
  while (i < s.size() && (alpha(s[i]) || chiffre(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
  if (i >= s.size() || s[i] != ':') return "";
  std::string sc;
  for (std::size_t k = 0; k < i; ++k) sc += minAscii(s[k]);
  apres = i + 1;
  return sc;
}

bool httpOuHttps(const std::string& sc) { return sc == "http" || sc == "https"; }

std::string_view sansBarres(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == '/' || s[i] == '\\')) ++i;
  return s.substr(i);
}

// Only an http or https text with an authority is accepted; any other scheme, or none, gives
// nullopt.
std::optional<Url> analyserAbsolu(std::string_view s) {
  std::size_t apres = 0;
  std::string sc = schemeDe(s, apres);
  if (!httpOuHttps(sc)) return std::nullopt;
  return analyserApresAutorite(sc, sansBarres(s.substr(apres)));
}

// A relative text against an http or https base.
std::optional<Url> resoudre(std::string_view rel, const Url& base, bool memeScheme) {
  // A text starting with two slashes (of either kind) is a full address that takes the base's
  // scheme.
  if (rel.size() >= 2 && (rel[0] == '/' || rel[0] == '\\') && (rel[1] == '/' || rel[1] == '\\')) {
    return analyserApresAutorite(base.scheme, sansBarres(rel));
  }
  // Otherwise the result starts from the base, with its host, port and user information; the
  // fragment is always replaced, and is removed when the text has none.
  Url u = base;
  (void)memeScheme;
  std::string_view suite = rel;
  std::optional<std::string> fragment;
  std::size_t diese = suite.find('#');
  if (diese != std::string_view::npos) {
    fragment = encoder(suite.substr(diese + 1), Ensemble::Fragment);
    suite = suite.substr(0, diese);
  }
  std::optional<std::string> query;
  std::size_t question = suite.find('?');
  if (question != std::string_view::npos) {
    query = encoder(suite.substr(question + 1), Ensemble::Requete);
    suite = suite.substr(0, question);
  }
  u.fragment = fragment;
  // A text with no path keeps the base path, and keeps the base query unless the text brings a
  // '?': "#x" keeps both.
  if (suite.empty()) {
    if (question != std::string_view::npos) u.query = query;
    return u;
  }
  u.query = query;
  if (suite[0] == '/' || suite[0] == '\\') {
    u.chemin.clear();
    ajouterChemin(u.chemin, suite.substr(1));
  } else {
    if (!u.chemin.empty()) u.chemin.pop_back();
    ajouterChemin(u.chemin, suite);
  }
  return u;
}

}  // namespace

// The base safeHttpUrl(texte) and safeHttpUrl(valeur) resolve against from then on.
void definirAdressePage(std::string adresse) { g_adressePage = std::move(adresse); }

// Gives "" for empty text, for any scheme other than http or https, for a relative text without an
// http or https base, and for any part the parser refuses; otherwise the address written in full.
std::string safeHttpUrl(std::string_view brut, std::string_view baseTexte) {
  std::string t = trimJs(brut);
  if (t.empty()) return "";
  std::string s = nettoyer(t);
  std::optional<Url> base = analyserAbsolu(nettoyer(baseTexte));
  std::size_t apres = 0;
  std::string sc = schemeDe(s, apres);
  std::optional<Url> u;
  if (!sc.empty()) {
    if (!httpOuHttps(sc)) return "";
    std::string_view reste = std::string_view(s).substr(apres);
    bool autorite = reste.size() >= 2 && reste[0] == '/' && reste[1] == '/';
    // A text with the base's scheme but no "//" right after it, such as "http:page", is read
    // relative to the base; otherwise it is parsed as an absolute address, with its leading
    // slashes skipped.
    if (base && base->scheme == sc && !autorite) {
      u = resoudre(reste, *base, true);
    } else {
      u = analyserApresAutorite(sc, sansBarres(reste));
    }
  } else {
    if (!base) return "";
    u = resoudre(s, *base, false);
  }
  if (!u) return "";
  return serialiser(*u);
}

std::string safeHttpUrl(std::string_view texte) { return safeHttpUrl(texte, g_adressePage); }

// Null gives ""; a string is read as it is; any other value is first turned into text by texteJs.
std::string safeHttpUrl(const json::Value& valeur) {
  if (valeur.isNull()) return "";
  if (valeur.isString()) return safeHttpUrl(std::string_view(valeur.str()));
  return safeHttpUrl(std::string_view(texteJs(valeur)));
}

}  // namespace qv
