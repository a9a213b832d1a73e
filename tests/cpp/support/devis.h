// Builders shared by the native tests: JSON values, lots, lines, quotes, and
// the scripted message boxes.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "model/etat.h"
#include "model/json.h"

namespace qvtest {

// JSON text to a value (the test fails on a syntax error).
qv::json::Value J(const std::string& texte);

// Answers queued by the test; records every question. When the queue of
// confirmations is empty, confirmer answers `parDefaut`.
class FauxDialogues : public qv::Dialogues {
 public:
  std::deque<bool> confirmations;
  bool parDefaut = true;
  std::deque<std::optional<std::string>> reponses;  // default: cancelled
  std::vector<std::string> questions;
  std::vector<std::string> alertes;

  void alerter(const std::string& m) override { alertes.push_back(m); }
  bool confirmer(const std::string& q) override {
    questions.push_back(q);
    if (confirmations.empty()) return parDefaut;
    bool r = confirmations.front();
    confirmations.pop_front();
    return r;
  }
  std::optional<std::string> demander(const std::string& q, const std::string& p) override {
    questions.push_back(q + " [" + p + "]");
    if (reponses.empty()) return std::nullopt;
    auto r = reponses.front();
    reponses.pop_front();
    return r;
  }
};

// A lot record {id, numero, titre, tvaRate, tvaMotif, blocId, lignes}.
qv::json::Value lot(const std::string& id, qv::json::Value numero, const std::string& titre,
                    qv::json::Value lignes = qv::json::Value::array());
// An array of these records.
qv::json::Value tableau(std::vector<qv::json::Value> elements);
// A line record with the designation, quantity and price typed.
qv::json::Value ligne(const std::string& id, const std::string& designation,
                      qv::json::Value quantite, qv::json::Value pu);
// A line priced freely at `montant` (quantity 1).
qv::json::Value ligneMontant(const std::string& id, double montant);

// A state whose quote holds exactly these lots (France, 10 %).
qv::State etatAvec(qv::json::Value sections);

// Titles of the lots in order.
std::vector<std::string> titres(const qv::State& s);

}  // namespace qvtest
