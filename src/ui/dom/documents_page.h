// The common checks before a client document, on the page: the checks of
// ui/documents.h on the open quote, asked through the page's message boxes.
#pragma once

#include <string>

namespace qv::ui {

// The economic check of the open quote (`bloquant`: a refusal for documents;
// otherwise the saving question).
bool donneesEconomiquesValides(bool bloquant);
// Company named, economic data valid, at least one line kept, lines priced
// without designation confirmed. When the company has no name, the company
// dialog is opened. `action` completes the messages ("imprimer", "exporter").
bool devisPretAEtreRemis(const std::string& action);
// The company prefix of produced file names, from the open profile.
std::string marqueEntreprise();

}  // namespace qv::ui
