// The module's exports used by the glue (src/page/glue.js): the page's
// start-up, its one event entry point and the members of QUILVOR_APP.
#include <emscripten/bind.h>
#include <algorithm>
#include <malloc.h>
#include <unistd.h>

#include "editor/dom/editeur_page.h"
#include "editor/dom/passerelle_page.h"
#include "model/json.h"
#include "model/limites.h"
#include "page/copie_conflit.h"
#include "page/demarrage.h"
#include "saving/dom/enregistrement_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"

namespace e = qv::editeur;
namespace g = qv::enregistrement;

namespace {

// Forwards unchanged to qv::setSaveMsg, giving the glue a binding under the same name.
void setSaveMsg(const std::string& texte) { qv::setSaveMsg(texte); }
emscripten::val snapshot() { return g::snapshot(); }
// Stores the text the glue passes through definirSnapshot, the same store that snapshot returns
// and devenirCopie rewrites.
void snapshotEnregistre(emscripten::val texte) { g::definirSnapshot(std::move(texte)); }
// Documents cross as JSON text, read by the module as it comes.
std::string chargerDocument(emscripten::val texte) { return qv::page::chargerDocumentPasserelle(std::move(texte)); }
// Written to the page in parts: the quote's whole text is never held.
emscripten::val serializeStateTexte() {
  // texteJs gives the lambda a json::Flux to write into and returns what was written as a
  // JavaScript value.
  return qv::dom::texteJs([](qv::json::Flux& flux) { e::serializeStateTexte(flux); });
}

// What the module's heap holds, for the memory benchmarks: the bytes
// allocated (tas), the top of the heap (sommet) and the heap's span from its
// base (arene), beside the memory's size.
emscripten::val statistiquesMemoire() {
  // mallinfo gives the allocator's counts: uordblks is the bytes in use, arena the bytes it has
  // taken from the system.
  const struct mallinfo m = mallinfo();
  emscripten::val r = emscripten::val::object();
  // The counts cross as doubles, the type of a JavaScript number, which stay exact up to 2^53.
  r.set("tas", static_cast<double>(m.uordblks));
  // sbrk(0) moves nothing and returns the current break, the heap's top, taken here as a number.
  r.set("sommet", static_cast<double>(reinterpret_cast<std::uintptr_t>(sbrk(0))));
  r.set("arene", static_cast<double>(m.arena));
  return r;
}

}  // namespace

// Each name is the member the glue calls; demarrerEditeur runs demarrer, which takes the glue's
// listener installer and calls it only when it is a function.
EMSCRIPTEN_BINDINGS(quilvor_editeur) {
  emscripten::function("preparerPays", &qv::page::preparerPays);
  emscripten::function("demarrerPays", &qv::page::demarrerPays);
  emscripten::function("demarrerEditeur", &qv::page::demarrer);
  emscripten::function("premierDessin", &qv::page::premierDessin);
  emscripten::function("surEvenement", &qv::page::surEvenement);
  emscripten::function("ouvrirFichierDevis", &e::ouvrirFichierDevis);
  // Files above this size are refused unread (model/limites.h).
  emscripten::function("tailleMaxFichier", +[]() { return static_cast<double>(qv::limites::TAILLE_MAX_FICHIER); });
  emscripten::function("etatTexte", &e::etatTexte);
  // Bound to the local wrapper so the JavaScript string reaches the val overload, which reads a
  // long possible tender in steps once the module is complete, and any other text in parts.
  emscripten::function("chargerDocument", &chargerDocument);
  emscripten::function("serializeStateTexte", &serializeStateTexte);
  emscripten::function("reinitialiserDevis", &e::reinitialiserDevis);
  // Also run by the tender import just before a tender replaces the open quote.
  emscripten::function("quitterDevisOuvert", &e::quitterDevisOuvert);
  emscripten::function("renderAll", &e::renderAll);
  emscripten::function("setSaveMsg", &setSaveMsg);
  emscripten::function("tryRestoreAutosave", &g::tryRestoreAutosave);
  // The same autosave the editor and the country-change backup call; a full storage shows as the
  // warning in autosaveInfo.
  emscripten::function("autosave", &g::autosave);
  emscripten::function("devisHasContent", &g::devisHasContent);
  emscripten::function("attribuerNumeroSiVide", &e::attribuerNumeroSiVide);
  emscripten::function("devenirCopie", &qv::page::devenirCopie);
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
  // Stays -1 until a load through chargerDocument reaches its model, then gives that latest load's
  // time; a load that never gets there reports -1.
  emscripten::function("dureeModeleChargement", &qv::page::dureeModeleChargement);
}

// Saving: the steps between which the glue awaits the service.
EMSCRIPTEN_BINDINGS(quilvor_enregistrement) {
  // All bind under their functions' own names except installerEnregistrement, which runs
  // g::installer.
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
  // Also reached through the company screen's callback, so a change of country and the glue run
  // the same reload.
  emscripten::function("rechargerApresChangementPays", &g::rechargerApresChangementPays);
  emscripten::function("cleAutosave", &g::cleAutosave);
  emscripten::function("sauvegardesHorsListe", &g::sauvegardesHorsListe);
  emscripten::function("proposerSauvegardeHorsListe", &g::proposerSauvegardeHorsListe);
  emscripten::function("restaurerSauvegarde", &g::restaurerSauvegarde);
  emscripten::function("verifierDevisTexte", &g::verifierDevisTexte);
  emscripten::function("montantTexte", &g::montantTexte);
}
