// Writes the internal documents and a supplier price request of a quote
// document, for the tests that open them with outside readers:
//   interne_exemples <document.json> <societe.json> <commande.json> <fournisseur.json> <dossier>
// writes <dossier>/sous-details.docx, besoins.docx and consultation.docx and
// prints, as JSON, their file names and the refusal of the request without
// a supplier.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "company/pays.h"
#include "internal-docs/consultation.h"
#include "internal-docs/docx_interne.h"
#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"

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
  if (argc != 6) {
    std::cerr << "usage : interne_exemples document.json societe.json commande.json fournisseur.json dossier\n";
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
  const qv::json::Value commande = *qv::json::parse(lire(argv[3]));
  const qv::json::Value fournisseur = *qv::json::parse(lire(argv[4]));
  const std::string dossier = argv[5];
  const std::string marque = "BATI-SUD_";
  qv::json::Value o = qv::json::Value::object();
  if (auto sd = qv::construireDocxSousDetails(s, qv::PACK())) {
    ecrire(dossier + "/sous-details.docx", *sd);
    o.set("sousDetails", qv::nomFichierSousDetailsWord(s, marque));
  }
  if (auto b = qv::construireDocxBesoinsAnalyse(s, qv::PACK())) {
    ecrire(dossier + "/besoins.docx", *b);
    o.set("besoins", qv::nomFichierBesoinsWord(s, marque));
  }
  const auto lignes = qv::lignesIncluses(commande);
  std::optional<qv::json::Value> f;
  if (fournisseur.isObject()) f = fournisseur;
  if (auto refus = qv::refusConsultation(f, lignes, false)) {
    o.set("refus", *refus);
  } else {
    ecrire(dossier + "/consultation.docx", qv::construireDocxConsultation(s, qv::PACK(), commande, *f, lignes));
    o.set("consultation", qv::nomBaseCommande(s, commande, marque) + ".docx");
  }
  std::cout << qv::json::stringify(o) << "\n";
  return 0;
}
