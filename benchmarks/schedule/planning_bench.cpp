// The works schedule on a large quote and on an absurd one: a quote of 600
// lines with breakdowns in 40 lots, and the same quote with one line of
// quantity 1e9 (a schedule of millions of weeks). Prints the time to
// compute the schedule, to draw the window's markup, to build the printed
// schedule's rows (no measuring) and the Word document, and the size of
// what they produce. Built natively and for WebAssembly (run under node) by
// the build; run.sh runs both.
#include <chrono>
#include <cstdio>
#include <string>

#include "company/pays.h"
#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "model/sous_detail.h"
#include "schedule/docx_planning.h"
#include "schedule/fenetre.h"
#include "schedule/imprimable.h"
#include "schedule/planning.h"

using namespace qv;
using json::Value;

namespace {

constexpr int kLots = 40;
constexpr int kLignesParLot = 15;

State devis(const std::string& quantiteAbsurde) {
  State s = etatInitial(PaysDevis{});
  s.sections = Value::array();
  for (int k = 0; k < kLots; ++k) {
    Value lot = Value::object();
    lot.set("id", "L" + std::to_string(k));
    lot.set("numero", k + 1);
    lot.set("titre", "Lot " + std::to_string(k + 1));
    Value lignes = Value::array();
    for (int i = 0; i < kLignesParLot; ++i) {
      Value l = Value::object();
      const std::string id = "l" + std::to_string(k) + "_" + std::to_string(i);
      l.set("id", id);
      l.set("designation", "Ouvrage " + std::to_string(i));
      l.set("unite", "m2");
      l.set("quantite", k == 0 && i == 0 && !quantiteAbsurde.empty() ? quantiteAbsurde : std::to_string(10 + i));
      l.set("pu", "40.00");
      Value sd = emptySousDetail();
      Value mo = Value::object();
      mo.set("id", id + "mo");
      mo.set("quantite", "0.6");
      sd.find("mainOeuvre")->push(mo);
      l.set("sousDetail", sd);
      lignes.push(std::move(l));
    }
    lot.set("lignes", std::move(lignes));
    s.sections.push(std::move(lot));
  }
  s.planning = planningParDefaut();
  s.planning.set("dateDebut", "2026-03-09");
  s.planning.find("attentes")->set("l3_2", "2");
  s.planning.find("chevauchements")->set("l5_0", "1");
  return s;
}

template <typename F>
double ms(F&& f, int repetitions) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < repetitions; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / repetitions;
}

void mesurer(const char* titre, const State& s) {
  const planning::Jour aujourdhui = planning::lireJour("2026-03-02").value();
  const planning::ContexteFenetre c{[](const Value&, const Value&) { return 0.0; }, aujourdhui, "paysage"};
  std::size_t fenetre = 0, lignes = 0, word = 0;
  planning::PlanningCalcule P;
  const double tCalcul = ms([&] { P = planning::calculerPlanning(s, s.planning, aujourdhui); }, 20);
  const double tFenetre = ms([&] { fenetre = planning::htmlFenetrePlanning(s, "initial", c).size(); }, 10);
  const double tImprime = ms(
      [&] {
        const auto cfg = planning::cfgPlanningImprimable(s, PACK(), s.planning, "", aujourdhui);
        lignes = 0;
        for (const auto& g : cfg->lignes) lignes += g.html.size();
      },
      5);
  const double tWord = ms([&] { word = planning::construireDocxPlanning(s, PACK(), s.planning, "", aujourdhui)->size(); }, 5);
  std::printf("%s : %lld semaines, fin %s\n", titre, P.semaines, planning::formatJour(*P.finChantier).c_str());
  std::printf("  calcul du planning      %8.2f ms\n", tCalcul);
  std::printf("  fenêtre (balisage)      %8.2f ms  %zu octets\n", tFenetre, fenetre);
  std::printf("  planning imprimé (rangs)%8.2f ms  %zu octets\n", tImprime, lignes);
  std::printf("  document Word           %8.2f ms  %zu octets\n", tWord, word);
}

}  // namespace

int main() {

  mesurer("600 lignes", devis(""));
  mesurer("600 lignes dont une de quantité 1e9", devis("1000000000"));
  return 0;
}
