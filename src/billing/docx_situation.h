// The situation as a Word document (.docx): the same rows and figures as the
// printed situation, from the same computation, on landscape A4 pages with
// the footer of documents sent to the client. The same situation always
// gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "company/societe.h"
#include "model/etat.h"
#include "model/json.h"

namespace qv {

// The document's body blocks, in order (paragraphs and tables).
std::vector<std::string> corpsDocxSituation(const State& s, const PaysDevis& pays, const PiedSociete& pied,
                                            const json::Value& situation);
// The package's bytes. Reads the layout settings of the state first.
std::vector<std::uint8_t> construireDocxSituation(const State& s, const PaysDevis& pays, const PiedSociete& pied,
                                                  const json::Value& situation);
std::vector<std::uint8_t> construireDocxSituation(const json::Value& situation);  // open quote

}  // namespace qv
