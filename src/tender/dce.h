// The tender exchange document ("quilvor-dce/1", a ".quilvor" JSON file
// written by an architect's office) and its import as the open quote: the
// tender's lots and articles with their references and quantities, its
// take-off and clauses, every article then priced by the catalogue
// matching. A quote saved by the designer's edition is converted into a
// tender document first.
//
// The import works on a copy of the state and replaces the open quote in
// one step at the end: a refusal or a declined question leaves it as it was.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/etat.h"
#include "model/json.h"
#include "model/limites.h"
#include "tender/correspondance.h"

namespace qv {

inline constexpr std::string_view FORMAT_DCE = "quilvor-dce/1";
// Every version of the format begins so.
inline constexpr std::string_view PREFIXE_FORMAT_DCE = "quilvor-dce/";
inline constexpr std::string_view PRODUIT_CONCEPTEUR_DCE = "CONCEPTEUR";
// Beyond this many articles a tender is refused (model/limites.h).
inline constexpr std::size_t MAX_ARTICLES_DCE = limites::ARTICLES_DCE.max;
// Tender files above this size are refused before they are read.
inline constexpr std::size_t TAILLE_MAX_FICHIER_DCE = limites::TAILLE_MAX_FICHIER;
inline constexpr std::string_view MSG_DCE_TROP_GROS = "Le fichier dépasse 16 Mo.";
inline constexpr std::string_view MSG_DCE_MEMOIRE =
    "mémoire insuffisante pour lire ce fichier : il est trop grand pour cette page.";

inline constexpr std::string_view MSG_DCE_ILLISIBLE = "Fichier illisible : ce n'est pas un fichier DCE QUILVOR.";
inline constexpr std::string_view MSG_DCE_IMPOSSIBLE = "Import du DCE impossible : ";

// The failure of a tender import; its message is completed by the caller.
class ErreurDCE : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A tender document ("format" is FORMAT_DCE) or a quote saved by the
// designer's edition ("produit" is "CONCEPTEUR").
bool estDocumentDCE(const json::Value& doc);
// A tender document of any version ("format" begins with "quilvor-dce/").
bool estFormatDCE(const json::Value& doc);
bool estOperationConcepteur(const json::Value& doc);

// The tender document of a state, without prices. `genereLe` is the
// writing time (ISO 8601, UTC, milliseconds).
json::Value construireDCE(const State& s, const PaysDevis& pays, const std::string& genereLe);

// The tender document of a quote saved by the designer's edition. The open
// quote is not touched.
json::Value dceDepuisOperation(const State& s, const json::Value& operation, const PaysDevis& pays,
                               const std::string& genereLe);

struct ContexteImportDCE {
  PaysDevis actif;
  std::vector<PaysDevis> packs;    // every known country
  Dialogues* dialogues = nullptr;  // none: every question is declined
  std::function<void()> sauvegarder;  // the open quote's automatic backup
  std::string aujourdhui;             // ISO year-month-day (UTC)
};

struct ResultatImportDCE {
  bool importe = false;  // false: the user declined, nothing changed
  int articles = 0;
  ComptesAssociation comptes;
  // What the import left out, each naming its line (quantities cleared).
  std::vector<std::string> remarques;
};

// The import, in its order: checks (ErreurDCE "ce fichier n'est pas un DCE
// QUILVOR (format quilvor-dce/1)."), country question, confirmation, backup,
// the new quote, matching, placeholder number.
ResultatImportDCE importerDCEDepuisDonnees(State& s, const json::Value& doc, const ContexteImportDCE& ctx);

// The same in three steps, so that the matching between them can run in
// steps of its own (PasseAssociation): the import up to its matching
// (checks, questions, backup, the new quote with its lines not yet priced;
// no quote when the user declined), then, once its lines are priced, the
// end (placeholder number, the check that it could be saved, ErreurDCE
// otherwise), which replaces the open quote.
struct ImportDCEPrepare {
  ResultatImportDCE resultat;
  // The questions answered yes; the new quote, once its head is made.
  bool accepte = false;
  std::optional<State> devis;
  // The new quote's lots taken from the tender a few articles at a time
  // (construireImportDCE): the tender, where the taking is, what is taken.
  json::Value document;
  std::size_t lot = 0;
  std::size_t article = 0;
  json::Value lotEnCours;
  json::Value lots;
  // Its dceSource: the tender's head once the questions are answered, the
  // new quote's record once every lot is taken.
  json::Value source;
  std::size_t articlesPris = 0;
  bool construit = false;
};
ImportDCEPrepare preparerImportDCE(const State& s, const json::Value& doc, const ContexteImportDCE& ctx);
// The same in steps: up to the new quote's head (no quote when declined),
// then its lines taken from the tender up to `articles` at a time (at least
// one), true once the new quote is whole.
ImportDCEPrepare commencerImportDCE(const State& s, json::Value doc, const ContexteImportDCE& ctx);
// The same in three: the checks and the questions (`accepte` false when the
// user declined), the open quote's backup, then the new quote's head from
// the open quote `s` (nothing when not accepted or already made).
ImportDCEPrepare questionnerImportDCE(json::Value doc, const ContexteImportDCE& ctx);
void sauvegarderAvantImportDCE(const ContexteImportDCE& ctx);
void entamerImportDCE(ImportDCEPrepare& import, const State& s, const ContexteImportDCE& ctx);
bool construireImportDCE(ImportDCEPrepare& import, std::size_t articles);
ResultatImportDCE terminerImportDCE(State& s, ImportDCEPrepare&& import, const ComptesAssociation& comptes,
                                    const PaysDevis& actif);
// The same end in steps too: the placeholder number given, then the length
// of the new quote's saved text measured a few lines at a time
// (mesurerTexteDevis), then the check and the replacement with that length.
void numeroterImportDCE(ImportDCEPrepare& import);
ResultatImportDCE remplacerParImportDCE(State& s, ImportDCEPrepare&& import, const ComptesAssociation& comptes,
                                        std::size_t tailleTexte);

// The length in bytes of a quote's saved text (serializeStateTexte),
// measured a few lines at a time: the quote must not change between the
// steps (it is lent to the first one, which takes its lots out for a moment
// and puts them back).
struct MesureTexteDevis {
  bool commencee = false;
  std::size_t lot = 0;
  std::size_t ligne = 0;
  std::size_t octets = 0;
};
// Measures up to `n` more lines (at least one); true once `m.octets` is the
// whole length.
bool mesurerTexteDevis(MesureTexteDevis& m, State& s, const PaysDevis& pays, std::size_t n);

// A chosen tender file: its text and its size in bytes as the file gave it.
// Refused above TAILLE_MAX_FICHIER_DCE (such a file is not even read), when
// it does not parse, or when reading it exhausts the module's memory (what
// the reading took is freed). `message` is what to show. Never throws.
struct LectureDCE {
  std::optional<json::Value> doc;
  std::string message;
};
LectureDCE lireFichierDCE(std::string_view texte, bool lu, double taille);

// The status line after an import.
std::string messageDCEImporte(int articles);

// A parsed file (taken, not copied, when it is a tender), converted when
// it is a designer's quote; ErreurDCE when it is a tender or a designer's
// quote of a version this program does not read. Anything else is left to
// the import's refusal.
json::Value documentDCEDeFichier(const State& s, json::Value fichier, const PaysDevis& pays,
                                 const std::string& genereLe);

}  // namespace qv
