// The file-system scope of the page: the application's folders are
// allowed, the web view's own data folder and the local service's data
// folder are denied (the folder itself and everything below it). Paths are normalised lexically, then made canonical
// through their longest existing prefix, and matched on segment boundaries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::coquille {

// The file the local service keeps in its data folder (its database, the
// users' password digests, the token-signing key, the mail sink): wherever
// that folder lies, the scope refuses it and everything below it, and a
// folder holding it cannot be removed or moved.
inline constexpr const char* kMarqueDonneesService = ".quilvor-service";

struct Portee {
  std::vector<std::string> autorises;  // each folder and everything below it
  std::vector<std::string> interdits;  // each folder and everything below it
};

enum class Usage {
  Acces,        // read, write, create, list, test
  Deplacement,  // remove or move away: a folder that holds a denied one is refused too
};

enum class Lien {
  Suivre,  // the path's last component is resolved like the others
  Lui,     // a symbolic link as last component stands for itself (remove,
           // rename, exists): its own place must be allowed, and so must
           // its target when it has one
};

struct CheminVerifie {
  bool ok = false;
  std::string chemin;  // absolute and canonical when ok
  std::string erreur;  // French message naming the path otherwise
};

// `chemin` is absolute, or relative to `base` (an absolute folder; nullptr
// when the call named none). ".." may not climb above the base (nor above
// the root for an absolute path); NUL is refused.
CheminVerifie verifierChemin(const Portee& portee, std::string_view chemin,
                             const std::string* base, Usage usage = Usage::Acces,
                             Lien lien = Lien::Suivre);

// Lexical form: segments joined by "/", "." removed, ".." applied. nullopt
// when ".." climbs above the start.
std::optional<std::string> normaliserLexical(std::string_view absolu);

// The canonical form of an absolute, lexically normal path: its longest
// existing prefix resolved (symbolic links followed), the rest appended.
// nullopt when a component is a symbolic link without target or the prefix
// cannot be resolved.
std::optional<std::string> canoniser(const std::string& absolu);

// true when `chemin` is `dossier` or lies below it (segment boundary).
bool estDans(std::string_view chemin, std::string_view dossier);

}  // namespace qv::coquille
