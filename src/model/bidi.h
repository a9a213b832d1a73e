// A user's text set inside the program's own sentences (questions, status
// messages, labels, document lines): isolated, so that a right-to-left
// override or an Arabic name in it cannot reorder the words around it, and
// cut when it is too long to be read in a question.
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

// Whether the text can move the words beside it: it holds a right-to-left
// letter or digit (Hebrew, Arabic, Syriac, Thaana, N'Ko…), a right-to-left
// mark or a direction control (embeddings, overrides, isolates). A text
// without any of them is laid out left to right whatever surrounds it.
bool texteOrienteDroiteGauche(std::string_view texte);

// texteIsole when the text can move the words beside it, else the text as
// it is: documents and messages stay unchanged for every ordinary text.
std::string texteIsoleSiBesoin(std::string_view texte);

// A whole piece of text written as one block by a document writer (a run
// of a word-processor file), isolated when it can move what follows: the
// isolations already set inside it (a title isolated within a label) are
// kept, an isolate mark closing more than the piece opened is left out.
std::string blocIsoleSiBesoin(std::string_view texte);

// The text without its direction marks and controls (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069): a file name, where a
// right-to-left override would show "devis_", the override and "fdp.exe"
// as "devis_exe.pdf".
std::string texteSansControlesDirection(std::string_view texte);

}  // namespace qv
