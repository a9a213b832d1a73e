// The quote's totals kept between keystrokes: each lot's figures and each
// line's share of its lot, so that a keystroke in a line reads that line's
// numbers once, sums its lot again and combines the lots' kept figures,
// instead of reading every line of the quote. The figures are those of
// computeTotals, bit for bit: the same reading of a line (lireLigne), the
// same lot sum (sommeLot) and the same combination (combinerLots), in the
// same order.
//
// Contract: after any change to the quote other than one line's field or
// one lot's lines (lots added, removed, moved or reordered, lines moved
// between lots, the quote's rate or motive, a document loaded), call
// recalculer before the next ligneChangee or lotChange. A change of lot
// count or lot identifier seen by either, or of line count seen by
// ligneChangee, makes it read everything again; other changes it cannot
// see.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "model/totaux.h"

namespace qv {

struct ChangementLigne {
  bool toutRelu = false;  // the structure had changed: everything read again
  bool trouvee = false;   // the lot and the line exist
  std::size_t lot = 0;    // the lot's index in the quote's sections
  LectureLigne ligne;     // the line's reading, when found
};

class SuiviTotaux {
 public:
  // Every line of the quote read (once each).
  void recalculer(const ChampsDevis& d);
  // One field of a line changed (the first lot and the first line of these
  // identifiers, as setChampLigne finds them).
  ChangementLigne ligneChangee(const ChampsDevis& d, std::string_view secId, std::string_view lineId);
  // The lines of the lot at this index of the sections changed (prices,
  // quantities, lines added or removed in it, its own rate or motive): that
  // lot read again, the others kept. True when everything was read again
  // instead (the quote's lots are no longer those the figures were read
  // from).
  bool lotChange(const ChampsDevis& d, std::size_t indexSection);

  // The quote's totals under its current discount, from the kept figures.
  Totaux totaux(const ChampsDevis& d, const std::string& mention0) const;
  // The total of the lot at this index of the sections (0 for an entry that
  // is not a record).
  double totalLot(std::size_t indexSection) const;
  std::size_t nombreSections() const { return sections_.size(); }

 private:
  struct Section {
    bool lot = false;              // a record
    std::string id;                // its identifier, when a text
    std::size_t rang = 0;          // its index in lots_
    std::vector<double> dansLot;   // each line's share of the lot
  };
  void lireSection(const json::Value& sec, const ChampsDevis& d, Section& s, ChiffresLot& c);
  std::vector<Section> sections_;
  std::vector<ChiffresLot> lots_;  // the records only, in order
};

}  // namespace qv
