#include "ui/dom/sortie_page.h"

#include <emscripten/bind.h>
#include <emscripten/eventloop.h>
#include <emscripten/val.h>

#include "model/bidi.h"
#include "model/liens.h"
#include "ui/dom/page.h"
#include "ui/indicateurs.h"

using emscripten::val;

namespace qv {

using dom::absent;

namespace {

val elementSaveMsg() { return val::global("document").call<val>("getElementById", std::string("saveMsg")); }

// Called by the page's timer DUREE_MESSAGE_STATUT_MS after a message was shown.
void effacerSaveMsg(void* donnees) {
  std::string* msg = static_cast<std::string*>(donnees);
  val el = elementSaveMsg();
  if (!absent(el)) {
    val actuel = el["textContent"];
    if (actuel.isString() && actuel.as<std::string>() == *msg) el.set("textContent", std::string());
  }
  delete msg;
}

void telecharger(const std::string& filename, val partie, const std::string& mime, const std::string& statut) {
  val options = val::object();
  options.set("type", mime);
  val parties = val::array();
  parties.call<void>("push", partie);
  val blob = val::global("Blob").new_(parties, options);
  // Inside the desktop shell the files go one at a time, and the status line
  // waits until the file is written (src/ui/glue-telechargements.js).
  val glue = val::global("QUILVOR_TELECHARGEMENTS_GLUE");
  if (!absent(glue) && glue.call<bool>("telecharger", blob, filename, statut)) return;
  val url = val::global("URL");
  val adresse = url.call<val>("createObjectURL", blob);
  val document = val::global("document");
  val lien = document.call<val>("createElement", std::string("a"));
  lien.set("href", adresse);
  lien.set("download", filename);
  lien["style"].set("display", std::string("none"));
  document["body"].call<void>("appendChild", lien);
  lien.call<void>("click");
  lien.call<void>("remove");
  url.call<void>("revokeObjectURL", adresse);
  if (!statut.empty()) setSaveMsg(statut);
}

}  // namespace

void setSaveMsg(const std::string& msg) {
  val el = elementSaveMsg();
  if (absent(el)) return;
  el.set("textContent", msg);
  if (msg.empty()) return;
  emscripten_set_timeout(&effacerSaveMsg, DUREE_MESSAGE_STATUT_MS, new std::string(msg));
}

void downloadBlob(const std::string& filename, std::string_view texte, const std::string& mime,
                  const std::string& statut) {
  telecharger(filename, val(std::string(texte)), mime, statut);
}

void downloadBlob(const std::string& filename, const std::vector<std::uint8_t>& octets, const std::string& mime,
                  const std::string& statut) {
  // A copy of the bytes: the module's memory may move before the Blob reads it.
  val vue(emscripten::typed_memory_view(octets.size(), octets.data()));
  val copie = val::global("Uint8Array").new_(vue);
  telecharger(filename, copie, mime, statut);
}

void enregistrerFichierSortie(const std::string& nom, std::string_view contenu, const std::string& mime,
                              const std::string& libelle) {
  downloadBlob(nom, contenu, mime, libelle + " téléchargé : " + texteIsoleSiBesoin(nom));
}

void enregistrerFichierSortie(const std::string& nom, const std::vector<std::uint8_t>& contenu,
                              const std::string& mime, const std::string& libelle) {
  downloadBlob(nom, contenu, mime, libelle + " téléchargé : " + texteIsoleSiBesoin(nom));
}

void initialiserAdressePage() {
  val location = val::global("location");
  if (absent(location)) return;
  val href = location["href"];
  if (href.isString()) definirAdressePage(href.as<std::string>());
}

}  // namespace qv

// The status line once the desktop shell has written a file, or why it could
// not (src/ui/glue-telechargements.js).
EMSCRIPTEN_BINDINGS(qv_sortie) { emscripten::function("statutTelechargement", &qv::setSaveMsg); }
