// The printed internal documents on the page: the breakdowns and the site
// needs drawn into printView and printed in landscape, and the site needs
// saved as a standalone web page.
#pragma once

namespace qv {

// Draw the document into printView; false after telling the user that
// there is nothing to print.
bool renderSousDetailsInterne();
bool renderBesoinsInterne();

// Print entries of the internal documents' chooser.
void imprimerSousDetailsInterne();
void imprimerBesoinsInterne();

// "⇩ Exporter" of the site-needs box: the printed needs as a page
// "INTERNE_BESOINS_….html" carrying no script.
void exporterBesoins();

}  // namespace qv
