// The recap's rows on the page made the new rows by moving those kept: each
// row stands for a lot or a building's head or subtotal (its key), and a
// row kept goes where its lot goes, its label's number or its amount
// changed in place, so that moving or removing a lot moves one row and
// shifts one row from group to group instead of writing the recap again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/rendu.h"

namespace qv::editeur {

// One row of the new recap: the row shown at `source` in the old one, or a
// new one (`source` absent) written from `html`. For a row kept, each when
// it changed: `html` its label's new markup (the head's whole content), or
// `prefixe` the new text its label begins with (the rest unchanged);
// `montant` its new amount.
struct RangDeplace {
  std::optional<std::size_t> source;
  std::optional<std::string> html, prefixe, montant;
};

struct PlanRecap {
  std::vector<RangDeplace> rangs;
  // Rows per group in a long recap, 0 otherwise.
  std::size_t parGroupe = 0;
  // In a long recap, each group's style (styleGroupeRecap); none otherwise.
  std::vector<std::string> styles;
};

// The plan from the rows shown to the new ones; none when the recap is
// better written whole: the rows not all told apart by their keys, the
// recap passing from rows to groups or back, or fewer than half of the new
// rows kept.
std::optional<PlanRecap> planRecap(const std::vector<RangRecap>& avant, const std::vector<RangRecap>& apres);

// The plan as the page reads it (QUILVOR_LOTS_GLUE.ordonnerRecap): JSON
// {"g": rows per group (0 when not in groups), "s": styles, "r": [[source
// (-1 for a new row), html, prefixe, montant], …]} (null for no change).
std::string planRecapJSON(const PlanRecap& plan);

}  // namespace qv::editeur
