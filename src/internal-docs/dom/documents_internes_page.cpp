/*
 * Runs the page's export and print commands for the internal documents and for the price request
 * being edited. definirPage stores three function pointers that the page supplies at start-up.
 * Until it is called, commande() yields nullptr, so the request commands return at once;
 * imprimerConsultation also needs the print driver. Both internal Word exports go through
 * exporterInterne, which checks that the quote can be handed over, builds the bytes from the
 * current state and country pack, then either saves the file or shows the empty-document message.
 * Exceptions are logged to the console and shown in an alert.
 */
#include "internal-docs/dom/documents_internes_page.h"

#include <emscripten/val.h>

#include <exception>

#include "company/pays.h"
#include "company/societe.h"
#include "internal-docs/consultation.h"
#include "internal-docs/docx_interne.h"
#include "model/etat.h"
#include "needs/commandes.h"
#include "office/docx.h"
#include "print/paginer.h"
#include "ui/dom/documents_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"

namespace qv::interne {

namespace {

using emscripten::val;
namespace d = qv::dom;

PiloteImpression pilote = nullptr;
void (*activerMesure)() = nullptr;
const json::Value* (*source)() = nullptr;

// nullptr both when no source was installed and when the source reports no request being edited.
const json::Value* commande() { return source ? source() : nullptr; }

void echec(const char* contexte, const std::exception& e) {
  val::global("console").call<void>("error", std::string(contexte), std::string(e.what()));
  d::alerte("L'export Word a échoué : " + std::string(e.what()));
}

// construire receives the state and the pack and returns an optional byte vector. An empty
// optional means there is nothing to show, so the message `vide` is alerted and no file is
// written. The quote check runs before building, so a refused quote never builds anything.
template <class Construire>
void exporterInterne(Construire construire, const char* vide, std::string (*nom)(const State&, const std::string&),
                     const char* libelle, const char* contexte) {
  if (!ui::devisPretAEtreRemis("exporter")) return;
  try {
    const auto octets = construire(etat(), PACK());
    if (!octets) {
      d::alerte(vide);
      return;
    }
    enregistrerFichierSortie(nom(etat(), ui::marqueEntreprise()), *octets, std::string(MIME_DOCX), libelle);
  } catch (const std::exception& e) {
    echec(contexte, e);
  }
}

}  // namespace

void definirPage(PiloteImpression p, void (*mesure)(), const json::Value* (*c)()) {
  pilote = p;
  activerMesure = mesure;
  source = c;
}

void exporterSousDetailsWord() {
  exporterInterne(construireDocxSousDetails, MSG_SANS_SOUS_DETAIL_WORD, nomFichierSousDetailsWord,
                  "Sous-détails de prix (Word)", "Export Word (sous-détails) :");
}

void exporterBesoinsWord() {
  exporterInterne(construireDocxBesoinsAnalyse, MSG_SANS_BESOIN_WORD, nomFichierBesoinsWord, "Besoins du chantier (Word)",
                  "Export Word (besoins) :");
}

void exporterCommandeWord() {
  const json::Value* c = commande();
  if (!c) return;
  const State& s = etat();
  const std::optional<json::Value> f = fournisseurDeCommande(s, *c);
  const std::vector<const json::Value*> lignes = lignesIncluses(*c);
  // The supplier and ticked-line check comes before the common quote check, so a request without
  // them is refused first. The third argument is false on this Word path and true on the print
  // path.
  if (auto refus = refusConsultation(f, lignes, false)) {
    d::alerte(*refus);
    return;
  }
  if (!ui::devisPretAEtreRemis("exporter")) return;
  try {
    const auto octets = construireDocxConsultation(s, PACK(), *c, *f, lignes);
    enregistrerFichierSortie(nomBaseCommande(s, *c, ui::marqueEntreprise()) + ".docx", octets, std::string(MIME_DOCX),
                             "Consultation de prix (Word)");
  } catch (const std::exception& e) {
    echec("Export Word (consultation) :", e);
  }
}

bool renderConsultationImprimable() {
  const json::Value* c = commande();
  if (!c) return false;
  const State& s = etat();
  const std::optional<json::Value> f = fournisseurDeCommande(s, *c);
  const std::vector<const json::Value*> lignes = lignesIncluses(*c);
  if (auto refus = refusConsultation(f, lignes, true)) {
    d::alerte(*refus);
    return false;
  }
  // The page's measuring is switched on before the table is paginated into printView.
  if (activerMesure) activerMesure();
  d::html("printView", paginerTableauImprimable(cfgConsultationImprimable(s, piedSocieteTexte(), *c, *f, lignes)).html);
  return true;
}

void imprimerConsultation() {
  const json::Value* c = commande();
  if (!c || !pilote) return;
  // The driver gets the render function itself, not its result, with the request's base name as
  // the title. A false return from that function means there is nothing to print.
  pilote(renderConsultationImprimable, nomBaseCommande(etat(), *c, ui::marqueEntreprise()), "commandes");
}

}  // namespace qv::interne
