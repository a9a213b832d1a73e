// A small module for the browser test of the company dialog and of the
// layout dialogs: the start-up steps of the profile and of the layout, and a
// few readers for the assertions.
#include <emscripten/bind.h>

#include <string>

#include "company/dom/pays_page.h"
#include "company/dom/societe_page.h"
#include "company/pays.h"
#include "company/societe.h"
#include "model/etat.h"
#include "model/json.h"
#include "print/dom/mise_en_page_page.h"
#include "print/mise_en_page.h"
#include "ui/dom/fenetres_page.h"

namespace {

// The page's rows of these three windows (src/page/fenetres.cpp).
const qv::ui::Fenetre FENETRES[] = {
    {"societe", "societeContainer", &qv::ouvrirSociete, &qv::evenementSociete},
    {"orientation", "orientationContainer", &qv::ouvrirOrientation, &qv::evenementMiseEnPage},
    {"miseEnPage", "miseEnPageContainer", &qv::ouvrirMiseEnPage, &qv::evenementMiseEnPage},
};

void surEvenement(const std::string& type, emscripten::val ev) { qv::ui::router(type, ev); }

void demarrer() {
  qv::ui::definirFenetres(FENETRES);
  qv::initialiserPays();
  qv::appliquerPaysInterface();
  qv::demarrerSociete();
  qv::demarrerMiseEnPage();
}

std::string cles() { return qv::cleP("quilvor_baseprix_v1") + "|" + qv::cleP("quilvor_catalogue_v1"); }
std::string societe() { return qv::json::stringify(qv::etat().societe); }
std::string miseEnPage() { return qv::json::stringify(qv::etat().miseEnPage); }
std::string impression() { return qv::json::stringify(qv::etat().impression); }
std::string pied() {
  const auto p = qv::piedSocieteTexte();
  return p.l1 + "|" + p.l2;
}
bool renseignee() { return qv::societeRenseignee(); }

}  // namespace

EMSCRIPTEN_BINDINGS(essai_societe) {
  emscripten::function("demarrer", &demarrer);
  emscripten::function("surEvenement", &surEvenement);
  emscripten::function("cles", &cles);
  emscripten::function("societe", &societe);
  emscripten::function("miseEnPage", &miseEnPage);
  emscripten::function("impression", &impression);
  emscripten::function("pied", &pied);
  emscripten::function("renseignee", &renseignee);
  emscripten::function("attendreImagesPretes", &qv::attendreImagesPretes);
}
