// Names of downloaded files: the suggested base name, cleaned, never
// overwriting a file already there ("nom (2).ext").
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qv::coquille {

// The base name of a suggested name: no folder part, no control character,
// no leading or trailing blank; "téléchargement" when nothing usable is left.
std::string nomTelechargement(std::string_view suggere);

// The first of "nom.ext", "nom (2).ext", "nom (3).ext"… in the folder for
// which `existe` is false.
std::string cheminTelechargement(const std::string& dossier, const std::string& nom,
                                 const std::function<bool(const std::string&)>& existe);

}  // namespace qv::coquille
