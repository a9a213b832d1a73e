// The link filter: every product or supplier address that is shown as a
// link or stored from a user's input passes through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv {

// The page's own address, against which relative texts are resolved
// ("quilvor://localhost/" until the page sets it).
void definirAdressePage(std::string adresse);

// The value's text trimmed, resolved against the page's address, and kept
// only when its scheme is http or https: the normalised absolute address,
// else "" (also for an empty or unparsable text).
std::string safeHttpUrl(const json::Value& valeur);
std::string safeHttpUrl(std::string_view texte);
inline std::string safeHttpUrl(const char* texte) { return safeHttpUrl(std::string_view(texte ? texte : "")); }
inline std::string safeHttpUrl(const std::string& texte) { return safeHttpUrl(std::string_view(texte)); }
// The same against an explicit base address.
std::string safeHttpUrl(std::string_view texte, std::string_view base);

}  // namespace qv
