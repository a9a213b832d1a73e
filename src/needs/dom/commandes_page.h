// The supplier price-request window on the page.
#pragma once

#include <emscripten/val.h>

#include <string>

namespace qv {

void ouvrirCommandes();
void fermerCommandes();
void renderCommandes();
// After a quote was loaded or reset (the state closed the window): the
// window and its working copy go.
void suivreFermetureCommandes();
bool evenementCommandes(const std::string& type, const emscripten::val& ev);

namespace json {
class Value;
}
// The request being edited (its documents are made from it, saved or not);
// nullptr when the window is closed.
const json::Value* commandeCourante();

}  // namespace qv
