// What differs between the program and its test build. The program's
// versions do nothing; the test build's versions serve the bridge's test
// page, answer boxes from its environment and report on standard output.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/actifs.h"
#include "core/contexte.h"

namespace qv::coquille::crochets {

// A second asset table searched after the page's own (nullptr: none).
const TableActifs* actifsSupplementaires();
// An answer of the local origin before it is sent (the program leaves it).
void ajusterReponse(ReponseActif& reponse);
// The address loaded in place of "index.html" (empty: "index.html").
std::string pageInitiale();
// Called once the key is drawn (the program ignores it).
void cleTiree(const std::string& cle);
// Settings and content of the web view before it is created.
void reglerVue(WebKitSettings* reglages, WebKitUserContentManager* contenu);
// A box is shown; the answer to give it at once, if any (GTK response).
std::optional<int> reponseBoite(const char* genre, GtkWindow* boite, GtkWindow* parent,
                                const std::string& texte);
// true when the address was taken care of instead of the system browser.
bool ouvrirExterne(const std::string& adresse);
void titreChange(const char* titre);
// A folder where prints go straight to a PDF, without the print dialog
// (empty: the dialog).
std::string dossierImpression();
// A print has ended: its PDF name, orientation and issue ("fin",
// "annulee", "echec\t<message>").
void impressionTerminee(const std::string& nom, bool paysage, const std::string& issue);
void fenetrePrete(GtkWindow* fenetre);
// A second launch brought the window forward.
void fenetreAuPremierPlan();
// The page's process ended ("arret" or "memoire"); `reouvertures`: the
// automatic reopenings already made in the last minute.
void pageArretee(const char* raison, std::size_t reouvertures);
// The page has loaded in a new web process after a reload; `compte`: the
// renewals so far.
void pageRenouvelee(unsigned compte);
// The updater's settings before the bridge is made (the program leaves them).
void reglerMiseAJour(ReglagesMiseAJour& reglages);
// The right-click menu about to be shown: its entries' stock actions.
void menuContextuel(const std::vector<int>& actions);

}  // namespace qv::coquille::crochets
