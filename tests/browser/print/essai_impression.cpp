// A small module for the browser test of printing: the start-up steps of the
// country, the company profile and the layout, the loading of a quote
// document, and the screen's figures for the assertions.
#include <emscripten/bind.h>

#include <string>

#include "company/dom/societe_page.h"
#include "company/pays.h"
#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "print/dom/impression_page.h"
#include "print/dom/mise_en_page_page.h"
#include "print/paginer.h"

namespace {

void demarrer() {
  qv::initialiserPays();
  qv::PaysDevis& pd = qv::paysActif();
  pd = qv::paysDevis(qv::PACK());
  qv::etat() = qv::etatInitial(pd);
  qv::demarrerSociete();
  qv::demarrerMiseEnPage();
  qv::renderPrintView();
}

std::string charger(const std::string& texte) {
  qv::ContexteChargement ctx;
  ctx.pays = qv::paysActif();
  const qv::ResultatChargement r = qv::loadFromText(qv::etat(), texte, ctx);
  return r.issue == qv::IssueChargement::Charge ? "ok" : r.message;
}

// What the editor's totals box shows.
std::string totaux() {
  const qv::Totaux t = qv::computeTotals(qv::etat(), qv::paysActif());
  qv::json::Value o = qv::json::Value::object();
  o.set("totalHT", qv::money(t.totalHTBrut));
  o.set("remise", qv::money(t.remiseMontant));
  o.set("totalHTApresRemise", qv::money(t.totalHT));
  o.set("totalTTC", qv::money(t.totalTTC));
  qv::json::Value tva = qv::json::Value::array();
  for (const auto& g : t.parTaux) tva.push(qv::money(g.tvaMontant));
  o.set("tva", tva);
  qv::json::Value ech = qv::json::Value::array();
  for (double m : qv::montantsEcheances(t.totalHT, qv::etat().echeances)) ech.push(qv::money(m));
  o.set("echeances", ech);
  return qv::json::stringify(o);
}

// The heights the page's measuring gives to these groups of a portrait
// table, as a JSON array: the column header's, then one per group.
std::string mesurerGroupes(const std::string& classe, const std::string& thead, const std::string& groupes) {
  qv::activerMesurePage();
  std::vector<std::string> g;
  const auto v = qv::json::parse(groupes);
  for (std::size_t i = 0; v && i < v->size(); ++i) g.push_back((*v)[i].str());
  const qv::MesureTableau m = qv::_mesurerLignesTableau(classe, thead, g, false);
  qv::json::Value r = qv::json::Value::array();
  r.push(m.hauteurEnTeteColonnes);
  for (double h : m.hauteurs) r.push(h);
  return qv::json::stringify(r);
}

}  // namespace

EMSCRIPTEN_BINDINGS(essai_impression) {
  emscripten::function("demarrer", &demarrer);
  emscripten::function("charger", &charger);
  emscripten::function("totaux", &totaux);
  emscripten::function("mesurerGroupes", &mesurerGroupes);
}
