// Writes the quote workbook and the Word client quote of a quote document,
// for the tests that open them with outside readers (zip tools, office
// suites, Python readers):
//   office_exemples <document.json> <societe.json> <miseEnPage.json> <dossier>
// writes <dossier>/devis.xlsx and <dossier>/devis.docx and prints, as JSON,
// the file names and the quote's totals as the editor shows them.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "company/pays.h"
#include "company/societe.h"
#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "model/totaux.h"
#include "office/classeur_devis.h"
#include "office/devis_docx.h"

namespace {

std::string lire(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

void ecrire(const std::string& chemin, const std::vector<std::uint8_t>& octets) {
  std::ofstream f(chemin, std::ios::binary);
  f.write(reinterpret_cast<const char*>(octets.data()), static_cast<std::streamsize>(octets.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage : office_exemples document.json societe.json miseEnPage.json dossier\n";
    return 2;
  }
  qv::activerPays("FR");
  qv::State& s = qv::etat();
  const qv::PaysDevis pays = qv::paysDevis(qv::PACK());
  s = qv::etatInitial(pays);
  qv::paysActif() = pays;
  qv::ContexteChargement ctx;
  ctx.pays = pays;
  const qv::ResultatChargement r = qv::loadFromText(s, lire(argv[1]), ctx);
  if (r.issue != qv::IssueChargement::Charge) {
    std::cerr << "document refusé : " << r.message << "\n";
    return 1;
  }
  s.societe = *qv::json::parse(lire(argv[2]));
  s.miseEnPage = *qv::json::parse(lire(argv[3]));
  const std::string dossier = argv[4];
  ecrire(dossier + "/devis.xlsx", qv::construireClasseurXlsx());
  ecrire(dossier + "/devis.docx", qv::construireDocxDevis());
  const qv::Totaux t = qv::computeTotals(s, pays);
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
