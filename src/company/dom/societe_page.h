// The company profile on the page: the dialog "Mon entreprise" in
// `societeContainer`, the reminder of the editor's header, the logo's
// decoding, and the menu's import of a configuration file.
//
// Awaiting (reading a chosen file, decoding an image, sending the settings
// before a reload) is done by the glue glue-societe.js, which calls back the
// functions exported below. The glue also forwards the clicks, inputs and
// changes made inside `societeContainer`, `orientationContainer` and
// `miseEnPageContainer` to `evenementSociete` and `evenementMiseEnPage`.
#pragma once

#include <emscripten/val.h>

#include <functional>
#include <string>

#include "ui/dom/page.h"

namespace qv {

// What the dialog needs from the rest of the editor. Each has a default that
// keeps the dialog usable on its own.
struct CrochetsSociete {
  // Draws the whole editor again (closing the dialog, an import).
  std::function<void()> renderAll;
  // Writes the automatic backup of the open quote now; false when it could
  // not be written. Default: nothing to write.
  std::function<bool()> autosave;
  // Reloads the page after a change of country. Default: the glue's reload
  // (quote to reopen, saved snapshot, pending settings sent, reload).
  std::function<void()> rechargerApresChangementPays;
};
void definirCrochetsSociete(CrochetsSociete c);

// Start-up: etat().societe from the settings, the logo preloaded, the header
// refreshed.
void demarrerSociete();

void majEnteteSociete();
void prechargerLogoSociete();
// A promise settled when every image of the container is decoded or 500 ms
// have passed (the page layer's, ui/dom/page.h).
using dom::attendreImagesPretes;

void ouvrirSociete();
void fermerSociete();
void renderSociete();
// Settings menu: "Importer une configuration...".
void demanderImportConfig();

// Events of the page (type "click", "input" or "change"); true when handled.
bool evenementSociete(const std::string& type, const emscripten::val& ev);

// Callbacks of the glue, once a chosen file is read.
void logoLu(const std::string& dataUrl, bool lu);
void configDialogueLue(const std::string& texte, bool lu);
void configMenuLue(const std::string& texte, bool lu);

}  // namespace qv
