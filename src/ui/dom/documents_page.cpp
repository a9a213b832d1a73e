#include "ui/dom/documents_page.h"

#include "model/etat.h"
#include "ui/documents.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/page.h"

namespace qv::ui {

bool donneesEconomiquesValides(bool bloquant) {
  return donneesEconomiquesValides(etat(), bloquant, dom::dialoguesPage());
}

bool devisPretAEtreRemis(const std::string& action) {
  // The editor's own "Mon entreprise" dialog, over the open quote (never the
  // loader's team screen, which would leave the quote).
  return devisPretAEtreRemis(etat(), action, dom::dialoguesPage(), [] { ouvrir("societe"); });
}

std::string marqueEntreprise() { return marqueEntreprise(etat().societe["nom"].stringOr("")); }

}  // namespace qv::ui
