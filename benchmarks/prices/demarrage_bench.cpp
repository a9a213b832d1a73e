// Start-up cost of the default prices: parsing the compiled-in base and
// catalogue, the scripted additions, the conversion for a country, and the
// update merges of a company's stored base and catalogue (a base saved
// without equipment, a catalogue saved before lot 17), with the writes they
// make. Prints the median of each step in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "company/pays.h"
#include "ui/reglages.h"
#include "model/etat.h"
#include "prices/defauts.h"
#include "prices/donnees_prix.h"
#include "prices/magasin.h"

using Horloge = std::chrono::steady_clock;
using qv::json::Value;

namespace {
double ms(Horloge::time_point a, Horloge::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}
double mediane(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main() {
  const int N = 15;
  std::vector<double> tParse, tAjouts, tConv, tFusion, tTotal, tConvFr;
  qv::ReglagesMemoire r;
  qv::definirReglages(&r);
  const qv::PackPays& be = *qv::packPays("BE");
  const qv::PackPays& fr = *qv::packPays("FR");
  // The company's stored records, as an older version saved them.
  Value baseStockee = qv::basePrixLivree();
  baseStockee.set("materiel", Value::array());
  Value catStocke = Value::object();
  catStocke.set("nom", "Modele de la societe");
  catStocke.set("catalog", qv::catalogueLivre());
  const std::string texteBase = qv::json::stringify(baseStockee), texteCat = qv::json::stringify(catStocke);
  std::size_t ajoutes = 0, octets = 0;

  for (int i = 0; i < N; ++i) {
    auto t0 = Horloge::now();
    // Read back from their compressed form, then parsed, as the page does.
    Value base = qv::basePrixLivree();
    Value cat = qv::catalogueLivre();
    auto t1 = Horloge::now();
    qv::appliquerAjoutsDefauts(base, cat);
    auto t2 = Horloge::now();
    Value baseFr = base, catFr = cat;
    auto t2b = Horloge::now();
    qv::adapterPrixAuPays(baseFr, catFr, fr);
    auto t2c = Horloge::now();
    qv::adapterPrixAuPays(base, cat, be);
    auto t3 = Horloge::now();
    // Start-up of the stores: copies of the defaults, loads, merges, writes.
    qv::activerPays("BE");
    qv::oublierDerniersEcrits();
    r.setItem("quilvor_baseprix_v1_BE", texteBase);
    r.setItem("quilvor_catalogue_v1_BE", texteCat);
    qv::State s;
    qv::initialiserPrixEtat(s, base, cat);
    qv::chargerBasePrix(s, r);
    ajoutes = qv::fusionnerNouveauxPrixBase(s, r, base);
    qv::chargerCatalogue(s, r);
    ajoutes += qv::fusionnerNouveauxArticlesCatalogue(s, r, cat);
    auto t4 = Horloge::now();
    octets = r.getItem("quilvor_catalogue_v1_BE")->size();
    tParse.push_back(ms(t0, t1));
    tAjouts.push_back(ms(t1, t2));
    tConvFr.push_back(ms(t2b, t2c));
    tConv.push_back(ms(t2c, t3));
    tFusion.push_back(ms(t3, t4));
    tTotal.push_back(ms(t0, t4) - ms(t2, t2c));
  }
  std::printf("  lecture des données (%zu + %zu octets, %zu + %zu compressés) : %8.2f ms\n", qv::data::base_prix_taille_texte,
              qv::data::catalogue_prix_taille_texte, qv::data::base_prix_size, qv::data::catalogue_prix_size, mediane(tParse));
  std::printf("  ajouts (lot 17, plaquette, tuiles, pose) : %8.2f ms\n", mediane(tAjouts));
  std::printf("  conversion France (rien à faire)         : %8.2f ms\n", mediane(tConvFr));
  std::printf("  conversion Belgique                      : %8.2f ms\n", mediane(tConv));
  std::printf("  chargement + fusions (%zu ajouts, catalogue écrit %zu octets) : %8.2f ms\n", ajoutes, octets,
              mediane(tFusion));
  std::printf("  total au démarrage (Belgique)            : %8.2f ms\n", mediane(tTotal));
  return 0;
}
