// Times the page's JSON reader on the texts named on the command line and
// prints, per file, its size, the keys read and the best of three times.
#include <chrono>
#include <cstdio>
#include <string>

#include "fichier.h"
#include "model/json.h"

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    const std::string texte = lireFichier(argv[a]);
    double meilleur = 1e300;
    std::size_t cles = 0;
    for (int essai = 0; essai < 3; ++essai) {
      const auto debut = std::chrono::steady_clock::now();
      auto v = qv::json::parse(texte, qv::json::kMaxDepth);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
      if (!v) return 1;
      cles = v->size();
      if (s < meilleur) meilleur = s;
    }
    std::printf("%s %zu %.4f\n", argv[a], cles, meilleur);
  }
  return 0;
}
