// Timers of the page's screens: setTimeout in the WebAssembly module, a
// manual clock natively, so that tests decide when time passes.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace qv {

class Minuteur {
 public:
  virtual ~Minuteur() = default;
  // Calls f once after `ms` milliseconds; the id serves arreter.
  virtual long demarrer(double ms, std::function<void()> f) = 0;
  virtual void arreter(long id) = 0;
  // Calls f once in a task after the next frame is drawn, so that what the
  // current task drew is on screen first; the id serves arreter. Without
  // frames (natively), the same as demarrer(0, f).
  virtual long apresImage(std::function<void()> f) { return demarrer(0, std::move(f)); }
};
// The page's timers (setTimeout); natively a manual timer that runs only
// when a test advances it.
Minuteur& minuteur();
void definirMinuteur(Minuteur* m);  // nullptr: the default one

class MinuteurManuel : public Minuteur {
 public:
  long demarrer(double ms, std::function<void()> f) override;
  void arreter(long id) override;
  // Moves the clock on and runs what fell due, in order.
  void avancer(double ms);
  std::size_t enAttente() const;

 private:
  struct Tache {
    long id;
    double echeance;
    std::function<void()> f;
  };
  double maintenant_ = 0;
  long suivant_ = 1;
  std::vector<Tache> taches_;
};

}  // namespace qv
