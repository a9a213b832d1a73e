/*
 * Wires the two office exports to the page. Each one first passes the shared readiness check for
 * client documents. It then runs its build and delivery inside a wrapper that turns any
 * std::exception into a console error and a message box. The Word export saves the quote document,
 * then warns when the company logo could not be kept. The workbook export downloads directly with
 * an extended status line when cells were shortened, and otherwise goes through the usual save.
 */
#include "exports/dom/exports_page.h"

#include <emscripten/val.h>

#include <exception>
#include <functional>
#include <string>

#include "exports/classeur_devis.h"
#include "model/bidi.h"
#include "model/etat.h"
#include "office/docx.h"
#include "office/image.h"
#include "office/xlsx.h"
#include "print/devis_docx.h"
#include "ui/dom/documents_page.h"
#include "ui/dom/page.h"
#include "ui/dom/sortie_page.h"

using emscripten::val;
namespace d = qv::dom;

namespace qv {

namespace {

// Runs an export; any failure goes to the console under `etiquette` and to
// the user as `message` + the error's message.
void exporter(const char* etiquette, const char* message, const std::function<void()>& action) {
  // Only std::exception is caught: the console gets the label and what(), and the user gets the
  // prefix followed by what().
  try {
    action();
  } catch (const std::exception& e) {
    val::global("console").call<void>("error", std::string(etiquette), std::string(e.what()));
    d::alerte(std::string(message) + e.what());
  }
}

}  // namespace

void exporterWord() {
  if (!ui::devisPretAEtreRemis("exporter")) return;
  exporter("Export Word :", "L'export Word a échoué : ", [] {
    const std::vector<std::uint8_t> octets = construireDocxDevis();
    enregistrerFichierSortie(nomFichierWord(), octets, std::string(MIME_DOCX), kLibelleWord);
    // A logo that Word cannot take is left out: say so.
    const std::string raison = raisonLogoNonRepris(champTexte(etat().societe["logo"]));
    // The warning goes to the page's notifier first; the message box is used only when that call
    // reports it could not notify.
    if (!raison.empty() && !d::appelerUi("notifier", val(raison), val(std::string("alerte")))) d::alerte(raison);
  });
}

void exporterClasseurXlsx() {
  if (!ui::devisPretAEtreRemis("exporter")) return;
  exporter("Export Excel :", "L'export Excel a échoué : ", [] {
    std::size_t coupees = 0;
    const std::vector<std::uint8_t> octets = construireClasseurXlsx(&coupees);
    const std::string nom = nomFichierClasseurXlsx();
    // A non-zero count appends its message to the download status line.
    if (coupees)
      downloadBlob(nom, octets, std::string(MIME_XLSX),
                   std::string(kLibelleClasseur) + " téléchargé : " + texteIsoleSiBesoin(nom) + messageCellulesCoupees(coupees));
    else
      enregistrerFichierSortie(nom, octets, std::string(MIME_XLSX), kLibelleClasseur);
  });
}

}  // namespace qv
