/*
 * Writes a large record's JSON text across several calls to avancer. Each call asks the source for
 * the current members, resumes where membre_, element_ and ouvert_ left off, and appends until
 * about the requested size is passed. A list member is written element by element, any other value
 * whole. A record with a digit-only key is stringified whole at the first step.
 */
#include "prices/texte_par_etapes.h"

#include <algorithm>

namespace qv {

using json::Value;

namespace {

// True only for a non-empty key of digits: "12" yes, "" and "1a" no.
bool indexDeTableau(const std::string& cle) {
  return !cle.empty() && std::all_of(cle.begin(), cle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TexteParEtapes::TexteParEtapes(Source source, std::size_t tailleAttendue) : source_(std::move(source)) {
  texte_.reserve(tailleAttendue);
}

bool TexteParEtapes::avancer(std::size_t octets) {
  if (fini_) return true;
  const Membres membres = source_();
  // True only at the very first step, before any byte has been written.
  if (membre_ == 0 && !ouvert_ && texte_.empty()) {
    if (std::any_of(membres.begin(), membres.end(), [](const auto& m) { return indexDeTableau(m.first); })) {
      Value record = Value::object();
      for (const auto& [cle, v] : membres) record.set(cle, *v);
      texte_ = json::stringify(record);
      fini_ = true;
      return true;
    }
    texte_ += '{';
  }
  // max with 1 makes a request of 0 still add an element. Example: 100 bytes written and octets 50
  // give a limit of 150; the element crossing 150 is written whole.
  const std::size_t limite = texte_.size() + std::max<std::size_t>(octets, 1);
  while (membre_ < membres.size() && texte_.size() < limite) {
    const Value& v = *membres[membre_].second;
    if (!ouvert_) {
      if (membre_) texte_ += ',';
      texte_ += json::stringify(Value(membres[membre_].first));
      texte_ += ':';
      ouvert_ = true;
      element_ = 0;
      // A scalar or an empty list is written in one go, and the loop moves to the next member.
      if (!v.isArray() || v.size() == 0) {
        texte_ += json::stringify(v);
        ++membre_;
        ouvert_ = false;
        continue;
      }
      texte_ += '[';
    }
    // A list that became shorter meanwhile ends where it ends now: the
    // caller writes again after such a change.
    while (element_ < v.size() && texte_.size() < limite) {
      if (element_) texte_ += ',';
      texte_ += json::stringify(v[element_++]);
    }
    if (element_ >= v.size()) {
      texte_ += ']';
      ++membre_;
      ouvert_ = false;
    }
  }
  if (membre_ >= membres.size()) {
    texte_ += '}';
    fini_ = true;
  }
  return fini_;
}

}  // namespace qv
