#include "ui/dom/documents_page.h"

#include "model/etat.h"
#include "ui/documents.h"
#include "ui/dom/fenetres.h"
#include "ui/dom/page.h"

namespace qv::ui {

bool donneesEconomiquesValides(bool bloquant) {
  return donneesEconomiquesValides(etat(), bloquant, dom::dialoguesPage());
}

bool devisPretAEtreRemis(const std::string& action) {
  return devisPretAEtreRemis(etat(), action, dom::dialoguesPage(), [] {
    if (!dom::appelerUi("ouvrirSociete")) disponibleProchainement();
  });
}

std::string marqueEntreprise() { return marqueEntreprise(etat().societe["nom"].stringOr("")); }

}  // namespace qv::ui
