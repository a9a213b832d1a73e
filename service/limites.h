// Attempts counted over time, per account and per client address, as the
// identity provider does: too many and the next one answers
// LimitExceededException until the oldest leaves the window.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qvs {

struct Limite {
  size_t max;        // attempts allowed within the window
  int64_t fenetreMs;
};

// Failed sign-ins: 5 per account and 100 per address in 15 minutes.
inline constexpr Limite kMotsDePasseFauxParCompte{5, 15LL * 60 * 1000};
inline constexpr Limite kMotsDePasseFauxParAdresse{100, 15LL * 60 * 1000};
// Codes asked for (new confirmation code, forgotten password): 5 per
// account and 30 per address in an hour. With 5 tries per code this keeps
// a 6-digit code out of reach.
inline constexpr Limite kCodesParCompte{5, 3600LL * 1000};
inline constexpr Limite kCodesParAdresse{30, 3600LL * 1000};
// Wrong codes from one address: 50 in 15 minutes.
inline constexpr Limite kCodesFauxParAdresse{50, 15LL * 60 * 1000};

class Limites {
 public:
  // True when one more attempt under `cle` stays within the limit.
  bool permis(const std::string& cle, const Limite& l, int64_t maintenantMs);
  void compter(const std::string& cle, const Limite& l, int64_t maintenantMs);
  void oublier(const std::string& cle);

 private:
  // Keys whose attempts are all older than an hour are dropped once the
  // table passes this size, so that a spray of addresses cannot fill memory.
  static constexpr size_t kClesAvantMenage = 10000;
  static constexpr int64_t kFenetreMaxMs = 3600LL * 1000;

  std::mutex garde_;
  std::unordered_map<std::string, std::deque<int64_t>> essais_;
};

}  // namespace qvs
