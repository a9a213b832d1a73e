// Markup of the quote on screen, built from the state: the lots with their
// lines grouped under optional buildings, a lot's article library, the recap
// of the totals box, the tax detail and the payment schedule. Pure functions
// (no DOM), so that the same markup is tested natively; every text taken
// from the quote, the company or the catalogue is escaped.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "model/totaux.h"

namespace qv::editeur {

using NumerosArticles = std::unordered_map<std::string, std::string>;

// The whole content of sectionsContainer. Does not change the state: the
// caller makes the buildings valid first when they are on.
std::string sectionsHTML(const State& s);
// One lot (head, rename band, body) with the article numbers of the quote.
std::string lotHTML(const State& s, const json::Value& sec, const NumerosArticles& numeros);
// The article library of a lot.
std::string libraryPanelHTML(const State& s, const json::Value& sec);
// The official lot a library opens on.
std::string lotCourantBibliotheque(const State& s, const json::Value& sec);

// Totals box.
std::string recapHTML(const State& s);
std::string tvaParTauxHTML(const Totaux& t);
std::string tvaExtraHTML(const State& s, const std::string& mention0);

// Payment schedule rows, with the amounts of montantsEcheances.
std::string echeancesHTML(const State& s, const std::vector<double>& montants);

// Text of a lot total as its head shows it: money + " " + symbol + " HT".
std::string totalLotTexte(double total);

}  // namespace qv::editeur
