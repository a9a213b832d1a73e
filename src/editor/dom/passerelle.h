// What the bridge object QUILVOR_APP offers the loader, on the C++ side.
// Documents cross the boundary as JSON text; the glue parses them and turns
// an outcome record into the JavaScript error or the tender marker.
#pragma once

#include <emscripten/val.h>

#include <string>

namespace qv::editeur {

std::string etatTexte();                              // a fresh copy of the state
std::string chargerDocument(const std::string& texte);  // outcome record
std::string serializeStateTexte();
void reinitialiserDevis();
void setSaveMsg(const std::string& texte);
void tryRestoreAutosave();
void autosave();
bool devisHasContent();
void attribuerNumeroSiVide();
void marquerEnregistre(const std::string& texte);
void majTitreFichier();
std::string nomFichierDevis();
void saveToComputer();
std::string resumeDevisTexte(const std::string& texte);
std::string statutsTexte();
std::string deviseSymbole();
int deviseDecimales();
emscripten::val snapshot();  // text, or null
void snapshotEnregistre(emscripten::val texte);

}  // namespace qv::editeur
