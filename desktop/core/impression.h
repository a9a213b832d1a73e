// Printing from the shell: what the page tells before a print (its
// document's orientation and title) and the name proposed for the PDF.
#pragma once

#include <string>
#include <string_view>

namespace qv::coquille {

struct EtatImpression {
  bool paysage = false;
  std::string titre;
};

// The page's answer: the orientation ("paysage", anything else is portrait),
// a line break, then the page title.
EtatImpression lireEtatImpression(std::string_view reponse);

// The PDF's base name (the print system adds ".pdf"): the title cleaned like
// a download name, without a ".pdf" of its own; "document" when nothing
// usable is left.
std::string nomImpression(std::string_view titre);

// Width given to the printed document. WebKitGTK lays a sheet out 1.25 times
// its size in points and widens that layout only to the document's width,
// keeping the sheet's ratio; a document a hair wider than the sheet makes one
// CSS millimetre one printed millimetre, and a sheet holds exactly one page
// box of the page's height (measured: 210 mm gives two sheets per box, the
// page height being floored below 297 mm).
//
// The user style sheet that applies those widths (210.5 mm, 297.5 mm in
// landscape), for the orientation that the page sets on its root element.
extern const char* const kFeuilleStyleImpression;

}  // namespace qv::coquille
