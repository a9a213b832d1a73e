// Computing a situation on a long chain: a quote of 2,000 lines in 80 lots
// with 24 monthly situations; prints the time to compute the last
// situation, to draw the window's markup and to build the Word document;
// then the window's markup with as many situations as a quote may hold.
// Built natively and for WebAssembly (run under node) by the build; run.sh
// runs both.
#include <chrono>
#include <cstdio>
#include <string>

#include "billing/docx_situation.h"
#include "billing/ecran_situations.h"
#include "billing/situations.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/limites.h"
#include "model/nombres.h"

using namespace qv;
using json::Value;

namespace {

constexpr int kLots = 80;
constexpr int kLignesParLot = 25;
constexpr int kSituations = 24;

State devis(int nbSituations = kSituations) {
  State s = etatInitial(PaysDevis{});
  s.sections = Value::array();
  s.remise = "3";
  for (int k = 0; k < kLots; ++k) {
    Value lot = Value::object();
    lot.set("id", "L" + std::to_string(k));
    lot.set("numero", k + 1);
    lot.set("titre", "Lot " + std::to_string(k + 1));
    lot.set("tvaRate", k % 3 == 0 ? Value("10") : Value());
    Value lignes = Value::array();
    for (int i = 0; i < kLignesParLot; ++i) {
      Value l = Value::object();
      l.set("id", "l" + std::to_string(k) + "_" + std::to_string(i));
      l.set("designation", "Ouvrage " + std::to_string(i));
      l.set("unite", "m2");
      l.set("quantite", std::to_string(10 + i));
      l.set("pu", std::to_string(12 + k) + ".50");
      lignes.push(std::move(l));
    }
    lot.set("lignes", std::move(lignes));
    s.sections.push(std::move(lot));
  }
  for (int n = 1; n <= nbSituations; ++n) {
    Value sit = creerBrouillonSituation(s);
    int i = 0;
    for (auto& [id, e] : sit.find("avancement")->members()) {
      e.set("mode", "pct");
      e.set("valeur", std::to_string((n * 100 / nbSituations + (i++ % 7 == 0 ? -5 : 0) + 100) % 101));
    }
    s.situations.push(std::move(sit));
  }
  return s;
}

template <typename F>
double chrono(F f, int fois) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < fois; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / fois;
}

}  // namespace

int main() {
  {
    // As many situations as a quote may hold (model/limites.h): the window
    // for the last one, its tabs and its chain of previous situations. What
    // the earlier situations leave is found once when the window shows a
    // situation; each edit then recomputes the situation alone.
    const int n = static_cast<int>(limites::SITUATIONS_DEVIS.max);
    const State s = devis(n);
    const Value& derniere = s.situations[n - 1];
    std::size_t taille = 0;
    double net = 0;
    Anterieur a;
    const double anterieur = chrono([&] { a = calculerAnterieur(s, derniere); }, 3);
    const double calcul = chrono([&] { net += calculerSituation(s, PaysDevis{}, derniere, a).netAPayer; }, 3);
    const double fenetre = chrono([&] { taille += situations::situationsHTML(s, PaysDevis{}, derniere).size(); }, 3);
    std::printf("%d lignes, %d situations (la limite) :\n", kLots * kLignesParLot, n);
    std::printf("  chaîne des %d situations antérieures (une fois à l'affichage) : %.1f ms\n", n - 1, anterieur);
    std::printf("  situation n°%d avec elle (à chaque saisie) : %.1f ms\n", n, calcul);
    std::printf("  fenêtre entière (chaîne + calcul + balisage) : %.1f ms (contrôle %.2f %zu)\n", fenetre, net, taille);
  }
  const State s = devis();
  const Value& derniere = s.situations[kSituations - 1];
  double net = 0;
  std::size_t taille = 0;
  const double calcul = chrono([&] { net += calculerSituation(s, PaysDevis{}, derniere).netAPayer; }, 5);
  const double fenetre = chrono([&] { taille += situations::situationsHTML(s, PaysDevis{}, derniere).size(); }, 5);
  const double word = chrono([&] { taille += construireDocxSituation(s, PaysDevis{}, {}, derniere).size(); }, 3);
  std::printf("%d lignes, %d situations\n", kLots * kLignesParLot, kSituations);
  std::printf("calcul de la situation n°%d : %.1f ms\n", kSituations, calcul);
  std::printf("fenêtre (calcul + balisage) : %.1f ms\n", fenetre);
  std::printf("document Word : %.1f ms\n", word);
  std::printf("(contrôle %.2f %zu)\n", net, taille);
}
