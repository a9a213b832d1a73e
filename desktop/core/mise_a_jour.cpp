/*
 * Holds the update decisions: it parses and orders semantic versions, reads the release feed into
 * an offer and builds the JSON record shown to the page. It also checks a minisign signature and
 * its trusted comment over the downloaded installer bytes. lireFlux relies on lireVersion and
 * comparer. The signature checks decode the base64-wrapped signature and key files with base64 and
 * lignes, then cut their fields at fixed byte sizes. Success, or no newer version, is nullopt;
 * otherwise an Erreur carries one of the header's messages.
 */
#include "core/mise_a_jour.h"

#include <sodium.h>

#include <array>
#include <cstring>

#include "model/json.h"

namespace qv::coquille::maj {

namespace json = qv::json;

namespace {

bool estNumerique(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A numeric part of a version: digits, no leading zero.
std::optional<unsigned long long> lireNombre(std::string_view s) {
  // Accepts at most 19 digits: the largest such value, 9999999999999999999, still fits in unsigned
  // long long, while 20 digits could overflow. "0" is allowed but "01" is not.
  if (!estNumerique(s) || (s.size() > 1 && s[0] == '0') || s.size() > 19) return std::nullopt;
  unsigned long long n = 0;
  for (char c : s) n = n * 10 + static_cast<unsigned long long>(c - '0');
  return n;
}

// Splits on every separator and keeps empty pieces: "a..b" gives ["a", "", "b"]. An empty text
// gives one empty piece, which identifiantValide then rejects.
std::vector<std::string_view> couper(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t debut = 0;
  for (;;) {
    std::size_t k = s.find(sep, debut);
    parts.push_back(s.substr(debut, k == std::string_view::npos ? std::string_view::npos : k - debut));
    if (k == std::string_view::npos) return parts;
    debut = k + 1;
  }
}

bool identifiantValide(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
  return true;
}

std::optional<std::string> base64(std::string_view texte) {
  // Decoded output is never longer than its base64 input, so a buffer of the input's size is
  // enough. CR and LF are skipped while decoding, and the buffer is shrunk to the decoded length.
  std::string sortie(texte.size(), '\0');
  std::size_t n = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(sortie.data()), sortie.size(), texte.data(), texte.size(),
                        "\r\n", &n, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  sortie.resize(n);
  return sortie;
}

// Splits on LF, drops a trailing CR from each line and removes empty lines at the end. Index 1 is
// therefore the second line whatever the line endings.
std::vector<std::string> lignes(std::string_view texte) {
  std::vector<std::string> l;
  for (auto x : couper(texte, '\n')) {
    std::string s(x);
    if (!s.empty() && s.back() == '\r') s.pop_back();
    l.push_back(std::move(s));
  }
  while (!l.empty() && l.back().empty()) l.pop_back();
  return l;
}

// Byte sizes inside a minisign blob: a two-letter algorithm tag, then an eight-byte key id, then
// the key or the signature.
constexpr std::size_t kAlgo = 2, kIdCle = 8;
constexpr const char* kCommentaireFiable = "trusted comment: ";

}  // namespace

std::optional<Version> lireVersion(std::string_view texte) {
  // The build part after '+' must consist of valid identifiers but is then discarded. The
  // pre-release is taken from the first '-' of what remains, so "1.2.3-rc.1+b.5" gives 1, 2, 3 and
  // ["rc", "1"].
  if (std::size_t plus = texte.find('+'); plus != std::string_view::npos) {
    for (auto id : couper(texte.substr(plus + 1), '.'))
      if (!identifiantValide(id)) return std::nullopt;
    texte = texte.substr(0, plus);
  }
  Version v;
  if (std::size_t tiret = texte.find('-'); tiret != std::string_view::npos) {
    for (auto id : couper(texte.substr(tiret + 1), '.')) {
      if (!identifiantValide(id) || (estNumerique(id) && id.size() > 1 && id[0] == '0')) return std::nullopt;
      v.preVersion.emplace_back(id);
    }
    texte = texte.substr(0, tiret);
  }
  auto parts = couper(texte, '.');
  if (parts.size() != 3) return std::nullopt;
  auto a = lireNombre(parts[0]), b = lireNombre(parts[1]), c = lireNombre(parts[2]);
  if (!a || !b || !c) return std::nullopt;
  v.majeur = *a;
  v.mineur = *b;
  v.correctif = *c;
  return v;
}

int comparer(const Version& a, const Version& b) {
  auto cmp = [](unsigned long long x, unsigned long long y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (int c = cmp(a.majeur, b.majeur)) return c;
  if (int c = cmp(a.mineur, b.mineur)) return c;
  if (int c = cmp(a.correctif, b.correctif)) return c;
  // A version without pre-release ranks above its pre-releases.
  if (a.preVersion.empty() || b.preVersion.empty())
    return a.preVersion.empty() == b.preVersion.empty() ? 0 : a.preVersion.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.preVersion.size() && i < b.preVersion.size(); ++i) {
    const std::string &x = a.preVersion[i], &y = b.preVersion[i];
    const bool nx = estNumerique(x), ny = estNumerique(y);
    if (nx && ny) {
      // Digit strings here have no leading zeros, so a longer one is larger ("9" ranks below
      // "10"). Strings of equal length compare as text.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (nx != ny) {
      return nx ? -1 : 1;
    } else if (int c = x.compare(y)) {
      return c < 0 ? -1 : 1;
    }
  }
  // When all shared identifiers are equal, the shorter list ranks lower, so "1.0.0-rc" is below
  // "1.0.0-rc.1".
  return cmp(a.preVersion.size(), b.preVersion.size());
}

std::optional<Erreur> verifierAdresse(std::string_view adresse) {
  constexpr std::string_view https = "https://";
  if (adresse.size() <= https.size() || !std::equal(https.begin(), https.end(), adresse.begin(), [](char p, char q) {
        return p == (q >= 'A' && q <= 'Z' ? static_cast<char>(q - 'A' + 'a') : q);
      }))
    return Erreur{kErreurProtocole};
  return std::nullopt;
}

std::variant<std::nullopt_t, MiseAJour, Erreur> lireFlux(std::string_view texte, std::string_view versionCourante,
                                                          std::string_view plateforme) {
  auto v = json::parse(texte, 32);
  if (!v || !v->isObject() || !(*v)["version"].isString()) return Erreur{kErreurFlux};
  const json::Value& flux = *v;
  std::string_view texteVersion = flux["version"].str();
  auto offerte = lireVersion(texteVersion);
  auto courante = lireVersion(versionCourante);
  if (!offerte || !courante) return Erreur{kErreurFlux};
  // An offered version equal to or older than the running one yields nullopt, not an error.
  if (comparer(*offerte, *courante) <= 0) return std::nullopt;

  MiseAJour m;
  m.version = std::string(texteVersion);
  m.notes = flux["notes"].stringOr("");
  m.date = flux["pub_date"].stringOr("");
  m.fluxBrut = std::string(texte);
  const json::Value* entree = &flux;
  // A feed with url or signature at its top level is read flat; otherwise the entry comes from
  // platforms under this platform's name. A flat feed that has only one of the two reports the
  // missing one.
  if (!flux["url"].isString() && !flux["signature"].isString()) {
    const json::Value& plateformes = flux["platforms"];
    if (!plateformes.isObject()) return Erreur{kErreurFlux};
    const json::Value& e = plateformes[std::string(plateforme)];
    if (!e.isObject())
      return Erreur{"the platform `" + std::string(plateforme) + "` was not found in the response `platforms` object"};
    entree = &e;
  }
  if (!(*entree)["url"].isString()) return Erreur{kErreurUrl};
  if (!(*entree)["signature"].isString()) return Erreur{kErreurSignatureAbsente};
  m.url = (*entree)["url"].str();
  m.signature = (*entree)["signature"].str();
  return m;
}

std::string enregistrementPage(const MiseAJour& m, std::string_view versionCourante, unsigned long long rid) {
  json::Value o = json::Value::object();
  // rid is sent as a JSON number, and majInstaller compares the returned value as a double.
  o.set("rid", static_cast<double>(rid));
  o.set("available", true);
  o.set("currentVersion", std::string(versionCourante));
  o.set("version", m.version);
  // Empty date and notes become JSON null. rawJson is the stored feed text parsed again, or null
  // if it does not parse.
  o.set("date", m.date.empty() ? json::Value() : json::Value(m.date));
  o.set("body", m.notes.empty() ? json::Value() : json::Value(m.notes));
  o.set("rawJson", json::parse(m.fluxBrut, 32).value_or(json::Value()));
  return json::stringify(o);
}

std::optional<Erreur> verifierSignature(std::string_view donnees, std::string_view signatureBase64,
                                        std::string_view clePubliqueBase64) {
  if (sodium_init() < 0) return Erreur{kErreurVerification};
  // The public-key file: an untrusted comment, then "Ed" + key id + key.
  auto fichierCle = base64(clePubliqueBase64);
  if (!fichierCle) return Erreur{kErreurEncodage};
  auto lc = lignes(*fichierCle);
  // The key file's second line holds the base64 key blob: the tag "Ed", the key id and the 32-byte
  // Ed25519 public key, 42 bytes in all.
  if (lc.size() < 2) return Erreur{kErreurEncodage};
  auto cle = base64(lc[1]);
  if (!cle || cle->size() != kAlgo + kIdCle + crypto_sign_PUBLICKEYBYTES || cle->compare(0, 2, "Ed") != 0)
    return Erreur{kErreurEncodage};

  // The signature file: an untrusted comment, the signature ("Ed" or "ED" +
  // key id + 64 bytes), the trusted comment, the global signature.
  auto fichierSig = base64(signatureBase64);
  if (!fichierSig) return Erreur{kErreurEncodage};
  auto ls = lignes(*fichierSig);
  // The third line must begin with the prefix, because the rest of that line is what the global
  // signature covers.
  if (ls.size() < 4 || ls[2].rfind(kCommentaireFiable, 0) != 0) return Erreur{kErreurEncodage};
  auto sig = base64(ls[1]);
  auto globale = base64(ls[3]);
  if (!sig || sig->size() != kAlgo + kIdCle + crypto_sign_BYTES || !globale || globale->size() != crypto_sign_BYTES)
    return Erreur{kErreurEncodage};
  const std::string algo = sig->substr(0, kAlgo);
  if (algo != "Ed" && algo != "ED") return Erreur{kErreurEncodage};
  // Key ids are compared before any cryptographic check, so a file signed with another key reports
  // kErreurAutreCle instead of a failed verification.
  if (sig->compare(kAlgo, kIdCle, *cle, kAlgo, kIdCle) != 0) return Erreur{kErreurAutreCle};

  auto pk = reinterpret_cast<const unsigned char*>(cle->data() + kAlgo + kIdCle);
  auto s = reinterpret_cast<const unsigned char*>(sig->data() + kAlgo + kIdCle);
  int ok;
  if (algo == "ED") {
    // Pre-hashed: the signature covers the file's BLAKE2b-512 digest.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> h;
    // crypto_generichash_BYTES_MAX is 64, so the digest that gets verified is BLAKE2b's
    // full-length output.
    crypto_generichash(h.data(), h.size(), reinterpret_cast<const unsigned char*>(donnees.data()), donnees.size(),
                       nullptr, 0);
    ok = crypto_sign_verify_detached(s, h.data(), h.size(), pk);
  } else {
    ok = crypto_sign_verify_detached(s, reinterpret_cast<const unsigned char*>(donnees.data()), donnees.size(), pk);
  }
  // The installer's signature is checked first. The global signature then binds the trusted
  // comment to that signature, so the comment cannot be replaced without the key.
  if (ok != 0) return Erreur{kErreurVerification};
  // The global signature covers the signature and the trusted comment.
  std::string couvert(sig->substr(kAlgo + kIdCle));
  couvert += ls[2].substr(std::strlen(kCommentaireFiable));
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(globale->data()),
                                  reinterpret_cast<const unsigned char*>(couvert.data()), couvert.size(), pk) != 0)
    return Erreur{kErreurVerification};
  return std::nullopt;
}

std::optional<Erreur> verifierCommentaireFiable(std::string_view signatureBase64, std::string_view version,
                                                std::string_view plateforme) {
  auto fichierSig = base64(signatureBase64);
  if (!fichierSig) return Erreur{kErreurEncodage};
  auto ls = lignes(*fichierSig);
  if (ls.size() < 4 || ls[2].rfind(kCommentaireFiable, 0) != 0) return Erreur{kErreurEncodage};
  bool aVersion = false, aPlateforme = false;
  // Words are split on single spaces and must match exactly: with the comment "QUILVOR 1.1.10
  // linux-x86_64", version "1.1.1" is not found. An empty version or platform never matches, so it
  // always yields kErreurCommentaire.
  for (auto mot : couper(std::string_view(ls[2]).substr(std::strlen(kCommentaireFiable)), ' ')) {
    aVersion = aVersion || (!version.empty() && mot == version);
    aPlateforme = aPlateforme || (!plateforme.empty() && mot == plateforme);
  }
  if (!aVersion || !aPlateforme) return Erreur{kErreurCommentaire};
  return std::nullopt;
}

bool estExecutableElf(std::string_view octets) {
  // Looks only at the four-byte ELF magic at the start, not at the rest of the format.
  return octets.size() >= 4 && octets.substr(0, 4) == std::string_view("\x7f" "ELF", 4);
}

}  // namespace qv::coquille::maj
