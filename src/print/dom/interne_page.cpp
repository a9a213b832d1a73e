/*
 * Prints and exports the internal sub-detail and needs documents. Each render function builds its
 * configuration from the state and the company footer text. If there is nothing to show, it warns
 * and returns false; otherwise it installs page measuring and draws the paginated result into
 * printView. Export reuses the needs render and wraps the drawn pages, the head's first style
 * element and the orientation rule into a standalone HTML page saved as a file.
 */
#include "print/dom/interne_page.h"

#include "company/societe.h"
#include "model/etat.h"
#include "needs/ecran_besoins.h"
#include "print/dom/impression_page.h"
#include "print/dom/mise_en_page_page.h"
#include "print/interne.h"
#include "print/paginer.h"
#include "ui/dom/documents_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"

namespace qv {

using emscripten::val;
namespace d = qv::dom;

namespace {

// An absent element yields an empty string, so export still proceeds without that style or rule.
std::string outerHTML(const val& e) { return d::absent(e) ? std::string() : e["outerHTML"].as<std::string>(); }

}  // namespace

bool renderSousDetailsInterne() {
  auto cfg = cfgSousDetailsInterne(etat(), piedSocieteTexte());
  if (!cfg) {
    d::alerte(std::string(MSG_SANS_SOUS_DETAIL_IMPRIMER));
    return false;
  }
  // Installed before paginating so that heights are measured by the page's own layout.
  activerMesurePage();
  d::html("printView", paginerBlocsImprimable(*cfg).html);
  return true;
}

bool renderBesoinsInterne() {
  auto cfg = cfgBesoinsInterne(etat(), piedSocieteTexte());
  if (!cfg) {
    d::alerte(std::string(MSG_SANS_BESOIN_IMPRIMER));
    return false;
  }
  activerMesurePage();
  d::html("printView", paginerDocumentMultiTable(*cfg).html);
  return true;
}

// Passed as imprimerDocument's preparer; a false return stops the print before the title or
// orientation changes.
void imprimerSousDetailsInterne() {
  imprimerDocument(renderSousDetailsInterne, titreImpressionInterne(etat(), PREFIXE_SOUS_DETAILS), "sousDetails");
}

void imprimerBesoinsInterne() {
  imprimerDocument(renderBesoinsInterne, titreImpressionInterne(etat(), PREFIXE_BESOINS), "besoins");
}

void exporterBesoins() {
  if (!ui::devisPretAEtreRemis("exporter")) return;
  if (!renderBesoinsInterne()) return;
  // Export does not go through imprimerDocument, so the needs orientation is applied here, before
  // the rule element is copied.
  appliquerOrientation("besoins");
  val pv = d::el("printView");
  const std::string pages = d::absent(pv) ? std::string() : pv["innerHTML"].as<std::string>();
  const std::string style = outerHTML(d::premier(d::document()["head"], "style"));
  const std::string regle = outerHTML(d::el("regleOrientation"));
  const std::string page = pageExportBesoins(etat(), style, regle, pages);
  enregistrerFichierSortie(nomFichierBesoins(ui::marqueEntreprise(), etat().devisNumero), page, "text/html;charset=utf-8",
                           "Besoins du chantier");
}

}  // namespace qv
