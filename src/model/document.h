// The quote document: its writer `serializeState` and its reader
// `loadFromData`, with the checks and migrations that open every earlier
// version (1 to 5) and leave the open quote intact when a document cannot be
// loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"
#include "model/json.h"

namespace qv {

inline constexpr int QUILVOR_SCHEMA_VERSION = 5;
inline constexpr const char* QUILVOR_APP_VERSION = "1.0";
// The edition that writes the documents (`produit`).
inline constexpr const char* kProduitDocument = "ENTREPRISE";
inline constexpr const char* kFormatDce = "quilvor-dce/1";
inline constexpr std::string_view kPrefixeFormatDce = "quilvor-dce/";

inline constexpr const char* kMessageDevisInvalide =
    "Le fichier ne contient pas un devis QUILVOR valide.";
inline constexpr const char* kMessageVersion = "Version de fichier de devis non prise en charge.";
inline constexpr const char* kMessageLots =
    "Fichier de devis abime : la liste des lots est illisible.";
inline constexpr const char* kMessageDceImporte = "DCE importé";
inline constexpr const char* kMessageMemoire =
    "Mémoire insuffisante pour lire ce fichier : il est trop grand pour cette page.";
inline constexpr const char* kMessageDceAttente =
    "Import du DCE pas encore possible : la page finit de se charger, réessayez dans un instant.";

// What the tender import did with tender data handed to loadFromData. It
// throws (std::exception) when the data cannot be imported. Attente: the
// import cannot run yet (its code is still on its way); nothing changed,
// the load is to be asked again.
enum class ImportDce { Importe, Decline, Attente };

// What loadFromData needs from the page.
struct ContexteChargement {
  PaysDevis pays;                   // the active pack
  std::vector<PaysDevis> packs;     // every pack, for the country question
  Dialogues* dialogues = nullptr;   // none: the country question is declined
  // The tender import (tender documents and saved architect's estimates),
  // handed the document read, which it may keep.
  std::function<ImportDce(json::Value&&)> importerDCE;
  // Called once the document is accepted, just before it replaces the open
  // quote (the page closes the old quote's windows there).
  std::function<void()> avantRemplacement;
};

enum class IssueChargement {
  Charge,          // the document is the open quote; redraw everything
  Refuse,          // refused or failed: the open quote is unchanged; `message`
  DceImporte,      // a tender was imported as the open quote ("DCE importé")
  DceDecline,      // tender import declined: a load that did not take place
  ChangementPays,  // the user chose to switch to `pays`: write the setting, reload
  DceAttente,      // tender import not ready yet: nothing changed, ask again
};

struct ResultatChargement {
  IssueChargement issue = IssueChargement::Charge;
  std::string message;  // Refuse: the reason; DceImporte: "DCE importé"
  std::string pays;     // ChangementPays: the country code
  std::string avis;     // Charge: what the loading mended, for the status line
};

// The document of the open quote: 31 keys in their fixed order.
json::Value serializeState(const ChampsDevis& s, const PaysDevis& pays);
// Its compact JSON text, written from the state without a copy of the quote.
std::string serializeStateTexte(const ChampsDevis& s, const PaysDevis& pays);
// The same text given to the flux in parts (the whole text never held).
void serializeStateTexte(const ChampsDevis& s, const PaysDevis& pays, json::Flux& flux);

// Opens a document into the state (see IssueChargement). Never throws. The
// quote it replaces is kept aside until libererDevisRemplace(), or until the
// next load begins: freeing a large quote takes a while, which the page
// spends after the new one is shown.
ResultatChargement loadFromData(State& s, const json::Value& data, const ContexteChargement& ctx);
// The same from JSON text (what crosses from the page); text that does not
// parse, or nests deeper than the reader's limit, is refused as invalid.
ResultatChargement loadFromText(State& s, std::string_view texte, const ContexteChargement& ctx);
// The same from a text read in parts (the whole text never in memory).
ResultatChargement loadFromText(State& s, json::Source& texte, const ContexteChargement& ctx);
// The same once the text is read (taken, not copied), from its reading
// elsewhere (json::LectureParEtapes): what it read, or nullopt when the text
// did not parse; the largest identifier counter it noted.
ResultatChargement loadFromText(State& s, std::optional<json::Value>&& lu, std::uint64_t identifiants,
                                const ContexteChargement& ctx);
// Frees the quote the last load replaced, if still held.
void libererDevisRemplace();

// The outcome as the glue receives it: {issue, message, pays} with issue
// "charge", "refuse", "dceImporte", "dceDecline" or "changementPays". The
// glue throws an Error(message) for "refuse" and the marker {dceImporte:
// true, message: "DCE importé"} for "dceImporte".
json::Value resultatVersJson(const ResultatChargement& r);

// The checks of a document: the checked deep copy, or the refusal's message
// (version, list of lots, and the lots and lines themselves).
struct DocumentVerifie {
  json::Value copie;
  double version = 1;
  std::string erreur;  // empty when accepted
};
DocumentVerifie normalizeLoadedState(json::Value data);

// Applies a checked copy with its migrations onto the quote fields. Throws
// std::runtime_error on a damaged document, or one the checks refused (the
// caller keeps the old quote). The identifier counter is raised to the
// document's identifiers: walked for, unless the reader gave their largest.
// Lots and lines sharing an identifier are given their own; returns how
// many were.
std::size_t appliquerDonneesChargees(ChampsDevis& devis, DocumentVerifie verifie, const PaysDevis& pays,
                              const std::uint64_t* identifiantsReleves = nullptr);

// Whether the document would open: "" when it would, else the message with
// which opening it is refused (not a record, version, lots, lines, a damaged
// document). Changes nothing and asks nothing; a tender document is left to
// its own import.
std::string verifierDevis(const json::Value& data, const PaysDevis& pays);

// Tender data, handed to the tender import: a tender document of any
// version (an unknown one is refused there, naming it) or a quote saved by
// the designer's edition.
bool estDonneeDce(const json::Value& data);

// The version a document declares: Number(schemaVersion || 1).
double versionDocument(const json::Value& data);

}  // namespace qv
