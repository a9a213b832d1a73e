// Matching a 2,000-line tender (or the count given as argument) against the
// default catalogue (with its scripted additions): the import's matching
// pass and one drawing of the report, which scores every listed line again
// (the work the page does, the floor of its figures); then the same pass in
// steps of about 40 ms as the page runs it (the number of steps, the
// longest, the end that writes the results) and the end of an import of
// that quote (placeholder number, the check that it could be saved). Prints
// the time of each. Built natively and for WebAssembly (run under node) by
// the build; run.sh runs both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "model/etat.h"
#include "model/json.h"
#include "prices/defauts.h"
#include "tender/correspondance.h"
#include "tender/dce.h"
#include "tender/rapport_dce.h"

using namespace qv;
using json::Value;

namespace {

constexpr int kLignesParLot = 100;

// Every question answered yes.
class Oui : public Dialogues {
 public:
  void alerter(const std::string&) override {}
  bool confirmer(const std::string&) override { return true; }
  std::optional<std::string> demander(const std::string&, const std::string& p) override { return p; }
};

double ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  State s = etatInitial(PaysDevis{});
  Value base = basePrixLivree();
  s.catalog = catalogueLivre();
  appliquerAjoutsDefauts(base, s.catalog);
  const auto& cat = s.catalog.items();
  const char* ajouts[] = {"", " y compris sujétions", " selon plans", " en façade nord", " (variante)"};
  const char* unites[] = {"m²", "ml", "U", "m3", "forfait", ""};
  s.sections = Value::array();
  int n = 0;
  for (int i = 0; n < total; ++i) {
    Value lot = emptySection(i + 1, "Lot " + std::to_string(i + 1) + " " + champTexte(cat[(i * 29) % cat.size()]["lot"]));
    Value lignes = Value::array();
    for (int j = 0; j < kLignesParLot && n < total; ++j, ++n) {
      Value l = emptyLine();
      const Value& a = cat[(n * 7) % cat.size()];
      l.set("designation", champTexte(a["titre"]) + ajouts[n % 5]);
      l.set("unite", n % 3 ? champTexte(a["unite"]) : std::string(unites[n % 6]));
      l.set("quantite", std::to_string(1 + n % 40));
      l.set("refDCE", std::to_string(i + 1) + "." + std::to_string(j + 1));
      lignes.push(std::move(l));
    }
    lot.set("lignes", std::move(lignes));
    s.sections.push(std::move(lot));
  }
  std::printf("catalogue : %zu articles, DCE : %d lignes\n", cat.size(), n);

  const State avant = s;
  auto t0 = std::chrono::steady_clock::now();
  const ComptesAssociation c = associerSousDetailsDCE(s);
  std::printf("association (import)   : %8.1f ms  (auto %d, analogie %d, aucun %d)\n", ms(t0), c.autoAssocies,
              c.analogie, c.aucun);

  t0 = std::chrono::steady_clock::now();
  const IndexCatalogue index = indexerCatalogue(s.catalog);
  const std::string h = rapportDCEHTML(s, index);
  std::printf("rapport (dessin)       : %8.1f ms  (%zu Ko de balisage)\n", ms(t0), h.size() / 1024);

  // The pass in steps of about 40 ms, four lines between looks at the
  // clock, as the page runs it.
  State e = avant;
  t0 = std::chrono::steady_clock::now();
  PasseAssociation p = commencerAssociation(e);
  double plusLongue = ms(t0);
  int etapes = 0;
  for (bool fini = false; !fini; ++etapes) {
    const auto t = std::chrono::steady_clock::now();
    while (!(fini = avancerAssociation(p, e, 4)) && ms(t) < 40) {
    }
    plusLongue = std::max(plusLongue, ms(t));
  }
  const double passe = ms(t0);
  auto t1 = std::chrono::steady_clock::now();
  ComptesAssociation ce;
  const bool ecrite = terminerAssociation(e, std::move(p), ce);
  const double ecriture = ms(t1);
  std::printf("association en étapes  : %8.1f ms  (%d étapes, la plus longue %.1f ms ; écriture %.1f ms%s)\n", passe,
              etapes, plusLongue, ecriture, ecrite && ce.aucun == c.aucun ? "" : " — RÉSULTAT DIFFÉRENT");

  // The import's first steps (checks, questions, the new quote) on a
  // tender document of these lines.
  Value lotsDoc = Value::array();
  for (const Value& sec : avant.sections.items()) {
    Value articles = Value::array();
    for (const Value& l : sec["lignes"].items()) {
      Value a = Value::object();
      a.set("ref", l["refDCE"]);
      a.set("designation", l["designation"]);
      a.set("unite", l["unite"]);
      a.set("quantite", l["quantite"]);
      articles.push(std::move(a));
    }
    Value lot = Value::object();
    lot.set("numero", sec["numero"]);
    lot.set("titre", sec["titre"]);
    lot.set("articles", std::move(articles));
    lotsDoc.push(std::move(lot));
  }
  Value doc = Value::object();
  doc.set("format", std::string(FORMAT_DCE));
  doc.set("lots", std::move(lotsDoc));
  Oui oui;
  ContexteImportDCE ctx;
  ctx.dialogues = &oui;
  State courant = etatInitial(PaysDevis{});
  courant.catalog = avant.catalog;
  t1 = std::chrono::steady_clock::now();
  ImportDCEPrepare prepare = preparerImportDCE(courant, doc, ctx);
  std::printf("début de l'import      : %8.1f ms  (contrôles, questions, le devis neuf)\n", ms(t1));

  // The end of an import of that quote.
  ImportDCEPrepare import = std::move(prepare);
  import.devis = std::move(e);
  State ouvert = etatInitial(PaysDevis{});
  t1 = std::chrono::steady_clock::now();
  terminerImportDCE(ouvert, std::move(import), ce, PaysDevis{});
  std::printf("fin de l'import        : %8.1f ms  (numéro, taille enregistrable)\n", ms(t1));
  return 0;
}
