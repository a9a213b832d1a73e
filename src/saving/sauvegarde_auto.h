// The automatic backup of the open quote in the web view's local storage:
// its key, its record, and what to do with a backup found when a quote opens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv::enregistrement {

inline constexpr const char* kCleAutosave = "quilvor_devis_autosave_v1";
inline constexpr const char* kDevisRestaure = "Devis restauré depuis la sauvegarde automatique";

// The backup key of a quote: base + "_" + id; the base alone without id.
std::string cleAutosave(std::string_view base, std::string_view id);

// The record {savedAt, projetId, devis} as JSON text.
std::string enregistrementSauvegarde(std::string_view savedAt, std::string_view projetId,
                                     const json::Value& devis);

// Milliseconds since the epoch as toISOString() writes them (UTC).
std::string isoUtc(double ms);
// An ISO 8601 date and time ("Z" or an offset; a date alone is UTC) as
// milliseconds since the epoch; nullopt when unreadable.
std::optional<double> lireIsoDateHeure(std::string_view texte);
// Local time "HH:MM:SS" and local "JJ/MM/AAAA HH:MM:SS", as the French
// locale writes them.
std::string heureLocaleFr(double ms);
std::string dateHeureLocaleFr(double ms);

// The indicator after a backup.
std::string indicateurSauvegarde(double ms);

// What a backup found under the open quote's key calls for.
struct Offre {
  enum class Type {
    Rien,      // nothing usable, or another quote's backup: left in place
    Retirer,   // identical to the saved version: removed without a question
    Proposer,  // ask `question`
  };
  Type type = Type::Rien;
  json::Value enregistrement;  // the record read
  std::string question;
};
Offre examinerSauvegarde(const std::optional<std::string>& texte, std::string_view idOuvert,
                         const std::optional<std::string>& snapshot);
std::string questionRestauration(const json::Value& enregistrement);

// What an older backup carried besides the quote: a non-empty catalogue
// list and a price base with its supplies list.
bool porteCatalogue(const json::Value& enregistrement);
bool portePrixBase(const json::Value& enregistrement);

}  // namespace qv::enregistrement
