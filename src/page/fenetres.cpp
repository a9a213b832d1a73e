// The page's windows and commands: ONE row each (see ui/dom/fenetres.h for
// the contract). The name is what menus and buttons open it by; the host is
// the element of index.html its markup is drawn into; events inside the host
// go to its handler only.
#include "page/fenetres.h"

#include "page/module_complet.h"

#include "billing/dom/situations_page.h"
#include "company/dom/societe_page.h"
#include "internal-docs/dom/documents_internes_page.h"
#include "needs/dom/commandes_page.h"
#include "needs/dom/fournisseurs_page.h"
#include "office/dom/exports_page.h"
#include "prices/dom/fenetres_prix.h"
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

const ui::Fenetre FENETRES[] = {
    // nom             hôte                      ouvrir                      événements
    {"societe",        "societeContainer",       &quandComplet<&ouvrirSociete>,             &evenementSociete},
    {"orientation",    "orientationContainer",   &quandComplet<&ouvrirOrientation>,         &evenementMiseEnPage},
    {"miseEnPage",     "miseEnPageContainer",    &quandComplet<&ouvrirMiseEnPage>,          &evenementMiseEnPage},
    {"situations",     "situationsContainer",    &quandComplet<&ouvrirSituations>,          &evenementSituations},
    {"planning",       "planningContainer",      &quandComplet<&planning::ouvrirPlanning>,  &planning::evenementPlanning},
    // The line's breakdown window opens on the line named by the state's
    // sousDetailOpenFor; the price picker is opened by the breakdown tables.
    {"sousDetail",     "modalContainer",         &quandComplet<&openSousDetail>,            &evenementSousDetail},
    {"selecteurPrix",  "prixPickerContainer",    nullptr,                    &evenementSelecteurPrix},
    {"basePrix",       "basePrixManagerContainer", &quandComplet<&ouvrirBasePrix>,          &evenementBasePrix},
    {"catalogue",      "catalogManagerContainer", &quandComplet<&openCatalogManager>,       &evenementCatalogue},
    {"fournisseurs",   "fournisseursManagerContainer", &quandComplet<&ouvrirFournisseurs>, &evenementFournisseurs},
    {"commandes",      "commandesContainer",     &quandComplet<&ouvrirCommandes>,           &evenementCommandes},
    {"metre",          "metreContainer",         &quandComplet<&ouvrirMetre>,               &evenementMetre},
    {"rapportDCE",     "produitContainer",       &quandComplet<&ouvrirRapportDCE>,          &evenementRapportDCE},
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
