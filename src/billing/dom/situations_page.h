// The situations window on the page: opened on a new draft after the
// common checks and the status question, drawn into `situationsContainer`,
// its events, and the situation's printed and Word documents.
//
// The page plugs it in with one row of its window table:
//   {"situations", "situationsContainer", &ouvrirSituations, &evenementSituations}
// and hands it the print driver once at start-up (definirImpression), so
// that this window needs no other screen's page code.
#pragma once

#include <emscripten/val.h>

#include <functional>
#include <string>

#include "model/json.h"

namespace qv {

// The print driver: draws the document with `preparer` (false: refused, told
// to the user), names the print `titre`, in the orientation of document
// `poste`.
using ImprimerDocument =
    std::function<void(std::function<bool()> preparer, const std::string& titre, const std::string& poste)>;
// `activerMesure` installs the page's measuring for the pagination.
void definirImpression(ImprimerDocument imprimer, std::function<void()> activerMesure);

void ouvrirSituations();
void fermerSituations();
bool evenementSituations(const std::string& type, const emscripten::val& ev);

// The printed situation drawn into printView; false after telling why not.
bool renderSituationImprimable(const json::Value& situation);
// Builds, names and delivers the Word document.
void exporterSituationWord(const json::Value& situation);

}  // namespace qv
