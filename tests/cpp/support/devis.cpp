/*
 * Builds the JSON records the native tests feed to the model. J parses a JSON literal and throws
 * when it cannot be read. lot and ligne fill records with fixed default fields, and tableau moves
 * values into an array. etatAvec places lots into a fresh initial state.
 */
#include "support/devis.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "model/nombres.h"

namespace qvtest {

using qv::json::Value;

Value J(const std::string& texte) {
  std::string erreur;
  // A parse failure throws with the parser's message and the text, so a bad literal stops the test
  // instead of giving an empty value.
  auto v = qv::json::parse(texte, qv::json::kMaxDepth, &erreur);
  if (!v) throw std::runtime_error("JSON de test illisible : " + erreur + " : " + texte);
  return *v;
}

Value lot(const std::string& id, Value numero, const std::string& titre, Value lignes) {
  Value s = Value::object();
  s.set("id", id);
  s.set("numero", std::move(numero));
  s.set("titre", titre);
  // Every lot starts with null tvaRate and blocId and an empty tvaMotif.
  s.set("tvaRate", nullptr);
  s.set("tvaMotif", "");
  s.set("blocId", nullptr);
  s.set("lignes", std::move(lignes));
  return s;
}

Value tableau(std::vector<Value> elements) {
  Value t = Value::array();
  for (Value& e : elements) t.push(std::move(e));
  return t;
}

Value ligne(const std::string& id, const std::string& designation, Value quantite, Value pu) {
  Value l = Value::object();
  l.set("id", id);
  l.set("designation", designation);
  // Every line gets unit "U" and a null sousDetail.
  l.set("unite", "U");
  l.set("quantite", std::move(quantite));
  l.set("pu", std::move(pu));
  l.set("sousDetail", nullptr);
  return l;
}

Value ligneMontant(const std::string& id, double montant) {
  // The amount becomes the price as JSON number text, with quantity "1".
  return ligne(id, "Article " + id, "1", qv::json::numberToText(montant));
}

qv::State etatAvec(Value sections) {
  // The state starts from a default-constructed PaysDevis before its sections are replaced.
  qv::State s = qv::etatInitial(qv::PaysDevis{});
  s.sections = std::move(sections);
  return s;
}

std::vector<std::string> titres(const qv::State& s) {
  std::vector<std::string> r;
  for (const Value& sec : s.sections.items()) r.push_back(sec["titre"].str());
  return r;
}

}  // namespace qvtest
