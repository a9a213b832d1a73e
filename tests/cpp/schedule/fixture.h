// Small quotes for the schedule tests: lines with or without a breakdown.
#pragma once

#include <string>
#include <vector>

#include "model/dates.h"
#include "model/etat.h"
#include "model/json.h"
#include "schedule/calendrier.h"

namespace essai {

using qv::json::Value;

inline qv::planning::Jour jour(int a, int m, int j) { return qv::dates::joursDepuisDate({a, m, j}); }

// A line; `heuresMo` >= 0 gives it a breakdown with one labour component of
// that many hours per unit.
inline Value ligne(const std::string& id, const std::string& des, const std::string& q, double heuresMo = -1,
                   const std::string& pu = "100", const std::string& rendement = "1") {
  Value l = Value::object();
  l.set("id", id);
  l.set("designation", des);
  l.set("unite", "m2");
  l.set("quantite", q);
  l.set("pu", pu);
  if (heuresMo >= 0) {
    Value sd = Value::object();
    sd.set("fourniture", Value::array());
    sd.set("materiel", Value::array());
    Value mo = Value::array();
    Value c = Value::object();
    c.set("id", id + "mo");
    c.set("designation", "Ouvrier");
    c.set("unite", "h");
    c.set("quantite", heuresMo);
    c.set("pu", "40");
    mo.push(c);
    sd.set("mainOeuvre", mo);
    sd.set("perte", 0);
    sd.set("rendementMateriel", 1);
    sd.set("rendementMo", rendement);
    sd.set("coef", 1.35);
    l.set("sousDetail", sd);
  } else {
    l.set("sousDetail", nullptr);
  }
  return l;
}

inline Value lot(const std::string& id, double numero, const std::string& titre, std::vector<Value> lignes,
                 const std::string& bloc = "") {
  Value s = Value::object();
  s.set("id", id);
  s.set("numero", numero);
  s.set("titre", titre);
  s.set("tvaRate", nullptr);
  s.set("tvaMotif", "");
  s.set("blocId", bloc.empty() ? Value() : Value(bloc));
  s.set("lignes", Value(Value::Array(lignes.begin(), lignes.end())));
  return s;
}

inline Value planning(const std::string& debut) {
  Value p = Value::object();
  p.set("dateDebut", debut);
  p.set("dateEtablissement", "2026-03-02");
  p.set("heuresJour", 7);
  p.set("effectif", 2);
  p.set("effectifs", Value::object());
  p.set("durees", Value::object());
  p.set("attentes", Value::object());
  p.set("chevauchements", Value::object());
  return p;
}

// The A–D example: from Saturday 7 March 2026, 7 h a day, crew of 2.
// A: 14 h × 2, B: no breakdown, C: no breakdown, wait 2, imposed 1,5;
// D: 3 h and an overlap of 1.
inline qv::State quoteAD() {
  qv::State s = qv::etatInitial(qv::PaysDevis{});
  s.sections = Value::array();
  s.sections.push(lot("s1", 1, "Maçonnerie", {ligne("A", "Tâche A", "2", 14), ligne("B", "Tâche B", "1")}));
  s.sections.push(lot("s2", 2, "Peinture", {ligne("C", "Tâche C", "1"), ligne("D", "Tâche D", "1", 3)}));
  s.planning = planning("2026-03-07");
  s.planning.find("attentes")->set("C", "2");
  s.planning.find("durees")->set("C", "1,5");
  s.planning.find("chevauchements")->set("D", "1");
  return s;
}

}  // namespace essai
