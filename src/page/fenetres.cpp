// The page's windows and commands: ONE row each (see ui/dom/fenetres_page.h for
// the contract). The name is what menus and buttons open it by; the host is
// the element of index.html its markup is drawn into; events inside the host
// go to its handler only.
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
    {"societe",        "societeContainer",       &quandComplet<&ouvrirSociete>,             &evenementSociete, &siComplet<&fermerSociete>},
    {"orientation",    "orientationContainer",   &quandComplet<&ouvrirOrientation>,         &evenementMiseEnPage, &siComplet<&fermerOrientation>},
    {"miseEnPage",     "miseEnPageContainer",    &quandComplet<&ouvrirMiseEnPage>,          &evenementMiseEnPage, &siComplet<&fermerMiseEnPage>},
    {"situations",     "situationsContainer",    &quandComplet<&ouvrirSituations>,          &evenementSituations, &siComplet<&fermerSituations>},
    {"planning",       "planningContainer",      &quandComplet<&planning::ouvrirPlanning>,  &planning::evenementPlanning, &siComplet<&planning::fermerPlanning>},
    // The line's breakdown window opens on the line named by the state's
    // sousDetailOpenFor.
    {"sousDetail",     "modalContainer",         &quandComplet<&openSousDetail>,            &evenementSousDetail, &siComplet<&closeModal>},
    {"basePrix",       "basePrixManagerContainer", &quandComplet<&ouvrirBasePrix>,          &evenementBasePrix, &siComplet<&fermerBasePrix>},
    {"catalogue",      "catalogManagerContainer", &quandComplet<&openCatalogManager>,       &evenementCatalogue, &siComplet<&closeCatalogManager>},
    {"commandes",      "commandesContainer",     &quandComplet<&ouvrirCommandes>,           &evenementCommandes, &siComplet<&fermerCommandes>},
    {"fournisseurs",   "fournisseursManagerContainer", &quandComplet<&ouvrirFournisseurs>, &evenementFournisseurs, &siComplet<&fermerFournisseursManager>},
    {"metre",          "metreContainer",         &quandComplet<&ouvrirMetre>,               &evenementMetre, &siComplet<&fermerMetre>},
    {"rapportDCE",     "produitContainer",       &quandComplet<&ouvrirRapportDCE>,          &evenementRapportDCE, &siComplet<&fermerRapportDCE>},
    // Opened over the breakdown window and the catalogue manager: listed
    // after them, it closes first when the quote changes.
    {"selecteurPrix",  "prixPickerContainer",    nullptr,                    &evenementSelecteurPrix, &siComplet<&fermerSelecteurPrix>},
    // The chooser of internal documents, opened from the Sorties menu.
    {"documentsInternes", "docInterneChoixContainer", nullptr,              &editeur::evenementChoixInterne, &editeur::fermerChoixInterne},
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
