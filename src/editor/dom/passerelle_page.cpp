// The editor's side of the bridge object QUILVOR_APP (see passerelle_page.h):
// the state as text, loading a document (the outcome record of the glue),
// a new quote, the number given, the quote left when another replaces it.
#include "editor/dom/passerelle_page.h"

#include <string>

#include "company/pays.h"
#include "editor/dom/editeur_page.h"
#include "editor/dom/partage_page.h"
#include "editor/etat_json.h"
#include "model/constantes.h"
#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "model/resume.h"
#include "ui/dom/fenetres_page.h"
#include "ui/dom/page.h"
#include "ui/reglages.h"

namespace qv::editeur {

using emscripten::val;
namespace d = qv::dom;

void quitterDevisOuvert() {
  // The windows and the lots' panels belong to the quote they were opened
  // on: none survives it, even for another quote with the same identifiers.
  ui::fermerFenetres();
  etat().fenetres.libraryOpenFor = json::Value();
  etat().fenetres.renameOpenFor = json::Value();
}

std::string etatTexte() { return json::stringify(etatJson(etat())); }

void reinitialiserDevis() {
  State& s = etat();
  quitterDevisOuvert();
  qv::reinitialiserDevis(s, paysActif());
  crochet(crochets.devisReinitialise);
  qv::attribuerNumeroSiVide(s);
  d::texte("autosaveInfo", "");
  renderAll();
}

void attribuerNumeroSiVide() {
  qv::attribuerNumeroSiVide(etat());
  d::valeur("devisNumero", champTexte(etat().devisNumero));
}

std::string statutsTexte() { return json::stringify(statutsJson()); }
std::string deviseSymbole() { return DEV(); }
int deviseDecimales() { return DEC(); }

namespace {

std::string issue(const char* cle, const std::string& message) {
  json::Value o = json::Value::object();
  o.set(cle, true);
  o.set("message", message);
  return json::stringify(o);
}

}  // namespace

namespace {

ContexteChargement contexteChargement() {
  ContexteChargement ctx;
  ctx.pays = paysActif();
  for (const PackPays& p : QUILVOR_PAYS()) ctx.packs.push_back(paysDevis(p));
  ctx.dialogues = &dialogues;
  // Tender documents open through the tender import.
  ctx.importerDCE = [](json::Value&& doc) {
    if (!crochets.importerDCE) return ImportDce::Decline;
    return crochets.importerDCE(std::move(doc));
  };
  ctx.avantRemplacement = &quitterDevisOuvert;
  return ctx;
}

std::string issueChargement(const ResultatChargement& r) {
  switch (r.issue) {
    case IssueChargement::Charge:
      crochet(crochets.devisCharge);
      // A large quote opens at once: its first lots now, the others in the
      // following tasks.
      renderAllPremierEcran();
      if (!r.avis.empty()) {
        // What the loading mended, for the opener's status line.
        json::Value o = json::Value::object();
        o.set("avis", r.avis);
        return json::stringify(o);
      }
      return "{}";
    case IssueChargement::Refuse:
      return issue("erreur", r.message);
    case IssueChargement::DceImporte:
      // The import has drawn the page itself (its report first).
      return issue("dceImporte", r.message.empty() ? kMessageDceImporte : r.message);
    case IssueChargement::DceDecline:
      return issue("dceDecline", "Import du DCE abandonné");
    case IssueChargement::DceAttente: {
      // Nothing changed; the bridge's glue asks again once the import can
      // run. Any other caller sees a refusal, never a load.
      json::Value o = json::Value::object();
      o.set("attente", true);
      o.set("erreur", true);
      o.set("message", r.message);
      return json::stringify(o);
    }
    case IssueChargement::ChangementPays: {
      // The company switches to the document's country: the page reloads and
      // the loader reopens the quote.
      reglages().setItem(CLE_PAYS, r.pays);
      json::Value o = json::Value::object();
      o.set("changementPays", r.pays);
      return json::stringify(o);
    }
  }
  return "{}";
}

}  // namespace

std::string chargerDocument(const std::string& texte) {
  return issueChargement(loadFromText(etat(), texte, contexteChargement()));
}

std::string chargerDocument(json::Source& texte) {
  return issueChargement(loadFromText(etat(), texte, contexteChargement()));
}

std::string chargerDocumentLu(std::optional<json::Value>&& lu, std::uint64_t identifiants) {
  return issueChargement(loadFromText(etat(), std::move(lu), identifiants, contexteChargement()));
}

std::string serializeStateTexte() { return qv::serializeStateTexte(etat(), paysActif()); }
void serializeStateTexte(json::Flux& flux) { qv::serializeStateTexte(etat(), paysActif(), flux); }

std::string resumeDevisTexte(const std::string& texte) { return qv::resumeDevisTexte(texte, paysActif()); }
}  // namespace qv::editeur
