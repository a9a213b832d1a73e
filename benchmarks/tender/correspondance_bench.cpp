// Matching a 2,000-line tender against the default catalogue (with its
// scripted additions): the import's matching pass and one drawing of the
// report, which scores every listed line again. Prints the time of each.
// Built natively and for WebAssembly (run under node) by
// the build; run.sh runs both.
#include <chrono>
#include <cstdio>
#include <string>

#include "model/etat.h"
#include "model/json.h"
#include "prices/defauts.h"
#include "tender/correspondance.h"
#include "tender/rapport_dce.h"

using namespace qv;
using json::Value;

namespace {

constexpr int kLots = 20;
constexpr int kLignesParLot = 100;

double ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  State s = etatInitial(PaysDevis{});
  Value base = basePrixLivree();
  s.catalog = catalogueLivre();
  appliquerAjoutsDefauts(base, s.catalog);
  const auto& cat = s.catalog.items();
  const char* ajouts[] = {"", " y compris sujétions", " selon plans", " en façade nord", " (variante)"};
  const char* unites[] = {"m²", "ml", "U", "m3", "forfait", ""};
  s.sections = Value::array();
  int n = 0;
  for (int i = 0; i < kLots; ++i) {
    Value lot = emptySection(i + 1, "Lot " + std::to_string(i + 1) + " " + champTexte(cat[(i * 29) % cat.size()]["lot"]));
    Value lignes = Value::array();
    for (int j = 0; j < kLignesParLot; ++j, ++n) {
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

  auto t0 = std::chrono::steady_clock::now();
  const ComptesAssociation c = associerSousDetailsDCE(s);
  std::printf("association (import)   : %8.1f ms  (auto %d, analogie %d, aucun %d)\n", ms(t0), c.autoAssocies,
              c.analogie, c.aucun);

  t0 = std::chrono::steady_clock::now();
  const IndexCatalogue index = indexerCatalogue(s.catalog);
  const std::string h = rapportDCEHTML(s, index);
  std::printf("rapport (dessin)       : %8.1f ms  (%zu Ko de balisage)\n", ms(t0), h.size() / 1024);
  return 0;
}
