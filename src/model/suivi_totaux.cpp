/*
 * Keeps each lot's figures and each line's contribution, so that one edited line or lot is read
 * again without reading the whole quote. recalculer rebuilds everything. ligneChangee and
 * lotChange find their target and check that the kept shape still matches the quote; they then
 * either patch one lot or fall back to recalculer. totaux and totalLot read only the kept figures.
 */
#include "model/suivi_totaux.h"

#include "model/nombres.h"

namespace qv {

using json::Value;

namespace {

// The identifier as findSection and findLine compare it.
const std::string* idTexte(const Value& rec) {
  const Value* v = rec.isObject() ? rec.find("id") : nullptr;
  // Only text identifiers count; an id of any other type matches nothing.
  return v && v->isString() ? &v->str() : nullptr;
}

}  // namespace

void SuiviTotaux::lireSection(const Value& sec, const ChampsDevis& d, Section& s, ChiffresLot& c) {
  const auto& lignes = sec["lignes"].items();
  s.dansLot.clear();
  s.dansLot.reserve(lignes.size());
  // Each line is read once here, and only its dansLot share is kept.
  for (const Value& l : lignes) s.dansLot.push_back(lireLigne(l).dansLot);
  c = chiffresLot(sec, sommeLot(s.dansLot.data(), s.dansLot.size()), d.tvaRate, d.tvaMotif);
}

void SuiviTotaux::recalculer(const ChampsDevis& d) {
  const auto& secs = d.sections.items();
  // Entries that are not records keep a blank Section, so the indexes stay aligned with the
  // quote's sections.
  sections_.assign(secs.size(), Section{});
  lots_.clear();
  for (std::size_t i = 0; i < secs.size(); ++i) {
    Section& s = sections_[i];
    s.lot = secs[i].isObject();
    if (!s.lot) continue;
    if (const std::string* id = idTexte(secs[i])) s.id = *id;
    // rang maps the section's index to its slot in lots_, which holds records only. For example,
    // sections [record, 5, record] get rangs 0 and 1.
    s.rang = lots_.size();
    lots_.emplace_back();
    lireSection(secs[i], d, s, lots_.back());
  }
}

ChangementLigne SuiviTotaux::ligneChangee(const ChampsDevis& d, std::string_view secId,
                                          std::string_view lineId) {
  ChangementLigne r;
  const auto& secs = d.sections.items();
  std::size_t i = 0;
  while (i < secs.size()) {
    const std::string* id = idTexte(secs[i]);
    if (id && *id == secId) break;
    ++i;
  }
  // An unknown lot or line leaves trouvee false and the kept figures untouched.
  if (i == secs.size()) return r;
  const auto& lignes = secs[i]["lignes"].items();
  std::size_t k = 0;
  while (k < lignes.size()) {
    const std::string* id = idTexte(lignes[k]);
    if (id && *id == lineId) break;
    ++k;
  }
  if (k == lignes.size()) return r;
  r.trouvee = true;
  r.lot = i;
  r.ligne = lireLigne(lignes[k]);
  // What the kept figures were read from must still be this quote's shape.
  const bool memeForme = sections_.size() == secs.size() && sections_[i].lot && sections_[i].id == secId &&
                         sections_[i].dansLot.size() == lignes.size();
  // On any mismatch the whole quote is read again. The line's reading already stored in r still
  // holds, since it came from the document itself.
  if (!memeForme) {
    recalculer(d);
    r.toutRelu = true;
    return r;
  }
  Section& s = sections_[i];
  s.dansLot[k] = r.ligne.dansLot;
  // Only the lot's gross is refreshed; its kept rate and motive stay as they were.
  lots_[s.rang].brut = sommeLot(s.dansLot.data(), s.dansLot.size());
  return r;
}

bool SuiviTotaux::lotChange(const ChampsDevis& d, std::size_t i) {
  const auto& secs = d.sections.items();
  const std::string* id = i < secs.size() ? idTexte(secs[i]) : nullptr;
  const bool memeForme = sections_.size() == secs.size() && i < secs.size() && sections_[i].lot &&
                         secs[i].isObject() && (id ? *id : std::string()) == sections_[i].id;
  // A missing identifier compares as empty text, matching the empty id that recalculer stores for
  // it.
  if (!memeForme) {
    recalculer(d);
    return true;
  }
  Section& s = sections_[i];
  // lireSection also reads the lot's own rate and motive again, which is why lot-level changes
  // come through here.
  lireSection(secs[i], d, s, lots_[s.rang]);
  return false;
}

Totaux SuiviTotaux::totaux(const ChampsDevis& d, const std::string& mention0) const {
  // The discount is read again on each call, so a discount edit needs no rereading of lines.
  return combinerLots(lots_, num(d.remise), mention0);
}

double SuiviTotaux::totalLot(std::size_t i) const {
  return i < sections_.size() && sections_[i].lot ? lots_[sections_[i].rang].brut : 0;
}

}  // namespace qv
