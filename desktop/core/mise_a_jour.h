// The updater's decisions, free of the network and of the system: version
// precedence, the release feed, the minisign signature of the installer and
// the installer's format. Messages are the updater's own (the page shows
// them after "Mise à jour impossible : ").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv::coquille::maj {

inline constexpr const char* kErreurProtocole =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr const char* kErreurFlux = "Could not fetch a valid release JSON from the remote";
inline constexpr const char* kErreurUrl = "the `url` field was not set on the updater response";
inline constexpr const char* kErreurSignatureAbsente = "the `signature` field was not set on the updater response";
inline constexpr const char* kErreurAutreCle = "The signature was created with a different key than the one provided";
inline constexpr const char* kErreurVerification = "The signature verification failed";
inline constexpr const char* kErreurEncodage = "Invalid encoding in minisign data";
inline constexpr const char* kErreurFormat = "invalid updater binary format";

// A semantic version (major.minor.patch, optional pre-release after "-",
// optional build after "+", ignored in comparisons).
struct Version {
  unsigned long long majeur = 0, mineur = 0, correctif = 0;
  std::vector<std::string> preVersion;  // identifiers between the dots
};
std::optional<Version> lireVersion(std::string_view texte);
// <0, 0, >0 by semantic-versioning precedence (pre-releases below their
// version; numeric identifiers compared as numbers, below alphanumeric ones).
int comparer(const Version& a, const Version& b);

// An offered update: the feed's fields and this platform's entry.
struct MiseAJour {
  std::string version, date, notes;
  std::string url, signature;  // the installer and its signature (base64)
  std::string fluxBrut;        // the feed's JSON text
};

struct Erreur {
  std::string message;
};

// The endpoint's address: https only.
std::optional<Erreur> verifierAdresse(std::string_view adresse);

// Reads the feed against the running version: nothing newer (nullopt),
// the update, or the error.
std::variant<std::nullopt_t, MiseAJour, Erreur> lireFlux(std::string_view texte, std::string_view versionCourante,
                                                          std::string_view plateforme);

// The update record given to the page (JSON text), with `rid`, the
// identifier the page gives back to install it.
std::string enregistrementPage(const MiseAJour& m, std::string_view versionCourante, unsigned long long rid);

// Verifies `donnees` against the minisign signature file and the public-key
// file, both given as the base64 text of the whole file. nullopt when good.
std::optional<Erreur> verifierSignature(std::string_view donnees, std::string_view signatureBase64,
                                        std::string_view clePubliqueBase64);

inline constexpr const char* kErreurCommentaire =
    "The signature's trusted comment does not name the announced version and platform";

// The signed trusted comment must name the feed's version and this
// platform (each as a word of its own, "QUILVOR 1.1.10 linux-x86_64"), so
// that an older signed installer cannot be replayed under a newer version.
// Called once the signature has verified, which authenticates the comment.
std::optional<Erreur> verifierCommentaireFiable(std::string_view signatureBase64, std::string_view version,
                                                std::string_view plateforme);

// The installer of this platform is an ELF executable.
bool estExecutableElf(std::string_view octets);

}  // namespace qv::coquille::maj
