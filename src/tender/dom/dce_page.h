// The tender import and its matching report on the page.
#pragma once

#include <emscripten/val.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/document.h"
#include "model/json.h"

namespace qv {

// What the import and the report need from the rest of the page, given once
// at start-up by the page's composition.
struct CrochetsDCE {
  // The open quote's backup before an import (its automatic backup, then
  // its windows closed), as the load that asks for the import wants it:
  // asked for while that load runs, run once the questions are answered,
  // maybe in a later task.
  std::function<std::function<void()>()> sauvegardeAvantImport;
  std::function<void()> devisRemplace;    // no copy name, no saved snapshot, header line
  // The whole editor, its lots and recap rows drawn in following tasks
  // (after the report's frame).
  std::function<void()> renderAll;
  std::function<void(std::size_t)> redessinerLot;  // one lot (by position), then the totals
  // The open schedule and take-off windows follow the new quote.
  std::function<void()> fenetresSuivent;
  // A document read in steps for the loader (lireDocumentEnEtapesDCE),
  // once read: loaded as the loader's text is (a tender through
  // importerDCEPage), with what it read (nullopt when it did not parse)
  // and the largest identifier counter noted; the outcome record.
  std::function<std::string(std::optional<json::Value>&&, std::uint64_t)> chargerLu;
};
void definirCrochetsDCE(CrochetsDCE c);

// "Ouvrir un DCE": the file chooser; the chosen file is imported.
void choisirFichierDCE();

// A document text handed to the loader that is long and may be a tender's
// (it names the tender format or the designer's edition): read in steps of
// its own, in the import's window with its progress, then loaded through
// crochets.chargerLu; the call's outcome record ({dceImporte} while it
// runs; the glue's issue() gives its end). nullopt for any other text,
// which the loader reads at once.
std::optional<std::string> lireDocumentEnEtapesDCE(emscripten::val texte);

// Whether a document text is read in steps: long (read in one go, a
// tender of some thousands of articles holds the page for tens of
// milliseconds, and a 16 MB one for a second) and naming the tender format
// or the designer's edition (whatever it turns out to be once read, it goes
// on as it would have at once). Inline: the start-up part of the module
// asks it before its second part is in.
inline constexpr std::size_t CARACTERES_LECTURE_EN_ETAPES = 256 * 1024;
inline bool texteALireEnEtapesDCE(const emscripten::val& texte) {
  if (!texte.isString() || texte["length"].as<double>() < static_cast<double>(CARACTERES_LECTURE_EN_ETAPES)) {
    return false;
  }
  for (const char* marque : {"quilvor-dce/", "\"CONCEPTEUR\""}) {
    if (texte.call<int>("indexOf", std::string(marque)) >= 0) return true;
  }
  return false;
}

// A text that texteALireEnEtapesDCE accepts, chosen with "Ouvrir un
// devis...": read in steps of its own, in the import's window with its
// progress (× drops it, the open quote untouched); once read, `lu` gets
// what it gave (nullopt when it did not parse) and the largest identifier
// counter noted, and carries on as the file would have at once.
void lireFichierEnEtapesDCE(emscripten::val texte,
                            std::function<void(std::optional<json::Value>&&, std::uint64_t)> lu);

// The import of a parsed tender document (taken) into the open quote, with
// every step after it (status line, report). Throws ErreurDCE when it is
// not a tender document.
ImportDce importerDCEPage(json::Value&& doc);

void ouvrirRapportDCE();
void fermerRapportDCE();
// After the quote was replaced (loaded, new): an open report is drawn again
// from the quote now open, whose lines its choices then address.
void redessinerRapportDCE();
bool evenementRapportDCE(const std::string& type, const emscripten::val& ev);

}  // namespace qv
