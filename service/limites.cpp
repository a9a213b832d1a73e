/*
 * Sliding-window attempt counter: each key keeps a deque of millisecond timestamps, oldest first,
 * all under one mutex; permis checks a key without recording, and compter records one attempt.
 */
#include "limites.h"

namespace qvs {

namespace {

// A timestamp exactly one window old is dropped: with a 900000 ms window at 1000000, 100000
// leaves.
void retirerAnciens(std::deque<int64_t>& d, int64_t fenetreMs, int64_t maintenantMs) {
  while (!d.empty() && d.front() <= maintenantMs - fenetreMs) d.pop_front();
}

}  // namespace

bool Limites::permis(const std::string& cle, const Limite& l, int64_t maintenantMs) {
  std::lock_guard<std::mutex> g(garde_);
  auto it = essais_.find(cle);
  if (it == essais_.end()) return true;
  retirerAnciens(it->second, l.fenetreMs, maintenantMs);
  return it->second.size() < l.max;
}

void Limites::compter(const std::string& cle, const Limite& l, int64_t maintenantMs) {
  std::lock_guard<std::mutex> g(garde_);
  // Past the size threshold, every key is swept against the longest window, and keys left empty
  // are erased.
  if (essais_.size() >= kClesAvantMenage) {
    for (auto it = essais_.begin(); it != essais_.end();) {
      retirerAnciens(it->second, kFenetreMaxMs, maintenantMs);
      it = it->second.empty() ? essais_.erase(it) : std::next(it);
    }
  }
  auto& d = essais_[cle];
  retirerAnciens(d, l.fenetreMs, maintenantMs);
  d.push_back(maintenantMs);
  while (d.size() > l.max) d.pop_front();
}

void Limites::oublier(const std::string& cle) {
  std::lock_guard<std::mutex> g(garde_);
  essais_.erase(cle);
}

}  // namespace qvs
