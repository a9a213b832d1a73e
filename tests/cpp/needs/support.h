// Shared helpers of the site-needs tests.
#pragma once

#include <string>

#include "model/etat.h"
#include "model/json.h"

namespace qvtest {

// Parses at the library's maximum depth and throws with the parser's message, so a malformed
// fixture fails its test at once instead of yielding an empty value.
inline qv::json::Value J(const std::string& texte) {
  std::string erreur;
  auto v = qv::json::parse(texte, qv::json::kMaxDepth, &erreur);
  if (!v) throw std::runtime_error("JSON de test illisible : " + erreur);
  return *v;
}

// A French quote state holding these lots (and buildings when given).
inline qv::State etatBesoins(const std::string& sections, const std::string& blocs = "[]") {
  // Starts from the default French quote state and replaces only the lots and buildings, keeping
  // every other field at its initial value.
  qv::State s = qv::etatInitial(qv::PaysDevis{});
  s.sections = J(sections);
  s.blocs = J(blocs);
  // Only two or more buildings switch on the per-building view; the default "[]" and a single
  // building leave it off, while kBatimentsAB turns it on.
  s.multiBlocs = s.blocs.size() >= 2;
  return s;
}

// Two buildings; lot 1 (A) and lot 2 (B) share the supply "Ciment" F1 at
// two prices, lot 3 (A) has no breakdown, lot 4 (B) has only a refused
// quantity.
inline const char* kDeuxLotsDeuxBatiments = R"([
 {"id":"s1","numero":1,"titre":"Maçonnerie","blocId":"bA","lignes":[
   {"id":"l1","designation":"Mur","unite":"m2","quantite":"10","pu":"","sousDetail":{
     "fourniture":[{"code":"F1","designation":"Ciment","unite":"sac","quantite":"2","pu":"10","lien":"https://exemple.fr/ciment"},
                   {"code":"","designation":"Sable","unite":"t","quantite":"0.5","pu":"30"}],
     "materiel":[{"designation":"Bétonnière","unite":"j","quantite":"0.1","pu":"50"}],
     "mainOeuvre":[{"designation":"Maçon","unite":"h","quantite":"3","pu":"40"}],
     "perte":"0.05","rendementMateriel":"2","rendementMo":"1.5","coef":"1.35"}},
   {"id":"l2","designation":"Forfait","unite":"u","quantite":"1","pu":"100","sousDetail":null}]},
 {"id":"s2","numero":2,"titre":"Dallage","blocId":"bB","lignes":[
   {"id":"l3","designation":"Dalle","unite":"m2","quantite":"2,5","pu":"","sousDetail":{
     "fourniture":[{"code":"F1","designation":"Ciment","unite":"sac","quantite":"3","pu":"12"},
                   {"code":"F2","designation":"Ciment","unite":"sac","quantite":"1","pu":"10"}],
     "materiel":[],"mainOeuvre":[],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1}}]},
 {"id":"s3","numero":3,"titre":"Peinture","blocId":"bA","lignes":[
   {"id":"l4","designation":"Peinture murs","unite":"m2","quantite":"40","pu":"12"}]},
 {"id":"s4","numero":4,"titre":"Refusé","blocId":"bB","lignes":[
   {"id":"l5","designation":"Négatif","unite":"u","quantite":"-2","pu":"","sousDetail":{
     "fourniture":[{"code":"F1","designation":"Ciment","unite":"sac","quantite":"1","pu":"10"}],
     "materiel":[],"mainOeuvre":[],"perte":0,"rendementMateriel":1,"rendementMo":1,"coef":1}}]}
])";
// Its ids bA and bB are the blocId values of kDeuxLotsDeuxBatiments: lots 1 and 3 under A, lots 2
// and 4 under B.
inline const char* kBatimentsAB = R"([{"id":"bA","nom":"Bâtiment A"},{"id":"bB","nom":"Bâtiment B"}])";

}  // namespace qvtest
