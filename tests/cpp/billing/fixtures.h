// Small builders of quotes and situations shared by the billing tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/etat.h"
#include "model/json.h"

namespace fx {

using qv::json::Value;

// Builds a quote line whose quantity and unit price are kept as strings, as the tests type them.
// The unit defaults to "u".
inline Value ligne(const std::string& id, const std::string& des, const std::string& q, const std::string& pu,
                   const std::string& unite = "u") {
  Value l = Value::object();
  l.set("id", id);
  l.set("designation", des);
  l.set("unite", unite);
  l.set("quantite", q);
  l.set("pu", pu);
  return l;
}

// Builds a lot. A default-constructed taux leaves tvaRate null, and an empty bloc stores blocId as
// null instead of an empty string.
inline Value lot(const std::string& id, double numero, const std::string& titre, std::vector<Value> lignes,
                 Value taux = Value(), const std::string& bloc = "") {
  Value s = Value::object();
  s.set("id", id);
  s.set("numero", numero);
  s.set("titre", titre);
  s.set("tvaRate", std::move(taux));
  s.set("tvaMotif", "");
  s.set("blocId", bloc.empty() ? Value() : Value(bloc));
  s.set("lignes", Value(Value::Array(lignes.begin(), lignes.end())));
  return s;
}

// An entry {mode, base, valeur}.
inline Value entree(const std::string& valeur, const std::string& mode = "qte", const std::string& base = "cumul") {
  // Every entry carries all three keys; mode and base default to quantity and cumul.
  Value e = Value::object();
  e.set("mode", mode);
  e.set("base", base);
  e.set("valeur", valeur);
  return e;
}

// A situation with its entries given as (line id, entry) pairs.
inline Value situation(const std::string& id, double numero, const std::string& date,
                       std::vector<std::pair<std::string, Value>> entrees, const std::string& rg = "5") {
  // solde starts false and rgPct defaults to "5". An empty list of entries still yields an empty
  // avancement object.
  Value s = Value::object();
  s.set("id", id);
  s.set("numero", numero);
  s.set("date", date);
  s.set("rgPct", rg);
  s.set("solde", false);
  Value av = Value::object();
  for (auto& [l, e] : entrees) av.set(l, std::move(e));
  s.set("avancement", std::move(av));
  return s;
}

inline qv::State devisVide() {
  // After etatInitial, this empties every collection and fixes tax at 20 and discount at 0, so
  // each test starts from the same figures whatever defaults etatInitial sets.
  qv::State s = qv::etatInitial(qv::PaysDevis{});
  s.sections = Value::array();
  s.echeances = Value::array();
  s.situations = Value::array();
  s.tvaRate = 20;
  s.remise = 0;
  return s;
}

}  // namespace fx
