// Times the page's JSON writer on the texts named on the command line: each
// is read once, then written again in parts to a flux that keeps nothing (as
// the page hands a quote's text to JavaScript) and as one string. Prints,
// per file, its size and the best and median of 31 writings of each, in
// milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fichier.h"
#include "model/json.h"

namespace {

struct Compteur : qv::json::Flux {
  std::size_t octets = 0;
  void ecrire(std::string_view morceau) override { octets += morceau.size(); }
};

template <class F>
void mesurer(const char* quoi, F&& f) {
  std::vector<double> t;
  for (int essai = 0; essai < 31; ++essai) {
    const auto debut = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
  }
  std::sort(t.begin(), t.end());
  std::printf(" %s %.3f %.3f", quoi, t.front(), t[t.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    const std::string texte = lireFichier(argv[a]);
    const auto v = qv::json::parse(texte);
    if (!v) return 1;
    if (qv::json::stringify(*v) != texte) {
      std::fprintf(stderr, "%s : texte réécrit différent\n", argv[a]);
      return 1;
    }
    std::printf("%s %zu", argv[a], texte.size());
    mesurer("flux", [&] {
      Compteur c;
      qv::json::stringify(*v, c);
      if (c.octets != texte.size()) std::abort();
    });
    mesurer("chaine", [&] {
      if (qv::json::stringify(*v).size() != texte.size()) std::abort();
    });
    std::printf("\n");
  }
  return 0;
}
