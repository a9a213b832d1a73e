/*
 * Turns the recap rows on the page into the new rows by reusing the rows already there. Both row
 * lists are indexed by key, and each new row is matched with the old row of the same key and kind.
 * For a matched row the plan records only what changed: the label prefix, the whole label, or the
 * amount. A row with no match carries its full markup instead. planRecapJSON then flattens the
 * plan into the arrays the page reads.
 */
#include "editor/plan_recap.h"

#include <unordered_map>

#include "model/json.h"
#include "ui/balisage.h"

namespace qv::editeur {

namespace {

// Each row's index by its key; false when a key is empty or shared.
bool indexer(const std::vector<RangRecap>& rangs, std::unordered_map<std::string, std::size_t>& index) {
  index.reserve(rangs.size());
  for (std::size_t i = 0; i < rangs.size(); ++i) {
    if (rangs[i].cle.empty() || !index.emplace(rangs[i].cle, i).second) return false;
  }
  return true;
}

// A lot's label after the text it begins with; none when it does not begin
// with that text's markup.
std::optional<std::string_view> suiteLibelle(const RangRecap& r) {
  if (r.genre != RangRecap::Genre::Lot || r.prefixe.empty()) return std::nullopt;
  const std::string debut = balise::echapper(r.prefixe);
  const std::string_view l = r.libelle;
  if (l.compare(0, debut.size(), debut) != 0) return std::nullopt;
  return l.substr(debut.size());
}

}  // namespace

std::optional<PlanRecap> planRecap(const std::vector<RangRecap>& avant, const std::vector<RangRecap>& apres) {
  // A recap is grouped when elementsRecap folds it, i.e. it has more than kRangsParGroupeRecap
  // rows; a plan is refused when one side is grouped and the other is not, since the group
  // wrappers themselves would change.
  const bool groupes = elementsRecap(apres.size()) != apres.size();
  if (groupes != (elementsRecap(avant.size()) != avant.size())) return std::nullopt;
  std::unordered_map<std::string, std::size_t> index, nouveaux;
  if (!indexer(avant, index) || !indexer(apres, nouveaux)) return std::nullopt;
  PlanRecap plan;
  plan.rangs.reserve(apres.size());
  std::size_t gardes = 0;
  for (const RangRecap& r : apres) {
    RangDeplace d;
    const auto t = index.find(r.cle);
    // A key found with another kind is written whole, like a new row, rather than patched.
    if (t == index.end() || avant[t->second].genre != r.genre) {
      d.html.emplace();
      ecrireRangRecap(*d.html, r);
      plan.rangs.push_back(std::move(d));
      continue;
    }
    const RangRecap& a = avant[t->second];
    d.source = t->second;
    ++gardes;
    if (a.libelle != r.libelle) {
      // The label's text node before its title: its text changed alone.
      const auto suiteAvant = suiteLibelle(a), suite = suiteLibelle(r);
      // Example: "Lot 3 — " renumbered to "Lot 4 — " with the same escaped rest of the label gives
      // only the new prefix; any other label change sends the full new label.
      if (suiteAvant && suite && *suiteAvant == *suite) d.prefixe = r.prefixe;
      else d.html = r.libelle;
    }
    // A building head shows no amount, so its montant is never carried.
    if (r.genre != RangRecap::Genre::TeteBloc && a.montant != r.montant) d.montant = r.montant;
    plan.rangs.push_back(std::move(d));
  }
  // Example: 10 new rows with 4 kept gives 8 < 10, so the plan is refused; with 5 kept, 10 is not
  // below 10 and the plan stands.
  if (gardes * 2 < apres.size()) return std::nullopt;
  if (groupes) {
    plan.parGroupe = kRangsParGroupeRecap;
    for (std::size_t i = 0; i < apres.size(); i += kRangsParGroupeRecap) plan.styles.push_back(styleGroupeRecap(apres, i));
  }
  return plan;
}

std::string planRecapJSON(const PlanRecap& plan) {
  json::Value rangs = json::Value::array();
  auto texte = [](const std::optional<std::string>& t) { return t ? json::Value(*t) : json::Value(); };
  for (const RangDeplace& d : plan.rangs) {
    json::Value r = json::Value::array();
    // -1 marks a row with no source, matching the documented JSON shape.
    r.push(d.source ? static_cast<long>(*d.source) : -1L);
    r.push(texte(d.html));
    r.push(texte(d.prefixe));
    r.push(texte(d.montant));
    rangs.push(std::move(r));
  }
  json::Value styles = json::Value::array();
  for (const std::string& s : plan.styles) styles.push(s);
  json::Value v = json::Value::object();
  v.set("g", static_cast<long>(plan.parGroupe));
  v.set("s", std::move(styles));
  v.set("r", std::move(rangs));
  return json::stringify(v);
}

}  // namespace qv::editeur
