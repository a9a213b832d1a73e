// Load, total and serialise a generated quote of 5,000 lines in 200 lots
// with breakdowns; prints the time per operation and per line. Built
// natively and for WebAssembly (run under node) by
// the build; run.sh runs both.
#include <chrono>
#include <cstdio>
#include <string>

#include "model/document.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "model/resume.h"
#include "model/totaux.h"

using namespace qv;
using json::Value;

namespace {

// Every quote line's figures come from this line count: 200 lots of 25 lines, 5,000 lines in all.
constexpr int kLots = 200;
constexpr int kLignesParLot = 25;
constexpr int kLignes = kLots * kLignesParLot;

// Builds one breakdown component. Its quantity is text with a decimal comma: for i = 2 it is
// "3,25". Its code runs from F100 to F999.
Value composant(int i, const char* prix) {
  Value c = Value::object();
  c.set("id", nextId());
  c.set("designation", "Composant " + std::to_string(i));
  c.set("unite", "U");
  c.set("quantite", std::to_string(1 + i % 7) + ",25");
  c.set("pu", prix);
  c.set("code", "F" + std::to_string(100 + i % 900));
  c.set("lien", "");
  return c;
}

// Builds a 5,000-line quote whose lines each carry a breakdown of two supplies, one piece of
// equipment and one labour item. It returns the quote as JSON text, which the load step reads
// back.
std::string devisGenere() {
  State s = etatInitial(PaysDevis{});
  s.sections = Value::array();
  for (int i = 0; i < kLots; ++i) {
    Value sec = emptySection(i + 1, "Lot " + std::to_string(i + 1));
    Value lignes = Value::array();
    for (int k = 0; k < kLignesParLot; ++k) {
      Value l = emptyLine();
      l.set("designation", "Ouvrage " + std::to_string(i) + "." + std::to_string(k));
      l.set("unite", "m²");
      // For k = 4 this gives "7,4", since k stays below 25.
      l.set("quantite", std::to_string(3 + k) + "," + std::to_string(k % 100));
      Value sd = Value::object();
      Value f = Value::array(), m = Value::array(), mo = Value::array();
      // Prices are mixed on purpose: comma text, dot text and plain text figures. Numbers such as
      // coef 1.35 sit beside them.
      f.push(composant(k, "12,34"));
      f.push(composant(k + 1, "3.5"));
      m.push(composant(k + 2, "45"));
      mo.push(composant(k + 3, "38,50"));
      sd.set("fourniture", f);
      sd.set("materiel", m);
      sd.set("mainOeuvre", mo);
      sd.set("perte", "0,05");
      sd.set("rendementMateriel", 8);
      sd.set("rendementMo", "2,5");
      sd.set("coef", 1.35);
      l.set("pu", "123.45");
      l.set("sousDetail", sd);
      lignes.push(std::move(l));
    }
    sec.set("lignes", std::move(lignes));
    // Only lots 0, 3, …, 198 get their own rate, 67 of the 200.
    if (i % 3 == 0) sec.set("tvaRate", "5,5");
    s.sections.push(std::move(sec));
  }
  s.remise = "3,5";
  Value d = serializeState(s, PaysDevis{});
  d.set("schemaVersion", 4);  // the load re-prices every line from its breakdown
  return json::stringify(d);
}

// Returns the mean time of one run in milliseconds. Any slow first run is folded into that mean.
template <class F>
double mesurer(int repetitions, F&& f) {
  auto debut = std::chrono::steady_clock::now();
  for (int i = 0; i < repetitions; ++i) f();
  std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - debut;
  return d.count() / repetitions;
}

void afficher(const char* quoi, double ms) {
  // Turns ms into microseconds per line: 50 ms over 5,000 lines prints 10 µs/ligne.
  std::printf("  %-34s %9.3f ms   %7.3f µs/ligne\n", quoi, ms, ms * 1000 / kLignes);
}

}  // namespace

int main() {
#ifdef __EMSCRIPTEN__
  const char* cible = "WebAssembly (node)";
#else
  const char* cible = "natif (g++)";
#endif
  const std::string texte = devisGenere();
  std::printf("devis de %d lignes en %d lots avec sous-détails, %zu octets — %s\n", kLignes, kLots,
              texte.size(), cible);
  // The same context country is used for the load, the totals, the write and the summary.
  ContexteChargement ctx;
  State s = etatInitial(ctx.pays);
  // Results are summed here so that the timed calls have a visible use. The sum is only ever
  // printed as 1 or 0.
  double sommeControle = 0;

  // Each of the 10 runs loads the same text into the same state. A failed load prints its message
  // but the timing goes on.
  afficher("chargement (loadFromText, v4)", mesurer(10, [&] {
             ResultatChargement r = loadFromText(s, texte, ctx);
             if (r.issue != IssueChargement::Charge) std::printf("échec : %s\n", r.message.c_str());
           }));
  afficher("totaux (computeTotals)", mesurer(50, [&] { sommeControle += computeTotals(s, ctx.pays).totalTTC; }));
  afficher("écriture (serializeState + texte)", mesurer(20, [&] {
             sommeControle += static_cast<double>(json::stringify(serializeState(s, ctx.pays)).size());
           }));
  afficher("résumé de liste (resumeDevisTexte)", mesurer(10, [&] {
             sommeControle += static_cast<double>(resumeDevisTexte(texte, ctx.pays).size());
           }));
  // The totals are taken from the state left by the last load.
  Totaux t = computeTotals(s, ctx.pays);
  std::printf("  total HT %s, TVA %s, TTC %s (contrôle %g)\n", money(t.totalHT).c_str(),
              money(t.montantTVA).c_str(), money(t.totalTTC).c_str(), sommeControle > 0 ? 1.0 : 0.0);
  return 0;
}
