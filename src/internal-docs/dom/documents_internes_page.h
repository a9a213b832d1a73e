// The internal documents' and the price request's exports on the page:
// commands of the window table (src/page/fenetres.cpp).
#pragma once

#include <functional>
#include <string>

namespace qv {
namespace json {
class Value;
}
}  // namespace qv

namespace qv::interne {

// What the page gives at start-up: the print driver, the installing of the
// page's measuring, and the request being edited (nullptr when none).
using PiloteImpression = void (*)(std::function<bool()> preparer, const std::string& titre, const std::string& poste);
void definirPage(PiloteImpression pilote, void (*activerMesure)(), const json::Value* (*commandeCourante)());

void exporterSousDetailsWord();
void exporterBesoinsWord();
// The request being edited as a .docx: refused without supplier or ticked
// line, then the common checks.
void exporterCommandeWord();
// Fills printView with the request being edited; false (after telling why
// when there is a request) when there is nothing to print.
bool renderConsultationImprimable();
// The print of the request, under its base name, orientation key "commandes".
void imprimerConsultation();

}  // namespace qv::interne
