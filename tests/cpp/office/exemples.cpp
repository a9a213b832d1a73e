// Writes the quote workbook and the Word client quote of a quote document,
// for the tests that open them with outside readers (zip tools, office
// suites, Python readers):
//   office_exemples <document.json> <societe.json> <miseEnPage.json> <dossier>
// writes <dossier>/devis.xlsx and <dossier>/devis.docx and prints, as JSON,
// the file names and the quote's totals as the editor shows them.
#include <iostream>
#include <string>
#include <vector>

#include "company/pays.h"
#include "company/societe.h"
#include "exports/classeur_devis.h"
#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "print/devis_docx.h"
#include "support/exemples.h"

using qvtest::ecrireFichier;
using qvtest::lireFichier;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage : office_exemples document.json societe.json miseEnPage.json dossier\n";
    return 2;
  }
  if (!qvtest::chargerDevisFrance(argv[1])) return 1;
  qv::State& s = qv::etat();
  s.societe = *qv::json::parse(lireFichier(argv[2]));
  s.miseEnPage = *qv::json::parse(lireFichier(argv[3]));
  const std::string dossier = argv[4];
  ecrireFichier(dossier + "/devis.xlsx", qv::construireClasseurXlsx());
  ecrireFichier(dossier + "/devis.docx", qv::construireDocxDevis());
  const qv::Totaux t = qv::computeTotals(s, qv::paysActif());
  qv::json::Value o = qv::json::Value::object();
  o.set("xlsx", qv::nomFichierClasseurXlsx());
  o.set("docx", qv::nomFichierWord());
  o.set("totalHT", qv::money(t.totalHT));
  o.set("totalTTC", qv::money(t.totalTTC));
  o.set("totalHTNombre", t.totalHT);
  o.set("totalTTCNombre", t.totalTTC);
  std::cout << qv::json::stringify(o) << "\n";
  return 0;
}
