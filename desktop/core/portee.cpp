/*
 * Checks a path asked for by the page against a scope of allowed and denied folders.
 * verifierChemin first builds an absolute lexical form, either from an absolute path or from a
 * base plus a relative part. It then resolves that form through canoniser, using the longest
 * existing prefix. refusCanonique applies its tests in order: the service marker, then the denied
 * folders, then the allowed ones, and a path under no allowed folder is refused. A symbolic link
 * named for itself takes its own branch, where both the link's place and its target are checked.
 */
#include "core/portee.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace qv::coquille {

namespace {

// lstat does not follow a final link, so a link whose target is missing still counts as present
// here.
bool existeLien(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// stat follows links, so this is false for a link whose target is missing.
bool existe(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

std::optional<std::string> realpathDe(const std::string& p) {
  // realpath given a null buffer allocates the result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> r(::realpath(p.c_str(), nullptr), &std::free);
  if (!r) return std::nullopt;
  return std::string(r.get());
}

}  // namespace

// Matching is on segment boundaries: "/a/bc" is not in "/a/b" because the byte after the prefix is
// 'b', not '/'. The root is handled apart because a '/' would have to follow it.
bool estDans(std::string_view chemin, std::string_view dossier) {
  if (dossier.empty()) return false;
  if (dossier == "/") return !chemin.empty() && chemin.front() == '/';
  if (chemin.size() < dossier.size() || chemin.substr(0, dossier.size()) != dossier) return false;
  return chemin.size() == dossier.size() || chemin[dossier.size()] == '/';
}

std::optional<std::string> normaliserLexical(std::string_view absolu) {
  std::vector<std::string_view> segments;
  std::size_t i = 0;
  // Using <= lets the final segment after the last '/' be read, even when it is empty. A relative
  // text like "a/b" comes out as "/a/b", which lets a relative part be normalised on its own.
  while (i <= absolu.size()) {
    std::size_t j = absolu.find('/', i);
    if (j == std::string_view::npos) j = absolu.size();
    std::string_view s = absolu.substr(i, j - i);
    // Example: "/a/./b/../c" gives segments a, b, then pops b, then c, so the result is "/a/c".
    if (s == "..") {
      if (segments.empty()) return std::nullopt;
      segments.pop_back();
    } else if (!s.empty() && s != ".") {
      segments.push_back(s);
    }
    i = j + 1;
  }
  std::string sortie;
  for (auto s : segments) {
    sortie += '/';
    sortie += s;
  }
  return sortie.empty() ? std::string("/") : sortie;
}

std::optional<std::string> canoniser(const std::string& absolu) {
  // Find the longest prefix that exists.
  std::string prefixe = absolu;
  std::string reste;
  // Trailing components move into `reste` until one exists. For "/home/u/new/f.txt" with only
  // "/home/u" present, `reste` becomes "/new/f.txt".
  while (!existeLien(prefixe)) {
    std::size_t k = prefixe.rfind('/');
    // Even the root failing lstat leaves nothing to resolve.
    if (k == std::string::npos || prefixe == "/") return std::nullopt;
    reste = prefixe.substr(k) + reste;
    prefixe = k == 0 ? std::string("/") : prefixe.substr(0, k);
  }
  // A symbolic link whose target is missing would let a write land
  // wherever the link points: refuse it.
  if (!existe(prefixe)) return std::nullopt;
  auto r = realpathDe(prefixe);
  if (!r) return std::nullopt;
  // `reste` already starts with '/', so under the root it is returned alone rather than as "//…".
  if (*r == "/") return reste.empty() ? *r : reste;
  return *r + reste;
}

namespace {

std::string dans(const std::string& dossier, const char* nom) {
  // At the root this gives "/name" rather than "//name".
  return (dossier == "/" ? std::string() : dossier) + "/" + nom;
}

// `canonique` or one of the folders above it holds the service's marker.
bool sousDonneesService(const std::string& canonique) {
  // Walks from the path up to the root and stops at the first folder holding the marker. lstat is
  // used, so a marker that is itself a link counts too.
  std::string d = canonique;
  for (;;) {
    if (existeLien(dans(d, kMarqueDonneesService))) return true;
    if (d == "/" || d.empty()) return false;
    std::size_t k = d.rfind('/');
    if (k == std::string::npos) return false;
    d = k == 0 ? std::string("/") : d.substr(0, k);
  }
}

// `canonique` is a folder with the service's data folder somewhere below it
// (symbolic links are not followed).
bool contientDonneesService(const std::string& canonique) {
  namespace fs = std::filesystem;
  std::error_code e;
  // symlink_status makes a link to a folder fail this test, so its tree is never walked. An error
  // also leaves is_directory false.
  if (!fs::is_directory(fs::symlink_status(canonique, e))) return false;
  fs::recursive_directory_iterator it(canonique, fs::directory_options::skip_permission_denied, e), fin;
  // The walk ends at the first error reported through `e`, and the result is then false unless the
  // marker was already met.
  for (; !e && it != fin; it.increment(e)) {
    if (it->path().filename() == kMarqueDonneesService) return true;
  }
  return false;
}

// Why a canonical path is refused, or nothing when it is allowed.
std::optional<std::string> refusCanonique(const Portee& portee, const std::string& canonique, Usage usage) {
  // The marker tests come before the allowed folders, so no allowed folder can reach the service's
  // data.
  if (sousDonneesService(canonique)) return "dossier de données du service local";
  if (usage == Usage::Deplacement && contientDonneesService(canonique))
    return "il contient le dossier de données du service local";
  for (const auto& d : portee.interdits) {
    auto lex = normaliserLexical(d);
    // A denied entry whose ".." climbs above the root is skipped.
    if (!lex) continue;
    auto c = canoniser(*lex);
    std::string dossier = c ? *c : *lex;
    // Both the canonical and the lexical form of the denied folder are compared, so the folder is
    // caught whether the path arrived through a link or not.
    if (estDans(canonique, dossier) || estDans(canonique, *lex)) return "dossier réservé du navigateur intégré";
    // The reverse test refuses removing or moving a folder that holds a denied one.
    if (usage == Usage::Deplacement && (estDans(dossier, canonique) || estDans(*lex, canonique)))
      return "il contient le dossier réservé du navigateur intégré";
  }
  for (const auto& d : portee.autorises) {
    auto lex = normaliserLexical(d);
    if (!lex) continue;
    auto c = canoniser(*lex);
    // The first allowed folder containing the path accepts it; an allowed entry that cannot be
    // resolved is compared in its lexical form.
    if (estDans(canonique, c ? *c : *lex)) return std::nullopt;
  }
  return "hors des dossiers de l'application";
}

bool estLien(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

CheminVerifie verifierChemin(const Portee& portee, std::string_view chemin,
                             const std::string* base, Usage usage, Lien lien) {
  CheminVerifie v;
  const std::string nom(chemin);
  // Every refusal clears `chemin`, so a caller never gets a path alongside ok == false.
  auto refus = [&](const std::string& pourquoi) {
    v.ok = false;
    v.erreur = "chemin refusé : « " + nom + " » (" + pourquoi + ")";
    v.chemin.clear();
    return v;
  };
  if (chemin.find('\0') != std::string_view::npos) {
    // The message leaves out the path itself; `ok` keeps its default of false.
    v.erreur = "chemin refusé : caractère NUL dans le chemin";
    return v;
  }
  std::optional<std::string> lexical;
  if (!chemin.empty() && chemin.front() == '/') {
    lexical = normaliserLexical(chemin);
    if (!lexical) return refus("« .. » au-dessus de la racine");
  } else {
    if (!base || base->empty()) return refus("chemin relatif sans dossier de base");
    auto b = normaliserLexical(*base);
    // ".." may not climb above the base: normalise the relative part alone.
    auto relatif = normaliserLexical("/" + nom);
    if (!b || !relatif) return refus("« .. » au-dessus du dossier de base");
    // The three cases are: the relative part reduced to "/" keeps the base, a root base keeps the
    // relative part, and otherwise the two are joined.
    lexical = *relatif == "/" ? *b : (*b == "/" ? *relatif : *b + *relatif);
  }

  // A symbolic link named for itself: its folder resolved, its own name kept.
  if (lien == Lien::Lui && *lexical != "/") {
    std::size_t k = lexical->rfind('/');
    // Only the parent is resolved, so a final link is not followed. If the parent cannot be
    // resolved, or the last component is not a link, the usual path below is taken.
    auto parent = canoniser(k == 0 ? std::string("/") : lexical->substr(0, k));
    if (parent) {
      std::string place = (*parent == "/" ? std::string() : *parent) + lexical->substr(k);
      if (estLien(place)) {
        // The link's own place is checked with the caller's usage, and its target only for access.
        // A link without a target fails canoniser, so no target check is made.
        if (auto r = refusCanonique(portee, place, usage)) return refus(*r);
        // Its target, when it has one, must be allowed too.
        if (auto cible = canoniser(*lexical))
          if (auto r = refusCanonique(portee, *cible, Usage::Acces)) return refus(*r);
        v.ok = true;
        v.chemin = place;
        return v;
      }
    }
  }

  // Any path that is not a self-standing link reaches here, with every component followed.
  auto canonique = canoniser(*lexical);
  if (!canonique) return refus("chemin impossible à résoudre");
  if (auto r = refusCanonique(portee, *canonique, usage)) return refus(*r);
  v.ok = true;
  v.chemin = *canonique;
  return v;
}

}  // namespace qv::coquille
