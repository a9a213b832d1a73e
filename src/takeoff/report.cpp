/*
 * Moves a take-off item's rounded quantity into a chosen lot of the quote. reporterMetreVersDevis
 * computes the quantity, asks for the lot through Dialogues with the text from questionLotMetre,
 * and reads the answer with numeroLotReponse as a 1-based position. It then removes the lot's
 * blank lines and appends one line linked to the item by metreId. Every refusal returns before the
 * quote is modified.
 */
#include "takeoff/report.h"

#include "model/bidi.h"
#include "model/nombres.h"
#include "takeoff/metre.h"

namespace qv {

namespace {

// Beyond any lot count, and far from overflowing while digits are read.
constexpr long long NUMERO_PLAFOND = 1'000'000'000LL;

// A line is blank when its designation, quantity and unit price are all empty or null; other
// members, such as the unit, are not looked at.
bool ligneBlanche(const json::Value& l) {
  return estVideOuNul(l["designation"]) && estVideOuNul(l["quantite"]) && estVideOuNul(l["pu"]);
}

}  // namespace

std::optional<long long> numeroLotReponse(std::string_view r) {
  std::size_t i = 0;
  while (i < r.size()) {
    // White space as JavaScript's parseInt skips it (ASCII and the UTF-8
    // no-break and narrow spaces users paste).
    const unsigned char c = static_cast<unsigned char>(r[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    if (r.substr(i, 2) == "\xC2\xA0") {
      i += 2;
      continue;
    }
    if (r.substr(i, 3) == "\xE2\x80\xAF") {
      i += 3;
      continue;
    }
    break;
  }
  bool negatif = false;
  // A sign is accepted only right before the digits; a sign followed by no digit still gives
  // nullopt.
  if (i < r.size() && (r[i] == '+' || r[i] == '-')) negatif = r[i++] == '-';
  long long v = 0;
  std::size_t chiffres = 0;
  while (i < r.size() && r[i] >= '0' && r[i] <= '9') {
    // Past the cap, digits are still consumed but no longer added, so a very long run of digits
    // yields a value above any lot count without overflow. Examples: " 3) lot" gives 3, "-2" gives
    // -2, and "lot 3" gives nullopt.
    if (v < NUMERO_PLAFOND) v = v * 10 + (r[i] - '0');
    ++i;
    ++chiffres;
  }
  if (chiffres == 0) return std::nullopt;
  return negatif ? -v : v;
}

std::string questionLotMetre(const State& s, const json::Value& poste, double quantite) {
  std::string liste;
  const auto& lots = s.sections.items();
  // Positions are listed from 1, the number numeroLotReponse must return to select lots[i].
  for (std::size_t i = 0; i < lots.size(); ++i) {
    if (i) liste += "\n";
    liste += std::to_string(i + 1) + " — " + lotLabel(s, lots[i]);
  }
  const TypeMetre& t = typeMetre(poste["type"]);
  return "Reporter « " + texteIsoleSiBesoin(champTexte(poste["nom"])) + " » (" + money(quantite) + " " + std::string(t.unite) +
         ") dans quel lot ?\n\n" + liste + "\n\nSaisissez le numéro du lot :";
}

ResultatReportMetre reporterMetreVersDevis(State& s, const json::Value& poste, Dialogues& dialogues) {
  ResultatReportMetre r;
  const double q = quantitePosteMetre(poste);
  const double arrondie = roundQty(q);
  // A quantity that rounds to nothing would carry a line of quantity 0.
  if (!(q > 0) || !(arrondie > 0)) {
    dialogues.alerter(std::string(MSG_METRE_QUANTITE_NULLE));
    return r;
  }
  const std::optional<std::string> reponse = dialogues.demander(questionLotMetre(s, poste, q), "1");
  // A cancelled answer (nullopt) or a blank one stops without any alert.
  if (!reponse || trimJs(*reponse).empty()) return r;
  const std::optional<long long> position = numeroLotReponse(*reponse);
  const long long nbLots = static_cast<long long>(s.sections.size());
  // Position 0, negatives and capped huge values all fall outside 1..nbLots and get the same alert
  // as a non-list of lots.
  if (!position || *position < 1 || *position > nbLots || !s.sections.isArray()) {
    dialogues.alerter(std::string(MSG_METRE_LOT_INVALIDE));
    return r;
  }
  json::Value& lot = s.sections.items()[static_cast<std::size_t>(*position - 1)];
  if (!lot.isObject()) {
    dialogues.alerter(std::string(MSG_METRE_LOT_INVALIDE));
    return r;
  }
  json::Value* lignes = lot.find("lignes");
  // A lot whose lines member is missing or not a list gets a new empty list, so the append below
  // always has a target.
  if (!lignes || !lignes->isArray()) lignes = &lot.set("lignes", json::Value::array());
  json::Value::Array gardees;
  for (json::Value& l : lignes->items()) {
    // Only object lines that are blank are dropped; entries that are not objects are kept. The
    // rebuilt list then replaces the moved-from one.
    if (!(l.isObject() && ligneBlanche(l))) gardees.push_back(std::move(l));
  }
  lignes->items() = std::move(gardees);

  const TypeMetre& t = typeMetre(poste["type"]);
  const std::string nom = champTexte(poste["nom"]);
  json::Value ligne = json::Value::object();
  ligne.set("id", nextId());
  ligne.set("designation", nom);
  ligne.set("unite", std::string(t.unite));
  // The line stores the rounded quantity as text, while the status below reports the unrounded q
  // through money.
  ligne.set("quantite", json::numberToText(arrondie));
  ligne.set("pu", "");
  ligne.set("sousDetail", nullptr);
  ligne.set("metreId", poste["id"]);
  lignes->push(std::move(ligne));

  r.reporte = true;
  r.lotId = champTexte(lot["id"]);
  r.statut = "« " + texteIsoleSiBesoin(nom) + " » reporté dans " + lotLabel(s, lot) + " — " + money(q) + " " + std::string(t.unite);
  return r;
}

}  // namespace qv
