// Inserting a catalogue article into a lot of the open quote.
#include <algorithm>

#include "model/etat.h"
#include "model/nombres.h"
#include "model/sous_detail.h"

namespace qv {

using json::Value;

bool insertSousDetailArticle(State& s, std::string_view secId, std::string_view titre) {
  Value* sec = findSection(s, secId);
  if (!sec) return false;
  const Value* article = nullptr;
  for (const Value& a : s.catalog.items())
    if (a["titre"].isString() && a["titre"].str() == titre) {
      article = &a;
      break;
    }
  if (!article) return false;
  Value* lignes = sec->find("lignes");
  if (!lignes || !lignes->isArray()) lignes = &sec->set("lignes", Value::array());
  auto& v = lignes->items();
  v.erase(std::remove_if(v.begin(), v.end(),
                         [](const Value& l) {
                           return l.isObject() && champTexte(l["designation"]).empty() &&
                                  champTexte(l["quantite"]).empty() && champTexte(l["pu"]).empty();
                         }),
          v.end());
  // A catalogue article is itself a breakdown: its three component lists,
  // loss, yields and coefficient sit beside its title.
  const Value& sd = *article;
  Value l = Value::object();
  l.set("id", nextId());
  l.set("designation", std::string(titre));
  l.set("unite", (*article)["unite"]);
  l.set("quantite", "");
  l.set("pu", prixLigneSousDetail(sd));
  l.set("sousDetail", cloneSousDetailFromCatalog(sd));
  v.push_back(std::move(l));
  return true;
}

}  // namespace qv
