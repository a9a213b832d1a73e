// computeSousDetail + roundMoney + money over a million breakdown components
// (100,000 breakdowns of 10 components, half the values typed as French
// text). Built natively and for WebAssembly by run.mjs; prints one line:
//   <milliseconds> <checksum>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/json.h"
#include "model/nombres.h"
#include "model/sous_detail.h"

namespace {

std::uint32_t g_graine = 12345;
std::uint32_t alea() {
  g_graine ^= g_graine << 13;
  g_graine ^= g_graine >> 17;
  g_graine ^= g_graine << 5;
  return g_graine;
}

// A value as a user types it: half numbers, half texts with a comma.
qv::json::Value valeur(std::uint32_t centimes) {
  if (alea() % 2) return qv::json::Value(centimes / 100.0);
  std::string t = std::to_string(centimes / 100) + "," + std::to_string(100 + centimes % 100).substr(1);
  return qv::json::Value(t);
}

}  // namespace

int main() {
  constexpr int kSousDetails = 100000;
  constexpr int kComposants = 10;
  std::vector<qv::json::Value> donnees;
  donnees.reserve(kSousDetails);
  for (int i = 0; i < kSousDetails; ++i) {
    qv::json::Value sd = qv::json::Value::object();
    const char* listes[] = {"fourniture", "materiel", "mainOeuvre"};
    qv::json::Value l[3] = {qv::json::Value::array(), qv::json::Value::array(), qv::json::Value::array()};
    for (int k = 0; k < kComposants; ++k) {
      qv::json::Value c = qv::json::Value::object();
      c.set("quantite", valeur(alea() % 100000));
      c.set("pu", valeur(alea() % 50000));
      l[k % 3].push(std::move(c));
    }
    for (int k = 0; k < 3; ++k) sd.set(listes[k], std::move(l[k]));
    sd.set("perte", 0.05);
    sd.set("rendementMateriel", 2);
    sd.set("rendementMo", "");
    sd.set("coef", 1.35);
    donnees.push_back(std::move(sd));
  }
  auto debut = std::chrono::steady_clock::now();
  double somme = 0;
  std::size_t longueurs = 0;
  for (const auto& sd : donnees) {
    qv::PrixSousDetail p = qv::computeSousDetail(sd);
    double montant = qv::roundMoney(p.totalHT * 3.5);
    somme = qv::roundMoney(somme + montant);
    longueurs += qv::money(montant).size();
  }
  auto fin = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(fin - debut).count();
  std::printf("%.1f %s %zu\n", ms, qv::json::numberToText(somme).c_str(), longueurs);
  return 0;
}
