// Printing from the shell: the web view's print (window.print() of the page)
// and Ctrl+P, each on one A4 sheet per page box, in the document's
// orientation, with the document's title as the PDF's name.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qv::coquille::impression {

// Before the web view is created: the print style and the script that runs
// the page's before-print and after-print steps for the shell.
void preparerContenu(WebKitUserContentManager* contenu, WebKitSettings* reglages);

// Once the window holds the web view: its print signal and Ctrl+P.
void brancher(WebKitWebView* vue, GtkWindow* fenetre);

}  // namespace qv::coquille::impression
