// Office writers' speed: a 10,000-row sheet (the cells that
// xlsxwriter_bench.c writes) turned into workbook bytes, the workbook of a
// 10,000-line quote, and the Word client quote of a 2,000-line quote.
// Prints, one "name value" per line, the first run's time and the best of
// the runs in milliseconds, and the bytes written. Natively the allocator
// is told to keep freed memory (no trimming, no mapping of its own for large
// blocks), so that the later runs reuse the multi-megabyte buffers of the
// first instead of faulting fresh pages in: the best run is the writer's
// work, the first run what a single export in a fresh process meets.
// WebAssembly memory only grows, so it is reused there anyway. Built
// natively and for WebAssembly (run under node) by the build; run.sh runs
// both.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#if defined(__GLIBC__)  // defined by the C library's headers above
#include <malloc.h>
#endif

#include "exports/classeur_devis.h"
#include "model/etat.h"
#include "model/json.h"
#include "office/xlsx.h"
#include "print/devis_docx.h"

using namespace qv;
using json::Value;

namespace {

constexpr int kEssais = 7;

// Runs f kEssais times and prints "<nom>_premier", "<nom>" (the best run)
// and "<nom>_octets" (the size of what f wrote).
void mesurer(const char* nom, const std::function<std::size_t()>& f) {
  double m = 1e300, premier = 0;
  std::size_t taille = 0;
  for (int k = 0; k < kEssais; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    taille = f();
    const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
    if (k == 0) premier = d.count();
    if (d.count() < m) m = d.count();
  }
  if (taille == 0) std::printf("(vide)\n");
  std::printf("%s_premier %.3f\n%s %.3f\n%s_octets %zu\n", nom, premier, nom, m, nom, taille);
}

std::size_t feuille10000() {
  FeuilleXlsx f = _xlsxFeuille("Devis");
  char texte[96];
  for (int i = 0; i < 10000; ++i) {
    const double q = 1 + i % 17, pu = 12.5 + (i % 101) * 3.25;
    std::snprintf(texte, sizeof texte, "Article %d — fourniture et pose, y compris sujétions", i + 1);
    f.ligne({cNombre(i + 1), cTexte(texte), cTexte("m²"), cNombre(q, XLSX_S_QTE), cNombre(pu, XLSX_S_MONTANT),
             cNombre(q * pu, XLSX_S_MONTANT)});
  }
  return _xlsxBytes({f}, _xlsxStyles("€", 2)).size();
}

State devis(int lignes) {
  State s = etatInitial(PaysDevis{});
  s.sections = Value::array();
  s.devisNumero = "03/092026";
  s.clientNom = "M. et Mme Client";
  s.societe = *json::parse(R"({"nom":"Bâti Sud","ville":"Nîmes"})");
  const int parLot = 50;
  for (int k = 0; k * parLot < lignes; ++k) {
    Value lot = Value::object();
    lot.set("id", "L" + std::to_string(k));
    lot.set("numero", k + 1);
    lot.set("titre", "Lot " + std::to_string(k + 1) + " — Gros œuvre");
    lot.set("tvaRate", k % 3 == 0 ? Value("10") : Value());
    lot.set("tvaMotif", "");
    lot.set("blocId", Value());
    Value ls = Value::array();
    for (int i = 0; i < parLot && k * parLot + i < lignes; ++i) {
      const int n = k * parLot + i;
      Value l = Value::object();
      l.set("id", "l" + std::to_string(n));
      l.set("designation", "Article " + std::to_string(n + 1) + " — fourniture et pose, y compris sujétions");
      l.set("unite", "m²");
      l.set("quantite", std::to_string(1 + n % 17));
      l.set("pu", json::numberToText(12.5 + (n % 101) * 3.25));
      l.set("sousDetail", Value());
      ls.push(std::move(l));
    }
    lot.set("lignes", std::move(ls));
    s.sections.push(std::move(lot));
  }
  return s;
}

}  // namespace

int main() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest value glibc accepts
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  mesurer("feuille_10000", feuille10000);
  const State d10000 = devis(10000);
  mesurer("classeur_devis_10000", [&] { return construireClasseurXlsx(d10000, PaysDevis{}).size(); });
  const State d2000 = devis(2000);
  mesurer("word_devis_2000", [&] { return construireDocxDevis(d2000, PaysDevis{}, {"L1", "L2"}).size(); });
  return 0;
}
