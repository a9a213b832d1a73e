#include "needs/dom/ecriture_fournisseurs_page.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "model/etat.h"
#include "needs/fournisseurs.h"
#include "ui/minuteur.h"
#include "ui/reglages.h"

namespace qv {

using emscripten::val;

namespace {

long attente = 0;
bool ecouteDepart = false;

void ecrire() {
  attente = 0;
  enregistrerFournisseurs(etat(), reglages());
}

void surDepart(val) { enregistrerFournisseursEnAttente(); }

// The page left: the pending write is made before the settings store sends
// what it holds as the page goes (its own pagehide listener, which a
// capturing one on the window precedes).
void ecouterDepart() {
  if (ecouteDepart) return;
  ecouteDepart = true;
  val fenetre = val::global("window");
  if (fenetre.isUndefined() || fenetre["addEventListener"].isUndefined()) return;
  val f = val::module_property("fournisseursEcrireEnAttente");
  fenetre.call<void>("addEventListener", std::string("beforeunload"), f);
  val capture = val::object();
  capture.set("capture", true);
  fenetre.call<void>("addEventListener", std::string("pagehide"), f, capture);
}

}  // namespace

void enregistrerFournisseursBientot() {
  ecouterDepart();
  if (attente) return;
  attente = minuteur().apresImage(&ecrire);
}

void enregistrerFournisseursEnAttente() {
  if (!attente) return;
  minuteur().arreter(attente);
  ecrire();
}

}  // namespace qv

EMSCRIPTEN_BINDINGS(qv_ecriture_fournisseurs) {
  emscripten::function("fournisseursEcrireEnAttente", &qv::surDepart);
}
