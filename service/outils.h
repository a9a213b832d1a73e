// Small tools of the local service: clock, random identifiers, base64url,
// digests, dates, e-mail addresses and the password rule.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qvs {

using Json = nlohmann::ordered_json;

// The service's clock: the real time, plus an offset that only the test
// clock (--horloge-test) moves.
class Horloge {
 public:
  int64_t maintenantMs() const;
  int64_t maintenantS() const { return maintenantMs() / 1000; }
  void regler(int64_t debutMs);
  void avancer(int64_t ms) { decalage_ += ms; }

 private:
  std::atomic<int64_t> decalage_{0};
};

std::string base64url(std::string_view octets);
std::optional<std::string> depuisBase64url(std::string_view texte);
std::string hexAleatoire(size_t octets);
std::string jetonAleatoire();  // 32 random bytes, base64url
std::string uuid();
std::string empreinte(std::string_view texte);  // BLAKE2b-256, hex
std::string codeChiffres(int chiffres);
std::string motDePasseTemporaire();

// "2025-01-31T08:05:09.123Z", like Date.prototype.toISOString.
std::string isoDepuisMs(int64_t ms);

std::string rogner(std::string_view texte);  // trims ASCII white space
std::string normaliserEmail(std::string_view email);
bool emailValide(std::string_view email);
bool estUuid(std::string_view texte);
bool texteSansControle(std::string_view texte);

// The password rule: nullopt when it holds, else the message of the first
// rule that fails.
std::optional<std::string> problemeMotDePasse(std::string_view mdp);

// Argon2id (libsodium); at most a few run at once, each takes 64 MiB.
std::optional<std::string> hacherMotDePasse(std::string_view mdp);
bool verifierMotDePasse(const std::string& hache, std::string_view mdp);

// A request's path as the log writes it: control characters, the space
// and DEL as %XX (the path comes decoded, so a line feed there would start
// a line of its own), the rest as it is.
std::string cheminPourJournal(std::string_view chemin);

// Deepest nesting of arrays and objects in a JSON text (strings skipped).
int profondeurJson(std::string_view texte);

// Strips the quotes and the weak marker of an entity tag.
std::string versionDepuisEntete(std::string_view valeur);

// Whether a conditional header ("If-Match", "If-None-Match": "*" or a list
// of entity tags separated by commas) holds "*" or a tag that `accepte`
// takes (given without its quotes and weak marker).
template <class Accepte>
bool enteteNommeUneVersion(std::string_view entete, Accepte&& accepte) {
  size_t debut = 0;
  while (debut <= entete.size()) {
    size_t fin = entete.find(',', debut);
    if (fin == std::string_view::npos) fin = entete.size();
    const std::string tag = versionDepuisEntete(entete.substr(debut, fin - debut));
    if (tag == "*" || accepte(tag)) return true;
    debut = fin + 1;
  }
  return false;
}

}  // namespace qvs
