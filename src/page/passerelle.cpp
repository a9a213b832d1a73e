// The module's exports used by the glue (src/page/glue.js): the editor's
// start-up, its delegated events and the members of QUILVOR_APP.
#include <emscripten/bind.h>

#include "editor/dom/actions.h"
#include "editor/dom/editeur.h"
#include "editor/dom/passerelle.h"
#include "saving/dom/enregistrement_page.h"

namespace e = qv::editeur;
namespace g = qv::enregistrement;

EMSCRIPTEN_BINDINGS(quilvor_editeur) {
  emscripten::function("demarrerEditeur", &e::demarrer);
  emscripten::function("surEvenement", &e::surEvenement);
  emscripten::function("ouvrirFichierDevis", &e::ouvrirFichierDevis);
  emscripten::function("etatTexte", &e::etatTexte);
  emscripten::function("chargerDocument", &e::chargerDocument);
  emscripten::function("serializeStateTexte", &e::serializeStateTexte);
  emscripten::function("reinitialiserDevis", &e::reinitialiserDevis);
  emscripten::function("renderAll", &e::renderAll);
  emscripten::function("setSaveMsg", &e::setSaveMsg);
  emscripten::function("tryRestoreAutosave", &g::tryRestoreAutosave);
  emscripten::function("autosave", &e::autosave);
  emscripten::function("devisHasContent", &e::devisHasContent);
  emscripten::function("attribuerNumeroSiVide", &e::attribuerNumeroSiVide);
  emscripten::function("marquerEnregistre", &e::marquerEnregistre);
  emscripten::function("majTitreFichier", &e::majTitreFichier);
  emscripten::function("nomFichierDevis", &e::nomFichierDevis);
  emscripten::function("saveToComputer", &e::saveToComputer);
  emscripten::function("resumeDevisTexte", &e::resumeDevisTexte);
  emscripten::function("statutsTexte", &e::statutsTexte);
  emscripten::function("deviseSymbole", &e::deviseSymbole);
  emscripten::function("deviseDecimales", &e::deviseDecimales);
  emscripten::function("snapshot", &e::snapshot);
  emscripten::function("snapshotEnregistre", &e::snapshotEnregistre);
  emscripten::function("menuOuvert", &e::menuOuvert);
}

// Saving: the steps between which the glue awaits the service.
EMSCRIPTEN_BINDINGS(quilvor_enregistrement) {
  emscripten::function("installerEnregistrement", &g::installer);
  emscripten::function("avertirDepart", &g::avertirDepart);
  emscripten::function("enregistrerDebut", &g::enregistrerDebut);
  emscripten::function("numeroRecu", &g::numeroRecu);
  emscripten::function("numeroEchoue", &g::numeroEchoue);
  emscripten::function("preparerEnvoi", &g::preparerEnvoi);
  emscripten::function("envoiReussi", &g::envoiReussi);
  emscripten::function("envoiEchoue", &g::envoiEchoue);
  emscripten::function("conflitCopie", &g::conflitCopie);
  emscripten::function("copieEnregistree", &g::copieEnregistree);
  emscripten::function("estOuvert", &g::estOuvert);
  emscripten::function("serveurRecharge", &g::serveurRecharge);
  emscripten::function("rechargementEchoue", &g::rechargementEchoue);
  emscripten::function("conflitAnnule", &g::conflitAnnule);
  emscripten::function("quitterDebut", &g::quitterDebut);
  emscripten::function("quitterApresEnregistrement", &g::quitterApresEnregistrement);
  emscripten::function("travailEnregistre", &g::travailEnregistre);
  emscripten::function("fermerApplication", &g::fermerApplication);
  emscripten::function("rechargerApresChangementPays", &g::rechargerApresChangementPays);
  emscripten::function("cleAutosave", &g::cleAutosave);
}
