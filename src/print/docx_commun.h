// What every word-processor document shares above the office writer: its
// settings taken from the layout settings, and its two footers built from
// the company's lines. Each document builder takes the settings once, from
// the layout record of the quote it renders, and hands them to the blocks
// and the package that read them.
#pragma once

#include <string>
#include <vector>

#include "company/societe.h"
#include "model/json.h"
#include "office/docx.h"
#include "print/largeur_texte.h"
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

// A table column of a Word file that must hold its figures on one line:
// its minimum width and the cells' margins (80 twips each side, and the
// half-point borders: 10 twips each), in twips.
ColonneChiffres colonneDocx(int minimum);

// Grid widths widened to hold their figures: every column but `souple`
// (the designation) takes the larger of its width and of its figures'
// needs, `souple` what is left of the total (at least 600 twips).
std::vector<int> elargirColonnesDocx(std::vector<int> largeurs, const std::vector<ColonneChiffres>& besoins, std::size_t souple);

}  // namespace qv
