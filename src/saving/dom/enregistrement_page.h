// Saving on the page: the steps of a save between which the glue awaits the
// number counter, the company service and the conflict dialog; the saved
// snapshot; the automatic backup in local storage; copies, downloads and the
// closing screen. Texts and decisions are here, the awaiting in the glue.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/json.h"

namespace qv::enregistrement {

using emscripten::val;

// The glue's platform helpers, given once at start-up: lireLocal(cle) ->
// text or null, ecrireLocal(cle, texte) -> bool, retirerLocal(cle),
// clesLocales(prefixe) -> the local storage keys beginning with prefixe,
// ecrireSession(cle, texte), enregistrer() and quitter() (the asynchronous
// save and "Enregistrer et quitter"), recharger() (settings flushed, then
// the page reloaded), fermerFenetre(). Also works out the backup key of the
// active country.
void installer(val outils);

// What saving needs from the editor, given by the page at start-up.
struct CrochetsEnregistrement {
  // Loads a document's JSON text into the editor; answers the outcome record
  // of the bridge's chargerDocument ({} when loaded, {erreur, message},
  // {dceImporte, message}, {dceDecline, message} or {changementPays}).
  std::function<std::string(const std::string&)> chargerDocument;
  // The same for a document already read (nullopt when its text did not
  // parse), with the largest identifier counter its reading noted.
  std::function<std::string(std::optional<json::Value>&&, std::uint64_t)> chargerDocumentLu;
  // Draws the whole editor again.
  std::function<void()> renderAll;
};
void definirCrochets(CrochetsEnregistrement c);

// ---- Saved snapshot --------------------------------------------------------
// Held as a JavaScript string (null when none): the open quote's text is
// never kept a second time in the module's memory. Comparisons write the
// quote's text to the page in parts and compare the strings there.
val snapshot();
void definirSnapshot(val texte);  // a string, else none
void definirSnapshot(std::nullopt_t);
// The JSON text of the open quote's document now, as a JavaScript string,
// and whether it is the snapshot's.
val texteDevisJs();
bool devisEgalAuSnapshot();

// ---- Automatic backup ------------------------------------------------------
std::string cleAutosave();
bool devisHasContent();
void autosave();
// "" when nothing failed, else the message of the refused backup document.
std::string tryRestoreAutosave();
// Loads a backup record into the open quote without a question, its base
// version taken from the record; "" or the refused document's message.
std::string restaurer(const json::Value& enregistrement);
// The ids of this company's backups whose quotes `idsConnus` (the company's
// list) does not hold: quotes never saved.
val sauvegardesHorsListe(val idsConnus);
// Asks the restore question for such a backup: "restaurer" (kept, to be
// restored into a new quote of that id), "retiree" (declined and removed),
// or "" (nothing usable).
std::string proposerSauvegardeHorsListe(const std::string& id);
// Restores the open quote's backup without a question (a never-saved quote
// reopened from its backup).
std::string restaurerSauvegarde();
// Whether leaving the page must ask for confirmation.
bool avertirDepart();

// ---- Marking saved, header line, names ----------------------------------------
void marquerEnregistre(const std::string& msg);
void majTitreFichier();
std::string nomFichierDevis();
void oublierNomCopie();  // a new quote: no copy name proposed yet

// ---- Steps of a save, driven by the glue ----------------------------------------
// Each step answers a record whose `suite` tells the glue what to await next:
// "stop", "numero" (with `annee` and `id`) or "envoyer".
val enregistrerDebut();
val numeroRecu(const std::string& id, val reponse);
val numeroEchoue(const std::string& id, val erreur);
// {jeton, id, version, texte} (the document with its list summary), or null.
val preparerEnvoi();
// True when the saved quote is still the open one and was marked saved.
bool envoiReussi(int jeton, val reponse);
// {conflit: true, par} for a conflict; otherwise the failure is told, {}.
val envoiEchoue(val erreur);
// "copie": the open quote becomes a new unsaved copy; {liberer} tells
// whether the old quote's lock must be released.
val conflitCopie(const std::string& id);
void copieEnregistree();
bool estOuvert(const std::string& id);
void serveurRecharge(const std::string& id, val version);
void rechargementEchoue(val erreur);
void conflitAnnule();
// Starts the asynchronous save through the glue (the "Enregistrer" entry).
void saveToComputer();

// ---- Files ------------------------------------------------------------------
void saveAsToComputer();
// The Word client quote that the copy prompt's choice 2 exports, given at
// start-up by the editor.
void definirExportWord(void (*exporter)());
// A tender or designer document chosen with "Ouvrir un devis...", read
// (whether at once or in steps), with the largest identifier counter its
// reading noted.
void loadFromComputer(std::optional<json::Value>&& lu, std::uint64_t identifiants);

// ---- Checks of the quote list ------------------------------------------------
// The checks of opening a quote, for a .json import: "" or the message with
// which opening it would be refused.
std::string verifierDevisTexte(const std::string& texte);
// An amount as the editor writes it (the currency's decimals, no symbol).
std::string montantTexte(double x);

// ---- Leaving --------------------------------------------------------------------
// "Enregistrer et quitter": true when the quote must be saved first (a
// read-only quote with content is backed up instead).
bool quitterDebut();
// After the save: false when the quote still differs from its snapshot.
bool quitterApresEnregistrement();
// Whether the closing screen may say that the work is saved.
bool travailEnregistre();
void fermerApplication(bool enregistre);
void quitterApplication();  // through the glue
// Reloads the page after a change of country, the open quote reopened.
void rechargerApresChangementPays();

}  // namespace qv::enregistrement
