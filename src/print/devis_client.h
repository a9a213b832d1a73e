// The printed client quote: the priced lines of the open quote lot by lot,
// its totals with the taxes by rate, the building recap, the payment terms
// and the signature boxes, on A4 pages that each carry the issuer's header
// and the numbered footer. It never shows breakdowns, costs or margins.
// The figures come from the same calculations as the screen and the office
// files, so every format shows the same cents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "company/societe.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/totaux.h"
#include "print/paginer.h"

namespace qv {

// The pagination request of the client quote, measured for that orientation.
CfgTableauImprimable cfgDevisClient(const State& s, const PaysDevis& pays, const PiedSociete& pied, bool paysage);

// The quote's pages for the orientation chosen for the document "devis".
ResultatTableau paginerDevisClient();

// The title given to the page while the quote prints, which the print
// dialog proposes as the PDF's name: "DEVIS_" + the company prefix of
// produced files + the number or "brouillon", every "/" turned into "-".
std::string titreImpressionDevis(const State& s, std::string_view prefixeEntreprise);

}  // namespace qv
