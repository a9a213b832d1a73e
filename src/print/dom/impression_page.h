// The print driver on the page: the client quote drawn into printView, the
// printing of any document through the web view's own print command (the
// page title becomes the name proposed for a PDF), the restoring after a
// print, and the handling of a print started from the web view itself
// (Ctrl+P), which always prints the client quote.
//
// The glue glue-impression.js installs the before-print and after-print
// listeners once, and starts the print itself (a failing start is reported
// back to impressionEchec).
#pragma once

#include <functional>
#include <string>

namespace qv {

// Measuring in the page: installs the page's layout engine for pagination.
void activerMesurePage();

// Draws the paginated client quote into printView.
void renderPrintView();

// Prints a document: `preparer` draws it into printView and returns true,
// or tells the user why not and returns false. `poste` is the document's
// key in the orientation settings.
void imprimerDocument(std::function<bool()> preparer, const std::string& titreFichier,
                      const std::string& poste = "devis");

// The client quote's print button (Sorties ▸ PDF).
void imprimerDevisClient();

// Events of the web view around any print.
void impressionAvant();
void impressionApres();

}  // namespace qv
