// The compact text of a record of several megabytes (the price base, the
// catalogue) made a piece at a time, each piece in a task of its own, so
// that no task makes the whole text: the record's members in order, the
// elements of a list member a few at a time. Once whole, the text is
// json::stringify of the record.
//
// The members are asked of the source again at each step (the record may
// have moved in memory meanwhile); the caller starts over when the record
// changed between two steps.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/json.h"

namespace qv {

class TexteParEtapes {
 public:
  // The record's members, in order: each key with its value.
  using Membres = std::vector<std::pair<std::string, const json::Value*>>;
  using Source = std::function<Membres()>;

  explicit TexteParEtapes(Source source, std::size_t tailleAttendue = 0);

  // Writes on until about `octets` more bytes are written (a whole element
  // or member at least); true once the text is whole. A record with a key
  // that is an array index ("0", "12"), which the writer lists first, is
  // written whole at the first step.
  bool avancer(std::size_t octets);
  bool fini() const { return fini_; }
  // The whole text (once fini()).
  std::string prendre() { return std::move(texte_); }

 private:
  Source source_;
  std::string texte_;
  std::size_t membre_ = 0;   // the member being written
  std::size_t element_ = 0;  // its next element, when it is a list
  bool ouvert_ = false;      // its key (and "[") written
  bool fini_ = false;
};

}  // namespace qv
