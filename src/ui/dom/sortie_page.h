// The status line and the delivery of produced files as downloads (the
// desktop shell saves a download in the user's download folder).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Shows the text in the status line `saveMsg`; a non-empty text is cleared
// DUREE_MESSAGE_STATUT_MS later (ui/indicateurs.h), but only if it is still
// the one shown.
void setSaveMsg(const std::string& msg);

// Wraps the content into a Blob of that media type and lets the web view
// download it under `filename` (a hidden link clicked, then removed, and the
// object address released); `statut`, when given, then goes to the status
// line. Inside the desktop shell the files go one after the other and
// `statut` is shown only once the file is written; a file that cannot be
// written is said on the status line instead (src/ui/glue-telechargements.js).
void downloadBlob(const std::string& filename, std::string_view texte, const std::string& mime,
                  const std::string& statut = {});
void downloadBlob(const std::string& filename, const std::vector<std::uint8_t>& octets, const std::string& mime,
                  const std::string& statut = {});

// Delivers a produced document (PDF aside: office files, exports) and says
// so in the status line: "<libelle> téléchargé : <nom>".
void enregistrerFichierSortie(const std::string& nom, std::string_view contenu, const std::string& mime,
                              const std::string& libelle);
void enregistrerFichierSortie(const std::string& nom, const std::vector<std::uint8_t>& contenu,
                              const std::string& mime, const std::string& libelle);

// Gives the link filter the page's own address (window.location.href), so
// that relative texts resolve as the page resolves them.
void initialiserAdressePage();

}  // namespace qv
