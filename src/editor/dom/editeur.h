// The quote editor on the page: start-up, delegated events, menus and the
// operations that the bridge object offers the loader.
#pragma once

#include <emscripten/val.h>

#include <string>

namespace qv::editeur {

// Steps 1 to 20 of the start-up; `brancherEvenements` installs the page's
// delegated listeners (step 7).
void demarrer(emscripten::val brancherEvenements);

// A delegated event of the document: "click", "input", "change", "keydown".
void surEvenement(const std::string& type, emscripten::val ev);

// Menus of the toolbar.
void fermerMenus();
bool menuOuvert(const std::string& menu);  // "fichier", "sorties", "reglages"

// A file chosen with "Ouvrir un devis..." (its text already read by the glue;
// lu false when it could not be read).
void ouvrirFichierDevis(const std::string& nom, const std::string& texte, bool lu, emscripten::val fichier);

// The notice of an entry whose window is not in this version yet.
void disponibleProchainement();

}  // namespace qv::editeur
