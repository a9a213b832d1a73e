/*
 * Converts civil dates to and from day numbers counted from the epoch, working in 400-year eras
 * that start in March, so that adding days, the weekday and month lengths all rest on whole-day
 * arithmetic. ISO text is read strictly and written with a sign and six digits outside years 0 to
 * 9999.
 */
#include "model/dates.h"

#include <cstdio>

namespace qv::dates {

// The Gregorian rule: years divisible by 100 are leap only when divisible by 400 (1900 no, 2000
// yes).
bool bissextile(int a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

int joursDansMois(int annee, int mois) {
  static constexpr int kJours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1..12 gives 0 days, so lireIso's day check refuses it.
  if (mois < 1 || mois > 12) return 0;
  return mois == 2 && bissextile(annee) ? 29 : kJours[mois - 1];
}

// Days from civil (H. Hinnant's algorithm), exact for every proleptic date.
long long joursDepuisDate(const Date& d) {
  // Counting January and February in the previous year puts the leap day at the end of the year.
  // Trace of the epoch: y 1969, era 4, yoe 369, doy 306, doe 135080, 4 × 146097 + 135080 = 719468,
  // minus 719468 gives 0.
  long long y = d.annee - (d.mois <= 2 ? 1 : 0);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long m = d.mois;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d.jour - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date dateDepuisJours(long long z) {
  z += 719468;
  // Subtracting 146096 before the division floors it for negative day numbers, so every era starts
  // on a whole multiple of 146097 days.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp + (mp < 10 ? 3 : -9);
  return Date{static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

int jourSemaine(long long jours) {
  // 1970-01-01 was a Thursday (3 with Monday as 0).
  long long r = (jours + 3) % 7;
  // C++ % keeps the sign of a negative left operand: day -4 gives (-1) % 7 = -1, corrected to 6, a
  // Sunday.
  return static_cast<int>(r < 0 ? r + 7 : r);
}

Date ajouterJours(const Date& d, long long n) { return dateDepuisJours(joursDepuisDate(d) + n); }

std::optional<Date> lireIso(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  int v[8];
  int k = 0;
  // Only the eight digit positions are read, so the year covers 0000 to 9999 and no sign is
  // accepted.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v[k++] = t[i] - '0';
  }
  Date d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
  // This catches a day 31 in a 30-day month or a 29 February outside a leap year.
  if (d.mois < 1 || d.mois > 12 || d.jour < 1 || d.jour > joursDansMois(d.annee, d.mois)) {
    return std::nullopt;
  }
  return d;
}

std::string versIso(const Date& d) {
  char tampon[32];
  if (d.annee >= 0 && d.annee <= 9999) {
    std::snprintf(tampon, sizeof tampon, "%04d-%02d-%02d", d.annee, d.mois, d.jour);
  } else {
    // %06d is a minimum width: a year of seven digits is written whole, and the buffer of 32 still
    // holds it.
    std::snprintf(tampon, sizeof tampon, "%c%06d-%02d-%02d", d.annee < 0 ? '-' : '+',
                  d.annee < 0 ? -d.annee : d.annee, d.mois, d.jour);
  }
  return tampon;
}

}  // namespace qv::dates
