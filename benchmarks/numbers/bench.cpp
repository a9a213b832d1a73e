// Two benchmarks, built natively and for WebAssembly by run.mjs over the
// tree's qv_model and over the floor's:
//   bench prix   computeSousDetail + roundMoney + money over a million
//                breakdown components (100,000 breakdowns of 10 components,
//                half the values typed as French text); prints
//                <milliseconds> <total> <length of the texts in UTF-16 units>
//   bench texte  number text both ways over 20,000 short values (amounts,
//                quantities) and 20,000 long ones (products, any bits):
//                json::numberToText of each, then json::parse of the JSON
//                array of those texts (after a warm-up pass, the best of
//                two); prints
//                <ms text short> <ms text long> <ms read short> <ms read long>
//                <hash of the texts> <hash of the bits read>
// run.mjs computes the same figures in JavaScript and compares the results.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// Length of UTF-8 text in UTF-16 code units, as JavaScript counts it.
std::size_t longueurUtf16(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += ((c & 0xC0) != 0x80) + (c >= 0xF0);
  return n;
}

double msDepuis(std::chrono::steady_clock::time_point debut) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
}

// FNV-1a over bytes.
std::uint32_t fnv(std::uint32_t h, const void* donnees, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(donnees);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

int prix() {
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
    longueurs += longueurUtf16(qv::money(montant));
  }
  double ms = msDepuis(debut);
  std::printf("%.1f %s %zu\n", ms, qv::json::numberToText(somme).c_str(), longueurs);
  return 0;
}

// Short values as the program keeps them (amounts to the cent, quantities
// to the thousandth), long ones as it computes them (products) or as any
// file may hold them (any finite bits).
std::vector<double> corpus(bool longs) {
  std::vector<double> v;
  const double facteurs[] = {1.35, 1.2, 0.055, 3.4, 151, 1.0 / 3};
  while (v.size() < 20000) {
    const std::uint32_t a = alea();
    double x;
    if (!longs) {
      x = a % 2 ? (a / 2 % 100000000) / 100.0 : (a / 2 % 10000000) / 1000.0;
    } else if (a % 2) {
      x = (alea() % 100000) / 100.0 * facteurs[a / 2 % 6];
    } else {
      const std::uint64_t haut = alea();
      const std::uint64_t bits = (haut << 32) | alea();
      std::memcpy(&x, &bits, sizeof x);
      if (!(x - x == 0)) continue;  // not finite
    }
    if (alea() % 4 == 0) x = -x;
    v.push_back(x);
  }
  return v;
}

int texte() {
  const std::vector<double> jeux[2] = {corpus(false), corpus(true)};
  double msTexte[2], msLecture[2];
  std::uint32_t hTexte = 2166136261u, hLu = 2166136261u;
  for (int j = 0; j < 2; ++j) {
    std::vector<std::string> textes(jeux[j].size());
    // One pass to warm up, the best of the next two.
    msTexte[j] = 1e300;
    for (int passe = 0; passe < 3; ++passe) {
      const auto debut = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < jeux[j].size(); ++i) textes[i] = qv::json::numberToText(jeux[j][i]);
      if (passe) msTexte[j] = std::min(msTexte[j], msDepuis(debut));
    }
    std::string tableau = "[";
    for (const auto& t : textes) {
      hTexte = fnv(hTexte, t.data(), t.size());
      hTexte = fnv(hTexte, "\n", 1);
      tableau += t;
      tableau += ',';
    }
    tableau.back() = ']';
    std::optional<qv::json::Value> lu;
    msLecture[j] = 1e300;
    for (int passe = 0; passe < 3; ++passe) {
      const auto debut = std::chrono::steady_clock::now();
      lu = qv::json::parse(tableau);
      if (passe) msLecture[j] = std::min(msLecture[j], msDepuis(debut));
    }
    if (!lu) return 1;
    for (std::size_t i = 0; i < lu->size(); ++i) {
      const double x = (*lu)[i].numberOr(0);
      unsigned char octets[8];
      std::memcpy(octets, &x, 8);  // little-endian in both builds
      hLu = fnv(hLu, octets, 8);
    }
  }
  std::printf("%.2f %.2f %.2f %.2f %08x %08x\n", msTexte[0], msTexte[1], msLecture[0], msLecture[1], hTexte, hLu);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "prix";
  if (mode == "texte") return texte();
  return prix();
}
