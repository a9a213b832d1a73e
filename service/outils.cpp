/*
 * Helpers shared by the local service: a clock that tests can shift, random identifiers and codes
 * from libsodium, base64url and hex encodings, BLAKE2b digests, UTC timestamps, input checks for
 * e-mail addresses, UUIDs and passwords, and Argon2 password hashing. Hashing and verifying share
 * one counting semaphore, so at most four of those calls run at once across all threads. The
 * remaining functions hold no state and can be called in any order.
 */
#include "outils.h"

#include <sodium.h>

#include <chrono>
#include <semaphore>
#include <ctime>
#include <cstdio>

namespace qvs {

// The result is wall-clock milliseconds plus the atomic offset, so regler and avancer shift it for
// every thread at once.
int64_t Horloge::maintenantMs() const {
  const auto reel = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  return reel + decalage_.load();
}

void Horloge::regler(int64_t debutMs) {
  const auto reel = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  // The offset makes maintenantMs return debutMs right now. For example, with real time 1000 and
  // debutMs 5000, the offset is 4000, and 10 ms later the clock reads 5010.
  decalage_ = debutMs - reel;
}

std::string base64url(std::string_view octets) {
  // The encoded length includes a terminating NUL, which is filled in below and then dropped by
  // the resize.
  std::string sortie(sodium_base64_encoded_len(octets.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(sortie.data(), sortie.size(),
                    reinterpret_cast<const unsigned char*>(octets.data()), octets.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sortie.resize(std::char_traits<char>::length(sortie.c_str()));
  return sortie;
}

std::optional<std::string> depuisBase64url(std::string_view texte) {
  // Decoding only shrinks, so the input size is always enough room for the output. The resize then
  // keeps only the bytes written.
  std::string sortie(texte.size(), '\0');
  size_t longueur = 0;
  // Only the URL-safe alphabet without padding is accepted. Any failure reported by libsodium
  // gives nullopt.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(sortie.data()), sortie.size(),
                        texte.data(), texte.size(), nullptr, &longueur, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  sortie.resize(longueur);
  return sortie;
}

std::string hexAleatoire(size_t octets) {
  std::string brut(octets, '\0');
  randombytes_buf(brut.data(), brut.size());
  // The buffer has two hex digits per byte plus room for the NUL that sodium_bin2hex writes.
  // pop_back removes that NUL, so 4 bytes give 8 characters.
  std::string hex(octets * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(brut.data()), brut.size());
  hex.pop_back();
  return hex;
}

std::string jetonAleatoire() {
  std::string brut(32, '\0');
  randombytes_buf(brut.data(), brut.size());
  return base64url(brut);
}

std::string uuid() {
  unsigned char o[16];
  randombytes_buf(o, sizeof o);
  // These two lines set the version nibble to 4 and the variant bits to 10, as a random (version
  // 4) UUID requires. The 36-character result is lowercase.
  o[6] = static_cast<unsigned char>((o[6] & 0x0f) | 0x40);
  o[8] = static_cast<unsigned char>((o[8] & 0x3f) | 0x80);
  char t[37];
  std::snprintf(t, sizeof t,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10], o[11],
                o[12], o[13], o[14], o[15]);
  return t;
}

std::string empreinte(std::string_view texte) {
  unsigned char h[32];
  // This is an unkeyed 32-byte generichash, written as 64 hex characters plus the NUL in hex[65].
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(texte.data()),
                     texte.size(), nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return hex;
}

std::string codeChiffres(int chiffres) {
  std::string code;
  // randombytes_uniform(10) draws each digit without modulo bias. A count of zero or less gives an
  // empty string.
  for (int i = 0; i < chiffres; ++i) code += static_cast<char>('0' + randombytes_uniform(10));
  return code;
}

std::string motDePasseTemporaire() {
  // 16 characters with each kind the rule asks for, in random places.
  static const char maj[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
  // None of these sets contains I, O, l, 0 or 1.
  static const char min[] = "abcdefghijkmnopqrstuvwxyz";
  static const char chi[] = "23456789";
  static const char tous[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::string mdp;
  mdp += maj[randombytes_uniform(sizeof maj - 1)];
  mdp += min[randombytes_uniform(sizeof min - 1)];
  mdp += chi[randombytes_uniform(sizeof chi - 1)];
  while (mdp.size() < 16) mdp += tous[randombytes_uniform(sizeof tous - 1)];
  // A Fisher–Yates shuffle moves the guaranteed uppercase, lowercase and digit characters away
  // from the first three places.
  for (size_t i = mdp.size() - 1; i > 0; --i) {
    std::swap(mdp[i], mdp[randombytes_uniform(static_cast<uint32_t>(i + 1))]);
  }
  return mdp;
}

std::string isoDepuisMs(int64_t ms) {
  int64_t s = ms / 1000;
  int64_t reste = ms % 1000;
  // Division truncates toward zero, so a negative remainder is moved into 0–999 by borrowing one
  // second. For example, -1 ms becomes 1969-12-31T23:59:59.999Z.
  if (reste < 0) { reste += 1000; --s; }
  const std::time_t t = static_cast<std::time_t>(s);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char texte[96];
  std::snprintf(texte, sizeof texte, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(reste));
  return texte;
}

std::string rogner(std::string_view texte) {
  const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  size_t debut = 0, fin = texte.size();
  while (debut < fin && blanc(texte[debut])) ++debut;
  while (fin > debut && blanc(texte[fin - 1])) --fin;
  // Input that is empty or all blank gives an empty string.
  return std::string(texte.substr(debut, fin - debut));
}

std::string normaliserEmail(std::string_view email) {
  std::string e = rogner(email);
  for (char& c : e) {
    // Only ASCII letters are lowered. Other bytes, UTF-8 included, are left unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return e;
}

bool texteSansControle(std::string_view texte) {
  for (unsigned char c : texte) {
    // DEL and every byte below 0x20, tab and line feed included, are rejected. Bytes from 0x80 up
    // pass.
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool emailValide(std::string_view email) {
  // A run without blank or "@", "@", another such run, ".", a last run.
  if (email.empty() || email.size() > 254 || !texteSansControle(email)) return false;
  const auto arobase = email.find('@');
  if (arobase == std::string_view::npos || arobase == 0) return false;
  if (email.find('@', arobase + 1) != std::string_view::npos) return false;
  if (email.find(' ') != std::string_view::npos) return false;
  const auto domaine = email.substr(arobase + 1);
  const auto point = domaine.rfind('.');
  return point != std::string_view::npos && point > 0 && point + 1 < domaine.size();
}

bool estUuid(std::string_view t) {
  if (t.size() != 36) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

namespace {

// Decodes UTF-8 into code points; false on a malformed sequence.
bool decoder(std::string_view t, std::u32string& sortie) {
  size_t i = 0;
  while (i < t.size()) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    char32_t cp;
    size_t n;
    // The lead byte fixes the sequence length and supplies the top bits of the code point. Each
    // continuation byte must match 10xxxxxx and shifts in six more bits.
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xe0) == 0xc0) { cp = c & 0x1f; n = 2; }
    else if ((c & 0xf0) == 0xe0) { cp = c & 0x0f; n = 3; }
    else if ((c & 0xf8) == 0xf0) { cp = c & 0x07; n = 4; }
    else return false;
    // A sequence cut off at the end of the text counts as malformed.
    if (i + n > t.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char s = static_cast<unsigned char>(t[i + k]);
      if ((s & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (s & 0x3f);
    }
    sortie.push_back(cp);
    i += n;
  }
  return true;
}

// White space as JavaScript's \s counts it.
bool espace(char32_t c) {
  return c == 0x09 || c == 0x0a || c == 0x0b || c == 0x0c || c == 0x0d || c == 0x20 ||
         c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 ||
         c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

}  // namespace

std::optional<std::string> problemeMotDePasse(std::string_view mdp) {
  static const std::string regle =
      "12 caractères minimum, avec au moins une majuscule, une minuscule et un chiffre.";
  std::u32string cps;
  if (!decoder(mdp, cps)) return std::string("Mot de passe illisible.");
  size_t longueur = 0;  // in UTF-16 code units, as the page counts
  // A code point above U+FFFF counts as two, so twelve emoji count as 24.
  for (char32_t c : cps) longueur += c > 0xffff ? 2 : 1;
  // Checks run in a fixed order: decoding, then length, then uppercase, lowercase, digit, and
  // finally blank ends. Only the first failure is reported.
  if (longueur < 12) {
    return "Mot de passe trop court (" + std::to_string(longueur) + " caractère" +
           (longueur > 1 ? "s" : "") + ") : " + regle;
  }
  bool maj = false, min = false, chiffre = false;
  for (char32_t c : cps) {
    maj = maj || (c >= 'A' && c <= 'Z');
    min = min || (c >= 'a' && c <= 'z');
    chiffre = chiffre || (c >= '0' && c <= '9');
  }
  if (!maj) return std::string("Ajoutez au moins une lettre majuscule (A à Z) au mot de passe.");
  if (!min) return std::string("Ajoutez au moins une lettre minuscule (a à z) au mot de passe.");
  if (!chiffre) return std::string("Ajoutez au moins un chiffre au mot de passe.");
  // The length check guarantees cps is not empty here, so front and back are valid.
  if (espace(cps.front()) || espace(cps.back())) {
    return std::string("Le mot de passe ne doit pas commencer ni se terminer par une espace.");
  }
  return std::nullopt;
}

namespace {
// This is shared by hashing and verifying. A fifth caller blocks until one of the four running
// calls returns.
std::counting_semaphore<4> hachages(4);
struct Jeton {
  // The slot is taken for the lifetime of a Jeton and released by its destructor, even on an early
  // return.
  Jeton() { hachages.acquire(); }
  ~Jeton() { hachages.release(); }
};
}  // namespace

std::optional<std::string> hacherMotDePasse(std::string_view mdp) {
  Jeton j;
  char h[crypto_pwhash_STRBYTES];
  // The stored string carries its own salt and parameters, which verifierMotDePasse reads back. If
  // libsodium fails, for example when the memory cannot be had, the result is nullopt.
  if (crypto_pwhash_str(h, mdp.data(), mdp.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(h);
}

bool verifierMotDePasse(const std::string& hache, std::string_view mdp) {
  Jeton j;
  return crypto_pwhash_str_verify(hache.c_str(), mdp.data(), mdp.size()) == 0;
}

int profondeurJson(std::string_view t) {
  int profondeur = 0, maximum = 0;
  bool chaine = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (chaine) {
      // Inside a string, a backslash skips the next character, so an escaped quote does not end
      // the string.
      if (c == '\\') ++i;
      else if (c == '"') chaine = false;
    } else if (c == '"') {
      chaine = true;
    } else if (c == '[' || c == '{') {
      if (++profondeur > maximum) maximum = profondeur;
    } else if (c == ']' || c == '}') {
      // Closers are not matched to openers, and only the deepest point reached is returned. For
      // example, {"a":[1,"]"]} gives 2.
      --profondeur;
    }
  }
  return maximum;
}

std::string cheminPourJournal(std::string_view chemin) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(chemin.size());
  for (const char c : chemin) {
    const auto u = static_cast<unsigned char>(c);
    // The space, DEL and control bytes become %XX in uppercase hex, so "/a b" becomes "/a%20b".
    // Bytes from 0x80 up are kept as they are.
    if (u <= 0x20 || u == 0x7F) {
      r += '%';
      r += kHex[u >> 4];
      r += kHex[u & 0xF];
    } else {
      r += c;
    }
  }
  return r;
}

std::string versionDepuisEntete(std::string_view v) {
  std::string t = rogner(v);
  // Trimming happens first, so ' W/"abc" ' gives abc. A quote left unpaired stays in the result.
  if (t.rfind("W/", 0) == 0) t = t.substr(2);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

}  // namespace qvs
