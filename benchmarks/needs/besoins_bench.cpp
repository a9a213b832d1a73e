// Site needs and margin analysis of a generated quote of 5,000 lines in 200
// lots (each line's breakdown: two supplies, one piece of equipment, one
// labour item, drawn from 900 articles), plus the needs box's markup and the
// printed document's request, and a price request drawn from the needs
// already worked out (with the fingerprint that checks them). Prints the
// time per operation. Built natively and for WebAssembly (run under node)
// by the build; run.sh runs both.
#include <chrono>
#include <cstdio>
#include <string>

#include "model/etat.h"
#include "model/json.h"
#include "model/nombres.h"
#include "needs/besoins.h"
#include "needs/commandes.h"
#include "needs/ecran_besoins.h"

using namespace qv;
using json::Value;

namespace {

constexpr int kLots = 200;
constexpr int kLignesParLot = 25;
constexpr int kLignes = kLots * kLignesParLot;

Value composant(int i, const char* prix) {
  return Value(Value::Object{{"id", nextId()},
                             {"designation", "Composant " + std::to_string(i % 900)},
                             {"unite", "U"},
                             {"quantite", std::to_string(1 + i % 7) + ",25"},
                             {"pu", prix},
                             {"code", "F" + std::to_string(100 + i % 900)},
                             {"lien", ""}});
}

State devisGenere() {
  State s = etatInitial(PaysDevis{});
  s.sections = Value::array();
  for (int i = 0; i < kLots; ++i) {
    Value sec = emptySection(i + 1, "Lot " + std::to_string(i + 1));
    Value lignes = Value::array();
    for (int k = 0; k < kLignesParLot; ++k) {
      const int n = i * kLignesParLot + k;
      Value l = emptyLine();
      l.set("designation", "Ouvrage " + std::to_string(i) + "." + std::to_string(k));
      l.set("unite", "m²");
      l.set("quantite", std::to_string(3 + k) + "," + std::to_string(k % 100));
      Value f = Value::array(), m = Value::array(), mo = Value::array();
      f.push(composant(n, "12,34"));
      f.push(composant(n * 7 + 1, "3.5"));
      m.push(composant(n * 3 + 2, "45"));
      mo.push(composant(n % 40, "38,50"));
      l.set("sousDetail", Value(Value::Object{{"fourniture", f}, {"materiel", m}, {"mainOeuvre", mo}, {"perte", "0,05"},
                                              {"rendementMateriel", 8}, {"rendementMo", "2,5"}, {"coef", 1.35}}));
      l.set("pu", "123.45");
      lignes.push(std::move(l));
    }
    sec.set("lignes", std::move(lignes));
    s.sections.push(std::move(sec));
  }
  s.remise = "3,5";
  return s;
}

template <class F>
double mesurer(int repetitions, F&& f) {
  auto debut = std::chrono::steady_clock::now();
  for (int i = 0; i < repetitions; ++i) f();
  std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - debut;
  return d.count() / repetitions;
}

void afficher(const char* quoi, double ms) {
  std::printf("  %-40s %9.3f ms   %7.3f µs/ligne\n", quoi, ms, ms * 1000 / kLignes);
}

}  // namespace

int main() {
#ifdef __EMSCRIPTEN__
  const char* cible = "WebAssembly (node)";
#else
  const char* cible = "natif (g++)";
#endif
  const State s = devisGenere();
  std::printf("devis de %d lignes en %d lots, 4 composants par ligne — %s\n", kLignes, kLots, cible);
  double controle = 0;
  std::vector<LotBesoins> lots;
  afficher("calculerBesoins", mesurer(10, [&] { lots = calculerBesoins(s); }));
  afficher("totauxBesoins", mesurer(20, [&] { controle += totauxBesoins(lots).deboursSec; }));
  afficher("croisementBesoinsParLot (fournitures)",
           mesurer(10, [&] { controle += croisementBesoinsParLot(s, lots, Categorie::fourniture).lignes.size(); }));
  afficher("analyseParArticle", mesurer(10, [&] { controle += analyseParArticle(s).margeGlobale; }));
  std::size_t taille = 0;
  afficher("renderBesoinsHTML (tout l'écran)", mesurer(5, [&] { taille = renderBesoinsHTML(s).size(); }));
  afficher("creerBrouillonCommande", mesurer(10, [&] { controle += creerBrouillonCommande(s)["lignes"].size(); }));
  // The price request drawn from the needs box's figures: their fingerprint
  // checked against the quote, then the request made from them.
  std::uint64_t empreinte = 0;
  afficher("empreinteBesoins", mesurer(10, [&] { empreinte ^= empreinteBesoins(s); }));
  afficher("creerBrouillonCommande (besoins donnés)",
           mesurer(10, [&] { controle += creerBrouillonCommande(s, &lots)["lignes"].size(); }));
  const TotauxBesoins t = totauxBesoins(lots);
  const AnalysePrix a = analyseParArticle(s);
  std::printf("  %zu fournitures, déboursé sec %s, vente %s, marge %s %% ; écran %zu octets (contrôle %g)\n",
              t.fourniture.size(), money(t.deboursSec).c_str(), money(a.venteGlobale).c_str(), money(a.margePctGlobale).c_str(),
              taille, controle > 0 && empreinte != 1 ? 1.0 : 0.0);
  return 0;
}
