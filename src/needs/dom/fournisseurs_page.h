// The supplier directory on the page: its start-up steps and its window.
#pragma once

#include <emscripten/val.h>

#include <functional>
#include <string>

namespace qv {

// Start-up, after the price base and catalogue: the directory's load.
void demarrerFournisseurs();
// Then its one-time seeding and one-time sites, which may come later (they
// lie in the module's second part with the directory's screens).
void completerFournisseurs();

void ouvrirFournisseurs();
void fermerFournisseursManager();
void renderFournisseursManager();
bool evenementFournisseurs(const std::string& type, const emscripten::val& ev);

// Called when the directory window closes (the price-request window redraws
// its supplier list).
void surFermetureFournisseurs(std::function<void()> f);

}  // namespace qv
