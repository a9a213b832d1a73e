/*
 * Gives each object of a JSON array, and each object in a lot's "lignes" array, an "id" not
 * already taken by an earlier lot or line. One set of seen identifiers covers both levels, so a
 * line cannot keep a lot's identifier. Entries that are not objects are skipped and not counted.
 */
#include "model/identifiants.h"

#include <unordered_set>

#include "model/nombres.h"

namespace qv {

namespace {

// True when the record was given a new identifier.
bool identifiantPropre(json::Value& rec, std::unordered_set<std::string>& vus) {
  const json::Value& id = rec["id"];
  // An id is kept only when it is a non-empty string that insert reports as new; a repeat, such as
  // a second "id7", falls through and is renumbered.
  if (id.isString() && !id.str().empty() && vus.insert(id.str()).second) return false;
  std::string nouveau = nextId();
  vus.insert(nouveau);
  rec.set("id", std::move(nouveau));
  return true;
}

}  // namespace

std::size_t rendreIdentifiantsUniques(json::Value& sections) {
  if (!sections.isArray()) return 0;
  std::unordered_set<std::string> vus;
  std::size_t renumerotes = 0;
  for (json::Value& lot : sections.items()) {
    if (!lot.isObject()) continue;
    if (identifiantPropre(lot, vus)) ++renumerotes;
    json::Value* lignes = lot.find("lignes");
    if (!lignes || !lignes->isArray()) continue;
    for (json::Value& ligne : lignes->items()) {
      if (ligne.isObject() && identifiantPropre(ligne, vus)) ++renumerotes;
    }
  }
  return renumerotes;
}

std::string avisIdentifiantsRenumerotes(std::size_t n) {
  return "Identifiants en double : " + std::to_string(n) +
         " lot(s) ou ligne(s) renuméroté(s), le premier de chaque identifiant garde le sien.";
}

}  // namespace qv
