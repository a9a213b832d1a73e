/*
 * Manages the buildings of a quote and the lots assigned to them through each lot's blocId.
 * Buildings sit in s.blocs in display order, and a building's index gives its number.
 * renumeroterParBloc keeps s.sections grouped by building and rewrites each lot's numero from 1.
 * Removing a building first moves its lots, with confirmation through Dialogues, then
 * assurerBlocsValides points every lot at an existing building. A displayed number is either the
 * stored numero or "building.rank" when numbering per building with at least two buildings.
 */
#include "model/blocs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/bidi.h"
#include "model/nombres.h"

namespace qv {

using json::Value;

namespace {

// Both ids must be strings, so a missing or numeric blocId never matches.
bool blocIdEgal(const Value& sec, const Value& blocId) {
  const Value& b = sec["blocId"];
  return b.isString() && blocId.isString() && b.str() == blocId.str();
}

// Position in s.blocs, or -1 when blocId is not a string or names no building.
long long indexBloc(const State& s, const Value& blocId) {
  if (!blocId.isString()) return -1;
  const auto& blocs = s.blocs.items();
  for (std::size_t i = 0; i < blocs.size(); ++i) {
    const Value& id = blocs[i]["id"];
    if (id.isString() && id.str() == blocId.str()) return static_cast<long long>(i);
  }
  return -1;
}

std::size_t lotsDuBloc(const State& s, const Value& blocId) {
  std::size_t n = 0;
  for (const Value& sec : s.sections.items())
    if (blocIdEgal(sec, blocId)) ++n;
  return n;
}

std::string questionLots(const Value& bloc, std::size_t n, bool versSuivant) {
  return "Le bâtiment « " + texteIsoleSiBesoin(champTexte(bloc["nom"])) + " » contient encore " + std::to_string(n) +
         " lot(s). Les déplacer vers le bâtiment " + (versSuivant ? "suivant" : "précédent") + " ?";
}

// The number shown for the lot of this rank (from 1) in the building at
// this index, when the lots are numbered building by building.
std::string numeroDansBloc(long long bloc, long long rang) {
  return std::to_string(bloc + 1) + "." + std::to_string(rang);
}

}  // namespace

bool multiBlocsActifs(const State& s) { return s.multiBlocs && s.blocs.items().size() >= 2; }

// Spreadsheet-style letters: index 0 gives A, 25 gives Z, 26 gives AA (n=27, then 26%26 gives A
// and n=1, then 0 gives A), 27 gives AB. Negative indices count as 0.
std::string nomBlocParDefaut(long long i) {
  std::string lettres;
  long long n = (i < 0 ? 0 : i) + 1;
  while (n > 0) {
    --n;
    lettres.insert(lettres.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return "Bâtiment " + lettres;
}

std::string nouveauBloc(State& s, std::string nom) {
  // The default name uses the count before adding, so the first building is named Bâtiment A.
  if (nom.empty()) nom = nomBlocParDefaut(static_cast<long long>(s.blocs.items().size()));
  Value b = Value::object();
  std::string id = nextId();
  b.set("id", id);
  b.set("nom", std::move(nom));
  s.blocs.items().push_back(std::move(b));
  return id;
}

const Value* trouverBloc(const State& s, std::string_view blocId) {
  for (const Value& b : s.blocs.items())
    if (b["id"].isString() && b["id"].str() == blocId) return &b;
  return nullptr;
}

std::size_t rangBlocDuLot(const State& s, const Value& sec) {
  const long long i = indexBloc(s, sec["blocId"]);
  // A lot without a valid building ranks after every building, matching the extra last group in
  // renumeroterParBloc.
  return i < 0 ? s.blocs.items().size() : static_cast<std::size_t>(i);
}

void assurerBlocsValides(State& s) {
  // A building is created when there are none, so the last one always exists below.
  if (s.blocs.items().empty()) nouveauBloc(s);
  // A lot with an empty, null or unknown blocId is given the last building.
  const Value dernier = s.blocs.items().back()["id"];
  for (Value& sec : s.sections.items()) {
    if (!sec.isObject()) continue;
    const Value& b = sec["blocId"];
    if (estVideOuNul(b) || indexBloc(s, b) < 0) sec.set("blocId", dernier);
  }
}

void renumeroterParBloc(State& s) {
  if (!multiBlocsActifs(s)) return;
  const std::size_t nb = s.blocs.items().size();
  // One group per building, plus a final group for lots without a valid building. Each group keeps
  // its former order.
  std::vector<std::vector<Value>> parBloc(nb + 1);
  for (Value& sec : s.sections.items()) {
    long long i = indexBloc(s, sec["blocId"]);
    // Lots are moved out of s.sections, which is replaced whole below, so nothing may read
    // s.sections in between.
    parBloc[i < 0 ? nb : static_cast<std::size_t>(i)].push_back(std::move(sec));
  }
  Value::Array ordre;
  ordre.reserve(s.sections.items().size());
  for (auto& groupe : parBloc)
    for (Value& sec : groupe) {
      // Non-object entries keep their place and use up a number in the count, but are not given
      // one.
      if (sec.isObject()) sec.set("numero", static_cast<double>(ordre.size() + 1));
      ordre.push_back(std::move(sec));
    }
  s.sections = Value(std::move(ordre));
}

bool supprimerBloc(State& s, std::string_view blocId, Dialogues& d) {
  auto& blocs = s.blocs.items();
  // The last remaining building is never removed.
  if (blocs.size() <= 1) return false;
  long long i = indexBloc(s, Value(blocId));
  if (i < 0) return false;
  const Value id = blocs[i]["id"];
  const bool premier = i == 0;
  // Lots go to the previous building, or to the next one when the first is removed; the question
  // names that direction.
  const Value cible = blocs[premier ? 1 : i - 1]["id"];
  std::size_t n = lotsDuBloc(s, id);
  // Declining leaves the buildings and lots unchanged.
  if (n > 0 && !d.confirmer(questionLots(blocs[i], n, premier))) return false;
  for (Value& sec : s.sections.items())
    if (blocIdEgal(sec, id)) sec.set("blocId", cible);
  blocs.erase(blocs.begin() + i);
  assurerBlocsValides(s);
  renumeroterParBloc(s);
  return true;
}

// Rounds halves up, then clamps to 1..kMaxBlocs: 2.5 gives 3, and -0.4 gives 1 (floor -1, then 0,
// then raised to 1).
int nombreBlocsCible(const Value& saisie) {
  double x = num(saisie);
  double r = std::floor(x);
  if (x - r >= 0.5) r += 1;  // Math.round: halves up
  if (r < 1) r = 1;
  if (r > kMaxBlocs) r = kMaxBlocs;
  return static_cast<int>(r);
}

void definirNombreBlocs(State& s, const Value& saisie, Dialogues& d) {
  const std::size_t cible = static_cast<std::size_t>(nombreBlocsCible(saisie));
  auto& blocs = s.blocs.items();
  while (blocs.size() < cible) nouveauBloc(s);
  // Buildings are removed from the end. Declining to move one building's lots stops there, keeping
  // it and every building before it. After each removal, assurerBlocsValides hands the removed
  // building's lots to the new last building.
  while (blocs.size() > cible) {
    const Value& dernier = blocs.back();
    std::size_t n = lotsDuBloc(s, dernier["id"]);
    if (n > 0 && !d.confirmer(questionLots(dernier, n, false))) break;
    blocs.pop_back();
    assurerBlocsValides(s);
  }
  renumeroterParBloc(s);
}

// An empty building list still shows 1.
int nombreBlocsAffiche(const State& s) {
  std::size_t n = s.blocs.items().size();
  return n == 0 ? 1 : static_cast<int>(n);
}

void activerMultiBlocs(State& s, bool actif) {
  s.multiBlocs = actif;
  // Turning the mode off keeps the buildings and every lot's blocId.
  if (actif) assurerBlocsValides(s);
}

bool deplacerLotVersBloc(State& s, std::string_view secId, std::string_view choix, Dialogues& d) {
  Value* sec = findSection(s, secId);
  if (!sec) return false;
  std::string id;
  // The name prompt defaults to the next letter. A cancelled or blank answer changes nothing,
  // because the building is created only after a name is given.
  if (choix == "__nouveau__") {
    std::optional<std::string> nom = d.demander(
        "Nom du nouveau bâtiment :", nomBlocParDefaut(static_cast<long long>(s.blocs.items().size())));
    if (!nom || trimJs(*nom).empty()) return false;
    id = nouveauBloc(s, trimJs(*nom));
  } else {
    if (!trouverBloc(s, choix)) return false;
    id = std::string(choix);
  }
  sec->set("blocId", id);
  // The lot goes after the other lots of its new building.
  auto& lots = s.sections.items();
  // sec still points into s.sections here, because nouveauBloc only grows s.blocs. Moving the lot
  // to the end and then regrouping puts it last among its new building's lots, since regrouping
  // keeps the order within each building.
  auto it = lots.begin() + (sec - lots.data());
  std::rotate(it, it + 1, lots.end());
  renumeroterParBloc(s);
  return true;
}

bool renommerBloc(State& s, std::string_view blocId, std::string nom) {
  for (Value& b : s.blocs.items())
    if (b["id"].isString() && b["id"].str() == blocId) {
      b.set("nom", std::move(nom));
      return true;
    }
  return false;
}

// The rank counts the lots of the same building up to and including this one, which is found by
// address or by equal id. For example, the third lot of the second building shows "2.3".
std::string numeroAffiche(const State& s, const Value& sec) {
  if (s.blocNumerotation == "parBloc" && multiBlocsActifs(s)) {
    long long i = indexBloc(s, sec["blocId"]);
    if (i >= 0) {
      long long rang = 0;
      for (const Value& autre : s.sections.items()) {
        if (blocIdEgal(autre, sec["blocId"])) ++rang;
        if (&autre == &sec || (autre["id"].isString() && autre["id"] == sec["id"])) break;
      }
      return numeroDansBloc(i, rang);
    }
  }
  const Value& n = sec["numero"];
  return n.isNull() ? "?" : champTexte(n);
}

// Computes in one pass what numeroAffiche gives lot by lot, keeping a rank counter per building
// id.
std::vector<std::string> numerosAffiches(const State& s) {
  const auto& lots = s.sections.items();
  const bool parBloc = s.blocNumerotation == "parBloc" && multiBlocsActifs(s);
  std::vector<std::string> numeros;
  numeros.reserve(lots.size());
  std::unordered_map<std::string, long long> rangs;
  for (const Value& sec : lots) {
    const long long i = parBloc ? indexBloc(s, sec["blocId"]) : -1;
    if (i >= 0) {
      // indexBloc returns 0 or more only for a string blocId, so str() is called only on a string.
      numeros.push_back(numeroDansBloc(i, ++rangs[sec["blocId"].str()]));
    } else {
      const Value& n = sec["numero"];
      numeros.push_back(n.isNull() ? "?" : champTexte(n));
    }
  }
  return numeros;
}

std::string lotLabelAvecBloc(const State& s, const Value& sec) {
  if (multiBlocsActifs(s)) {
    long long i = indexBloc(s, sec["blocId"]);
    // The building name is prefixed whenever at least two buildings are active, whatever the
    // numbering mode.
    if (i >= 0) return texteIsoleSiBesoin(champTexte(s.blocs.items()[i]["nom"])) + " — " + lotLabel(s, sec);
  }
  return lotLabel(s, sec);
}

}  // namespace qv
