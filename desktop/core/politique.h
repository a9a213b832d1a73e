// The page's content-security policy: directives in their configured order,
// completed with the script digests for the HTML answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::coquille {

using Directive = std::pair<std::string, std::vector<std::string>>;
using Politique = std::vector<Directive>;

// Reads the deployment's base policy, a JSON list of [name, [sources...]].
// nullopt (and *erreur) when the text is not of that form.
std::optional<Politique> lirePolitique(std::string_view json, std::string* erreur = nullptr);

// The header line: directives separated by "; ", sources by one blank. The
// "script-src" directive receives, after its own sources, "'self'" when it
// lacks it, then the digests; every other directive is left as configured.
std::string entetePolitique(const Politique& base, const std::vector<std::string>& empreintes);

}  // namespace qv::coquille
