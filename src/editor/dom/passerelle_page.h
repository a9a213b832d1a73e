// What the bridge object QUILVOR_APP offers the loader, on the editor's
// side (the saving layer offers the rest, see src/page/passerelle.cpp).
// Documents cross the boundary as JSON text; the glue parses them and turns
// an outcome record into the JavaScript error or the tender marker.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>

#include "model/json.h"

namespace qv::editeur {

std::string etatTexte();                              // a fresh copy of the state
std::string chargerDocument(const std::string& texte);  // outcome record
std::string chargerDocument(json::Source& texte);        // the same, text in parts
// The same once the text is read elsewhere (in steps): what it read, or
// nullopt when it did not parse, and the largest identifier counter noted.
std::string chargerDocumentLu(std::optional<json::Value>&& lu, std::uint64_t identifiants);
std::string serializeStateTexte();
void serializeStateTexte(json::Flux& flux);  // the same text, in parts
void reinitialiserDevis();
void attribuerNumeroSiVide();
std::string resumeDevisTexte(const std::string& texte);
std::string statutsTexte();
std::string deviseSymbole();
int deviseDecimales();

}  // namespace qv::editeur
