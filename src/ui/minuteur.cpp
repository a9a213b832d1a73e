/*
 * Chooses the timer minuteur() gives, a definirMinuteur replacement, else setTimeout on the page
 * or one static manual clock natively, and runs that manual clock for tests.
 */
#include "ui/minuteur.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include "ui/dom/minuteur_page.h"
#endif

namespace qv {

long MinuteurManuel::demarrer(double ms, std::function<void()> f) {
  taches_.push_back({suivant_, maintenant_ + ms, std::move(f)});
  return suivant_++;
}

void MinuteurManuel::arreter(long id) {
  taches_.erase(std::remove_if(taches_.begin(), taches_.end(), [id](const Tache& t) { return t.id == id; }),
                taches_.end());
}

void MinuteurManuel::avancer(double ms) {
  double fin = maintenant_ + ms;
  for (;;) {
    // Earliest deadline first, ties broken by id: two timers due at 100 ms with ids 3 and 5 run 3,
    // then 5.
    auto prochaine = std::min_element(taches_.begin(), taches_.end(), [](const Tache& a, const Tache& b) {
      return a.echeance < b.echeance || (a.echeance == b.echeance && a.id < b.id);
    });
    if (prochaine == taches_.end() || prochaine->echeance > fin) break;
    // Taken out before f runs, so f may start or stop timers; a timer f starts that falls due by
    // fin runs in this same call.
    Tache t = std::move(*prochaine);
    taches_.erase(prochaine);
    maintenant_ = t.echeance;
    t.f();
  }
  maintenant_ = fin;
}

std::size_t MinuteurManuel::enAttente() const { return taches_.size(); }

namespace {
Minuteur* g_minuteur = nullptr;
}

Minuteur& minuteur() {
  if (g_minuteur) return *g_minuteur;
#ifdef __EMSCRIPTEN__
  return minuteurPage();
#else
  static MinuteurManuel manuel;
  return manuel;
#endif
}

void definirMinuteur(Minuteur* m) { g_minuteur = m; }

}  // namespace qv
