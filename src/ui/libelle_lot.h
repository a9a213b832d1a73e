// A lot's label as markup, for the screens and printed documents that set
// it among their own markup: the same words as lotLabel (model/etat.h),
// the title in a <bdi> where the plain text isolates it with marks, so that
// a right-to-left title cannot reorder the program's words around it.
#pragma once

#include <string>

#include "model/etat.h"

namespace qv {

// "Lot 2 — <bdi>Titre</bdi>", every text escaped.
std::string lotLabelHTML(const State& s, const json::Value& sec);
// The same followed by " (TVA 20 %)" (lotLabelAvecTva).
std::string lotLabelAvecTvaHTML(const State& s, const json::Value& sec);

}  // namespace qv
