// The page's windows and commands: ONE row each (see ui/dom/fenetres_page.h for
// the contract). The name is what menus and buttons open it by; the host is
// the element, made at start-up from this table, its markup is drawn into;
// events inside the host go to its handler only.
#include "page/fenetres.h"

#include "page/module_complet.h"

#include "billing/dom/situations_page.h"
#include "company/dom/societe_page.h"
#include "editor/dom/editeur_page.h"
#include "exports/dom/exports_page.h"
#include "internal-docs/dom/documents_internes_page.h"
#include "needs/dom/commandes_page.h"
#include "needs/dom/fournisseurs_page.h"
#include "prices/dom/prix_page.h"
#include "print/dom/impression_page.h"
#include "print/dom/interne_page.h"
#include "print/dom/mise_en_page_page.h"
#include "schedule/dom/planning_page.h"
#include "takeoff/dom/metre_page.h"
#include "tender/dom/dce_page.h"

namespace qv::page {

namespace {

// Every window and command of the table lies in the module's part that
// arrives after start-up: opened before it is in, it waits for it.
template <void (*Ouvrir)()>
void quandComplet() {
  executerQuandComplet(Ouvrir);
}

// A window's close: now, or nothing when the part is not in (no window of
// that part can be open then). Never kept for later: it would close a
// window opened on the next quote.
template <void (*Fermer)()>
void siComplet() {
  if (moduleEstComplet()) executerQuandComplet(Fermer);
}

const ui::Fenetre FENETRES[] = {
    // nom             hôte                      ouvrir                      événements     fermer
    // Windows: each row's host is made at start-up, in this order, so that
    // a window of a later row stacks above one of an earlier row and closes
    // before it when the quote changes.
    // The line's breakdown window opens on the line named by the state's
    // sousDetailOpenFor.
    {"sousDetail",     "modalContainer",         &quandComplet<&openSousDetail>,            &evenementSousDetail, &siComplet<&closeModal>},
    {"catalogue",      "catalogManagerContainer", &quandComplet<&openCatalogManager>,       &evenementCatalogue, &siComplet<&closeCatalogManager>},
    // Opened over the breakdown window and the catalogue manager.
    {"selecteurPrix",  "prixPickerContainer",    nullptr,                    &evenementSelecteurPrix, &siComplet<&fermerSelecteurPrix>},
    {"basePrix",       "basePrixManagerContainer", &quandComplet<&ouvrirBasePrix>,          &evenementBasePrix, &siComplet<&fermerBasePrix>},
    {"metre",          "metreContainer",         &quandComplet<&ouvrirMetre>,               &evenementMetre, &siComplet<&fermerMetre>},
    {"planning",       "planningContainer",      &quandComplet<&planning::ouvrirPlanning>,  &planning::evenementPlanning, &siComplet<&planning::fermerPlanning>},
    {"situations",     "situationsContainer",    &quandComplet<&ouvrirSituations>,          &evenementSituations, &siComplet<&fermerSituations>},
    {"commandes",      "commandesContainer",     &quandComplet<&ouvrirCommandes>,           &evenementCommandes, &siComplet<&fermerCommandes>},
    {"fournisseurs",   "fournisseursManagerContainer", &quandComplet<&ouvrirFournisseurs>, &evenementFournisseurs, &siComplet<&fermerFournisseursManager>},
    // Opened over the window that prints when the company is not filled in.
    {"societe",        "societeContainer",       &quandComplet<&ouvrirSociete>,             &evenementSociete, &siComplet<&fermerSociete>},
    {"orientation",    "orientationContainer",   &quandComplet<&ouvrirOrientation>,         &evenementMiseEnPage, &siComplet<&fermerOrientation>},
    {"miseEnPage",     "miseEnPageContainer",    &quandComplet<&ouvrirMiseEnPage>,          &evenementMiseEnPage, &siComplet<&fermerMiseEnPage>},
    // The chooser of internal documents, opened from the Sorties menu.
    {"documentsInternes", "docInterneChoixContainer", nullptr,              &editeur::evenementChoixInterne, &editeur::fermerChoixInterne},
    // The tender report, a panel above every window.
    {"rapportDCE",     "produitContainer",       &quandComplet<&ouvrirRapportDCE>,          &evenementRapportDCE, &siComplet<&fermerRapportDCE>},
    // Commands: no host.
    {"importConfig",   nullptr,                  &quandComplet<&demanderImportConfig>,      nullptr},
    {"choisirDCE",     nullptr,                  &quandComplet<&choisirFichierDCE>,         nullptr},
    {"imprimerDevis",  nullptr,                  &quandComplet<&imprimerDevisClient>,       nullptr},
    {"exporterWord",   nullptr,                  &quandComplet<&exporterWord>,              nullptr},
    {"imprimerSousDetails", nullptr,             &quandComplet<&imprimerSousDetailsInterne>, nullptr},
    {"imprimerBesoins", nullptr,                 &quandComplet<&imprimerBesoinsInterne>,    nullptr},
    {"exporterBesoins", nullptr,                 &quandComplet<&exporterBesoins>,           nullptr},
    {"exporterClasseur", nullptr,                &quandComplet<&exporterClasseurXlsx>,      nullptr},
    {"exporterSousDetailsWord", nullptr,         &quandComplet<&interne::exporterSousDetailsWord>, nullptr},
    {"exporterBesoinsWord", nullptr,             &quandComplet<&interne::exporterBesoinsWord>, nullptr},
    // The price-request window's documents, made from its request.
    {"exporterConsultationWord", nullptr,        &quandComplet<&interne::exporterCommandeWord>, nullptr},
    {"imprimerConsultation", nullptr,            &quandComplet<&interne::imprimerConsultation>, nullptr},
};

}  // namespace

void enregistrerFenetres() {
  ui::definirFenetres(FENETRES);
  // The situations window prints through the print driver.
  definirImpression(&imprimerDocument, &activerMesurePage);
  planning::definirPiloteImpression(&imprimerDocument, &activerMesurePage);
  interne::definirPage(&imprimerDocument, &activerMesurePage, &commandeCourante);
}

}  // namespace qv::page
