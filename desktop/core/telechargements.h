// Downloads of the page: the names of downloaded files (the suggested base
// name, cleaned, never overwriting a file already there: "nom (2).ext"), and
// what the page is told of each of its downloads.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qv::coquille {

// The base name of a suggested name: no folder part, no control character,
// no leading or trailing blank; "téléchargement" when nothing usable is left.
std::string nomTelechargement(std::string_view suggere);

// Longest name of a downloaded file, in bytes: a file name holds at most
// 255, and the engine first writes the download beside its file under the
// file's name followed by ".wkdownload".
inline constexpr std::size_t kOctetsNomTelechargement = 255 - 11;

// The first of "nom.ext", "nom (2).ext", "nom (3).ext"… in the folder for
// which `existe` is false; a name longer than kOctetsNomTelechargement has
// its base cut (never inside a character) and keeps its extension.
std::string cheminTelechargement(const std::string& dossier, const std::string& nom,
                                 const std::function<bool(const std::string&)>& existe);

// Where a download of the page stands, as the page is told.
enum class EtapeTelechargement { Debut, Fin, Echec };

// The text the user reads when a download ends without its file.
std::string messageEchecTelechargement(const std::string& nom, const std::string& raison);

// The script that tells the page of its download of `adresse`: an event
// "quilvor-telechargement" on window with detail { adresse, etat, fichier,
// message } (desktop/BRIDGE.md, "Downloads"); `fichier` is the file's name
// in the download folder, `message` the failure's text.
std::string scriptAvisTelechargement(const std::string& adresse, EtapeTelechargement etape,
                                     const std::string& fichier, const std::string& message);

}  // namespace qv::coquille
