// The client quote as a Word document (.docx), for the user to retouch
// before sending it: the same content, order and figures as the printed
// client quote (its rows are print/lignes_devis.h's), built with the
// word-processor blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/societe.h"
#include "model/etat.h"
#include "office/image.h"

namespace qv {

// The document's body blocks and its logo, for the quote `s` with the
// active pack's figures, in the word-processor settings of s.miseEnPage.
struct CorpsDocxDevis {
  std::vector<std::string> blocs;
  std::optional<ImageDocx> logo;
};
CorpsDocxDevis corpsDocxDevis(const State& s, const PaysDevis& pays, const PiedSociete& pied);

// The .docx bytes of a quote, and of the open quote.
std::vector<std::uint8_t> construireDocxDevis(const State& s, const PaysDevis& pays, const PiedSociete& pied);
std::vector<std::uint8_t> construireDocxDevis();

// "DEVIS_" + company prefix + quote number ("brouillon" when none, with
// \ / : * ? " < > | made "-") + ".docx".
std::string nomFichierWord(const State& s);
std::string nomFichierWord();

inline constexpr const char* kLibelleWord = "Document Word";

}  // namespace qv
