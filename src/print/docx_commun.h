// What every word-processor document shares above the office writer: its
// settings taken from the layout settings, and its two footers built from
// the company's lines. Each document builder takes the settings once, from
// the layout record of the quote it renders, and hands them to the blocks
// and the package that read them.
#pragma once

#include <string>

#include "company/societe.h"
#include "model/json.h"
#include "office/docx.h"
#include "print/mise_en_page.h"

namespace qv {

// The settings of a layout record: its main colour (couleurPrincipaleDoc),
// that colour mixed 0.87 toward white, its page margins (margesDoc).
ReglagesDocx reglagesDocx(const json::Value& miseEnPage);

// Footer of the documents sent outside the company: a grey rule, then the
// company's two lines (when the layout shows them) and the custom mention,
// joined by line breaks, centred, 7 points. No page number.
std::string _docxPiedClientXml(const PiedSociete& pied, const PiedReglages& reglages);

// Footer of internal documents: the rule, l1 (when shown), l2 + " — "
// (when shown and not empty) + "Document interne, usage strictement
// professionnel", then the custom mention.
std::string _docxPiedInterneXml(const PiedSociete& pied, const PiedReglages& reglages);

}  // namespace qv
