// The page's windows and commands: ONE row each (see ui/dom/fenetres.h for
// the contract). The name is what menus and buttons open it by; the host is
// the element of index.html its markup is drawn into; events inside the host
// go to its handler only.
#include "page/fenetres.h"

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

const ui::Fenetre FENETRES[] = {
    // nom             hôte                      ouvrir                      événements
    {"societe",        "societeContainer",       &ouvrirSociete,             &evenementSociete},
    {"orientation",    "orientationContainer",   &ouvrirOrientation,         &evenementMiseEnPage},
    {"miseEnPage",     "miseEnPageContainer",    &ouvrirMiseEnPage,          &evenementMiseEnPage},
    {"situations",     "situationsContainer",    &ouvrirSituations,          &evenementSituations},
    {"planning",       "planningContainer",      &planning::ouvrirPlanning,  &planning::evenementPlanning},
    // The line's breakdown window opens on the line named by the state's
    // sousDetailOpenFor; the price picker is opened by the breakdown tables.
    {"sousDetail",     "modalContainer",         &openSousDetail,            &evenementSousDetail},
    {"selecteurPrix",  "prixPickerContainer",    nullptr,                    &evenementSelecteurPrix},
    {"basePrix",       "basePrixManagerContainer", &ouvrirBasePrix,          &evenementBasePrix},
    {"catalogue",      "catalogManagerContainer", &openCatalogManager,       &evenementCatalogue},
    {"fournisseurs",   "fournisseursManagerContainer", &ouvrirFournisseurs, &evenementFournisseurs},
    {"commandes",      "commandesContainer",     &ouvrirCommandes,           &evenementCommandes},
    {"metre",          "metreContainer",         &ouvrirMetre,               &evenementMetre},
    {"rapportDCE",     "produitContainer",       &ouvrirRapportDCE,          &evenementRapportDCE},
    // Commands: no host.
    {"importConfig",   nullptr,                  &demanderImportConfig,      nullptr},
    {"choisirDCE",     nullptr,                  &choisirFichierDCE,         nullptr},
    {"imprimerDevis",  nullptr,                  &imprimerDevisClient,       nullptr},
    {"exporterWord",   nullptr,                  &exporterWord,              nullptr},
    {"imprimerSousDetails", nullptr,             &imprimerSousDetailsInterne, nullptr},
    {"imprimerBesoins", nullptr,                 &imprimerBesoinsInterne,    nullptr},
    {"exporterBesoins", nullptr,                 &exporterBesoins,           nullptr},
    {"exporterClasseur", nullptr,                &exporterClasseurXlsx,      nullptr},
    {"exporterSousDetailsWord", nullptr,         &interne::exporterSousDetailsWord, nullptr},
    {"exporterBesoinsWord", nullptr,             &interne::exporterBesoinsWord, nullptr},
    // The price-request window's documents, made from its request.
    {"exporterConsultationWord", nullptr,        &interne::exporterCommandeWord, nullptr},
    {"imprimerConsultation", nullptr,            &interne::imprimerConsultation, nullptr},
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
