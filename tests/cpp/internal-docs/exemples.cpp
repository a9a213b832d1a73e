// Writes the internal documents and a supplier price request of a quote
// document, for the tests that open them with outside readers:
//   interne_exemples <document.json> <societe.json> <commande.json> <fournisseur.json> <dossier>
// writes <dossier>/sous-details.docx, besoins.docx and consultation.docx and
// prints, as JSON, their file names and the refusal of the request without
// a supplier.
#include <iostream>
#include <string>
#include <vector>

#include "company/pays.h"
#include "internal-docs/consultation.h"
#include "internal-docs/docx_interne.h"
#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"
#include "support/exemples.h"

using qvtest::ecrireFichier;
using qvtest::lireFichier;

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage : interne_exemples document.json societe.json commande.json fournisseur.json dossier\n";
    return 2;
  }
  if (!qvtest::chargerDevisFrance(argv[1])) return 1;
  qv::State& s = qv::etat();
  s.societe = *qv::json::parse(lireFichier(argv[2]));
  const qv::json::Value commande = *qv::json::parse(lireFichier(argv[3]));
  const qv::json::Value fournisseur = *qv::json::parse(lireFichier(argv[4]));
  const std::string dossier = argv[5];
  const std::string marque = "BATI-SUD_";
  qv::json::Value o = qv::json::Value::object();
  if (auto sd = qv::construireDocxSousDetails(s, qv::PACK())) {
    ecrireFichier(dossier + "/sous-details.docx", *sd);
    o.set("sousDetails", qv::nomFichierSousDetailsWord(s, marque));
  }
  if (auto b = qv::construireDocxBesoinsAnalyse(s, qv::PACK())) {
    ecrireFichier(dossier + "/besoins.docx", *b);
    o.set("besoins", qv::nomFichierBesoinsWord(s, marque));
  }
  const auto lignes = qv::lignesIncluses(commande);
  std::optional<qv::json::Value> f;
  if (fournisseur.isObject()) f = fournisseur;
  if (auto refus = qv::refusConsultation(f, lignes, false)) {
    o.set("refus", *refus);
  } else {
    ecrireFichier(dossier + "/consultation.docx", qv::construireDocxConsultation(s, qv::PACK(), commande, *f, lignes));
    o.set("consultation", qv::nomBaseCommande(s, commande, marque) + ".docx");
  }
  std::cout << qv::json::stringify(o) << "\n";
  return 0;
}
