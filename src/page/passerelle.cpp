// The module's exports used by the glue (src/page/glue.js): the page's
// start-up, its one event entry point and the members of QUILVOR_APP.
#include <emscripten/bind.h>
#include <malloc.h>
#include <unistd.h>

#include "editor/editeur_page.h"
#include "editor/passerelle_page.h"
#include "page/demarrage.h"
#include "saving/dom/enregistrement_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie.h"

namespace e = qv::editeur;
namespace g = qv::enregistrement;

namespace {

void setSaveMsg(const std::string& texte) { qv::setSaveMsg(texte); }
emscripten::val snapshot() {
  const auto& t = g::snapshot();
  return t ? qv::dom::texteJs(*t) : emscripten::val::null();
}
void snapshotEnregistre(emscripten::val texte) {
  if (texte.isString()) g::definirSnapshot(qv::dom::texteCpp(texte));
  else g::definirSnapshot(std::nullopt);
}
// Documents cross as JSON text, converted in one native pass each way.
std::string chargerDocument(emscripten::val texte) {
  return qv::page::chargerDocumentPasserelle(qv::dom::texteCpp(texte));
}
emscripten::val serializeStateTexte() { return qv::dom::texteJs(e::serializeStateTexte()); }

// What the module's heap holds, for the memory benchmarks: the bytes
// allocated (tas) and the top of the heap (sommet), beside the memory's size.
emscripten::val statistiquesMemoire() {
  const struct mallinfo m = mallinfo();
  emscripten::val r = emscripten::val::object();
  r.set("tas", static_cast<double>(m.uordblks));
  r.set("sommet", static_cast<double>(reinterpret_cast<std::uintptr_t>(sbrk(0))));
  return r;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quilvor_editeur) {
  emscripten::function("demarrerEditeur", &qv::page::demarrer);
  emscripten::function("surEvenement", &qv::page::surEvenement);
  emscripten::function("ouvrirFichierDevis", &e::ouvrirFichierDevis);
  emscripten::function("etatTexte", &e::etatTexte);
  emscripten::function("chargerDocument", &chargerDocument);
  emscripten::function("serializeStateTexte", &serializeStateTexte);
  emscripten::function("reinitialiserDevis", &e::reinitialiserDevis);
  emscripten::function("renderAll", &e::renderAll);
  emscripten::function("setSaveMsg", &setSaveMsg);
  emscripten::function("tryRestoreAutosave", &g::tryRestoreAutosave);
  emscripten::function("autosave", &g::autosave);
  emscripten::function("devisHasContent", &g::devisHasContent);
  emscripten::function("attribuerNumeroSiVide", &e::attribuerNumeroSiVide);
  emscripten::function("marquerEnregistre", &g::marquerEnregistre);
  emscripten::function("majTitreFichier", &g::majTitreFichier);
  emscripten::function("nomFichierDevis", &g::nomFichierDevis);
  emscripten::function("saveToComputer", &g::saveToComputer);
  emscripten::function("resumeDevisTexte", &e::resumeDevisTexte);
  emscripten::function("statutsTexte", &e::statutsTexte);
  emscripten::function("deviseSymbole", &e::deviseSymbole);
  emscripten::function("deviseDecimales", &e::deviseDecimales);
  emscripten::function("snapshot", &snapshot);
  emscripten::function("snapshotEnregistre", &snapshotEnregistre);
  emscripten::function("menuOuvert", &e::menuOuvert);
  emscripten::function("statistiquesMemoire", &statistiquesMemoire);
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
  emscripten::function("sauvegardesHorsListe", &g::sauvegardesHorsListe);
  emscripten::function("proposerSauvegardeHorsListe", &g::proposerSauvegardeHorsListe);
  emscripten::function("restaurerSauvegarde", &g::restaurerSauvegarde);
  emscripten::function("verifierDevisTexte", &g::verifierDevisTexte);
  emscripten::function("montantTexte", &g::montantTexte);
}
