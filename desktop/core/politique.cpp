/*
 * Parses the deployment's base content-security policy from JSON into ordered directives. It then
 * renders that policy as a header value, with script digests added to script-src.
 */
#include "core/politique.h"

#include <algorithm>

#include "model/json.h"

namespace qv::coquille {

std::optional<Politique> lirePolitique(std::string_view texte, std::string* erreur) {
  // Each failure stores its message in *erreur when a pointer is given, and yields nullopt.
  auto echec = [&](const std::string& m) -> std::optional<Politique> {
    if (erreur) *erreur = m;
    return std::nullopt;
  };
  std::string e;
  auto v = qv::json::parse(texte, 8, &e);
  if (!v) return echec("politique illisible : " + e);
  if (!v->isArray()) return echec("politique : une liste de directives est attendue");
  Politique p;
  for (const auto& d : v->items()) {
    // Each element must be a two-item array: a string name, then an array whose items are all
    // strings. One bad element rejects the whole policy.
    if (!d.isArray() || d.size() != 2 || !d[0].isString() || !d[1].isArray())
      return echec("politique : chaque directive est [nom, [sources]]");
    Directive dir{d[0].str(), {}};
    for (const auto& s : d[1].items()) {
      if (!s.isString()) return echec("politique : source non textuelle dans " + dir.first);
      dir.second.push_back(s.str());
    }
    p.push_back(std::move(dir));
  }
  return p;
}

std::string entetePolitique(const Politique& base, const std::vector<std::string>& empreintes) {
  std::string sortie;
  for (const auto& [nom, sources] : base) {
    std::vector<std::string> s = sources;
    // A policy without a script-src directive gets neither the digests nor 'self'.
    if (nom == "script-src") {
      if (std::find(s.begin(), s.end(), "'self'") == s.end()) s.push_back("'self'");
      s.insert(s.end(), empreintes.begin(), empreintes.end());
    }
    if (!sortie.empty()) sortie += "; ";
    sortie += nom;
    for (const auto& x : s) sortie += " " + x;
  }
  return sortie;
}

}  // namespace qv::coquille
