// The automatic backup of the open quote in the web view's local storage:
// its key, its record, and what to do with a backup found when a quote opens.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/json.h"

namespace qv::enregistrement {

inline constexpr const char* kCleAutosave = "quilvor_devis_autosave_v1";
inline constexpr const char* kDevisRestaure = "Devis restauré depuis la sauvegarde automatique";

// The backup key of a quote: base + "_" + id; the base alone without id.
std::string cleAutosave(std::string_view base, std::string_view id);

// The record {savedAt, projetId, version, societeId, devis} as JSON text.
// `version` is the service version the quote was read or last saved at (null
// for a quote never saved): a restored backup is saved against it, so that a
// colleague's save made meanwhile comes back as a conflict instead of being
// overwritten. `societeId` names the company whose quote it is: a backup of
// a quote that the company's list does not hold is offered to that company
// only.
std::string enregistrementSauvegarde(std::string_view savedAt, std::string_view projetId,
                                     const json::Value& version, std::string_view societeId,
                                     const json::Value& devis);

// The base version a restored backup is saved against: its `version` when
// the record has one (null included), else the version just opened
// (records written before backups kept it).
json::Value versionDeBase(const json::Value& enregistrement, const json::Value& versionOuverte);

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
// The same with the snapshot held elsewhere: whether a backup's document has
// the snapshot's text (null: no snapshot).
Offre examinerSauvegarde(const std::optional<std::string>& texte, std::string_view idOuvert,
                         const std::function<bool(const json::Value& devis)>& identiqueAuSnapshot);
std::string questionRestauration(const json::Value& enregistrement);

// A backup of a quote that the company's list does not hold (never saved):
// the same question, whose last line tells that Cancel removes the backup,
// since no version of that quote is on the service.
std::string questionRestaurationHorsListe(const json::Value& enregistrement);
// Whether the text is a usable backup of a quote of company `societeId`
// (its record names that company) whose id is `id`.
std::optional<json::Value> sauvegardeHorsListe(const std::optional<std::string>& texte, std::string_view id,
                                               std::string_view societeId);

// What an older backup carried besides the quote: a non-empty catalogue
// list and a price base with its supplies list.
bool porteCatalogue(const json::Value& enregistrement);
bool portePrixBase(const json::Value& enregistrement);

}  // namespace qv::enregistrement
