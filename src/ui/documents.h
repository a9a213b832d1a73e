// The common checks before a client document and the company mark of
// produced file names: one rule for every screen that prints or exports
// (quote, internal documents, office files). Free of the page; the page
// side, with the page's message boxes, is ui/dom/documents_page.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"
#include "model/json.h"

namespace qv::ui {

// The company profile's trade name is non-blank once trimmed.
bool societeRenseignee(const json::Value& societe);

// The company prefix of produced file names: the trimmed name without
// accents, in capitals, every run of other characters than A-Z and 0-9 made
// one "-", at most 24 characters without a dash at either end, then "_";
// "" when nothing is left.
std::string marqueEntreprise(std::string_view nomSociete);

// The economic check (`bloquant`: a refusal for documents; otherwise the
// saving question, whose OK keeps the work).
bool donneesEconomiquesValides(const ChampsDevis& s, bool bloquant, Dialogues& d);
std::string messageCorrection(const std::vector<std::string>& problemes);
std::string questionIncoherences(const std::vector<std::string>& problemes);

// The common checks before any client document; `action` completes the
// messages ("imprimer", "exporter"...). `ouvrirSociete` opens the company
// dialog when the company has no name.
bool devisPretAEtreRemis(const State& s, std::string_view action, Dialogues& d,
                         const std::function<void()>& ouvrirSociete);

}  // namespace qv::ui
