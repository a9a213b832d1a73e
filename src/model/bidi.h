// A user's text set inside the program's own sentences (questions, status
// messages, labels): isolated, so that a right-to-left override or an
// Arabic name in it cannot reorder the words around it, and cut when it is
// too long to be read in a question.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// FIRST STRONG ISOLATE + the text + POP DIRECTIONAL ISOLATE. The text's own
// isolate marks (U+2066 to U+2069) are left out, so that none can close the
// isolation early.
std::string texteIsole(std::string_view texte);

// The text cut at `max` UTF-16 code units with "…" when longer, then
// isolated: a title inside a question.
std::string texteIsoleCourt(std::string_view texte, std::size_t max);

}  // namespace qv
